#include "ui/controls/dialogs/gen_dialog.h"

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/tools/kw_win_utils.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/graphs/bar_graph.h"
#include "ui/controls/graphs/line_graph.h"
#include "ui/controls/graphs/scatter_graph.h"
#include "ui/controls/list_box.h"
#include "ui/controls/text/line_input.h"
#include "ui/controls/text/static_text.h"
#include "ui/controls/text/text_edit.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"

cKWWinGenDlg::cKWWinGenDlg(tWindowBackgroundStyle style) : mStyle(style) {}

cKWWinGenDlg::~cKWWinGenDlg() {
    cKWWinGenDlg::Shutdown();
    nKWControls::DropRef(mpBackground);
    nKWControls::DropRef(mpTextFont);
    nKWControls::DropRef(mpCaptionFont);
}

bool cKWWinGenDlg::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinGenDlgIID) {
        *out = this;
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

bool cKWWinGenDlg::SetBackground(cIKWBuffer* background) {
    nKWControls::ExchangeRef(mpBackground, background);
    return true;
}

void cKWWinGenDlg::SetCommandCallback(tCommandCallback callback, void* context) {
    mpCallback = callback;
    mpContext = context;
}

uint32 cKWWinGenDlg::next_id() {
    while (mNextID == 0 || ChildExists(mNextID))
        ++mNextID;
    return mNextID++;
}

cIKWWin* cKWWinGenDlg::adopt(cIKWWin* window) {
    if (ChildAdd(window))
        return window;
    // Refused (its Init failed): it goes, rather than being handed back unowned.
    window->AddRef();
    window->Release();
    return nullptr;
}

namespace {

// Adds a control made by the control manager, whose reference the adder holds: once the dialog
// holds the child that reference goes; a refused control goes with it.
template <class tFace> cIKWWin* AdoptMadeControl(cKWWin& dialog, tFace* face) {
    cIKWWin* window = face->AsIKWWin();
    const bool added = dialog.ChildAdd(window);
    face->Release();
    return added ? window : nullptr;
}

} // namespace

template <class tFace> cIKWWin* cKWWinGenDlg::adopt_made(tFace* face, const cJNRect& rect) {
    if (face == nullptr)
        return nullptr;
    cIKWWin* window = face->AsIKWWin();
    window->SetID(next_id());
    window->SetArea(rect);
    return AdoptMadeControl(*this, face);
}

cIKWWin* cKWWinGenDlg::AddListBox(const cJNRect& rect) {
    auto* list = new cKWWinListBox(false);
    list->SetID(next_id());
    list->SetArea(rect);
    list->SetFont(mpTextFont);
    if (cIKWWinCtrlMgr* wcm = JN::WCM())
        list->SetFillColor(wcm->DefaultColor(kControlFillColourID));
    return adopt(list);
}

cIKWWin* cKWWinGenDlg::AddBMP(const cJNRect& rect, cIKWBuffer* picture) {
    cIKWWinCtrlMgr* wcm = JN::WCM();
    cIKWWinBMP* face = wcm != nullptr ? wcm->CreateWinBMP(0, picture, false) : nullptr;
    return adopt_made(face, rect);
}

cIKWWin* cKWWinGenDlg::AddBtn(const cJNRect& rect, const cIKWString& caption) {
    cIKWWinCtrlMgr* wcm = JN::WCM();
    cIKWWinBtn* face = wcm != nullptr ? wcm->CreateButton(0, caption, nullptr, nullptr, 0) : nullptr;
    return adopt_made(face, rect);
}

cIKWWin* cKWWinGenDlg::AddCombo(const cJNRect& rect, bool editable) {
    auto* combo = new cKWWinCombo(editable);
    combo->SetID(next_id());
    combo->SetFont(mpTextFont);
    combo->SetArea(rect);
    if (cIKWWinCtrlMgr* wcm = JN::WCM())
        combo->SetFillColor(wcm->DefaultColor(kControlFillColourID));
    return adopt(combo);
}

cIKWWin* cKWWinGenDlg::AddLineInput(const cJNRect& rect) {
    cIKWWinCtrlMgr* wcm = JN::WCM();
    cIKWWinLineInput* face = wcm != nullptr ? wcm->CreateLineInput(0, true) : nullptr;
    if (face == nullptr)
        return nullptr;
    if (auto* input = dynamic_cast<cIKWWinLineInputControl*>(face))
        input->SetFont(mpTextFont);
    face->AsIKWWin()->SetFillColor(wcm->DefaultColor(kControlFillColourID));
    return adopt_made(face, rect);
}

cIKWWin* cKWWinGenDlg::AddSlider(const cJNRect& rect, int32 minimum, int32 maximum, int32 value, int32 direction) {
    cIKWWinCtrlMgr* wcm = JN::WCM();
    cIKWWinSlider* face = wcm != nullptr ? wcm->CreateSlider(0, uint32(direction), minimum, maximum, value) : nullptr;
    return adopt_made(face, rect);
}

cIKWWin* cKWWinGenDlg::Scrollbar(const cJNRect& rect, int32 minimum, int32 maximum, int32 value, int32 direction) {
    cIKWWinCtrlMgr* wcm = JN::WCM();
    cIKWWinScrollbar* face =
        wcm != nullptr ? wcm->CreateScrollbar(0, uint32(direction), minimum, maximum, value) : nullptr;
    return adopt_made(face, rect);
}

cIKWWin* cKWWinGenDlg::AddSpinner(const cJNRect& rect, int32 minimum, int32 maximum, int32 value) {
    cIKWWinCtrlMgr* wcm = JN::WCM();
    cIKWWinSpinner* face = wcm != nullptr ? wcm->CreateSpinner(0, 2, minimum, maximum, 1, value) : nullptr;
    return adopt_made(face, rect);
}

cIKWWin* cKWWinGenDlg::AddText(const cJNRect& rect, const cIKWString& text, uint32 alignment, bool transparent) {
    cIKWWinCtrlMgr* wcm = JN::WCM();
    cIKWWinText* face = wcm != nullptr ? wcm->CreateLabel(0, text) : nullptr;
    if (face == nullptr)
        return nullptr;
    cIKWWin* window = face->AsIKWWin();
    window->SetArea(rect);
    face->SetFont(mpTextFont);
    face->SetAlignment(alignment);
    face->SetWinTextFlag(0x1, true);
    face->SetBackgroundOpaque(!transparent);
    window->SetFillColor(wcm->DefaultColor(kControlFillColourID));
    cIKWWin* added = AdoptMadeControl(*this, face);
    if (added != nullptr) {
        // Behind the other controls, so that a label laid over them never hides them.
        const bool sortable = window->GetFlag(kWinFlagSortable);
        window->SetFlag(kWinFlagSortable, true);
        ChildToBack(window);
        window->SetFlag(kWinFlagSortable, sortable);
    }
    return added;
}

cIKWWin* cKWWinGenDlg::AddTextEdit(const cJNRect& rect, const cIKWString& text) {
    auto* edit = new cKWWinTextEdit(0x11ff);
    edit->SetArea(rect);
    edit->SetCaption(text);
    edit->SetFont(mpTextFont);
    if (cIKWWinCtrlMgr* wcm = JN::WCM())
        edit->SetFillColor(wcm->DefaultColor(kControlFillColourID));
    edit->SetText(text.Data(), text.Strlen(), false);
    return adopt(edit);
}

cIKWWin* cKWWinGenDlg::AddCheck(const cJNRect& rect, const cIKWString& caption) {
    cIKWWinCtrlMgr* wcm = JN::WCM();
    cIKWWinBtn* face = wcm != nullptr ? wcm->CreateButton(4, 0, caption, nullptr, nullptr, 0) : nullptr;
    // An id of its own, so that its commands reach the callback like a button's.
    return adopt_made(face, rect);
}

cIKWWin* cKWWinGenDlg::AddOptionGroup(const cJNRect& rect, const cIKWString& caption) {
    cIKWWinCtrlMgr* wcm = JN::WCM();
    cIKWWinOptGrp* face = wcm != nullptr ? wcm->CreateOptGrp(0, caption, &rect) : nullptr;
    return adopt_made(face, rect);
}

cIKWWin* cKWWinGenDlg::AddLineGraph(const cJNRect& rect) {
    auto* graph = new cKWLineGraph;
    graph->SetArea(rect);
    return adopt(graph);
}

cIKWWin* cKWWinGenDlg::AddBarGraph(const cJNRect& rect) {
    auto* graph = new cKWBarGraph;
    graph->SetArea(rect);
    return adopt(graph);
}

cIKWWin* cKWWinGenDlg::AddScatterGraph(const cJNRect& rect) {
    auto* graph = new cKWScatterGraph;
    graph->SetArea(rect);
    return adopt(graph);
}

bool cKWWinGenDlg::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    // Without a control manager there is no system bitmap or font to take; the dialog still
    // initialises when its style needs none.
    cIKWWinCtrlMgr* wcm = JN::WCM();
    if (mStyle == kFramedBitmap) {
        if (mpBackground == nullptr && wcm != nullptr) {
            nKWControls::ExchangeRef(mpBackground, wcm->SystemBMP(kBackgroundBitmapID));
            PrivateBuffer(true);
        }
        mBorderWidths = DefaultBorderWidths();
    }
    if (mpBackground == nullptr && mStyle != kFillColour)
        return false;
    if (wcm != nullptr) {
        if (mpTextFont == nullptr)
            nKWControls::ExchangeRef(mpTextFont, wcm->SystemFont(kTextFontID));
        if (mpCaptionFont == nullptr)
            nKWControls::ExchangeRef(mpCaptionFont, wcm->SystemFont(kCaptionFontID));
    }
    return cKWWin::Init();
}

bool cKWWinGenDlg::Shutdown() {
    if (!GetFlag(kWinFlagInit))
        return true;
    HideWindow();
    if (mStyle == kFramedBitmap)
        PrivateBuffer(false);
    nKWControls::DropRef(mpBackground);
    nKWControls::DropRef(mpTextFont);
    nKWControls::DropRef(mpCaptionFont);
    return cKWWin::Shutdown();
}

bool cKWWinGenDlg::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return true;
    const cJNRect& area = mAreaToDrawTo;
    switch (mStyle) {
    case kFramedBitmap:
        if (mpBackground != nullptr)
            gfx2d::JNDrawBltEdge(context, mpBackground, EdgeCell(), area, true);
        if (mCaption.Strlen() != 0 && mpCaptionFont != nullptr) {
            const int32 t = DefaultBorderWidths().top;
            const int32 h = int32(mpCaptionFont->CharHeight(nullptr, 0));
            const cJNRect box(area.left, area.top + (t - h) / 2, area.left + mArea.Width(), area.top + t);
            mpCaptionFont->DrawTextParagraph(GetBufferToDrawTo(), box, mCaption.Data(), mCaption.Strlen(), 1,
                                             0x08000000u, 0x08000000u, nullptr, nullptr);
        }
        break;
    case kPlainBitmap:
        if (mpBackground != nullptr) {
            cJNRect whole;
            mpBackground->GetBufferArea(whole);
            context->Blt(mpBackground, whole,
                         cJNRect(area.left, area.top, area.left + whole.Width(), area.top + whole.Height()));
        }
        break;
    case kFillColour:
        context->SetColor(0xff000000u | GetFillColorRGB());
        context->Fill(area);
        break;
    default: break;
    }
    return true;
}

bool cKWWinGenDlg::KWOnMouseDownL(int32 x, int32 y, uint32) {
    KWSetCapture();
    if (GetFlag(kWinFlagMoveable)) {
        mPressX = x;
        mPressY = y;
        mDragging = true;
    }
    return true;
}

bool cKWWinGenDlg::KWOnMouseUpL(int32, int32, uint32) {
    mDragging = false;
    KWReleaseCapture();
    return true;
}

// The capture taken away mid-drag (the game losing the focus, a modal window taking the mouse) ends
// the drag: the release goes elsewhere, and the dialog would otherwise follow the pointer with no
// button held.
bool cKWWinGenDlg::KWOnCaptureChanged(cIKWWin*, cIKWWin* next) {
    if (next != static_cast<cIKWWin*>(this))
        mDragging = false;
    return false;
}

bool cKWWinGenDlg::KWOnMouseMove(int32 x, int32 y, uint32 modifiers) {
    if (GetFlag(kWinFlagMoveable)) {
        if (!mDragging)
            return true;
        // The pointer counts as far as the parent's area reaches: past it the dialog would be taken
        // where the parent no longer shows it, out of the player's reach.
        nsKWWinUtils::HoldPointerInParent(mpParent, mArea, x, y);
        KWWinOffset(JNSaturateToInt32(int64(x) - mPressX), JNSaturateToInt32(int64(y) - mPressY));
        return true;
    }
    if (mpParent == nullptr)
        return false;
    // The sums wrap as the message's 16-bit coordinates would, without a signed overflow for a dialog
    // placed near the end of the coordinate range.
    return SendMsg(mpParent, nKWWinMsg::kMouseMove, nKWWinMsg::Word(int32(uint32(x) + uint32(mArea.left))),
                   nKWWinMsg::Word(int32(uint32(y) + uint32(mArea.top))), uintptr_t(modifiers) << 16);
}

bool cKWWinGenDlg::KWOnCommand(uint32 code, uintptr_t data) {
    if (code == kButtonActivated) {
        // The data is the pushing control's window id; only the dialog's own children count.
        if (data > 0xffffffffu || !ChildExists(uint32(data)))
            return false;
        if (data == 0) {
            if (mpWinMgr != nullptr)
                mpWinMgr->KWWinMsgPost(nKWWinMsg::kEndModal, nKWWinMsg::Word(static_cast<cIKWWin*>(this)), 0);
            return false;
        }
    }
    if (mpCallback != nullptr)
        mpCallback(code, data, mpContext);
    return false;
}
