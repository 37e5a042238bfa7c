// The combo box: its strings and selection, the child text edit, the arrow button's strip and
// layout, keys, and the list dropped down and run modally.
#include "ui/controls/combo_box.h"

#include <algorithm>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/controls/color_slots.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/list_box.h"
#include "ui/controls/text/text_edit.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/base/int32_range.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kComboArrowStrip = 0x68963ed8;
constexpr uint32 kComboDefaultFont = 0x68963c4c;
constexpr uint32 kComboDownColorID = 0x28963f93;
constexpr uint32 kComboDisabledTextID = 0x08963fb9;
constexpr uint32 kComboHighlightedTextID = 0x28963fbc;
constexpr uint32 kComboHighlightID = 0x88963fb4;
constexpr uint32 kComboFillID = 0xa8963fb2;
constexpr uint32 kComboOutlineID = 0xa8963fad;
constexpr uint32 kComboKeyUp = 38;
constexpr uint32 kComboKeyDown = 40;
constexpr int32 kComboUnbounded = 0x7fffffff;
// The text edit's colour slots for the combo's three font colours.
constexpr uint32 kEditSlotOfFontColor[3] = {0, 2, 4};

} // namespace

cKWWinCombo::cKWWinCombo(bool editable) : mEditable(editable) {
    if (cIKWWinCtrlMgr* wcm = JN::WCM())
        cKWWin::SetFillColor(wcm->DefaultColor(kComboFillID));
}

cKWWinCombo::~cKWWinCombo() {
    Shutdown();
}

bool cKWWinCombo::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinComboIID) {
        if (out == nullptr)
            return false;
        *out = static_cast<cIKWWinCombo*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

// ---- The text edit ----

cKWWinTextEdit* cKWWinCombo::text_edit() {
    cIKWWin* child = GetChildWindowFromID(kTextEditID);
    return child != nullptr ? dynamic_cast<cKWWinTextEdit*>(child) : nullptr;
}

cIKWWin* cKWWinCombo::GetTextEdit() {
    if (text_edit() == nullptr)
        create_text_edit();
    return text_edit();
}

bool cKWWinCombo::create_text_edit() {
    if (text_edit() != nullptr)
        return true;
    auto* edit = new cKWWinTextEdit(0x11ff);
    edit->SetID(kTextEditID);
    edit->KWWinMoveTo(0, 0);
    edit->SetFillColor(GetFillColor());
    edit->SetFlags(edit->GetFlags() | cKWWinTextEdit::kSingleLine | cKWWinTextEdit::kEditable |
                   cKWWinTextEdit::kNotifyOnReturn);
    edit->SetFont(mpFont);
    edit->SetTextGutterX(mTextGutterX);
    edit->SetTextGutterY(mTextGutterY);
    cIKWWinCtrlMgr* wcm = JN::WCM();
    edit->SetOutlineUse(true, wcm != nullptr ? wcm->DefaultColor(kComboOutlineID)
                                             : ConvertPackedRGBToNative(0x404040));
    for (uint32 i = 0; i < 3; ++i)
        if (mFontColors[i] != kUnset)
            edit->SetFontColor(kEditSlotOfFontColor[i], mFontColors[i]);
    if (mHighlight != kUnset)
        edit->SetFontColor(5, mHighlight);
    if (!ChildAdd(edit)) {
        edit->AddRef();
        edit->Release();
        return false;
    }
    SetEditable(mEditable);
    return true;
}

bool cKWWinCombo::SetEditable(bool editable) {
    if (cKWWinTextEdit* edit = text_edit()) {
        if (editable)
            edit->SetFlags(edit->GetFlags() | cKWWinTextEdit::kEditable);
        else
            edit->SetFlags(edit->GetFlags() & ~uint32(cKWWinTextEdit::kEditable));
    }
    mEditable = editable;
    return true;
}

// ---- Flags, font and colours ----

bool cKWWinCombo::SetFlag(int32 bits) {
    return (mComboFlags & bits) == 0 ? SetFlags(mComboFlags | bits) : true;
}

bool cKWWinCombo::ClearFlag(int32 bits) {
    return (mComboFlags & bits) != 0 ? SetFlags(mComboFlags & ~bits) : true;
}

bool cKWWinCombo::SetFlags(int32 flags) {
    if (((flags ^ mComboFlags) & kFlagWidenList) != 0)
        mListDirty = true;
    mComboFlags = flags;
    return true;
}

bool cKWWinCombo::SetFont(cIKWFont* font) {
    nKWControls::ExchangeRef(mpFont, font);
    mListDirty = true;
    if (cKWWinTextEdit* edit = text_edit())
        edit->SetFont(font);
    return true;
}

bool cKWWinCombo::SetFontColor(uint32 index, uint32 color) {
    if (index >= 3)
        return false;
    if (mFontColors[index] == color)
        return true;
    mFontColors[index] = color;
    InvalidateSelfAndParents();
    if (cKWWinTextEdit* edit = text_edit()) {
        if (color == kUnset)
            edit->ClearFontColor(kEditSlotOfFontColor[index]);
        else
            edit->SetFontColor(kEditSlotOfFontColor[index], color);
    }
    return true;
}

bool cKWWinCombo::GetFontColor(uint32 index, uint32& color) {
    return nKWControls::GetColorSlot(mFontColors, index, kUnset, color);
}

bool cKWWinCombo::SetHighlightColor(uint32 color) {
    mHighlight = color;
    if (cKWWinTextEdit* edit = text_edit())
        edit->SetFontColor(5, color);
    return true;
}

bool cKWWinCombo::GetHighlightColor(uint32& color) {
    if (mHighlight == kUnset)
        return false;
    color = mHighlight;
    return true;
}

bool cKWWinCombo::SetHighlightFillAlpha(float alpha) {
    if (alpha != alpha) // NaN keeps the alpha there is
        return false;
    mHighlightAlpha = std::clamp(alpha, 0.0f, 1.0f);
    return true;
}

bool cKWWinCombo::SetComboDownColor(uint32 color) {
    mComboDown = color;
    InvalidateSelf();
    return true;
}

bool cKWWinCombo::GetComboDownColor(uint32& color) {
    if (mComboDown == kUnset)
        return false;
    color = mComboDown;
    return true;
}

// ---- Strings and the selection ----

bool cKWWinCombo::InsertString(const cIKWString& text, int32 index) {
    const int32 count = GetCount();
    if (index < 0 && index != -2)
        return false;
    const int32 at = (index == -2 || index >= count) ? count : index;
    mStrings.insert(mStrings.begin() + at, std::string(text.Data(), text.Strlen()));
    // The selection keeps naming the string it named.
    if (mSelection >= at)
        ++mSelection;
    mListDirty = true;
    return true;
}

bool cKWWinCombo::RemoveString(int32 index) {
    if (index < 0 || index >= GetCount())
        return false;
    mStrings.erase(mStrings.begin() + index);
    if (mSelection == index)
        mSelection = -1;
    else if (mSelection > index)
        --mSelection;
    mListDirty = true;
    return true;
}

bool cKWWinCombo::RemoveString(const cIKWString& text) {
    int32 index = -1;
    if (!GetIndexFromString(index, text))
        return false;
    return RemoveString(index);
}

bool cKWWinCombo::RemoveAllStrings() {
    mStrings.clear();
    mSelection = -1;
    mListDirty = true;
    return true;
}

bool cKWWinCombo::GetIndexFromString(int32& index, const cIKWString& text) {
    const std::string wanted(text.Data(), text.Strlen());
    const auto it = std::find(mStrings.begin(), mStrings.end(), wanted);
    if (it == mStrings.end())
        return false;
    index = int32(it - mStrings.begin());
    return true;
}

bool cKWWinCombo::GetStringFromIndex(int32 index, cIKWString& out) {
    if (index < 0 || index >= GetCount())
        return false;
    const std::string& s = mStrings[size_t(index)];
    out.FromChar(s.data(), uint32(s.size()));
    return true;
}

bool cKWWinCombo::SetSelection(int32 index, bool notify) {
    if (index < 0 || index >= GetCount())
        return false;
    mSelection = index;
    if (cKWWinTextEdit* edit = text_edit()) {
        cJNString shown(mStrings[size_t(index)].c_str());
        shown.Trim();
        edit->SetText(shown.Data(), shown.Strlen(), false);
    }
    InvalidateSelfAndParents();
    if (notify)
        send_combo_changed_msg();
    return true;
}

bool cKWWinCombo::GetSelection(int32& index, cIKWString& text) {
    index = mSelection;
    GetStringFromIndex(mSelection, text);
    return true;
}

void cKWWinCombo::send_combo_changed_msg() {
    SendMsg(GetNotificationTarget(), nKWWinMsg::kCommand, kComboChanged, GetID(), 0);
}

// ---- The arrow button and the layout ----

bool cKWWinCombo::SetComboDownArrow(cIKWBuffer* image, const cJNRect* strip) {
    nKWControls::ExchangeRef(mpArrow, image);
    if (image != nullptr && strip != nullptr) {
        mCellX = strip->left;
        mCellY = strip->top;
        // A script may give any strip: the cell's size is held to the int32 range. The cells then lie
        // between the strip's edges, so their corners stay in the range too.
        mCellW = JNSaturateToInt32((int64(strip->right) - strip->left) / 4);
        mCellH = JNSaturateToInt32(int64(strip->bottom) - strip->top);
    } else if (image != nullptr) {
        cJNRect whole;
        image->GetBufferArea(whole);
        mCellX = 0;
        mCellY = 0;
        mCellW = whole.Width() / 4;
        mCellH = whole.Height();
    } else {
        mCellX = 0;
        mCellY = 0;
        mCellW = 16;
        mCellH = GetH();
    }
    set_cell(GetFlag(kWinFlagEnabled) ? (mDropped ? 2 : 1) : 0);
    SetSize(std::max(GetW(), mCellW), std::max(GetH(), mCellH));
    return true;
}

bool cKWWinCombo::GetComboDownArrow(cIKWBuffer*& image, cJNRect& strip) {
    image = mpArrow;
    strip = cJNRect(mCellX, mCellY, JNSaturateToInt32(int64(mCellX) + 4 * int64(mCellW)),
                    JNSaturateToInt32(int64(mCellY) + mCellH));
    return mpArrow != nullptr;
}

void cKWWinCombo::set_cell(int32 cell) {
    mCurrentCellX = mCellX + cell * mCellW;
    InvalidateSelfAndParents();
}

bool cKWWinCombo::SetBtnGutter(int8 gutter) {
    mBtnGutter = gutter;
    return layout(GetW(), GetH());
}

bool cKWWinCombo::SetTextGutters(int8 x, int8 y) {
    mTextGutterX = x;
    mTextGutterY = y;
    if (cKWWinTextEdit* edit = text_edit()) {
        edit->SetTextGutterX(x);
        edit->SetTextGutterY(y);
        SetSize(GetW(), GetH());
    }
    return true;
}

bool cKWWinCombo::GetMinMaxInfo(cJNRect& limits) {
    int32 w = mpArrow != nullptr ? mCellW : 16;
    int32 h = mpArrow != nullptr ? mCellH : 8;
    if (text_edit() != nullptr) {
        w += mBtnGutter + 1;
        h = std::max(h, 1);
    }
    limits = cJNRect(w, h, kComboUnbounded, kComboUnbounded);
    return true;
}

bool cKWWinCombo::layout(int32 w, int32 h) {
    if (mpArrow == nullptr)
        mCellH = h;
    mButtonX = JNSaturateToInt32(int64(w) - mCellW);
    mButtonY = JNSaturateToInt32((int64(h) - mCellH) / 2);
    if (cKWWinTextEdit* edit = text_edit())
        edit->SetSize(JNSaturateToInt32(std::max<int64>(0, int64(mButtonX) - mBtnGutter)), h);
    InvalidateSelf();
    return true;
}

bool cKWWinCombo::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    cJNRect limits;
    GetMinMaxInfo(limits);
    // A script may give any corners: the sizes and the far corner stay in the int32 range.
    const int32 w = std::max(JNSaturateToInt32(int64(right) - left), limits.left);
    const int32 h = std::max(JNSaturateToInt32(int64(bottom) - top), limits.top);
    // A move keeps the layout; a rectangle below the minimum is raised to it either way (handed on
    // as given, it would shrink a box of the minimum's size below it).
    if (w != GetW() || h != GetH())
        layout(w, h);
    return cKWWin::SetArea(left, top, JNSaturateToInt32(int64(left) + w), JNSaturateToInt32(int64(top) + h));
}

uint32 cKWWinCombo::SetFlag(uint32 flag, bool on) {
    // The enabled state stays as it is while the list is open.
    if (mDropped && (flag & kWinFlagEnabled) != 0)
        return 0;
    const uint32 result = cKWWin::SetFlag(flag, on);
    if (flag == kWinFlagEnabled) {
        if (cKWWinTextEdit* edit = text_edit())
            edit->SetFlag(kWinFlagEnabled, on);
        set_cell(on ? 1 : 0);
    }
    return result;
}

void cKWWinCombo::SetFillColor(uint32 native) {
    cKWWin::SetFillColor(native);
    if (cKWWinTextEdit* edit = text_edit())
        edit->SetFillColor(native);
}

// ---- Life cycle ----

bool cKWWinCombo::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    if (cIKWWinCtrlMgr* wcm = JN::WCM()) {
        if (mpArrow == nullptr)
            SetComboDownArrow(wcm->SystemBMP(kComboArrowStrip), nullptr);
        if (mComboDown == kUnset)
            SetComboDownColor(wcm->DefaultColor(kComboDownColorID));
        if (mpFont == nullptr)
            SetFont(wcm->SystemFont(kComboDefaultFont));
        if (mFontColors[1] == kUnset)
            SetFontColor(1, wcm->DefaultColor(kComboDisabledTextID));
        if (mFontColors[2] == kUnset)
            SetFontColor(2, wcm->DefaultColor(kComboHighlightedTextID));
        if (mHighlight == kUnset)
            SetHighlightColor(wcm->DefaultColor(kComboHighlightID));
    }
    if (mpFont == nullptr)
        return false;
    create_text_edit();
    SetFlag(kWinFlagEnabled, GetFlag(kWinFlagEnabled));
    SetSelection(mSelection, false);
    layout(GetW(), GetH());
    // The minimum counts the text edit once it exists: a box sized before it is brought up to it,
    // as a box sized after it is.
    SetSize(GetW(), GetH());
    return cKWWin::Init();
}

bool cKWWinCombo::Shutdown() {
    HideWindow();
    nKWControls::DropRef(mpArrow);
    nKWControls::DropRef(mpFont);
    return cKWWin::Shutdown();
}

// ---- Painting and input ----

bool cKWWinCombo::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return true;
    const cJNRect& a = *GetAreaToDrawTo();
    const int64 x = int64(a.left) + mButtonX, y = int64(a.top) + mButtonY;
    const cJNRect button(JNSaturateToInt32(x), JNSaturateToInt32(y), JNSaturateToInt32(x + mCellW),
                         JNSaturateToInt32(y + mCellH));
    if (mpArrow != nullptr)
        context->Blt(mpArrow, cJNRect(mCurrentCellX, mCellY, mCurrentCellX + mCellW, mCellY + mCellH),
                     button);
    else
        gfx2d::JNDrawRaisedRect(context, button,
                                ConvertNativeToPackedRGB(mComboDown == kUnset ? 0 : mComboDown), !mDropped,
                                true);
    return true;
}

bool cKWWinCombo::KWOnKeyDown(uint32 key, uint32 flags) {
    if (key == kComboKeyUp) {
        SetSelection(mSelection - 1, true);
        return true;
    }
    if (key == kComboKeyDown) {
        if ((flags & nKWWinMsg::kFlagAlt) != 0)
            DropDown();
        else
            SetSelection(mSelection + 1, true);
        return true;
    }
    return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyDown, key, flags, 0);
}

bool cKWWinCombo::KWOnKeyUp(uint32 key, uint32 flags) {
    return SendMsg(GetNotificationTarget(), nKWWinMsg::kKeyUp, key, flags, 0);
}

bool cKWWinCombo::KWOnMouseDownL(int32, int32, uint32) {
    DropDown();
    return true;
}

bool cKWWinCombo::DoMessage(cKWMessage& message) {
    // Up and Down are the combo's whichever of its windows has the keyboard: its one-line text
    // edit, which a click on the text gives the keyboard, would take them as keys that do nothing.
    if (message.type == nKWWinMsg::kKeyPreview && message.data2 == nKWWinMsg::kKeyDown && message.data3 != 0 &&
        message.data1 != 0 && reinterpret_cast<cIKWWin*>(message.data1) == text_edit()) {
        const auto* key = reinterpret_cast<const cKWMessage*>(message.data3);
        if (key->data1 == kComboKeyUp || key->data1 == kComboKeyDown)
            return KWOnKeyDown(uint32(key->data1), uint32(key->data2));
    }
    switch (message.type) {
    case cKWWinTextEdit::kNotifyReturn:
        send_combo_changed_msg();
        return true;
    case cKWWinTextEdit::kNotifyClick:
    case cKWWinTextEdit::kNotifyRightClick:
        if (!mEditable)
            DropDown();
        return true;
    default:
        return cKWWin::DoMessage(message);
    }
}

int32 cKWWinCombo::widest_width() {
    if (mListDirty) {
        mWidest = 0;
        if (mpFont != nullptr)
            for (const std::string& s : mStrings)
                mWidest = std::max(mWidest, mpFont->GetStringWidth(s.data(), uint32(s.size())));
        mListDirty = false;
    }
    return mWidest;
}

// The list goes under the combo. Near the bottom of the screen it opens above the combo instead
// when there is more room there and either all of it fits above or too little of it fits below to
// scroll (fewer than three lines: one line or none is what the player would see). Above, it ends at
// the combo's top edge, or starts at the screen's top and may then cover the combo. A list widened
// past the combo is moved left as far as needed to stay on the screen.
void cKWWinCombo::keep_on_screen(cKWWinListBox& list, const cJNRect& absolute) {
    cIKWWin* main = GetMainWindow();
    if (main == nullptr)
        return;
    cJNRect area;
    list.GetArea(area);
    const int64 wanted = area.Height(); // tall enough for every string until the list has a parent
    const int64 below = int64(main->GetH()) - absolute.bottom - 2;
    const int64 above = std::min<int64>(absolute.top, int64(main->GetH()) - 2);
    // Below, the list shows what fits down to the screen's bottom edge, with a scroll bar when that
    // is not all; a bar needs the height of three lines for its arrows and its thumb.
    const int64 line = std::max<int64>(list.GetLineHeight(), 1);
    const int64 gutters = 2 * int64(mTextGutterY);
    if (wanted > below && above > below && (wanted <= above || (below - gutters) / line < 3)) {
        const int32 top = int32(std::max<int64>(above - wanted, 0));
        list.SetArea(cJNRect(area.left, top, area.right, JNSaturateToInt32(int64(top) + wanted)));
        list.GetArea(area);
    }
    if ((mComboFlags & kFlagWidenList) != 0 && area.right > main->GetW() && area.left > 0) {
        const int32 left = int32(std::max<int64>(int64(main->GetW()) - area.Width(), 0));
        if (left < area.left)
            list.SetArea(cJNRect(left, area.top, JNSaturateToInt32(int64(left) + area.Width()), area.bottom));
    }
}

bool cKWWinCombo::DropDown() {
    if (mDropped || mpWinMgr == nullptr)
        return false;
    // The panel may close while the list is down; the combo stays until its run is over. (A press
    // on the combo holds it already; a list dropped from the game's own code has only this.)
    cJNAutoRefCount<cKWWinCombo> hold(this);
    cJNAutoRefCount<cKWWinListBox> list(new cKWWinListBox(true));
    mDropped = true;
    set_cell(2);

    const cJNRect absolute = *GetAreaAbsolute();
    int32 width = absolute.Width();
    if ((mComboFlags & kFlagWidenList) != 0) {
        width = std::max(width, widest_width() + 8);
        cIKWWin* main = GetMainWindow();
        width = std::min(width, main != nullptr ? JNSaturateToInt32(int64(main->GetW()) - 16) : 1024);
    }
    list->SetID(kDropListID);
    list->SetArea(cJNRect(absolute.left, absolute.bottom, JNSaturateToInt32(int64(absolute.left) + width),
                          JNSaturateToInt32(int64(absolute.bottom) + GetH())));
    list->SetFillColor(GetFillColor());
    list->SetFont(mpFont);
    for (uint32 i = 0; i < 3; ++i)
        if (mFontColors[i] != kUnset)
            list->SetFontColor(i, mFontColors[i]);
    list->SetOutlineDrawing(true);
    list->SetOutlineColors(mDropOutline, mDropOutline);
    if (mHighlight != kUnset)
        list->SetHighlightColor(mHighlight);
    list->SetHighlightFillAlpha(mHighlightAlpha);
    list->SetScrollbarGutters(0, 0);
    list->SetTextGutters(mTextGutterX, mTextGutterY);
    list->SetFlag(kWinFlagPBuff, false);
    for (const std::string& s : mStrings)
        list->InsertString(cJNString(s.c_str()), -2, 0);
    list->SetFlag(kWinFlagPBuff, true);
    list->SetSelection(mSelection, false);
    keep_on_screen(*list, absolute);

    const uint32 chosen = mpWinMgr->DoModalWin(list.get());
    if (cIKWWin* parent = list->GetParentWin())
        parent->ChildDelete(list.get());
    list->Shutdown();
    mDropped = false;
    set_cell(1);
    // A dismissed list answers an index outside the strings: nothing changes, nothing is sent.
    if (chosen < uint32(GetCount()))
        SetSelection(int32(chosen), true);
    return true;
}
