// Making a control by a 32-bit control kind: the registered control creators are asked first (the
// most recently registered first), then the built-in table of kinds, which makes each control with
// the toolkit's default look. A control that does not answer the interface asked for is released
// again, so nothing is left alive.
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/base/controls/control_faces.h"
#include "ui/base/controls/kw_win_ctrl_mgr.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/interfaces/kw_font_interface.h"
#include "util/text/jn_string.h"

namespace {

namespace ids = nKWControlIDs;

namespace kind {
constexpr uint32 kButton5 = 0x88963e15;
constexpr uint32 kButton6 = 0xc8963e1d;
constexpr uint32 kToggleButton = 0x68963e21;
constexpr uint32 kToggleButton6 = 0xe8963e24;
constexpr uint32 kLineInput = 0x48963e28;
constexpr uint32 kScrollbarH = 0x28963e2c;
constexpr uint32 kScrollbarV = 0x48963e30;
constexpr uint32 kLabel = 0x48963e33;
constexpr uint32 kListBox = 0x28963e36;
constexpr uint32 kFramedWindow = 0x88963e39;
constexpr uint32 kOptGrp = 0xc8963e3c;
constexpr uint32 kTextEdit = 0xe8963e41;
constexpr uint32 kTextEditLine = 0x68963e45;
constexpr uint32 kOptionButton = 0x68963e48;
constexpr uint32 kOptionButton2 = 0xa8963e4b;
constexpr uint32 kBitmap = 0xe8963e4d;
} // namespace kind

constexpr uint32 kSystemFont = 0x68963c4c;
constexpr uint32 kOptionFont = 0xc8963c5c;
constexpr uint32 kOptionImage = 0xa8963ef3;
constexpr uint32 kOptionImage2 = 0xc8963ef6;
constexpr uint32 kBackground = 0xa8963fb2;
constexpr uint32 kSelection = 0x88963fb4;
constexpr uint32 kTextColor = 0x08963fb7;
constexpr uint32 kDimmedText = 0x08963fb9;
constexpr uint32 kHighlightedText = 0x28963fbc;
constexpr uint32 kDarkOutline = 0xa8963fad;
constexpr uint32 kLightOutline = 0x08963faf;

// Hands the maker's control out as `iid`, releasing the maker's reference either way.
template <class T> bool Answer(T* made, uint32 iid, void** out) {
    if (made == nullptr)
        return false;
    const bool answered = made->QueryInterface(iid, out);
    made->Release();
    return answered;
}

// The face `iid` of an object just made (its own reference dropped); false and nothing left alive
// when it does not answer.
template <class T> bool Face(T* made, uint32 iid, void** out, cJNAutoRefCount<T>& keep) {
    if (made == nullptr)
        return false;
    keep = made;
    made->Release();
    return keep->QueryInterface(iid, out);
}

} // namespace

bool cKWWinCtrlMgr::RegisterCtrlCreator(cIKWCtrlCreator* creator) {
    if (creator == nullptr)
        return false;
    void* face = nullptr;
    if (!creator->QueryInterface(kIKWCtrlCreatorIID, &face))
        return false;
    // The query's reference is the one the list keeps.
    auto* held = static_cast<cIKWCtrlCreator*>(face);
    RemoveCtrlCreator(held);
    if (!held->Init()) {
        held->Release();
        return false;
    }
    mCreators.push_front(held);
    return true;
}

bool cKWWinCtrlMgr::RemoveCtrlCreator(cIKWCtrlCreator* creator) {
    for (auto it = mCreators.begin(); it != mCreators.end(); ++it) {
        if (*it != creator)
            continue;
        mCreators.erase(it);
        creator->Shutdown();
        creator->Release();
        return true;
    }
    return false;
}

bool cKWWinCtrlMgr::CreateCtrl(uint32 kindId, uint32 iid, void** out) {
    // A creator may register or remove creators while it makes a control: ask a held copy.
    std::vector<cJNAutoRefCount<cIKWCtrlCreator>> creators(mCreators.begin(), mCreators.end());
    for (auto& creator : creators) {
        if (creator->CreateCtrl(kindId, iid, out))
            return true;
    }
    return CreateDefaultCtrl(kindId, iid, out);
}

bool cKWWinCtrlMgr::MakeOptionButton(uint32 imageId, uint32 iid, void** out) {
    cJNAutoRefCount<cIKWWinBtn> button;
    if (!Face(Make<cIKWWinBtn>(ids::kButtonClass, ids::kIButton), iid, out, button))
        return false;
    cIKWFont* font = SystemFont(kOptionFont);
    if (font == nullptr)
        font = SystemFont(kSystemFont);
    cIKWBuffer* image = SystemBMP(imageId);
    cJNRect imageArea;
    if (image != nullptr)
        image->GetBufferArea(imageArea);
    else
        imageArea = cJNRect(0, 0, 128, font != nullptr ? int32(font->CharHeight(nullptr, 0)) : 32);
    button->SetFont(font);
    button->SetFontColor(4, DefaultColor(kDimmedText));
    button->SetFontColor(2, DefaultColor(kHighlightedText));
    button->SetFontColor(0, DefaultColor(kTextColor));
    button->SetCaptionStyle(2);
    button->SetGutters(2, 2);
    button->SetStyle(4, image, &imageArea);
    return true;
}

bool cKWWinCtrlMgr::CreateDefaultCtrl(uint32 kindId, uint32 iid, void** out) {
    const cJNString none("");
    switch (kindId) {
    case kind::kButton5:
        return Answer(CreateButton(0, none, nullptr, nullptr, 0), iid, out);
    case kind::kButton6:
        return Answer(CreateButton(2, 0, none, nullptr, nullptr, 0), iid, out);
    case kind::kToggleButton:
        return Answer(CreateToggleButton(0, none, nullptr, nullptr, 0), iid, out);
    case kind::kToggleButton6:
        return Answer(CreateButton(3, 0, none, nullptr, nullptr, 0), iid, out);
    case kind::kLineInput:
        return Answer(CreateLineInput(0, true), iid, out);
    case kind::kScrollbarH:
        return Answer(CreateScrollbar(0, 1, 0, 200, 100), iid, out);
    case kind::kScrollbarV:
        return Answer(CreateScrollbar(0, 2, 0, 200, 100), iid, out);
    case kind::kLabel:
        return Answer(CreateLabel(0, none), iid, out);
    case kind::kListBox: {
        cJNAutoRefCount<cIKWWinListBox> list;
        if (!Face(Make<cIKWWinListBox>(ids::kListBoxClass, ids::kIListBox), iid, out, list))
            return false;
        uint8 r = 0, g = 0, b = 0;
        DefaultColor(kBackground, r, g, b);
        list->AsIKWWin()->SetFillColor(r, g, b);
        list->SetFont(SystemFont(kSystemFont));
        list->SetFontColor(0, DefaultColor(kTextColor));
        list->SetFontColor(2, DefaultColor(kHighlightedText));
        list->SetFontColor(1, DefaultColor(kDimmedText));
        list->SetHighlightColor(DefaultColor(kSelection));
        list->SetHighlightFillAlpha(1.0f);
        list->SetOutlineDrawing(true);
        list->SetDrawSunkenRect(true);
        list->SetOutlineColors(DefaultColor(kDarkOutline), DefaultColor(kLightOutline));
        return true;
    }
    case kind::kFramedWindow:
        return Answer(Make<cIKWWinGen>(ids::kGenClass, ids::kIGen), iid, out);
    case kind::kOptGrp: {
        cJNAutoRefCount<cIKWWinOptGrp> group;
        if (!Face(Make<cIKWWinOptGrp>(ids::kOptGrpClass, ids::kIOptGrp), iid, out, group))
            return false;
        group->SetOptGrpFlag(1, true);
        group->SetOptGrpFlag(4, false);
        group->SetOptGrpFlag(8, true);
        const uint32 dark = DefaultColor(kDarkOutline);
        group->SetOutlineColors(dark, dark, DefaultColor(kLightOutline), dark);
        return true;
    }
    case kind::kTextEdit: {
        cJNAutoRefCount<cIKWWinTextEdit> edit;
        if (!Face(Make<cIKWWinTextEdit>(ids::kTextEditClass, ids::kITextEdit), iid, out, edit))
            return false;
        edit->SetFont(SystemFont(kSystemFont));
        edit->ClearFlag(0x200);
        edit->AsIKWWin()->SetFillColor(DefaultColor(kBackground));
        edit->SetHighlightFillColor(DefaultColor(kSelection));
        edit->SetFontColor(4, DefaultColor(kHighlightedText));
        const uint32 text = DefaultColor(kTextColor);
        edit->SetFontColor(0, text);
        edit->SetFontColor(text);
        edit->SetCaretColor(text);
        edit->SetOutlineUse(true, text);
        return true;
    }
    case kind::kTextEditLine: {
        cJNAutoRefCount<cIKWWinTextEdit> edit;
        if (!CreateCtrl(kind::kTextEdit, ids::kITextEdit, edit.AsPPVoidParam()) || !edit)
            return false;
        if (!edit->QueryInterface(iid, out))
            return false;
        cIKWFont* font = SystemFont(kSystemFont);
        const int32 height = font != nullptr ? int32(double(font->CharHeight(nullptr, 0)) * 1.5) : 16;
        edit->SetFont(font);
        edit->SetFlag(0x200);
        edit->AsIKWWin()->SetArea(0, 0, 16, height);
        edit->ResizeWindowForExactLineHeights();
        return true;
    }
    case kind::kOptionButton:
        return MakeOptionButton(kOptionImage, iid, out);
    case kind::kOptionButton2:
        return MakeOptionButton(kOptionImage2, iid, out);
    case kind::kBitmap:
        return Answer(Make<cIKWWinBMP>(ids::kBMPClass, ids::kIBMP), iid, out);
    default:
        return false;
    }
}
