// The standard controls read from and written to UI scripts: each class made by the script service
// from a window tag is the real control, set up by its words, and what the writer writes of it reads
// back into a control that writes the same text again.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "controls_world.h"
#include "framework/object/kw_dummy_win_proc.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "largest_allocation.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "scripted_windows.h"
#include "ui/controls/browser/file_browser.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/buttons/option_group.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/folders.h"
#include "ui/controls/framed_window.h"
#include "ui/controls/grid/grid.h"
#include "ui/controls/list_box.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/slider.h"
#include "ui/controls/spinner.h"
#include "ui/controls/text/line_input.h"
#include "ui/controls/text/static_text.h"
#include "ui/controls/text/text_edit.h"
#include "ui/controls/tree/tree_view.h"
#include "ui/controls/views/bitmap_window.h"
#include "ui/fakes/fixed_font.h"
#include "ui/script/legacy/kw_legacy_control.h"
#include "ui/script/legacy/script_classes.h"
#include "ui/script/service/kw_ui_script_service.h"

namespace {

using namespace ctltest;

// An image made at the address of the one made before it once that one is gone, as a heap may place
// any image made after another was freed; each place its own.
template <int tPlace> class ReusedAddressImage final : public cKWBuffer {
public:
    static void* operator new(size_t size) {
        if (sTaken || size > sizeof(sPlace))
            return ::operator new(size);
        sTaken = true;
        return sPlace;
    }
    static void operator delete(void* p) {
        if (p == sPlace)
            sTaken = false;
        else
            ::operator delete(p);
    }
    static bool AtThePlace(const void* p) { return p == sPlace; }

private:
    alignas(std::max_align_t) static inline unsigned char sPlace[sizeof(cKWBuffer) + 64];
    static inline bool sTaken = false;
};

template <int tPlace> cKWBuffer* NewReusedAddressImage() {
    auto* image = new ReusedAddressImage<tPlace>;
    image->AddRef();
    EXPECT_TRUE(image->Init(16, 8, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    return image;
}

// Serves the one image the scripts below name, {00000001,00000002}, and the texts {00000003,00000004}
// and {00000003,00000006};
// {00000005,00000006} and {00000005,00000007} are a new image for each load, held by nobody else.
class ImageFactory : public cIKWUIScriptServiceResourceFactory {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    cIKWBuffer* KWUIScriptLoadBuffer(const cKWPersistResourceKey& key) override {
        if (key == cKWPersistResourceKey(0x856ddbac, 5, 6))
            return NewReusedAddressImage<0>();
        if (key == cKWPersistResourceKey(0x856ddbac, 5, 7))
            return NewReusedAddressImage<1>();
        if (key != cKWPersistResourceKey(0x856ddbac, 1, 2) || image.get() == nullptr)
            return nullptr;
        image->AddRef();
        return image.get();
    }
    cIKWString* KWUIScriptLoadString(const cKWPersistResourceKey&) override { return nullptr; }
    bool KWUIScriptLoadString(const cKWPersistResourceKey& key, cIKWString& text) override {
        if (key.mGroup == 3 && key.mInstance == 6)
            return text.FromChar(kLongText.data(), uint32(kLongText.size()));
        return key.mGroup == 3 && key.mInstance == 4 && text.FromChar("From the resource");
    }
    cJNAutoRefCount<cKWBuffer> image;
    // {00000003,00000006}: a text of a mebibyte.
    static inline const std::string kLongText = std::string(1 << 20, 'x');
};

class ControlScripts : public ControlsWorld {
protected:
    ControlScripts() {
        factory.image = new cKWBuffer;
        EXPECT_TRUE(factory.image->Init(16, 8, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
        scripts.service->SetResourceFactory(&factory);
        // The option group's buttons take their font from the control manager.
        font = new uitest::FixedFont(8, 16, 12);
        controls->SetSystemFont(0xc8963c5c, font);
        controls->SetSystemFont(0x68963c4c, font);
    }

    // The first window of a script; the set stays held until the test ends.
    cIKWWin* Run(const std::string& script) { return scripts.Run(script); }
    std::string Write(cIKWWin* window) { return scripts.Write(window); }
    template <class T> T* Build(const std::string& script) {
        cIKWWin* w = Run(script);
        EXPECT_NE(w, nullptr) << script;
        return dynamic_cast<T*>(w);
    }

    ImageFactory factory;
    cJNAutoRefCount<uitest::FixedFont> font;
    ScriptedWindows scripts{fw};
};

TEST_F(ControlScripts, ScriptsMakeTheRealControlsAndSetThemUp) {
    auto* slider = Build<cKWWinSlider>(
        "<LEGACY clsid=KWWinSlider minmaxvalue=(10,-10) direction=vertical initvalue=40>");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetMinimumValue(), -10);
    EXPECT_EQ(slider->GetMaximumValue(), 10);
    EXPECT_EQ(slider->GetDirection(), cKWWinSlider::kDirectionVertical);
    EXPECT_EQ(slider->GetValue(), 10); // the value of pass 2 clamped to the range of pass 1

    auto* spinner = Build<cKWWinSpinner>("<LEGACY clsid=KWWinSpinner minmax=(-10,10) initvalue=0xfffffffd>");
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->GetValue(), -3);

    auto* button = Build<cKWWinBtn>("<LEGACY clsid=KWWinBtn style=checkbox caption=\"Go\">");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetStyle(), 4u);

    auto* list = Build<cKWWinListBox>(
        "<LEGACY clsid=KWWinListBox listelement=\"One\" listelement=\"Two\" listelement=\"Three\">");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetLineCount(), 3);

    auto* edit = Build<cKWWinTextEdit>("<LEGACY clsid=KWWinTextEdit maxtext=12 initvalue=\"hello\">");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetMaximumTextToAllow(), 12u);
    cJNString text;
    edit->GetText(text);
    EXPECT_EQ(std::string(text.str()), "hello");

    auto* gen = Build<cKWWinGen>("<LEGACY clsid=PQ3WinGen userdata=99 moveable=yes titlebar=no>");
    ASSERT_NE(gen, nullptr);
    EXPECT_EQ(gen->GetUserData(), 99u);
    EXPECT_TRUE(gen->GetWinGenFlag(cKWWinGen::kWinGenFlagMoveable));
    EXPECT_TRUE(gen->GetWinGenFlag(0x1000)); // the flag that hides the title bar
    auto* tree = Build<cKWWinTreeView>(
        "<LEGACY clsid=KWWinTreeView displayroot=yes multiselect=yes roottext=\"Top\" "
        "node=\"b:Beta:a:sorted:\" node=\"a:Alpha:Root:first:\" node=\"c:Gamma:Root:last:::::::::main9:yes:yes\">");
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->GetTVFlag(cIKWWinTreeView::kDisplayRoot | cIKWWinTreeView::kMultiSelect));
    EXPECT_STREQ(tree->GetNodeText(0).ToChar(), "Top");
    ASSERT_EQ(tree->GetNodeChildrenCount(0), 2u);
    int32 top[2] = {0, 0};
    tree->GetNodeChildren(0, top);
    EXPECT_STREQ(tree->GetNodeText(top[0]).ToChar(), "Alpha");
    EXPECT_STREQ(tree->GetNodeText(top[1]).ToChar(), "Gamma");
    EXPECT_TRUE(tree->GetNodeExpanded(top[1]));
    EXPECT_EQ(tree->GetSelection(), top[1]);
    ASSERT_EQ(tree->GetNodeChildrenCount(top[0]), 1u);
    int32 beta = 0;
    tree->GetNodeChildren(top[0], &beta);
    EXPECT_STREQ(tree->GetNodeText(beta).ToChar(), "Beta");

    auto* browser = Build<cKWWinFileBrowser>(
        "<LEGACY clsid=KWWinFileBrowser filesortprimary=byextensiondescending directorysort=topdescending "
        "backdirtext=\"Up\" drivelistsize=2 filter=\"*.png:2\">");
    ASSERT_NE(browser, nullptr);
    uint32 primary = 0, secondary = 0;
    browser->GetFileSort(primary, secondary);
    EXPECT_EQ(primary, 3u);
    EXPECT_EQ(browser->GetDirectorySort(), 1u);
    EXPECT_EQ(browser->GetDriveListSize(), 4u);
    cJNString pattern;
    cIKWBuffer* icon = nullptr;
    int32 value = -1;
    ASSERT_TRUE(browser->GetFilter(0, pattern, icon, value, 0));
    EXPECT_EQ(std::string(pattern.str()), "*.png");
    browser->GetParentDirectoryText(pattern);
    EXPECT_EQ(std::string(pattern.str()), "Up");

    // A script's framed window gets a procedure that answers the messages it must.
    ASSERT_NE(gen->GetWinProc(), nullptr);
    void* proc = nullptr;
    ASSERT_TRUE(gen->GetWinProc()->QueryInterface(kIKWWinProcIID, &proc));
    static_cast<cIKWUnknown*>(proc)->Release();
}

TEST_F(ControlScripts, WrittenControlsReadBackTheSame) {
    struct Case {
        const char* script;
        std::vector<const char*> parts; // what the written text must hold
    };
    const Case cases[] = {
        {"<LEGACY clsid=KWWinFlatRect style=sunken colortop=(1,2,3) colorbottom=(200,0,0)>",
         {"colortop=(1,2,3)"}},
        {"<LEGACY clsid=KWWinText align=center font=7 opaque=no>", {"KWWinText"}},
        {"<LEGACY clsid=KWWinBtn style=toggle toggle=on fill=no gutters=(1,2,3,4) tiptext=\"tip\" "
         "image={00000001,00000002}>",
         {"tiptext=\"tip\"", "gutters=(1,2,3,4)"}},
        {"<LEGACY clsid=KWWinSlider minmaxvalue=(-10,10) direction=vertical initvalue=0xfffffffc>",
         {"minmaxvalue=(-10,10)", "direction=vertical", "initvalue=0xfffffffc"}},
        {"<LEGACY clsid=KWWinScrollbar minmaxvalue=(0,50) pagesize=5 linesize=2 initvalue=7>",
         {"pagesize=5", "linesize=2", "initvalue=7"}},
        {"<LEGACY clsid=KWWinTextEdit maxtext=40 initvalue=\"Two\nlines\">", {"Two"}},
        {"<LEGACY clsid=KWWinListBox listelement=\"A b\" listelement=\"C\">",
         {"listelement=\"A b\"", "listelement=\"C\""}},
        // The outline and the sunken frame exclude each other: the outline survives the trip.
        {"<LEGACY clsid=KWWinListBox outline=yes>", {"outline=yes"}},
        {"<LEGACY clsid=KWWinCombo listelement=\"One\" listelement=\" Two \" initselection=1 buttongutter=3 "
         "gutters=(2,1) editable=no>",
         {"listelement=\" Two \"", "initselection=1", "buttongutter=3", "gutters=(2,1)", "editable=no"}},
        {"<LEGACY clsid=KWWinFolders listelement=\"A b\" listelement=\"C\">",
         {"listelement=\"A b\"", "listelement=\"C\""}},
        {"<LEGACY clsid=KWWinTextTicker speed=4 frequency=30 message=\"not written\">",
         {"speed=4", "frequency=30"}},
        {"<LEGACY clsid=KWWinLineInput initvalue=\"abc\">", {"KWWinLineInput"}},
        {"<LEGACY clsid=KWWinFileBrowser filesortprimary=byextensiondescending backdirtext=\"Up\" "
         "filter=\"*.png:0:{00000000,00000000}\">",
         {"backdirtext=\"Up\"", "filter=\"*.png:0:{00000000,00000000}\""}},
        {"<LEGACY clsid=KWWinTreeView icongutter=4 roottext=\"Top\" node=\"a:Alpha:Root:first:\" "
         "node=\"b:Beta:a:sorted:\">",
         {"icongutter=4", "roottext=\"Top\"", "node=\"a:Alpha:Root:first:", "node=\"b:Beta:a:sorted:"}},
        {"<LEGACY clsid=KWWinOptGrp option=\"1:One:0::\" option=\"2:Two:0::\" initselection=2>",
         {"option=\"1:One:0::\"", "option=\"2:Two:0::\""}},
        {"<LEGACY clsid=KWWinSpinner minmax=(-10,10) initvalue=0xfffffffd stepsize=2>",
         {"minmax=(-10,10)", "initvalue=0xfffffffd"}},
        // A value never set lies outside a range that leaves out 0: it is not written as a value the
        // range would clamp.
        {"<LEGACY clsid=KWWinSpinner minmax=(5,5)>", {"minmax=(5,5)"}},
        // A step wider than the range makes no steps, and comes back making none.
        {"<LEGACY clsid=KWWinScrollbar minmaxvalue=(0,10) pagesize=5 linesize=20 initvalue=3>",
         {"pagesize=5", "linesize=11"}},
        {"<LEGACY clsid=KWWinScrollbar minmaxvalue=(0,10) pagesize=20 linesize=2>",
         {"pagesize=11", "linesize=2"}},
        // Over the whole 32-bit range no step is wide enough to make none; a negative one makes none.
        {"<LEGACY clsid=KWWinScrollbar minmaxvalue=(2147483647,-2147483648) pagesize=0xffffffff "
         "linesize=0x80000000>",
         {"minmaxvalue=(-2147483648,2147483647)"}},
        // The columns of a group clamped to its tallest fill no more than it.
        {"<LEGACY clsid=KWWinOptGrp area=(0,0,40,70000) option=\"1:One:0::\">", {"autofillsize=65535"}},
        {"<LEGACY clsid=KWWinBMP image={00000001,00000002} imagerect=(1,1,8,4) notify=yes edgeimage=yes alpha=128>",
         {"imagerect=(1,1,8,4)", "notify=yes", "edgeimage=yes", "alpha=128"}},
        {"<LEGACY clsid=KWWinOutline colordark=(1,2,3) colorlight=(4,5,6) node=(1,1) node=(5,-5) node=(9,1)>",
         {"colordark=(1,2,3)", "colorlight=(4,5,6)"}},
        {"<LEGACY clsid=PQ3WinGen image={00000001,00000002} blttype=edge userdata=99 moveable=yes "
         "closevisible=yes titlebar=no gutters=(4,5)>",
         {"blttype=edge", "userdata=99", "moveable=yes", "titlebar=no", "gutters=(4,5)"}},
    };
    for (const Case& c : cases) {
        cIKWWin* first = Run(c.script);
        ASSERT_NE(first, nullptr) << c.script;
        const std::string written = Write(first);
        for (const char* part : c.parts)
            EXPECT_NE(written.find(part), std::string::npos) << part << " in " << written;
        cIKWWin* second = Run(written);
        ASSERT_NE(second, nullptr) << written;
        EXPECT_EQ(Write(second), written);
    }
}

// Values at the ends of the 32-bit range in a script reach the controls' layout and painting: the
// arithmetic on them saturates instead of overflowing, and the windows still lay out and paint.
TEST_F(ControlScripts, TextEditGuttersAtTheEndsOfTheRangeLeaveASaneTextArea) {
    // No room is left across, and the room down is held to the range.
    auto* edit = Build<cKWWinTextEdit>(
        "<LEGACY clsid=KWWinTextEdit area=(0,0,120,60) gutters=(2147483647,-2147483648) "
        "initvalue=\"Two\nlines\" autofit=yes>");
    ASSERT_NE(edit, nullptr);
    manager->Plot();
    cJNRect text;
    ASSERT_TRUE(edit->GetTextArea(text));
    EXPECT_EQ(text.Width(), 0);
    EXPECT_EQ(text.top, INT32_MIN);
    EXPECT_EQ(text.bottom, -1); // the gutter plus the saturated visible height
    EXPECT_GT(edit->GetLinesPerPage(), 0u);
}

TEST_F(ControlScripts, OptionButtonsAsLargeAsTheRangeStartColumnsAtItsEnd) {
    // Sizes from the image strip of an option and from "optionsetsize": each button starts a
    // column, the last as far right as the range allows.
    auto* group = Build<cKWWinOptGrp>(
        "<LEGACY clsid=KWWinOptGrp area=(0,0,100,100) "
        "option=\"1:One:0:{00000001,00000002}:(0,0,2147483647,2147483647)\" option=\"2:Two:0::\" "
        "option=\"3:Three:0::\" optionsetsize=\"2:(2147483647,2147483647)\" "
        "optionsetsize=\"3:(2147483647,2147483647)\" autofit=yes>");
    ASSERT_NE(group, nullptr);
    manager->Plot();
    cIKWWin* buttons[3] = {};
    for (uint32 id = 1; id <= 3; ++id) {
        cIKWWinBtnControl* button = group->GetOptBtn(id);
        ASSERT_NE(button, nullptr) << id;
        buttons[id - 1] = button->AsIKWWin();
        button->Release();
    }
    EXPECT_GT(buttons[1]->GetL(), buttons[0]->GetR());
    EXPECT_EQ(buttons[2]->GetL(), INT32_MAX);
    EXPECT_EQ(group->GetW(), INT32_MAX);
}

// A script may give an area anywhere in the 32-bit range: wider than the range, at its very end, or
// inside out. Each control sizes itself, lays out its parts and paints within the range (the
// checking build stops at any sum that leaves it); controls with a minimum size keep it.
TEST_F(ControlScripts, AreasAtTheEndsOfTheRangeSizeAndPaint) {
    const char* areas[] = {"(-2000000000,-2000000000,2000000000,2000000000)",
                           "(2147483640,2147483640,2147483647,2147483647)",
                           "(-2147483648,-2147483648,-2147483640,-2147483640)",
                           "(2000000000,2000000000,-2000000000,-2000000000)",
                           "(2147483647,2147483647,-2147483648,-2147483648)"};
    const struct {
        const char* words;
        bool keepsAMinimum;
    } controls[] = {
        {"clsid=KWWinSpinner digits=left outline=yes fill=yes minmax=(0,9) initvalue=4", true},
        {"clsid=KWWinLineInput initvalue=\"typed\"", true},
        {"clsid=KWWinGen caption=\"Framed\"", true},
        {"clsid=KWWinListBox listelement=\"#ff0000One\" listelement=\"Two\" initselection=1", false},
        {"clsid=KWWinTextEdit initvalue=\"Two\nlines\"", false},
        {"clsid=KWWinCombo listelement=\"One\" listelement=\"Two\" initselection=1", true},
        {"clsid=KWWinText caption=\"Label\" align=center outline=yes", false},
        {"clsid=KWWinFlatRect style=sunken", false},
        {"clsid=KWWinOutline style=raised", false},
        {"clsid=KWWinFolders listelement=\"A\" listelement=\"B\"", false},
        {"clsid=KWWinScrollbar minmaxvalue=(0,50) initvalue=7", false},
        {"clsid=KWWinBtn caption=\"Press\"", false},
        {"clsid=KWWinCombo", false},
        {"clsid=KWWinOptGrp option=\"2:Two:0::\"", false},
        {"clsid=KWWinText caption=\"Label\"", false},
        // A grid as large as the range walks only the cells its buffer shows.
        {"clsid=KWWinGrid", false},
        {"clsid=KWWinTreeView node=\"a:Alpha:Root:first:\"", false},
    };
    for (const auto& control : controls)
        for (const char* area : areas) {
            const std::string script = std::string("<LEGACY ") + control.words + " area=" + area + ">";
            SCOPED_TRACE(script);
            cIKWWin* window = Run(script);
            ASSERT_NE(window, nullptr);
            // No script word outlines a static text: its owner does.
            if (auto* text = dynamic_cast<cKWWinText*>(window))
                text->SetOutlineUse(true, 0xff0000u);
            window->ShowWindow();
            manager->Plot();
            if (control.keepsAMinimum)
                EXPECT_GE(window->GetR(), window->GetL());
        }
}

TEST_F(ControlScripts, PlacesAndGuttersAtTheEndOfTheRangeLayOutAndPaint) {
    // Numbers a script gives, up to the ends of the int32 range: a framed window's divider placed
    // there, a tree whose icon gutter pushes its texts past the range.
    const char* scripts[] = {
        "<LEGACY clsid=KWWinGen area=(0,0,100,80) divider=(7,2147483647)>",
        ("<LEGACY clsid=KWWinTreeView area=(0,0,100,80) displaytreelines=yes displayroot=yes "
         "rootexpanded=yes node=\"a:Alpha:Root:first:\" node=\"b:Beta:a:first:\" icongutter=2147483647>"),
        ("<LEGACY clsid=KWWinTreeView area=(0,0,100,80) displaytreelines=yes displaynodeicons=yes "
         "node=\"a:Alpha:Root:first:\" minmaxboxsize=2147483647>"),
        // Gutters below 0 reach past an area as large as the range; a grid that large with both
        // headings walks only the headings its buffer shows.
        "<LEGACY clsid=KWWinLineInput initvalue=\"abc\" area=(-2147483648,-2147483648,2147483647,2147483647) "
        "gutters=(-1,-1,-1,-1)>",
        "<LEGACY clsid=KWWinText caption=\"t\" area=(-2147483648,-2147483648,2147483647,2147483647) "
        "gutters=(-1,-1,-1,-1)>",
        "<LEGACY clsid=KWWinGrid area=(-2147483648,-2147483648,2147483647,2147483647) fcolheading=yes "
        "frowheading=yes>",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        cIKWWin* window = Run(script);
        ASSERT_NE(window, nullptr);
        window->ShowWindow();
        manager->Plot();
    }
    // Keys that move the grid's view to its far end, then another paint.
    cIKWWin* grid = Run(scripts[std::size(scripts) - 1]);
    for (uint32 key : {34u, 35u, 40u, 39u}) {
        cKWMessage m{nKWWinMsg::kKeyDown, key, 0, 0};
        grid->DoMessage(m);
    }
    manager->Plot();
    cIKWWin* divider = Run(scripts[0])->GetChildWindowFromID(7);
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(divider->GetT(), INT32_MAX);
}

TEST_F(ControlScripts, RowsAsTallAsTheRangeLayOutAndPaint) {
    // The file browser's look-in field reaches as far down as the range allows.
    auto* browser = Build<cKWWinFileBrowser>("<LEGACY clsid=KWWinFileBrowser rowheight=0x7fffffff>");
    ASSERT_NE(browser, nullptr);
    manager->Plot();
    cIKWWin* lookIn = browser->GetChildControl(cKWWinFileBrowser::kLookInID);
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->GetB(), INT32_MAX);

    // Not one row fits the tree: it scrolls over both.
    auto* tree = Build<cKWWinTreeView>(
        "<LEGACY clsid=KWWinTreeView area=(0,0,100,100) rowheight=0x7fffffff "
        "node=\"a:Alpha:Root:first:\" node=\"b:Beta:Root:last:\">");
    ASSERT_NE(tree, nullptr);
    manager->Plot();
    ASSERT_NE(tree->VerticalBar(), nullptr);
    int32 low = -1, high = -1;
    tree->VerticalBar()->GetMinMax(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 2); // both rows, none fitting
}

// Each node a script selects lays the tree out again, with the nodes above it opened. A layout
// made and cleared a drawing buffer as wide as the deepest row and as tall as the window each time,
// so a script of a few hundred nodes each one level below the last took gigabytes and seconds
// (a deeper tree in a taller window, minutes); the buffer is made once, when the tree is painted.
TEST_F(ControlScripts, ATreeOfManySelectedNestedNodesIsBuiltWithoutAPictureForEach) {
    constexpr int kNodes = 120;
    std::string script = "<LEGACY clsid=KWWinTreeView area=(0,0,300,2500) ";
    for (int i = 0; i < kNodes; ++i)
        script += "node=\"n" + std::to_string(i) + ":Node:" +
                  (i == 0 ? std::string("Root") : "n" + std::to_string(i - 1)) + ":last:::::::::::yes\" ";
    script += ">";
    cKWWinTreeView* tree = nullptr;
    const int64_t built = AllocatedBytes([&] { tree = Build<cKWWinTreeView>(script); });
    ASSERT_NE(tree, nullptr);
    if (built >= 0)
        EXPECT_LT(built, int64_t(16) << 20);
    ASSERT_EQ(tree->Rows().size(), size_t(kNodes)) << "every node is shown, each under the one before";
    tree->ShowWindow();
    const int64_t painted = AllocatedBytes([&] { manager->Plot(); });
    if (painted >= 0)
        EXPECT_LT(painted, int64_t(64) << 20);
    // The picture holds every row, the deepest drawn at its place.
    ASSERT_NE(tree->DrawingBuffer(), nullptr);
    const cKWWinTreeView::Node* deepest = tree->Rows().back();
    EXPECT_TRUE(deepest->textDrawn);
    EXPECT_GE(int32(tree->DrawingBuffer()->Width()), deepest->textRect.right);
    EXPECT_GE(int32(tree->DrawingBuffer()->Height()), deepest->textRect.bottom);
}

// A word defined once as a long text, or one long text resource, may be named by every window and
// every list entry of a script, and each takes a copy: a script of a few megabytes asked for a
// terabyte. The texts a run hands its windows are held to an allowance: a window tag past it fails
// the run, and a text resource past it is not loaded, as if it were missing.
TEST_F(ControlScripts, TextsNamedOverAndOverAreHeldToTheRunsAllowance) {
    const std::string& longText = ImageFactory::kLongText;
    const std::string define = "<define name=long val=\"" + longText + "\">";
    std::string few = define;
    for (int i = 0; i < 3; ++i)
        few += "<LEGACY clsid=KWWinText caption=long>";
    cIKWWin* text = Run(few);
    ASSERT_NE(text, nullptr) << "a few uses are made";
    EXPECT_EQ(text->GetCaption()->Strlen(), longText.size());

    const uint64 fitting = nKWScriptClasses::kRunTextAllowance / longText.size();
    std::string many = define + "<LEGACY clsid=KWWinListBox ";
    for (uint64 i = 0; i <= fitting; ++i)
        many += "listelement=long ";
    many += ">";
    const uint32 before = Main()->GetChildCount();
    cIKWScriptableControlSet* refused = scripts.service->ExecuteScriptString(cJNString(many.c_str()));
    EXPECT_EQ(refused, nullptr) << "a list of more copies than the allowance holds";
    if (refused != nullptr)
        refused->Release();
    EXPECT_EQ(Main()->GetChildCount(), before) << "and nothing of the run is left";

    std::string resources;
    for (uint64 i = 0; i <= fitting; ++i)
        resources += "<LEGACY clsid=KWWinText captionres={00000003,00000006}>";
    cIKWScriptableControlSet* set = scripts.service->ExecuteScriptString(cJNString(resources.c_str()));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetSize(), fitting + 1);
    // The tags' own texts ("{00000003,00000006}") count too: all but the last one or two fit.
    uint64 captioned = 0;
    for (uint32 i = 0; i < set->GetSize(); ++i)
        captioned += set->GetByIndexAsIKWWin(i)->GetCaption()->Strlen() == longText.size() ? 1 : 0;
    EXPECT_GE(captioned, fitting - 1);
    EXPECT_EQ(set->GetByIndexAsIKWWin(0)->GetCaption()->Strlen(), longText.size());
    EXPECT_EQ(set->GetByIndexAsIKWWin(uint32(fitting))->GetCaption()->Strlen(), 0u)
        << "the windows past the allowance have no caption";
    set->Release();
}

// An option's image strip is the script's too: one spanning the range, or inside out, is cut into
// frames that the button shows in each of its states, placed and painted within the range.
TEST_F(ControlScripts, OptionStripsAtTheEndsOfTheRangeShowEveryState) {
    for (const char* strip : {"(-2147483648,-2147483648,2147483647,2147483647)",
                              "(2147483647,2147483647,-2147483648,-2147483648)"}) {
        SCOPED_TRACE(strip);
        auto* group = Build<cKWWinOptGrp>(
            std::string(
                "<LEGACY clsid=KWWinOptGrp area=(0,0,100,100) option=\"1:One:0:{00000001,00000002}:") +
            strip + "\" option=\"2:Two:0::\">");
        ASSERT_NE(group, nullptr);
        group->ShowWindow();
        manager->Plot();
        cIKWWinBtnControl* button = group->GetOptBtn(1);
        ASSERT_NE(button, nullptr);
        cJNRect frame, again;
        EXPECT_TRUE(button->GetImageArea(frame));
        EXPECT_TRUE(button->SetButtonStyle(button->GetStyle()));
        EXPECT_TRUE(button->GetImageArea(again));
        EXPECT_EQ(again, frame) << "the strip handed back is cut into the same frames";
        for (const bool checked : {true, false}) {
            button->SetChecked(checked);
            manager->Plot();
        }
        button->AsIKWWin()->SetFlag(cIKWWin::kWinFlagEnabled, false);
        manager->Plot();
        button->Release();
    }
}

// The combo box's arrow strip is the script's too: a strip wider and taller than the range, or
// inside out, gives cells that are placed, shown in every state and painted within the range (the
// checking build stops at any sum that leaves it).
TEST_F(ControlScripts, AComboArrowStripAsLargeAsTheRangeLaysOutAndPaints) {
    const struct {
        const char* strip;
        cJNRect cells;
    } cases[] = {
        {"(-2147483648,-2147483648,2147483647,2147483647)", cJNRect(INT32_MIN, INT32_MIN, 2147483644, -1)},
        {"(2147483647,2147483647,-2147483648,-2147483648)", cJNRect(INT32_MAX, INT32_MAX, -2147483645, -1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strip);
        auto* combo =
            Build<cKWWinCombo>(std::string("<LEGACY clsid=KWWinCombo area=(0,0,100,20) listelement=\"One\" "
                                           "combodownarrowimage={00000001,00000002} combodownarrowrect=") +
                               c.strip + ">");
        ASSERT_NE(combo, nullptr);
        combo->ShowWindow();
        manager->Plot();
        cIKWBuffer* image = nullptr;
        cJNRect strip;
        EXPECT_TRUE(combo->GetComboDownArrow(image, strip));
        EXPECT_EQ(strip, c.cells) << "four cells from the corner, held to the range";
        combo->SetArea(0, 0, 2000000000, 2000000000);
        if (c.cells.right > c.cells.left)
            EXPECT_EQ(combo->ButtonRect().right, combo->GetW()) << "the button ends at the box's right edge";
        combo->SetFlag(cIKWWin::kWinFlagEnabled, false);
        manager->Plot();
        combo->SetFlag(cIKWWin::kWinFlagEnabled, true);
        manager->Plot();
    }
}

} // namespace

// Settings at the odd corners of each control's keys are written in the forms the reader takes, in
// the order the writers keep: each case names the pieces the written text must hold, in that order.
TEST_F(ControlScripts, OddSettingsAreWrittenInTheirOwnFormsAndOrder) {
    struct Case {
        const char* script;
        std::vector<const char*> inOrder;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {"<LEGACY clsid=KWWinFlatRect style=left style=sunken>", {"style=left ", "style=sunken "}, {}},
        {"<LEGACY clsid=KWWinBtn fill=no tipsdelay=yes>", {"fill=no ", "tipsdelay=yes "}, {}},
        {"<LEGACY clsid=KWWinSpinner autonumbercurrency=yes>", {"autonumbercurrency=yes "}, {}},
        {"<LEGACY clsid=KWWinSpinner>", {"autonumbercurrency=no "}, {}},
        {"<LEGACY clsid=KWWinLineInput fillalphahilite=127>", {"fillalphahilite=127 "}, {}},
        {"<LEGACY clsid=KWWinListBox listelement=\"3\" listelement=\"1\" listelement=\"2\">",
         {"listelement=\"3\" ", "listelement=\"1\" ", "listelement=\"2\" "},
         {}},
        {"<LEGACY clsid=KWWinOptGrp initselection=2 option=\"1:One:0::\" option=\"2:Two:0::\" "
         "optionmoveto=\"2:(5,6)\" optionsetsize=\"1:(7,8)\">",
         {"initselection=", "option=\"1:One:0::\" ", "optionmoveto=\"1:", "optionsetsize=\"1:(7,8)\" ",
          "option=\"2:Two:0::\" ", "optionmoveto=\"2:(5,6)\" ", "optionsetsize=\"2:"},
         {}},
        {"<LEGACY clsid=KWWinGrid wingridcell=\"1,2,00040000,A\">", {"wingridcell=\"1,2,00040000,A\" "}, {}},
        {"<LEGACY clsid=KWWinTreeView node=\"a:Alpha:Root:first:\" node=\"b:Beta:Root:sorted:\" "
         "node=\"c:Gamma:Root:last:\">",
         {"node=\"a:Alpha:Root:first:Default:Default:Default:Default:", "node=\"b:Beta:Root:sorted:",
          "node=\"c:Gamma:Root:last:"},
         {}},
        {"<LEGACY clsid=KWWinCustom id=0 caption=\"\" captionres={00000000,00000000}>",
         {"clsid=KWWinCustom iid=IKWWinCustom ", "area=", "winflag_visible=", "winflag_enabled=",
          "winflag_moveable=", "winflag_sizeable=", "winflag_sortable=", "winflag_pbuff=",
          "winflag_pbufftrans=", "winflag_pbufferase=", "winflag_pbuffvid=", "winflag_alphablend=",
          "winflag_acceptfocus=", "winflag_mousetrans=", "winflag_ignoremouse="},
         {" id=", "caption=", "captionres="}},
        {"<LEGACY clsid=0x12345678 iid=IKWWinText>", {"clsid=0x12345678 iid=IKWWinText "}, {}},
        // An outline without nodes keeps following its area: its corners are not written as nodes,
        // which would read back as a polygon of fixed size (here one turned to start at its top left).
        {"<LEGACY clsid=KWWinOutline area=(0,0,30,20) style=sunken>", {"area=(0,0,30,20) ", "style=sunken "},
         {"node="}},
        {"<LEGACY clsid=KWWinOutline area=(84,10,80,80)>", {"area=(84,10,80,80) "}, {"node="}},
        {"<LEGACY clsid=KWWinOutline node=(0,0) node=(0,7) node=(9,7)>",
         {"node=(0,0) ", "node=(0,7) ", "node=(9,7) "},
         {}},
    };
    for (const Case& c : cases) {
        cIKWWin* first = Run(c.script);
        ASSERT_NE(first, nullptr) << c.script;
        const std::string written = Write(first);
        size_t at = 0;
        for (const char* part : c.inOrder) {
            const size_t found = written.find(part, at);
            EXPECT_NE(found, std::string::npos) << part << " after " << at << " in " << written;
            if (found != std::string::npos)
                at = found + 1;
        }
        for (const char* part : c.absent)
            EXPECT_EQ(written.find(part), std::string::npos) << part << " in " << written;
        cIKWWin* second = Run(written);
        ASSERT_NE(second, nullptr) << written;
        EXPECT_EQ(Write(second), written);
    }
}

// Texts a program sets on its controls after the script made them may hold what the script language
// cannot say: a double quote, or the separator of an entry's fields. The writer either refuses the
// window or writes it so that it reads back as the same window; it never writes a text that reads
// as something else.
TEST_F(ControlScripts, TextsTheLanguageCannotHoldAreRefusedOrReadBackTheSame) {
    struct Case {
        const char* name;
        const char* script;
        std::function<void(cIKWWin*)> change;
    };
    const Case cases[] = {
        {"caption with a quote", "<LEGACY clsid=KWWinText caption=\"x\">",
         [](cIKWWin* w) { w->SetCaption(cJNString("say \"hi\"")); }},
        {"list line with a quote", "<LEGACY clsid=KWWinListBox listelement=\"a\">",
         [](cIKWWin* w) { dynamic_cast<cKWWinListBox*>(w)->InsertString(cJNString("b\"c"), -2, 0); }},
        {"combo line with a quote", "<LEGACY clsid=KWWinCombo listelement=\"a\">",
         [](cIKWWin* w) { dynamic_cast<cKWWinCombo*>(w)->InsertString(cJNString("b\"c"), -2); }},
        {"folder with a quote", "<LEGACY clsid=KWWinFolders listelement=\"a\">",
         [](cIKWWin* w) { dynamic_cast<cKWWinFolders*>(w)->AddFolder(cJNString("b\"c"), 7); }},
        {"edit text with a quote", "<LEGACY clsid=KWWinTextEdit initvalue=\"a\">",
         [](cIKWWin* w) { dynamic_cast<cKWWinTextEdit*>(w)->SetText("b\"c", 3, false); }},
        {"line input text with a quote", "<LEGACY clsid=KWWinLineInput initvalue=\"a\">",
         [](cIKWWin* w) { dynamic_cast<cKWWinLineInput*>(w)->SetText("b\"c"); }},
        {"tree node text with a colon", "<LEGACY clsid=KWWinTreeView node=\"a:Alpha:Root:first:\">",
         [](cIKWWin* w) {
             auto* tree = dynamic_cast<cKWWinTreeView*>(w);
             int32 node = 0;
             tree->GetNodeChildren(0, &node);
             tree->SetNodeText(node, cJNString("Al:pha"));
         }},
        {"tree root text with a quote", "<LEGACY clsid=KWWinTreeView roottext=\"Top\">",
         [](cIKWWin* w) { dynamic_cast<cKWWinTreeView*>(w)->SetNodeText(0, cJNString("T\"op")); }},
        {"option caption with a colon", "<LEGACY clsid=KWWinOptGrp option=\"1:One:0::\">",
         [](cIKWWin* w) {
             cIKWWinBtnControl* button = dynamic_cast<cKWWinOptGrp*>(w)->GetOptBtn(1);
             ASSERT_NE(button, nullptr);
             button->AsIKWWin()->SetCaption(cJNString("O:ne"));
             button->Release();
         }},
        {"filter with a colon", "<LEGACY clsid=KWWinFileBrowser filter=\"*.png:0\">",
         [](cIKWWin* w) {
             dynamic_cast<cKWWinFileBrowser*>(w)->AddFilter(cJNString("*.a:b"), nullptr, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        cIKWWin* first = Run(c.script);
        ASSERT_NE(first, nullptr) << c.name;
        c.change(first);
        cJNString text;
        if (!nKWScriptWriter::UnscriptIKWWin(first, text))
            continue; // refused
        cIKWWin* second = Run(text.str());
        ASSERT_NE(second, nullptr) << c.name << ": " << text.str();
        cJNString again;
        EXPECT_TRUE(nKWScriptWriter::UnscriptIKWWin(second, again)) << c.name;
        EXPECT_EQ(again.str(), text.str()) << c.name;
    }
}

namespace {

// An ordinary group from a script: three options under a caption, in the script's area and
// fitted to them. The buttons stand in one column, one under the other.
TEST_F(ControlScripts, AScriptedOptionGroupStacksItsButtons) {
    for (const char* fit : {"", " autofit=yes", " gutters=(6,6)", " autofilltype=automatic autofillsize=128"}) {
        auto* group = Build<cKWWinOptGrp>(std::string("<LEGACY clsid=KWWinOptGrp area=(0,0,100,140) "
                                                      "option=\"1:One:0::\" option=\"2:Two:0::\" "
                                                      "option=\"3:Three:0::\"") +
                                          fit + ">");
        ASSERT_NE(group, nullptr) << fit;
        cIKWWin* buttons[3] = {};
        for (uint32 id = 1; id <= 3; ++id) {
            buttons[id - 1] = group->GetChildWindowFromID(id);
            ASSERT_NE(buttons[id - 1], nullptr) << id << fit;
        }
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(buttons[i]->GetL(), buttons[0]->GetL()) << i << fit;
            EXPECT_EQ(buttons[i]->GetT(), buttons[i - 1]->GetB()) << i << fit;
        }
        EXPECT_LE(buttons[2]->GetB(), group->GetH()) << "inside the group" << fit;
        EXPECT_LE(buttons[0]->GetR(), group->GetW()) << "inside the group" << fit;
    }
}

// A tree written back holds every node the script attached, in the order they stand: siblings
// placed last keep the script's order, not the order of their names, and two nodes of one name are
// both written (the children naming it stay under the first of them).
TEST_F(ControlScripts, AWrittenTreeReadsBackWithEveryNodeInItsPlace) {
    // Each node as "text(children...)", depth first from the root.
    std::function<std::string(cKWWinTreeView*, int32)> shape = [&](cKWWinTreeView* tree, int32 node) {
        std::string out = tree->GetNodeText(node).Data();
        std::vector<int32> children(tree->GetNodeChildrenCount(node));
        if (!children.empty() && tree->GetNodeChildren(node, children.data())) {
            out += "(";
            for (int32 child : children)
                out += shape(tree, child) + " ";
            out += ")";
        }
        return out;
    };
    auto* first = Build<cKWWinTreeView>(
        "<LEGACY clsid=KWWinTreeView roottext=\"Top\" node=\"zeta:Z:Root:last:\" node=\"alpha:A:Root:last:\" "
        "node=\"mid:M1:Root:last:\" node=\"kid:K:mid:last:\" node=\"mid:M2:Root:last:\" "
        "node=\"b2:B:zeta:first:\" node=\"b1:C:zeta:first:\">");
    ASSERT_NE(first, nullptr);
    const std::string tree = "Top(Z(C B ) A M1(K ) M2 )";
    EXPECT_EQ(shape(first, 0), tree);
    const std::string written = Write(first);
    auto* second = Build<cKWWinTreeView>(written);
    ASSERT_NE(second, nullptr) << written;
    EXPECT_EQ(shape(second, 0), tree) << written;
    EXPECT_EQ(Write(second), written);
}

TEST_F(ControlScripts, ATreeNodeItsOwnerRemovedIsNotWrittenBack) {
    // The script's nodes stay recorded for the writer; one the owner took away since (with its
    // subtree) does not come back at the root when the tree is written and read again.
    auto* first = Build<cKWWinTreeView>(
        "<LEGACY clsid=KWWinTreeView roottext=\"Top\" node=\"a:A:Root:last:\" node=\"b:B:a:last:\" "
        "node=\"c:C:b:last:\" node=\"d:D:Root:last:\">");
    ASSERT_NE(first, nullptr);
    std::vector<int32> top(first->GetNodeChildrenCount(0));
    ASSERT_EQ(top.size(), 2u);
    ASSERT_TRUE(first->GetNodeChildren(0, top.data()));
    std::vector<int32> under(first->GetNodeChildrenCount(top[0]));
    ASSERT_EQ(under.size(), 1u);
    ASSERT_TRUE(first->GetNodeChildren(top[0], under.data()));
    ASSERT_TRUE(first->RemoveNode(under[0])); // B and C
    const std::string written = Write(first);
    EXPECT_NE(written.find("node=\"a:A:Root:"), std::string::npos) << written;
    EXPECT_NE(written.find("node=\"d:D:Root:"), std::string::npos) << written;
    EXPECT_EQ(written.find("node=\"b:"), std::string::npos) << written;
    EXPECT_EQ(written.find("node=\"c:"), std::string::npos) << written;
    auto* second = Build<cKWWinTreeView>(written);
    ASSERT_NE(second, nullptr) << written;
    EXPECT_EQ(second->GetNodeChildrenCount(0), 2u);
}

TEST_F(ControlScripts, AGridWrittenBackHoldsTheTextsItsCellsShowNow) {
    // The cells are recorded as the script gave them; a text cell is written with the text it
    // shows when it is written, and one its owner cleared is left out. An empty text cell, one
    // with a format and one appended (at row 0x7fffffff, which lands in row 1) stay as they were.
    auto* first = Build<cKWWinGrid>(
        "<LEGACY clsid=KWWinGrid wingridcell=\"0,0,00040000,Hello\" wingridcell=\"1,0,00040000,Gone\" "
        "wingridcell=\"2,0,00040000,\" wingridcell=\"3,0,00041000,Kept,NONAME,1,2,3,4,5\" "
        "wingridcell=\"0,2147483647,000c0000,More\" wingridcell=\"0,3,00010000,nokey\">");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->SetCellTextValue(0, 0, "Bye", 3, 0, false));
    ASSERT_TRUE(first->ClearCell(1, 0));
    const std::string written = Write(first);
    EXPECT_NE(written.find("wingridcell=\"0,0,00040000,Bye\" "), std::string::npos) << written;
    EXPECT_EQ(written.find("Hello"), std::string::npos) << written;
    EXPECT_EQ(written.find("Gone"), std::string::npos) << written;
    EXPECT_EQ(written.find("wingridcell=\"1,0,"), std::string::npos) << written;
    EXPECT_NE(written.find("wingridcell=\"2,0,00040000,\" "), std::string::npos) << written;
    EXPECT_NE(written.find("wingridcell=\"3,0,00041000,Kept,"), std::string::npos) << written;
    EXPECT_NE(written.find("wingridcell=\"0,2147483647,000c0000,More\" "), std::string::npos) << written;
    // A text-resource cell whose value named no key names none when written back either.
    EXPECT_NE(written.find("wingridcell=\"0,3,00010000,,\" "), std::string::npos) << written;
    EXPECT_EQ(written.find("00000000,00000000"), std::string::npos) << written;
    auto* second = Build<cKWWinGrid>(written);
    ASSERT_NE(second, nullptr) << written;
    cJNString text;
    ASSERT_TRUE(second->GetCellTextValue(0, 0, text));
    EXPECT_EQ(text.str(), "Bye");
    EXPECT_FALSE(second->GetCellTextValue(1, 0, text));
    ASSERT_TRUE(first->GetCellTextValue(0, 1, text));
    EXPECT_EQ(text.str(), "More");
    ASSERT_TRUE(second->GetCellTextValue(0, 1, text));
    EXPECT_EQ(text.str(), "More");
    EXPECT_EQ(Write(second), written);
}

TEST_F(ControlScripts, AFileBrowserFieldColourNeverGivenStaysUnsetWhenWrittenBack) {
    // A field colour the script did not give leaves the field in the browser's own look; written as
    // (0,0,0) it came back black (the drive names of the "Look in" field on a black ground).
    auto* first = Build<cKWWinFileBrowser>(
        "<LEGACY clsid=KWWinFileBrowser area=(0,0,200,150) drivenameforegroundcolor=(1,2,3)>");
    ASSERT_NE(first, nullptr);
    const std::string written = Write(first);
    EXPECT_NE(written.find("drivenameforegroundcolor=(1,2,3) "), std::string::npos) << written;
    for (const char* key : {"drivenamebackgroundcolor=", "filenameforegroundcolor=", "filenamebackgroundcolor=",
                            "fileextensionbackgroundcolordisabled="})
        EXPECT_EQ(written.find(key), std::string::npos) << key << " in " << written;
    auto* second = Build<cKWWinFileBrowser>(written);
    ASSERT_NE(second, nullptr) << written;
    for (uint32 i = 0; i < 6; ++i) {
        EXPECT_EQ(second->GetDriveFieldColors(i), first->GetDriveFieldColors(i)) << i;
        EXPECT_EQ(second->GetNameFieldColors(i), first->GetNameFieldColors(i)) << i;
        EXPECT_EQ(second->GetTypeFieldColors(i), first->GetTypeFieldColors(i)) << i;
    }
    EXPECT_EQ(Write(second), written);
}

// A group's caption takes the colour of the label font the script names, whether or not the script
// also says "maincaption=yes" (as every written group does): the caption is made with that font, not
// with the control manager's, whose colour would stay behind as a colour of its own.
TEST_F(ControlScripts, TheLabelFontOfAScriptColoursTheCaptionAlsoWhenWrittenAndReadBack) {
    cJNAutoRefCount<uitest::FixedFont> red = new uitest::FixedFont(8, 16, 12, "Red");
    red->SetFontColor(0xffff0000u, 0x08000000u);
    controls->SetSystemFont(0x3, red);
    for (const char* script : {"<LEGACY clsid=KWWinOptGrp caption=\"Pick\" labelfont=3 option=\"1:One:0::\">",
                               "<LEGACY clsid=KWWinOptGrp caption=\"Pick\" maincaption=yes labelfont=3 "
                               "option=\"1:One:0::\">"}) {
        auto* group = Build<cKWWinOptGrp>(script);
        ASSERT_NE(group, nullptr) << script;
        auto* caption = dynamic_cast<cKWWinText*>(group->GetChildWindowFromID(cKWWinOptGrp::kCaptionID));
        ASSERT_NE(caption, nullptr) << script;
        uint32 colour = 0;
        EXPECT_FALSE(group->GetFontColor(0, colour)) << "no label colour of its own: " << script;
        cJNColor shown;
        ASSERT_TRUE(caption->GetTextColor(0, shown)) << script;
        EXPECT_EQ(shown.value & 0xffffffu, 0xff0000u) << "the caption draws in the font's red: " << script;
        const std::string written = Write(group);
        auto* again = Build<cKWWinOptGrp>(written);
        ASSERT_NE(again, nullptr) << written;
        EXPECT_FALSE(again->GetFontColor(0, colour)) << written;
        EXPECT_EQ(Write(again), written);
    }
}

TEST_F(ControlScripts, OptionButtonsOfOneRunShareABoundedAllowance) {
    // A group lays all its buttons out again as each is added, so a script of some thousands of
    // options kept the game busy for minutes. The options past the run's allowance make no button,
    // in this group or the next one of the run; the next run has an allowance of its own.
    const uint32 allowed = uint32(nKWScriptClasses::kRunWindowAllowance);
    std::string script = "<LEGACY clsid=KWWinOptGrp area=(0,0,100,140) ";
    for (uint32 id = 1; id <= allowed + 4; ++id)
        script += "option=\"" + std::to_string(id) + ":O:0::\" ";
    script += "><LEGACY clsid=KWWinOptGrp area=(0,0,100,140) option=\"1:One:0::\">";
    for (int pass = 0; pass < 2; ++pass) {
        cIKWScriptableControlSet* set = scripts.service->ExecuteScriptString(cJNString(script.c_str()));
        ASSERT_NE(set, nullptr);
        auto* big = dynamic_cast<cKWWinOptGrp*>(set->GetByIndexAsIKWWin(0));
        auto* small = dynamic_cast<cKWWinOptGrp*>(set->GetByIndexAsIKWWin(1));
        ASSERT_NE(big, nullptr);
        ASSERT_NE(small, nullptr);
        EXPECT_EQ(big->ButtonIDs().size(), allowed);
        EXPECT_NE(big->GetChildWindowFromID(allowed), nullptr);
        EXPECT_EQ(big->GetChildWindowFromID(allowed + 1), nullptr);
        EXPECT_TRUE(small->ButtonIDs().empty()) << "the run's allowance is spent";
        // The buttons made are laid out as any group's: each below the one before it, or at the top
        // of a new column to its right.
        cIKWWin* previous = nullptr;
        for (uint32 id : big->ButtonIDs()) {
            cIKWWin* button = big->GetChildWindowFromID(id);
            ASSERT_NE(button, nullptr);
            if (previous != nullptr)
                ASSERT_TRUE(button->GetT() == previous->GetB() || button->GetL() > previous->GetL()) << id;
            previous = button;
        }
        set->Release();
    }
}

TEST_F(ControlScripts, FoldersOfOneRunShareTheWindowAllowance) {
    // Each folder may become a row of its own, and every row added walks the rows before it: a
    // script of some tens of thousands of narrow folders held the game for seconds. What the
    // option buttons of the run took is gone for the folders too; the next run starts afresh.
    const uint32 allowed = uint32(nKWScriptClasses::kRunWindowAllowance);
    std::string script =
        "<LEGACY clsid=KWWinOptGrp area=(0,0,100,140) option=\"1:One:0::\" option=\"2:Two:0::\">"
        "<LEGACY clsid=KWWinFolders area=(0,0,60,20) ";
    for (uint32 i = 0; i < allowed; ++i)
        script += "listelement=\"F" + std::to_string(i) + "\" ";
    script += "><LEGACY clsid=KWWinFolders area=(0,0,60,20) listelement=\"Last\">";
    for (int pass = 0; pass < 2; ++pass) {
        cIKWScriptableControlSet* set = scripts.service->ExecuteScriptString(cJNString(script.c_str()));
        ASSERT_NE(set, nullptr);
        auto* big = dynamic_cast<cKWWinFolders*>(set->GetByIndexAsIKWWin(1));
        auto* small = dynamic_cast<cKWWinFolders*>(set->GetByIndexAsIKWWin(2));
        ASSERT_NE(big, nullptr);
        ASSERT_NE(small, nullptr);
        uint32 count = 0;
        big->GetCount(count);
        EXPECT_EQ(count, allowed - 2) << "two buttons came first";
        cJNString name;
        ASSERT_TRUE(big->GetFolderByIndex(allowed - 3, name));
        EXPECT_EQ(name.str(), "F" + std::to_string(allowed - 3)) << "the first ones, in script order";
        small->GetCount(count);
        EXPECT_EQ(count, 0u) << "the run's allowance is spent";
        set->Release();
    }
}

TEST_F(ControlScripts, FramedWindowBarsOfOneRunShareTheWindowAllowance) {
    // Each colour bar and divider of a framed window is a child window, looked for among the others
    // as it is added: a script of some ten thousand dividers kept the game busy for many seconds.
    // Past the run's allowance a bar makes no window; the next run has an allowance of its own.
    const uint32 allowed = uint32(nKWScriptClasses::kRunWindowAllowance);
    std::string script = "<LEGACY clsid=PQ3WinGen area=(0,0,100,100) titlebar=no ";
    for (uint32 id = 1; id <= allowed + 4; ++id)
        script += (id % 2 != 0 ? "divider=(" : "bluebar=(") + std::to_string(1000 + id) +
                  (id % 2 != 0 ? ",5) " : ",1,2,3,4) ");
    script += "><LEGACY clsid=PQ3WinGen area=(0,0,100,100) titlebar=no divider=(1001,5)>";
    for (int pass = 0; pass < 2; ++pass) {
        cIKWScriptableControlSet* set = scripts.service->ExecuteScriptString(cJNString(script.c_str()));
        ASSERT_NE(set, nullptr);
        cIKWWin* big = set->GetByIndexAsIKWWin(0);
        cIKWWin* small = set->GetByIndexAsIKWWin(1);
        ASSERT_NE(big, nullptr);
        ASSERT_NE(small, nullptr);
        EXPECT_NE(big->GetChildWindowFromID(1000 + allowed - 1), nullptr);
        EXPECT_NE(big->GetChildWindowFromID(1000 + allowed), nullptr);
        EXPECT_EQ(big->GetChildWindowFromID(1000 + allowed + 1), nullptr);
        EXPECT_EQ(small->GetChildWindowFromID(1001), nullptr) << "the run's allowance is spent";
        set->Release();
    }
    // A window of its own run gets its bars.
    cIKWWin* alone = Run("<LEGACY clsid=PQ3WinGen area=(0,0,100,100) divider=(7,5) bluebar=(8,1,2,3,4)>");
    ASSERT_NE(alone, nullptr);
    EXPECT_NE(alone->GetChildWindowFromID(7), nullptr);
    EXPECT_NE(alone->GetChildWindowFromID(8), nullptr);
}

TEST_F(ControlScripts, AFramedWindowWrittenBackKeepsItsBarsAndDividers) {
    // The bars are child windows the script asked for, not windows of their own tags: the writer
    // writes them back as the keys that made them, in script order. A second bar of one id made
    // nothing, and a bar the owner has taken away is not brought back.
    cIKWWin* first = Run("<LEGACY clsid=PQ3WinGen area=(0,0,100,100) titlebar=no divider=(7,5) "
                         "bluebar=(8,1,-2,3,4) bluebar=(7,9,9,9,9) divider=(4294967295,60) bluebar=(9,0,0,5,5)>");
    ASSERT_NE(first, nullptr);
    auto* gen = dynamic_cast<cKWWinGen*>(first);
    ASSERT_NE(gen, nullptr);
    ASSERT_TRUE(gen->RemoveColorBar(9));
    const std::string written = Write(first);
    const size_t divider = written.find("divider=(7,5) ");
    const size_t bar = written.find("bluebar=(8,1,-2,3,4) ");
    EXPECT_NE(divider, std::string::npos) << written;
    EXPECT_NE(bar, std::string::npos) << written;
    EXPECT_LT(divider, bar) << written;
    EXPECT_NE(written.find("divider=(4294967295,60) "), std::string::npos) << written;
    EXPECT_EQ(written.find("(7,9,9,9,9)"), std::string::npos) << written;
    EXPECT_EQ(written.find("bluebar=(9,"), std::string::npos) << written;
    cIKWWin* second = Run(written);
    ASSERT_NE(second, nullptr) << written;
    for (uint32 id : {7u, 8u, 4294967295u}) {
        cIKWWin* was = first->GetChildWindowFromID(id);
        cIKWWin* is = second->GetChildWindowFromID(id);
        ASSERT_NE(was, nullptr) << id;
        ASSERT_NE(is, nullptr) << id;
        cJNRect a, b;
        was->GetArea(a);
        is->GetArea(b);
        EXPECT_EQ(a, b) << id;
    }
    EXPECT_EQ(second->GetChildWindowFromID(9), nullptr);
    EXPECT_EQ(Write(second), written);
}

TEST_F(ControlScripts, TreeNodesOfOneRunShareABoundedAllowance) {
    // Each node goes in among its siblings, which are searched and moved one by one: a script of
    // some hundred thousand nodes under one parent kept the game busy for minutes. The nodes past
    // the run's allowance are not made, nor the nodes under them; the next run has its own.
    const uint32 allowed = uint32(nKWScriptClasses::kRunNodeAllowance);
    std::string script = "<LEGACY clsid=KWWinTreeView area=(0,0,100,100) node=\"top:Top:Root:last:\" ";
    for (uint32 i = 1; i <= allowed + 4; ++i)
        script += "node=\"n" + std::to_string(i) + ":Same:top:sorted:\" ";
    script += "><LEGACY clsid=KWWinTreeView area=(0,0,100,100) node=\"a:Alpha:Root:first:\">";
    for (int pass = 0; pass < 2; ++pass) {
        cIKWScriptableControlSet* set = scripts.service->ExecuteScriptString(cJNString(script.c_str()));
        ASSERT_NE(set, nullptr);
        auto* big = dynamic_cast<cKWWinTreeView*>(set->GetByIndexAsIKWWin(0));
        auto* small = dynamic_cast<cKWWinTreeView*>(set->GetByIndexAsIKWWin(1));
        ASSERT_NE(big, nullptr);
        ASSERT_NE(small, nullptr);
        ASSERT_EQ(big->GetNodeChildrenCount(0), 1u);
        int32 top = 0;
        ASSERT_TRUE(big->GetNodeChildren(0, &top));
        EXPECT_STREQ(big->GetNodeText(top).ToChar(), "Top");
        EXPECT_EQ(big->GetNodeChildrenCount(top), allowed - 1);
        EXPECT_EQ(small->GetNodeChildrenCount(0), 0u) << "the run's allowance is spent";
        set->Release();
    }
    auto* alone = dynamic_cast<cKWWinTreeView*>(
        Run("<LEGACY clsid=KWWinTreeView node=\"a:Alpha:Root:first:\" node=\"b:Beta:a:sorted:\">"));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->GetNodeChildrenCount(0), 1u);
}

} // namespace

namespace {

TEST_F(ControlScripts, ATreeImageItsOwnerClearedAwayIsNotWrittenBack) {
    // The image names stay recorded for the writer; an image the owner cleared from the tree (or
    // replaced by one of its own under the same number) is not written, nor named as an icon, so
    // that it does not come back with the script's picture. A name keeps the key of its image.
    const std::string script = "<LEGACY clsid=KWWinTreeView image=\"leaf:{00000001,00000002}:(0,0,8,8)\" "
                               "rooticon=leaf node=\"a:A:Root:last:leaf:leaf:leaf:leaf\">";
    auto* kept = Build<cKWWinTreeView>(script);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(Write(kept).find("image=\"leaf:{00000001,00000002}:(0,0,8,8)\" "), std::string::npos);

    // A second entry of the name naming an image that is missing leaves the name with its image.
    auto* twice =
        Build<cKWWinTreeView>("<LEGACY clsid=KWWinTreeView image=\"leaf:{00000001,00000002}:(0,0,8,8)\" "
                              "image=\"leaf:{00000009,00000009}:(0,0,4,4)\" rooticon=leaf>");
    ASSERT_NE(twice, nullptr);
    const std::string once = Write(twice);
    EXPECT_NE(once.find("image=\"leaf:{00000001,00000002}:(0,0,8,8)\" "), std::string::npos) << once;
    auto* again = Build<cKWWinTreeView>(once);
    ASSERT_NE(again, nullptr) << once;
    EXPECT_EQ(again->GetNodeIcon(0, 0), twice->GetNodeIcon(0, 0)) << once;

    cJNAutoRefCount<cKWBuffer> own = new cKWBuffer;
    ASSERT_TRUE(own->Init(4, 4, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "cleared");
        auto* first = Build<cKWWinTreeView>(script);
        ASSERT_NE(first, nullptr);
        int32 node = 0;
        ASSERT_TRUE(first->GetNodeChildren(0, &node));
        const int32 leaf = first->GetNodeIcon(node, 0);
        ASSERT_TRUE(first->ClearImageList());
        if (replaced)
            ASSERT_EQ(first->AddImage(own.get(), cJNRect(0, 0, 4, 4)), leaf);
        const std::string written = Write(first);
        EXPECT_EQ(written.find("image="), std::string::npos) << written;
        EXPECT_EQ(written.find("rooticon="), std::string::npos) << written;
        EXPECT_NE(written.find("node=\"a:A:Root:last:Default:Default:Default:Default:"), std::string::npos)
            << written;
        auto* second = Build<cKWWinTreeView>(written);
        ASSERT_NE(second, nullptr) << written;
        cJNRect rect;
        EXPECT_FALSE(second->GetImage(leaf, rect)) << "no image of the script's comes back";
        EXPECT_EQ(Write(second), written);
    }
}

TEST_F(ControlScripts, ATextEditsUnsetBackgroundsStayUnsetWhenWrittenBack) {
    // A text edit draws its text on no background until it is given one; written as black, the
    // backgrounds came back black behind every letter.
    auto* first = Build<cKWWinTextEdit>(
        "<LEGACY clsid=KWWinTextEdit area=(0,0,100,40) initvalue=\"abc\" colorfonthilitedbkg=(1,2,3)>");
    ASSERT_NE(first, nullptr);
    const std::string written = Write(first);
    EXPECT_EQ(written.find("colorfontnormalbkg="), std::string::npos) << written;
    EXPECT_EQ(written.find("colorfontdisabledbkg="), std::string::npos) << written;
    EXPECT_NE(written.find("colorfonthilitedbkg=(1,2,3) "), std::string::npos) << written;
    auto* second = Build<cKWWinTextEdit>(written);
    ASSERT_NE(second, nullptr) << written;
    uint32 colour = 0;
    EXPECT_FALSE(second->GetFontColor(1, colour));
    EXPECT_FALSE(second->GetFontColor(3, colour));
    ASSERT_TRUE(second->GetFontColor(5, colour));
    first->SetFlag(cIKWWin::kWinFlagVisible, false);
    font->drawn.clear();
    second->ShowWindow();
    manager->Plot();
    ASSERT_FALSE(font->drawn.empty());
    for (const auto& drawn : font->drawn)
        EXPECT_EQ(drawn.background, cIKWFont::kNoBackground) << drawn.text;
    EXPECT_EQ(Write(second), written);
}

TEST_F(ControlScripts, AButtonImageItDoesNotShowIsNotWrittenBack) {
    // A button takes a script's image only with a style whose strip it cuts; written beside the
    // style the button answers, the image's key read back as a button showing it.
    for (const char* style : {"", " style=radio", " style=noimage"}) {
        SCOPED_TRACE(style);
        auto* first = Build<cKWWinBtn>(std::string("<LEGACY clsid=KWWinBtn caption=\"Go\" "
                                                   "image={00000001,00000002}") +
                                       style + ">");
        ASSERT_NE(first, nullptr);
        const std::string written = Write(first);
        EXPECT_EQ(written.find("image="), std::string::npos) << written;
        auto* second = Build<cKWWinBtn>(written);
        ASSERT_NE(second, nullptr) << written;
        cIKWBuffer* image = nullptr;
        ASSERT_TRUE(second->GetBuffer(image));
        EXPECT_EQ(image, nullptr) << written;
        EXPECT_EQ(Write(second), written);
    }
    auto* shown = Build<cKWWinBtn>("<LEGACY clsid=KWWinBtn style=standard image={00000001,00000002}>");
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(Write(shown).find("image={00000001,00000002} "), std::string::npos);
}

TEST_F(ControlScripts, ACaptionOrTipItsOwnerChangedIsWrittenWithoutTheTextResourceItReplaced) {
    // The caption's text resource is read after the caption (a button's tip resource after its tip
    // text): written beside a text the owner set since, the key brought the resource's text back.
    for (const char* script :
         {"<LEGACY clsid=KWWinText captionres={00000003,00000004}>",
          "<LEGACY clsid=KWWinBtn autosize=no caption=\"Given\" captionres={00000003,00000004}>"}) {
        SCOPED_TRACE(script);
        cIKWWin* kept = Run(script);
        ASSERT_NE(kept, nullptr);
        EXPECT_STREQ(kept->GetCaption()->Data(), "From the resource");
        const std::string unchanged = Write(kept);
        EXPECT_NE(unchanged.find("caption=\"From the resource\" captionres={00000003,00000004} "),
                  std::string::npos)
            << unchanged;

        cIKWWin* first = Run(script);
        ASSERT_NE(first, nullptr);
        first->SetCaption(cJNString("Set by the owner"));
        const std::string written = Write(first);
        EXPECT_EQ(written.find("captionres="), std::string::npos) << written;
        cIKWWin* second = Run(written);
        ASSERT_NE(second, nullptr) << written;
        EXPECT_STREQ(second->GetCaption()->Data(), "Set by the owner");
        EXPECT_EQ(Write(second), written);
    }
    // So does a button's tip and the tip's text resource.
    auto* tipped = Build<cKWWinBtn>("<LEGACY clsid=KWWinBtn tiptext=\"Own tip\" tipres={00000003,00000004}>");
    ASSERT_NE(tipped, nullptr);
    EXPECT_NE(Write(tipped).find("tiptext=\"From the resource\" "), std::string::npos);
    EXPECT_NE(Write(tipped).find("tipres={00000003,00000004} "), std::string::npos);
    ASSERT_TRUE(tipped->SetTipText(cJNString("Set by the owner")));
    const std::string written = Write(tipped);
    EXPECT_EQ(written.find("tipres="), std::string::npos) << written;
    auto* again = Build<cKWWinBtn>(written);
    ASSERT_NE(again, nullptr) << written;
    cJNString tip;
    ASSERT_TRUE(again->GetTipText(tip));
    EXPECT_EQ(tip.str(), "Set by the owner");
    // A key whose text is missing stays with the caption the script gave.
    cIKWWin* missing = Run("<LEGACY clsid=KWWinText caption=\"Own\" captionres={00000005,00000006}>");
    ASSERT_NE(missing, nullptr);
    EXPECT_NE(Write(missing).find("caption=\"Own\" captionres={00000005,00000006} "), std::string::npos);
}

TEST_F(ControlScripts, AGridsKeyedCellsAreWrittenAsTheyStand) {
    // A cell the script gave by its resource key is written with the key only while it shows what
    // the key gives: one its owner cleared is left out, and a text the owner gave it is written as
    // a text cell, where the key brought back the resource's text or picture.
    auto* first = Build<cKWWinGrid>(
        "<LEGACY clsid=KWWinGrid wingridcell=\"0,0,00010000,00000003,00000004\" "
        "wingridcell=\"1,0,00010000,00000003,00000004\" wingridcell=\"2,0,00010000,00000003,00000004\" "
        "wingridcell=\"3,0,00002000,00000001,00000002\" wingridcell=\"4,0,00002000,00000001,00000002\" "
        "wingridcell=\"5,0,00010000,00000005,00000006\">");
    ASSERT_NE(first, nullptr);
    cJNString text;
    ASSERT_TRUE(first->GetCellTextValue(1, 0, text));
    EXPECT_EQ(text.str(), "From the resource");
    ASSERT_TRUE(first->SetCellTextValue(1, 0, "Mine", 4, 0, false));
    ASSERT_TRUE(first->ClearCell(2, 0));
    ASSERT_TRUE(first->ClearCell(3, 0));
    const std::string written = Write(first);
    EXPECT_NE(written.find("wingridcell=\"0,0,00010000,00000003,00000004\" "), std::string::npos) << written;
    EXPECT_NE(written.find("wingridcell=\"1,0,00040000,Mine\" "), std::string::npos) << written;
    EXPECT_EQ(written.find("wingridcell=\"2,0,"), std::string::npos) << written;
    EXPECT_EQ(written.find("wingridcell=\"3,0,"), std::string::npos) << written;
    EXPECT_NE(written.find("wingridcell=\"4,0,00002000,00000001,00000002\" "), std::string::npos) << written;
    // A key that gives no text made no cell, and is kept as the script gave it.
    EXPECT_NE(written.find("wingridcell=\"5,0,00010000,00000005,00000006\" "), std::string::npos) << written;
    auto* second = Build<cKWWinGrid>(written);
    ASSERT_NE(second, nullptr) << written;
    ASSERT_TRUE(second->GetCellTextValue(1, 0, text));
    EXPECT_EQ(text.str(), "Mine");
    EXPECT_FALSE(second->GetCellTextValue(2, 0, text));
    cIKWBuffer* picture = nullptr;
    EXPECT_FALSE(second->GetCellBitmap(3, 0, picture) && picture != nullptr);
    ASSERT_TRUE(second->GetCellBitmap(4, 0, picture));
    EXPECT_NE(picture, nullptr);
    EXPECT_EQ(Write(second), written);
}

TEST_F(ControlScripts, AnImageItsOwnerReplacedIsNotWrittenWithTheScriptsKey) {
    // Written with the script's key, an image the owner replaced (or took away) came back as the
    // script's picture.
    cJNAutoRefCount<cKWBuffer> own = new cKWBuffer;
    ASSERT_TRUE(own->Init(4, 4, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    const struct {
        const char* script;
        std::function<void(cIKWWin*, cIKWBuffer*)> give;
    } cases[] = {
        {"<LEGACY clsid=KWWinBMP image={00000001,00000002}>",
         [](cIKWWin* w, cIKWBuffer* b) { dynamic_cast<cKWWinBMP*>(w)->SetBMP(b); }},
        {"<LEGACY clsid=PQ3WinGen image={00000001,00000002}>",
         [](cIKWWin* w, cIKWBuffer* b) { dynamic_cast<cKWWinGen*>(w)->SetBackgroundBitmap(b); }},
        {"<LEGACY clsid=KWWinScrollbar image={00000001,00000002}>",
         [](cIKWWin* w, cIKWBuffer* b) { dynamic_cast<cKWWinScrollbar*>(w)->ImageSetup(cJNRect(0, 0, 4, 4), b, 0); }},
        {"<LEGACY clsid=KWWinBtn style=standard image={00000001,00000002}>",
         [](cIKWWin* w, cIKWBuffer* b) { dynamic_cast<cKWWinBtn*>(w)->SetBuffer(b); }},
        {"<LEGACY clsid=KWWinSpinner image={00000001,00000002}>",
         [](cIKWWin* w, cIKWBuffer* b) { dynamic_cast<cKWWinSpinner*>(w)->SetButtonImage(b); }},
        {"<LEGACY clsid=KWWinSlider image={00000001,00000002}>",
         [](cIKWWin* w, cIKWBuffer* b) { dynamic_cast<cKWWinSlider*>(w)->SetImage(b, nullptr); }},
        {"<LEGACY clsid=KWWinTextEdit hscrollimage={00000001,00000002} vscrollimage={00000003,00000004}>",
         [](cIKWWin* w, cIKWBuffer* b) {
             dynamic_cast<cKWWinTextEdit*>(w)->SetScrollBarImageHorizontal(b, cJNRect(0, 0, 4, 4));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        for (cIKWBuffer* replacement : {static_cast<cIKWBuffer*>(factory.image.get()),
                                        static_cast<cIKWBuffer*>(own.get()), static_cast<cIKWBuffer*>(nullptr)}) {
            cIKWWin* window = Run(c.script);
            ASSERT_NE(window, nullptr);
            c.give(window, replacement);
            const std::string written = Write(window);
            const bool kept = replacement == factory.image.get();
            EXPECT_EQ(written.find("image={00000001,00000002} ") != std::string::npos, kept) << written;
            // The images the owner left alone keep their keys.
            EXPECT_EQ(written.find("{00000003,00000004}") != std::string::npos,
                      std::string(c.script).find("{00000003,00000004}") != std::string::npos)
                << written;
            ASSERT_NE(Run(written), nullptr) << written;
        }
    }
}

TEST_F(ControlScripts, AnImageMadeWhereTheScriptsImageWasIsNotTakenForIt) {
    // The owner lets the script's image go and gives the control a new one, which the heap may
    // place where the first was: told by its address alone, it was written with the script's key.
    using tMake = std::function<cIKWBuffer*()>;
    const struct {
        const char* script;
        std::function<void(cIKWWin*, const tMake&)> replace;
        tMake make;
        std::function<bool(const void*)> atThePlace;
    } cases[] = {
        {"<LEGACY clsid=KWWinTreeView image=\"leaf:{00000005,00000006}:(0,0,8,8)\" rooticon=leaf "
         "node=\"a:A:Root:last:leaf:leaf:leaf:leaf\">",
         [](cIKWWin* w, const tMake& make) {
             auto* tree = dynamic_cast<cKWWinTreeView*>(w);
             int32 node = 0;
             ASSERT_TRUE(tree->GetNodeChildren(0, &node));
             const int32 leaf = tree->GetNodeIcon(node, 0);
             ASSERT_TRUE(tree->ClearImageList());
             ASSERT_EQ(tree->AddImage(make(), cJNRect(0, 0, 8, 8)), leaf);
         },
         &NewReusedAddressImage<0>, &ReusedAddressImage<0>::AtThePlace},
        {"<LEGACY clsid=KWWinBMP image={00000005,00000007}>",
         [](cIKWWin* w, const tMake& make) {
             dynamic_cast<cKWWinBMP*>(w)->SetBMP(nullptr);
             dynamic_cast<cKWWinBMP*>(w)->SetBMP(make());
         },
         &NewReusedAddressImage<1>, &ReusedAddressImage<1>::AtThePlace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        cIKWWin* window = Run(c.script);
        ASSERT_NE(window, nullptr);
        EXPECT_NE(Write(window).find("{00000005,0000000"), std::string::npos);
        cJNAutoRefCount<cIKWBuffer> made;
        c.replace(window, [&] {
            made = c.make();
            made->Release();
            return made.get();
        });
        const std::string written = Write(window);
        EXPECT_EQ(written.find("{00000005,0000000"), std::string::npos) << written;
        EXPECT_EQ(written.find("rooticon="), std::string::npos) << written;
        EXPECT_FALSE(c.atThePlace(made.get())) << "the script's image is still held";
    }
}

} // namespace
