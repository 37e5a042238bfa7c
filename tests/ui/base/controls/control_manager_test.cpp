// The window control manager: its look tables and default colours, the makers that dress a control
// with the default look, and making controls by kind through creators and the built-in table.
// Stand-in controls, made through the object model under the standard controls' class ids, note
// every call the manager makes on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "framework/object/jn_com_dll_director.h"
#include "framework/object/kw_com_director.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ui/base/controls/control_faces.h"
#include "ui/base/controls/kw_win_ctrl_mgr.h"
#include "ui/fakes/fixed_font.h"
#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;
namespace ids = nKWControlIDs;

std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

std::string Hex(uint32 v) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
}

// One stand-in for every standard control: it answers the window, the face of its kind and (for a
// scroll bar) the slider face, and notes each face call.
class FakeControl : public cKWWin,
                    public cIKWWinBtn,
                    public cIKWWinText,
                    public cIKWWinOptGrp,
                    public cIKWWinBMP,
                    public cIKWWinSlider,
                    public cIKWWinScrollbar,
                    public cIKWWinSpinner,
                    public cIKWWinLineInput,
                    public cIKWWinListBox,
                    public cIKWWinGen,
                    public cIKWWinTextEdit {
public:
    FakeControl(uint32 face, uint32 second = 0) : mFace(face), mSecond(second) {}
    ~FakeControl() override { Calls().push_back("dies " + Hex(mFace)); }

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != mFace && iid != mSecond)
            return cKWWin::QueryInterface(iid, out);
        switch (iid) {
        case ids::kIButton: *out = static_cast<cIKWWinBtn*>(this); break;
        case ids::kIText: *out = static_cast<cIKWWinText*>(this); break;
        case ids::kIOptGrp: *out = static_cast<cIKWWinOptGrp*>(this); break;
        case ids::kIBMP: *out = static_cast<cIKWWinBMP*>(this); break;
        case ids::kISlider: *out = static_cast<cIKWWinSlider*>(this); break;
        case ids::kIScrollbar: *out = static_cast<cIKWWinScrollbar*>(this); break;
        case ids::kISpinner: *out = static_cast<cIKWWinSpinner*>(this); break;
        case ids::kILineInput: *out = static_cast<cIKWWinLineInput*>(this); break;
        case ids::kIListBox: *out = static_cast<cIKWWinListBox*>(this); break;
        case ids::kIGen: *out = static_cast<cIKWWinGen*>(this); break;
        case ids::kITextEdit: *out = static_cast<cIKWWinTextEdit*>(this); break;
        default: return false;
        }
        cKWWin::AddRef();
        return true;
    }
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }

    bool Note(const std::string& call) {
        Calls().push_back(call);
        return true;
    }
    using cKWWin::SetFlag;
    bool SetFont(cIKWFont* font) override { return Note("SetFont " + FontName(font)); }
    bool SetStyle(uint32 style, cIKWBuffer* image, const cJNRect* rect) override {
        return Note("SetStyle " + std::to_string(style) + (image ? " image" : " none") +
                    (rect ? " " + std::to_string(rect->Width()) + "x" + std::to_string(rect->Height()) : ""));
    }
    bool SetFontColor(uint32 index, uint32 color) override {
        return Note("SetFontColor " + std::to_string(index) + " " + Hex(color));
    }
    bool SetCaptionStyle(uint32 style) override { return Note("SetCaptionStyle " + std::to_string(style)); }
    bool SetGutters(uint8 x, uint8 y) override { return Note("SetGutters " + std::to_string(x) + "," + std::to_string(y)); }
    bool SetBtnFlag(uint32, bool) override { return true; }
    bool ToggleOn() override { return Note("ToggleOn"); }
    bool ToggleOff() override { return Note("ToggleOff"); }
    bool IsOn() override { return false; }
    bool SetTextColor(uint32 color) override { return Note("SetTextColor " + Hex(color)); }
    bool SetAlignment(uint32 a) override { return Note("SetAlignment " + std::to_string(a)); }
    bool SetBackgroundOpaque(bool on) override { return Note(std::string("SetBackgroundOpaque ") + (on ? "1" : "0")); }
    bool SetWinTextFlag(uint32, bool) override { return Note("SetWinTextFlag"); }
    bool FitWindowToText(bool, bool) override { return Note("FitWindowToText"); }
    bool SetOptGrpFlag(uint32 f, bool on) override { return Note("SetOptGrpFlag " + std::to_string(f) + (on ? " on" : " off")); }
    bool SetOutlineColors(uint32 a, uint32 b, uint32 c, uint32 d) override {
        return Note("SetOutlineColors " + Hex(a) + " " + Hex(b) + " " + Hex(c) + " " + Hex(d));
    }
    bool SetAutoFillType(int32 t, int32 length) override {
        return Note("SetAutoFillType " + std::to_string(t) + " " + std::to_string(length));
    }
    bool SetBMP(cIKWBuffer* b) override { return Note(std::string("SetBMP ") + (b ? "image" : "none")); }
    bool SetDirection(uint32 d) override { return Note("SetDirection " + std::to_string(d)); }
    bool SetImage(cIKWBuffer* b, const cJNRect*) override { return Note(std::string("SetImage ") + (b ? "image" : "none")); }
    bool SetMinimumValue(int32 v) override { return Note("SetMinimumValue " + std::to_string(v)); }
    bool SetMaximumValue(int32 v) override { return Note("SetMaximumValue " + std::to_string(v)); }
    bool SetValue(int32 v) override { return Note("SetValue " + std::to_string(v)); }
    int32 GetValue() const override { return 0; }
    bool SetMinMax(int32 a, int32 b) override { return Note("SetMinMax " + std::to_string(a) + " " + std::to_string(b)); }
    bool SetStepSize(int32 s) override { return Note("SetStepSize " + std::to_string(s)); }
    bool SetSpinnerType(uint32 t) override { return Note("SetSpinnerType " + std::to_string(t)); }
    bool SetEditable(bool e) override { return Note(std::string("SetEditable ") + (e ? "1" : "0")); }
    bool SetOutlineType(uint32 t) override { return Note("SetOutlineType " + std::to_string(t)); }
    bool SetOutlineColor(uint32 i, uint32 c) override { return Note("SetOutlineColor " + std::to_string(i) + " " + Hex(c)); }
    bool SetHighlightColor(uint32 c) override { return Note("SetHighlightColor " + Hex(c)); }
    bool SetHighlightFillAlpha(float) override { return Note("SetHighlightFillAlpha"); }
    bool SetOutlineDrawing(bool) override { return Note("SetOutlineDrawing"); }
    bool SetDrawSunkenRect(bool) override { return Note("SetDrawSunkenRect"); }
    bool SetOutlineColors(uint32 a, uint32 b) override { return Note("SetOutlineColors " + Hex(a) + " " + Hex(b)); }
    bool SetFlag(uint32 f) override { return Note("SetFlag " + Hex(f)); }
    bool ClearFlag(uint32 f) override { return Note("ClearFlag " + Hex(f)); }
    bool SetHighlightFillColor(uint32 c) override { return Note("SetHighlightFillColor " + Hex(c)); }
    bool SetFontColor(uint32 c) override { return Note("SetFontColor " + Hex(c)); }
    bool SetCaretColor(uint32 c) override { return Note("SetCaretColor " + Hex(c)); }
    bool SetOutlineUse(bool, uint32 c) override { return Note("SetOutlineUse " + Hex(c)); }
    bool SetText(const cIKWString& t, bool) override { return Note(std::string("SetText ") + t.ToChar()); }
    bool ResizeWindowForExactLineHeights() override { return Note("ResizeWindowForExactLineHeights"); }

private:
    static std::string FontName(cIKWFont* font) {
        cJNString name("none");
        if (font != nullptr)
            font->GetName(name);
        return name.ToChar();
    }
    uint32 mFace;
    uint32 mSecond;
};

template <uint32 tFace, uint32 tSecond = 0> cIKWUnknown* MakeFake() {
    return static_cast<cIKWWinBtn*>(new FakeControl(tFace, tSecond));
}

// The stand-ins' director, attached to the root once for the test program.
class FakeControlDirector : public cJNCOMDllDirector {
public:
    FakeControlDirector() {
        AddCls(ids::kButtonClass, &MakeFake<ids::kIButton>);
        AddCls(ids::kTextClass, &MakeFake<ids::kIText>);
        AddCls(ids::kOptGrpClass, &MakeFake<ids::kIOptGrp>);
        AddCls(ids::kBMPClass, &MakeFake<ids::kIBMP>);
        AddCls(ids::kSliderClass, &MakeFake<ids::kISlider>);
        AddCls(ids::kScrollbarClass, &MakeFake<ids::kIScrollbar, ids::kISlider>);
        AddCls(ids::kSpinnerClass, &MakeFake<ids::kISpinner>);
        AddCls(ids::kLineInputClass, &MakeFake<ids::kILineInput>);
        AddCls(ids::kListBoxClass, &MakeFake<ids::kIListBox>);
        AddCls(ids::kGenClass, &MakeFake<ids::kIGen>);
        AddCls(ids::kTextEditClass, &MakeFake<ids::kITextEdit>);
    }
    uint32 GetDirectorID() const override { return 0x7e57c0de; }
};

class ControlManager : public ToolkitWorld {
protected:
    ControlManager() {
        static FakeControlDirector director;
        JNGetCOMDllDirector()->AddDirector(&director);
        controls = new cKWWinCtrlMgr;
        controls->Init();
        Calls().clear();
    }
    ~ControlManager() override { Calls().clear(); }

    cJNAutoRefCount<cKWWinCtrlMgr> controls;
};

TEST_F(ControlManager, InitInstallsTheTwentyTwoColoursAndTheTablesHoldOneReferenceEach) {
    uint8 r = 0, g = 0, b = 0;
    EXPECT_TRUE(controls->DefaultColor(0x48963f84, r, g, b));
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{128, 128, 64})) << "not 128, 128, 0";
    EXPECT_EQ(controls->DefaultColor(0x28963fbc), 0xffffffffu);
    EXPECT_EQ(controls->DefaultColor(0x08963fb9), 0xffa0a0a0u);
    EXPECT_EQ(controls->DefaultColor(0x08963fb7), 0u) << "the text colour is nobody's default";
    EXPECT_FALSE(controls->DefaultColor(0x08963fb7, r, g, b));
    EXPECT_TRUE(controls->SetDefaultColor(0x1234, 0xff102030u));
    EXPECT_EQ(controls->DefaultColor(0x1234), 0xff102030u);
    screen.present = false;
    EXPECT_EQ(controls->DefaultColor(0x1234), 0u) << "no graphic system";
    EXPECT_TRUE(controls->SetDefaultColor(0x1234, 0xff102030u));
    EXPECT_TRUE(controls->DefaultColor(0x1234, r, g, b));
    EXPECT_EQ(r + g + b, 0) << "stored black";
    screen.present = true;

    cJNAutoRefCount<FixedFont> font(new FixedFont);
    EXPECT_EQ(controls->SystemFont(0x68963c4c), nullptr);
    controls->SetSystemFont(0x68963c4c, font);
    controls->SetSystemFont(0x68963c4c, font);
    EXPECT_EQ(font->RefCount(), 2u) << "the holder and one table entry";
    EXPECT_EQ(controls->SystemFont(0x68963c4c), font);
    controls->SetSystemFont(0x68963c4c, nullptr);
    EXPECT_EQ(font->RefCount(), 1u);
    EXPECT_EQ(controls->SystemFont(0x68963c4c), nullptr);

    cJNAutoRefCount<cJNString> arta(new cJNString("Arta")), other(new cJNString("arta"));
    controls->SetFontMapping(7, arta);
    controls->SetFontMapping(3, other);
    EXPECT_EQ(controls->GetFontMappingID(cJNString("Arta")), 7u);
    EXPECT_EQ(controls->GetFontMappingID(cJNString("Art")), 0u);
    controls->SetDefaultText(1, arta);
    EXPECT_EQ(controls->DefaultText(1), arta);
    EXPECT_EQ(controls->GetDoubleClickTimeMilliseconds(), 750u);

    controls->Shutdown();
    EXPECT_EQ(arta->AddRef(), 2u) << "only the holder is left";
    arta->Release();
    EXPECT_EQ(controls->DefaultColor(0x28963fbc), 0u);
    controls->Init();
    EXPECT_EQ(controls->DefaultColor(0x28963fbc), 0xffffffffu) << "a second Init starts from the 22 colours";
    EXPECT_EQ(controls->GetSystemSndVol(), 0) << "no sound manager";
}

TEST_F(ControlManager, MakersDressTheirControlWithTheDefaultLook) {
    cJNAutoRefCount<FixedFont> font(new FixedFont(8, 16, 12, "ButtonFont"));
    controls->SetSystemFont(0x68963c54, font);
    cIKWWinBtn* button = controls->CreateButton(9, cJNString("OK"), nullptr, nullptr, 0x1004f);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetFont ButtonFont", "SetStyle 2 none"}))
        << "no bitmap 0xe8963ef1 installed: no image";
    cIKWWin* window = button->AsIKWWin();
    EXPECT_EQ(window->GetID(), 9u);
    EXPECT_STREQ(window->GetCaption()->ToChar(), "OK");
    EXPECT_EQ(window->GetFillColorRGB(), 0xc0c0c0u);
    EXPECT_EQ(window->GetKeyEquivalent(), 0x1004fu);
    button->Release();

    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    image->Init(4, 3, MakeColorType(9));
    controls->SetSystemBMP(0xe8963ef1, image);
    Calls().clear();
    controls->CreateCheckBox(1, cJNString(""), nullptr, nullptr, 0)->Release();
    EXPECT_EQ(Calls()[1], "SetStyle 4 image");

    Calls().clear();
    cIKWWinOptGrp* group = controls->CreateOptGrp(2, cJNString("Pick"), nullptr);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Calls().back(), "SetAutoFillType 0 128") << "without a rectangle, a length of 128";
    EXPECT_EQ(Calls()[3], "SetOutlineColors ff404040 ff404040 ffc0c0c0 ff404040");
    group->Release();

    Calls().clear();
    cIKWWinScrollbar* bar = controls->CreateScrollbar(3, 2, 0, 50, 10);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetDirection 2", "SetImage none", "SetMinimumValue 0",
                                                 "SetMaximumValue 50", "SetValue 10"}));
    EXPECT_EQ(bar->AsIKWWin()->GetID(), 3u);
    bar->Release();

    Calls().clear();
    cIKWWinText* label = controls->CreateLabel(4, cJNString("Name"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Calls()[0], "SetFont none");
    EXPECT_EQ(Calls()[1], "SetTextColor 0");
    label->Release();
}

// The remaining makers: the button styles of the fixed, toggle and radio forms, the picture sized
// to its image on request, the slider's image by its direction, the spinner and the line input.
TEST_F(ControlManager, TheOtherMakersFollowTheirRecipes) {
    const cJNString none("");
    struct Styled {
        cIKWWinBtn* (cKWWinCtrlMgr::*make)(uint32, const cIKWString&, cIKWBuffer*, const cJNRect*, uint32);
        const char* style;
    } buttons[] = {
        {&cKWWinCtrlMgr::CreateFixedButton, "SetStyle 2 none"},
        {&cKWWinCtrlMgr::CreateToggleButton, "SetStyle 3 none"},
        {&cKWWinCtrlMgr::CreateFixedToggleButton, "SetStyle 3 none"},
        {&cKWWinCtrlMgr::CreateRadioCheck, "SetStyle 4 none"},
        {&cKWWinCtrlMgr::CreateRadioButton, "SetStyle 4 none"},
    };
    for (const Styled& b : buttons) {
        Calls().clear();
        cIKWWinBtn* button = (controls.get()->*b.make)(5, none, nullptr, nullptr, 0);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(Calls().back(), b.style);
        EXPECT_EQ(button->AsIKWWin()->GetID(), 5u);
        button->Release();
    }

    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    image->Init(7, 5, MakeColorType(9));
    cIKWWinBMP* sized = controls->CreateWinBMP(6, image, true);
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->AsIKWWin()->GetW(), 7);
    EXPECT_EQ(sized->AsIKWWin()->GetH(), 5);
    sized->Release();
    cIKWWinBMP* plain = controls->CreateWinBMP(6, image, false);
    EXPECT_EQ(plain->AsIKWWin()->GetW(), 0) << "left at its own size";
    plain->Release();

    controls->SetSystemBMP(0x88963ec1, image); // the horizontal slider's image only
    for (uint32 direction : {1u, 2u}) {
        Calls().clear();
        cIKWWinSlider* slider = controls->CreateSlider(7, direction, -5, 5, 2);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(Calls(), (std::vector<std::string>{"SetDirection " + std::to_string(direction),
                                                     direction == 1 ? "SetImage image" : "SetImage none",
                                                     "SetMinimumValue -5", "SetMaximumValue 5", "SetValue 2"}));
        slider->Release();
    }

    Calls().clear();
    cIKWWinSpinner* spinner = controls->CreateSpinner(8, 1, 0, 10, 2, 3);
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetImage none", "SetMinMax 0 10", "SetValue 3", "SetStepSize 2",
                                                 "SetSpinnerType 1", "SetOutlineColors ff404040 ff404040 ffc0c0c0 ffc0c0c0",
                                                 "SetFontColor 2 " + Hex(controls->DefaultColor(0x28963f93))}));
    EXPECT_EQ(spinner->AsIKWWin()->GetID(), 8u);
    spinner->Release();

    Calls().clear();
    cIKWWinLineInput* input = controls->CreateLineInput(9, false);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetEditable 0", "SetOutlineType 2", "SetOutlineColor 0 ff404040",
                                                 "SetOutlineColor 1 ffc0c0c0"}));
    EXPECT_EQ(input->AsIKWWin()->GetID(), 9u);
    input->Release();
}

TEST_F(ControlManager, CreatorsComeFirstMostRecentFirstAndTheTableMakesTheRest) {
    class Creator : public cIKWCtrlCreator, public cJNRefCount {
    public:
        Creator(std::string name, bool takesAll) : name(std::move(name)), takesAll(takesAll) {}
        bool QueryInterface(uint32 iid, void** out) override {
            if (iid != kIKWCtrlCreatorIID)
                return false;
            *out = static_cast<cIKWCtrlCreator*>(this);
            AddRef();
            return true;
        }
        uint32 AddRef() override { return cJNRefCount::AddRef(); }
        uint32 Release() override { return cJNRefCount::Release(); }
        bool Reserved() override { return false; }
        bool Init() override { return Calls().push_back(name + " init"), true; }
        bool Shutdown() override { return Calls().push_back(name + " shutdown"), true; }
        bool CreateCtrl(uint32, uint32, void**) override {
            Calls().push_back(name + " asked");
            return takesAll;
        }
        std::string name;
        bool takesAll;
    };
    cJNAutoRefCount<Creator> first(new Creator("first", false));
    cJNAutoRefCount<Creator> greedy(new Creator("greedy", true));
    EXPECT_FALSE(controls->RegisterCtrlCreator(nullptr));
    EXPECT_TRUE(controls->RegisterCtrlCreator(first));
    EXPECT_TRUE(controls->RegisterCtrlCreator(greedy));
    EXPECT_TRUE(controls->RegisterCtrlCreator(first)) << "again: moves to the front";
    EXPECT_EQ(controls->GetCreatorCount(), 2u);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"first init", "greedy init", "first shutdown", "first init"}));
    Calls().clear();
    void* out = nullptr;
    EXPECT_TRUE(controls->CreateCtrl(0x28963e36, ids::kIListBox, &out));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"first asked", "greedy asked"})) << "the table is never reached";

    EXPECT_TRUE(controls->RemoveCtrlCreator(greedy));
    EXPECT_FALSE(controls->RemoveCtrlCreator(greedy));
    Calls().clear();
    ASSERT_TRUE(controls->CreateCtrl(0x28963e36, ids::kIListBox, &out));
    auto* list = static_cast<cIKWWinListBox*>(out);
    EXPECT_EQ(Calls().back(), "SetOutlineColors ff404040 ffc0c0c0");
    EXPECT_EQ(list->AsIKWWin()->GetFillColorRGB(), 0xffffffu);
    list->Release();

    Calls().clear();
    EXPECT_FALSE(controls->CreateDefaultCtrl(0x28963e36, ids::kIButton, &out)) << "a list box is no button";
    EXPECT_EQ(Calls(), (std::vector<std::string>{"dies " + Hex(ids::kIListBox)})) << "nothing is left alive";
    EXPECT_FALSE(controls->CreateDefaultCtrl(0x12345678, ids::kIButton, &out));

    cJNAutoRefCount<FixedFont> font(new FixedFont(8, 10));
    controls->SetSystemFont(0x68963c4c, font);
    Calls().clear();
    ASSERT_TRUE(controls->CreateCtrl(0x68963e45, ids::kITextEdit, &out)) << "the one-line edit through CreateCtrl";
    auto* edit = static_cast<cIKWWinTextEdit*>(out);
    EXPECT_EQ(*edit->AsIKWWin()->GetArea(), cJNRect(0, 0, 16, 15));
    EXPECT_EQ(Calls().back(), "ResizeWindowForExactLineHeights");
    edit->Release();

    Calls().clear();
    ASSERT_TRUE(controls->CreateCtrl(0xa8963e4b, ids::kIButton, &out));
    EXPECT_EQ(Calls().back(), "SetStyle 4 none 128x10") << "no option image: 128 by the font's height";
    static_cast<cIKWWinBtn*>(out)->Release();
    controls->Shutdown();
    EXPECT_EQ(controls->GetCreatorCount(), 0u);
}

// A creator may take itself out, and drop the last reference to itself, while it is being asked:
// the call goes on with the creators after it and the built-in table, and the creator is shut
// down once.
TEST_F(ControlManager, ACreatorThatRemovesItselfWhileAskedIsShutDownOnceAndTheTableAnswers) {
    class Quitter : public cIKWCtrlCreator, public cJNRefCount {
    public:
        explicit Quitter(cKWWinCtrlMgr* manager) : manager(manager) {}
        ~Quitter() override { Calls().push_back("quitter dies"); }
        bool QueryInterface(uint32 iid, void** out) override {
            if (iid != kIKWCtrlCreatorIID)
                return false;
            *out = static_cast<cIKWCtrlCreator*>(this);
            AddRef();
            return true;
        }
        uint32 AddRef() override { return cJNRefCount::AddRef(); }
        uint32 Release() override { return cJNRefCount::Release(); }
        bool Reserved() override { return false; }
        bool Init() override { return true; }
        bool Shutdown() override { return Calls().push_back("quitter shutdown"), true; }
        bool CreateCtrl(uint32, uint32, void**) override {
            Calls().push_back("quitter asked");
            manager->RemoveCtrlCreator(this);
            return false;
        }
        cKWWinCtrlMgr* manager;
    };
    auto* quitter = new Quitter(controls);
    quitter->AddRef();
    ASSERT_TRUE(controls->RegisterCtrlCreator(quitter));
    quitter->Release(); // the manager's is the only reference now
    Calls().clear();
    void* out = nullptr;
    ASSERT_TRUE(controls->CreateCtrl(0x48963e33, ids::kIText, &out));
    static_cast<cIKWWinText*>(out)->Release();
    std::vector<std::string> heard;
    std::copy_if(Calls().begin(), Calls().end(), std::back_inserter(heard),
                 [](const std::string& call) { return call.rfind("quitter", 0) == 0; });
    EXPECT_EQ(heard, (std::vector<std::string>{"quitter asked", "quitter shutdown", "quitter dies"}));
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "SetFont none"), Calls().end()) << "the label was dressed";
    EXPECT_EQ(controls->GetCreatorCount(), 0u);
}

// Each kind of the built-in table makes its control and dresses it; the call shown is one its row
// gives (a button's style, a bar's direction, the option group's flags).
TEST_F(ControlManager, EveryKindOfTheTableMakesItsControl) {
    struct Case {
        uint32 kind, iid;
        const char* call;
    };
    const Case cases[] = {
        {0x88963e15, ids::kIButton, "SetStyle 2 none"},
        {0xc8963e1d, ids::kIButton, "SetStyle 2 none"},
        {0x68963e21, ids::kIButton, "SetStyle 3 none"},
        {0xe8963e24, ids::kIButton, "SetStyle 3 none"},
        {0x48963e28, ids::kILineInput, "SetEditable 1"},
        {0x28963e2c, ids::kIScrollbar, "SetDirection 1"},
        {0x48963e30, ids::kIScrollbar, "SetDirection 2"},
        {0x48963e33, ids::kIText, "SetFont none"},
        {0x88963e39, ids::kIGen, nullptr},
        {0xc8963e3c, ids::kIOptGrp, "SetOptGrpFlag 4 off"},
        {0x68963e48, ids::kIButton, "SetCaptionStyle 2"},
        {0xe8963e4d, ids::kIBMP, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.kind));
        Calls().clear();
        void* out = nullptr;
        ASSERT_TRUE(controls->CreateCtrl(c.kind, c.iid, &out));
        if (c.call != nullptr)
            EXPECT_NE(std::find(Calls().begin(), Calls().end(), c.call), Calls().end());
        static_cast<cIKWUnknown*>(out)->Release();
        EXPECT_EQ(Calls().back(), "dies " + Hex(c.iid)) << "the caller's reference was the last";
    }
    Calls().clear();
    void* out = nullptr;
    EXPECT_FALSE(controls->CreateDefaultCtrl(0xc8963e3c, ids::kIButton, &out));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"dies " + Hex(ids::kIOptGrp)})) << "not dressed, and gone";
}

// With no look installed at all (no fonts, no bitmaps, no texts), the controls the table makes get
// the stated fallbacks: the one-line edit is 16 high, the option buttons' image area 128 by 32, and
// the tables answer null or 0 for what they do not hold.
TEST_F(ControlManager, TheTableMakesItsControlsWithNothingInstalled) {
    void* out = nullptr;
    ASSERT_TRUE(controls->CreateCtrl(0x68963e45, ids::kITextEdit, &out));
    auto* edit = static_cast<cIKWWinTextEdit*>(out);
    EXPECT_EQ(*edit->AsIKWWin()->GetArea(), cJNRect(0, 0, 16, 16));
    edit->Release();
    for (uint32 kind : {0x68963e48u, 0xa8963e4bu}) {
        Calls().clear();
        ASSERT_TRUE(controls->CreateCtrl(kind, ids::kIButton, &out)) << Hex(kind);
        EXPECT_EQ(Calls().back(), "SetStyle 4 none 128x32") << Hex(kind);
        EXPECT_NE(std::find(Calls().begin(), Calls().end(), "SetFont none"), Calls().end()) << Hex(kind);
        static_cast<cIKWWinBtn*>(out)->Release();
    }
    EXPECT_EQ(controls->SystemBMP(0xe8963ef1), nullptr);
    EXPECT_EQ(controls->DefaultText(1), nullptr);
    EXPECT_EQ(controls->GetFontMapping(1), nullptr);
    EXPECT_EQ(controls->GetFontMappingID(cJNString("")), 0u);
    cJNAutoRefCount<cJNString> text(new cJNString("x"));
    controls->SetDefaultText(1, text);
    controls->SetDefaultText(1, nullptr);
    EXPECT_EQ(controls->DefaultText(1), nullptr) << "a null text takes the entry out";
    EXPECT_EQ(text->AddRef(), 2u) << "and lets it go";
    text->Release();
}

// Creators that change the list from inside their own calls: one that takes out another (or itself
// again) as it is shut down, one that registers a newcomer while it is asked, one that fails its
// start. Each is shut down once, the list keeps only what is registered, and a failed registration
// keeps no reference.
TEST_F(ControlManager, CreatorsChangingTheListFromTheirOwnCallsLeaveItWhole) {
    class Hooked : public cIKWCtrlCreator, public cJNRefCount {
    public:
        explicit Hooked(std::string name) : name(std::move(name)) {}
        ~Hooked() override { Calls().push_back(name + " dies"); }
        bool QueryInterface(uint32 iid, void** out) override {
            if (iid != kIKWCtrlCreatorIID)
                return false;
            *out = static_cast<cIKWCtrlCreator*>(this);
            AddRef();
            return true;
        }
        uint32 AddRef() override { return cJNRefCount::AddRef(); }
        uint32 Release() override { return cJNRefCount::Release(); }
        bool Reserved() override { return false; }
        bool Init() override { return Calls().push_back(name + " init"), starts; }
        bool Shutdown() override {
            Calls().push_back(name + " shutdown");
            if (onShutdown)
                std::exchange(onShutdown, nullptr)();
            return true;
        }
        bool CreateCtrl(uint32, uint32, void**) override {
            Calls().push_back(name + " asked");
            if (onAsked)
                std::exchange(onAsked, nullptr)();
            return false;
        }
        std::string name;
        bool starts = true;
        std::function<void()> onShutdown, onAsked;
    };
    const auto count = [](const std::string& line) { return std::count(Calls().begin(), Calls().end(), line); };
    for (const bool byManagerShutdown : {false, true}) {
        SCOPED_TRACE(byManagerShutdown ? "the manager shuts down" : "one removal");
        auto* a = new Hooked("a");
        auto* b = new Hooked("b");
        a->AddRef();
        b->AddRef();
        ASSERT_TRUE(controls->RegisterCtrlCreator(a));
        ASSERT_TRUE(controls->RegisterCtrlCreator(b)); // b, a
        a->Release();
        b->Release(); // the list's references are the only ones
        b->onShutdown = [&] {
            controls->RemoveCtrlCreator(a); // its partner goes with it
            controls->RemoveCtrlCreator(b); // and itself again
        };
        Calls().clear();
        if (byManagerShutdown)
            controls->Shutdown();
        else
            EXPECT_TRUE(controls->RemoveCtrlCreator(b));
        EXPECT_EQ(controls->GetCreatorCount(), 0u);
        EXPECT_EQ(count("a shutdown"), 1);
        EXPECT_EQ(count("b shutdown"), 1);
        EXPECT_EQ(count("a dies"), 1);
        EXPECT_EQ(count("b dies"), 1);
        controls->Init();
    }

    // A newcomer registered while the list is asked: the call ends as it would have, the newcomer is
    // asked from the next call on.
    cJNAutoRefCount<Hooked> asked(new Hooked("asked"));
    cJNAutoRefCount<Hooked> late(new Hooked("late"));
    ASSERT_TRUE(controls->RegisterCtrlCreator(asked));
    asked->onAsked = [&] { controls->RegisterCtrlCreator(late); };
    Calls().clear();
    void* out = nullptr;
    ASSERT_TRUE(controls->CreateCtrl(0x48963e33, ids::kIText, &out));
    static_cast<cIKWWinText*>(out)->Release();
    EXPECT_EQ(count("asked asked"), 1);
    EXPECT_EQ(controls->GetCreatorCount(), 2u);
    Calls().clear();
    ASSERT_TRUE(controls->CreateCtrl(0x48963e33, ids::kIText, &out));
    static_cast<cIKWWinText*>(out)->Release();
    EXPECT_EQ(count("late asked"), 1);

    cJNAutoRefCount<Hooked> failing(new Hooked("failing"));
    failing->starts = false;
    EXPECT_FALSE(controls->RegisterCtrlCreator(failing));
    EXPECT_EQ(controls->GetCreatorCount(), 2u);
    EXPECT_EQ(failing->AddRef(), 2u) << "the failed registration keeps no reference";
    failing->Release();
    controls->Shutdown();
    EXPECT_EQ(asked->AddRef(), 2u);
    asked->Release();
}

} // namespace
