#include "ui/controls/list_box.h"

#include <algorithm>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/controls/color_slots.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/scroll_bar.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/base/int32_range.h"
#include "util/system/language/jn_language_utility.h"
#include "util/system/language/kw_language_manager.h"

namespace {

constexpr uint32 kListSystemFont = 0x68963c4c;
constexpr uint32 kListFillColor = 0x28963fa8;
constexpr uint32 kListFirstOutline = 0xa8963fad;
constexpr uint32 kListSecondOutline = 0x08963faf;
constexpr uint32 kListDisabledText = 0x08963fb9;
constexpr uint32 kListSelectedText = 0x28963fbc;
constexpr uint32 kListHighlight = 0x88963fb4;
constexpr uint32 kListPopupBackground = 0xe8963ee5;

} // namespace

cKWWinListBox::cKWWinListBox(bool drop) : mDrop(drop) {
    if (cIKWWinCtrlMgr* wcm = JN::WCM())
        SetFillColor(wcm->DefaultColor(kListFillColor));
    if (drop)
        SetOutlineDrawing(true);
    else
        SetDrawSunkenRect(true);
}

cKWWinListBox::~cKWWinListBox() {
    cKWWinListBox::Shutdown();
}

bool cKWWinListBox::QueryInterface(uint32 iid, void** out) {
    if (iid == nKWControlIDs::kIListBox) {
        *out = static_cast<cIKWWinListBoxControl*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

// ---- Entries ----

bool cKWWinListBox::GetStringAddressFromIndex(int32 index, cJNString*& text) {
    if (index < 0 || index >= GetLineCount())
        return false;
    text = &mIndex[size_t(index)]->text;
    return true;
}

uint32 cKWWinListBox::GetIDFromIndex(int32 index) {
    return index >= 0 && index < GetLineCount() ? mIndex[size_t(index)]->id : 0;
}

bool cKWWinListBox::RemoveStringAtIndex(int32 index) {
    const int32 count = GetLineCount();
    if (count == 0)
        return false;
    if (index == -2 || index >= count)
        index = count - 1;
    if (index < 0)
        return false;
    mEntries.erase(mIndex[size_t(index)]);
    mIndex.erase(mIndex.begin() + index);
    return true;
}

bool cKWWinListBox::InsertEntryAtIndex(int32 index, const cListEntry& entry) {
    const int32 count = GetLineCount();
    if (index == -2 || index >= count || index < 0)
        index = index < 0 && index != -2 ? 0 : count;
    const auto before = index < count ? mIndex[size_t(index)] : mEntries.end();
    mIndex.insert(mIndex.begin() + index, mEntries.insert(before, entry));
    return true;
}

void cKWWinListBox::resize_for_drop() {
    if (!mDrop)
        return;
    if (mResizeVertically)
        ResizeBoxToFitContents();
    if (mResizeHorizontally)
        ResizeBoxToFitContentsHorizontal();
}

bool cKWWinListBox::InsertString(const cIKWString& text, int32 index, uint32 id) {
    // The selection moved with the entries is told, and the target may close the box when it
    // hears of it: the box stays until this call is done with it.
    cBusyScope alive(this);
    const int32 count = GetLineCount();
    if (index == -2 || index > count)
        index = count;
    else if (index < 0)
        index = 0;
    InsertEntryAtIndex(index, cListEntry{cJNString(text.Data(), text.Strlen()), id});
    if (count == 0 && mSelection != -1)
        SetSelection(0, true);
    else if (mSelection != -1 && index <= mSelection)
        SetSelection(mSelection + 1, true);
    resize_for_drop();
    if (get_scrollbar_v() == nullptr && GetLineCount() > mVisibleLines) {
        AddScrollBar(true, false);
    } else {
        SetScrollBarSizes();
        SetScrollBarValue();
    }
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinListBox::RemoveString(int32 index) {
    cBusyScope alive(this);
    const int32 count = GetLineCount();
    if (index > count - 1 || (index < 0 && index != -2) || count == 0)
        return false;
    if (index == -2)
        index = count - 1;
    RemoveStringAtIndex(index);
    SetIndexOfTopLine(mTopLine > index ? mTopLine - 1 : mTopLine);
    if (index == mSelection && index == count - 1)
        SetSelection(mSelection - 1, true);
    else if (index == mSelection)
        SetSelection(mSelection, true); // the same index, now the following entry: a new selection
    else if (index < mSelection)
        SetSelection(mSelection - 1, true);
    resize_for_drop();
    if (get_scrollbar_v() != nullptr && GetLineCount() <= mVisibleLines) {
        RemoveScrollBar(true, false);
        SetIndexOfTopLine(0);
    } else {
        SetScrollBarSizes();
        SetScrollBarValue();
    }
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinListBox::RemoveString(const cIKWString& text) {
    int32 index = -1;
    return GetIndexFromString(index, text) && RemoveString(index);
}

bool cKWWinListBox::RemoveAllStrings() {
    mEntries.clear();
    mIndex.clear();
    mSelection = -1;
    mTopLine = 0;
    CalculateAllMetrics();
    RemoveScrollBar(true, true);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinListBox::ModifyString(const cIKWString& text, int32 index) {
    const int32 count = GetLineCount();
    if (count == 0)
        return false;
    if (index == -2 || index >= count)
        index = count - 1;
    else if (index < 0)
        index = 0;
    mIndex[size_t(index)]->text.Copy(text);
    resize_for_drop();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinListBox::GetStringFromIndex(int32 index, cIKWString& out) {
    cJNString* text = nullptr;
    if (!GetStringAddressFromIndex(index, text))
        return false;
    out.Copy(*text);
    return true;
}

bool cKWWinListBox::GetIndexFromString(int32& index, const cIKWString& text) {
    for (size_t i = 0; i < mIndex.size(); ++i) {
        const cJNString& entry = mIndex[i]->text;
        if (entry.Strlen() == text.Strlen() && std::equal(entry.Data(), entry.Data() + entry.Strlen(), text.Data())) {
            index = int32(i);
            return true;
        }
    }
    return false;
}

// ---- Selection ----

bool cKWWinListBox::SetSelection(int32 index, bool notify) {
    if (index != -1) {
        if (index < 0)
            index = 0;
        if (index >= GetLineCount())
            index = GetLineCount() - 1;
    }
    if (index != mSelection) {
        mSelection = index;
        if (index >= 0 && !IsIndexInView(index))
            PutIndexInView(index);
    }
    // Told last: the target may close the box when it hears of the change.
    InvalidateSelfAndParents();
    if (notify && !mDrop)
        emit(kSelectionChanged);
    return true;
}

bool cKWWinListBox::SetSelectionByID(uint32 id, bool notify) {
    for (size_t i = 0; i < mIndex.size(); ++i) {
        if (mIndex[i]->id != id)
            continue;
        const int32 index = int32(i);
        if (index != mSelection) {
            mSelection = index;
            if (!IsIndexInView(index))
                PutIndexInView(index);
        }
        InvalidateSelfAndParents();
        if (notify && !mDrop)
            emit(kSelectionChanged);
        return true;
    }
    return false;
}

uint32 cKWWinListBox::GetSelectionID() {
    return GetIDFromIndex(mSelection);
}

bool cKWWinListBox::MoveLineUp() {
    if (GetLineCount() == 0 || mSelection < 1)
        return false;
    SetSelection(mSelection - 1, false);
    return true;
}

bool cKWWinListBox::MoveLineDown() {
    if (GetLineCount() == 0 || mSelection >= GetLineCount() - 1)
        return false;
    SetSelection(mSelection + 1, false);
    return true;
}

bool cKWWinListBox::ScrollToFirstLetter(char c) {
    return select_first_beginning_with(&c, 1);
}

bool cKWWinListBox::select_first_beginning_with(const char* bytes, uint32 length) {
    for (size_t i = 0; i < mIndex.size(); ++i) {
        const cJNString& text = mIndex[i]->text;
        if (text.Strlen() >= length && std::equal(bytes, bytes + length, text.Data())) {
            SetSelection(int32(i), true);
            return true;
        }
    }
    return false;
}

// ---- Scrolling ----

bool cKWWinListBox::IsIndexInView(int32 index) {
    return index >= mTopLine && int64(index) < int64(mTopLine) + mVisibleLines;
}

bool cKWWinListBox::SetIndexOfTopLine(int32 index) {
    const int32 count = GetLineCount();
    mTopLine = index;
    if (count > mVisibleLines && mTopLine > count - mVisibleLines)
        mTopLine = count - mVisibleLines;
    if (mTopLine < 0)
        mTopLine = 0;
    SetScrollBarValue();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinListBox::PutIndexInView(int32 index) {
    if (index < mTopLine)
        SetIndexOfTopLine(index);
    else if (int64(index) > int64(mTopLine) + mVisibleLines - 1)
        // In 64 bits: for a box that shows no line the top would be one past the index.
        SetIndexOfTopLine(JNSaturateToInt32(int64(index) - (int64(mVisibleLines) - 1)));
    SetScrollBarValue();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinListBox::ScrollToStart() {
    if (GetLineCount() == 0)
        return false;
    SetIndexOfTopLine(0);
    return true;
}

bool cKWWinListBox::ScrollToEnd() {
    const int32 count = GetLineCount();
    if (count > 0)
        SetIndexOfTopLine(mVisibleLines < count ? count - mVisibleLines : 0);
    return true;
}

// A box that shows one line or none pages a line at a time: the page less the line kept in view
// would be no line, or a line the wrong way.
bool cKWWinListBox::ScrollPageUp() {
    if (GetLineCount() == 0)
        return true;
    if (mVisibleLines <= 1) {
        SetSelection(std::max(mSelection - 1, 0), false);
        return true;
    }
    const int32 t = std::max(mTopLine - (mVisibleLines - 1), 0);
    SetIndexOfTopLine(t);
    SetSelection(t, false);
    return true;
}

bool cKWWinListBox::ScrollPageDown() {
    const int32 count = GetLineCount();
    if (count > 0 && mVisibleLines <= 1) {
        SetSelection(std::min(mSelection + 1, count - 1), false);
        return true;
    }
    if (count > 0 && mTopLine < count - mVisibleLines) {
        const int32 t = mTopLine + mVisibleLines - 1;
        SetIndexOfTopLine(t);
        SetSelection(t + mVisibleLines, false);
    }
    return true;
}

int32 cKWWinListBox::GetItemIndexFromCursorPosition(int32, int32 y, bool clamp) {
    const int32 count = GetLineCount();
    if (count == 0)
        return -1;
    if (clamp)
        y = std::clamp(y, 0, std::max(GetH(), 1) - 1);
    // Without a line height every point lies on the top line. Taken in 64 bits: a short list keeps
    // a top line given past its entries, up to the end of the range.
    const int64 index =
        mLineHeight > 0 ? int64(mTopLine) + (int64(y) - mTextGutterY) / mLineHeight : mTopLine;
    if (index >= 0 && index < count)
        return int32(index);
    if (clamp)
        return index < 0 ? 0 : count - 1;
    return -1;
}

bool cKWWinListBox::GetTextArea(cJNRect& area) {
    // Summed in 64 bits: a script may give the box any size.
    area = cJNRect(mTextGutterX, mTextGutterY, JNSaturateToInt32(int64(GetW()) - mTextGutterX),
                   JNSaturateToInt32(int64(GetH()) - mTextGutterY));
    if (cIKWWinScrollbarControl* bar = get_scrollbar_v())
        area.right = JNSaturateToInt32(int64(area.right) - mBarGutterX - bar->AsIKWWin()->GetW());
    return true;
}

// ---- Sorting ----

bool cKWWinListBox::Sort() {
    cBusyScope alive(this);
    cIKWLanguageUtility* language = nullptr;
    if (cIKWLanguageManager* lm = JN::LM())
        language = lm->GetLanguageUtility(0);
    // The selected entry itself is followed, not its text: among entries of equal texts the first
    // is not always the one that was selected.
    const bool hadSelection = mSelection >= 0 && mSelection < GetLineCount();
    const tEntries::iterator selected = hadSelection ? mIndex[size_t(mSelection)] : mEntries.end();
    std::stable_sort(mIndex.begin(), mIndex.end(), [language](tEntries::iterator a, tEntries::iterator b) {
        if (language != nullptr)
            return language->CompareStrings(a->text, b->text, true) < 0;
        return a->text.str() < b->text.str();
    });
    // The list follows the index's order.
    tEntries sorted;
    for (auto& it : mIndex)
        sorted.splice(sorted.end(), mEntries, it);
    mEntries.swap(sorted);
    if (hadSelection) {
        const auto at = std::find(mIndex.begin(), mIndex.end(), selected);
        SetSelection(int32(at - mIndex.begin()), true);
    }
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinListBox::SetShouldSort() {
    if (mSort)
        return true;
    mSort = true;
    return Sort();
}

// ---- Look ----

bool cKWWinListBox::CalculateAllMetrics() {
    mLineHeight = mMinimumLineHeight;
    if (mpLineBackground != nullptr && int32(mpLineBackground->Height()) > mLineHeight)
        mLineHeight = int32(mpLineBackground->Height());
    if (mpFont != nullptr && mpFont->GetLineHeight() > mLineHeight)
        mLineHeight = mpFont->GetLineHeight();
    mVisibleLines =
        mLineHeight == 0 ? 0 : int32(std::max<int64>((int64(GetH()) - 2 * mTextGutterY) / mLineHeight, 0));
    return true;
}

bool cKWWinListBox::ResizeWindowForExactLineHeights() {
    if (mLineHeight == 0)
        return false;
    const int32 n = int32(std::max<int64>((int64(GetH()) - 2 * mTextGutterY) / mLineHeight, 0));
    const int32 height = JNSaturateToInt32(2 * mTextGutterY + int64(n) * mLineHeight);
    if (height != GetH()) {
        SetH(height);
        mVisibleLines = n;
    }
    SetScrollBarSizes();
    SetScrollBarValue();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinListBox::SetLineItemBackgroundBuffer(cIKWBuffer* buffer) {
    nKWControls::ExchangeRef(mpLineBackground, buffer);
    return true;
}

bool cKWWinListBox::SetPopupBackgroundBuffer(cIKWBuffer* buffer) {
    nKWControls::ExchangeRef(mpPopupBackground, buffer);
    return true;
}

bool cKWWinListBox::SetFont(cIKWFont* font) {
    nKWControls::ExchangeRef(mpFont, font);
    return CalculateAllMetrics();
}

bool cKWWinListBox::SetFontColor(uint32 index, uint32 color) {
    return nKWControls::SetColorSlot(*this, mFontColors, index, color);
}

bool cKWWinListBox::GetFontColor(uint32 index, uint32& color) {
    return nKWControls::GetColorSlot(mFontColors, index, kUnset, color);
}

bool cKWWinListBox::SetHighlightColor(uint32 color) {
    mHighlightColor = ConvertNativeToPackedRGB(color);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinListBox::GetHighlightColor(uint32& color) {
    if (mHighlightColor == kUnset)
        return false;
    color = ConvertPackedRGBToNative(mHighlightColor);
    return true;
}

bool cKWWinListBox::SetHighlightFillAlpha(float alpha) {
    mHighlightAlpha = alpha > 1.0f ? 1.0f : alpha < 0.0f ? 0.0f : alpha;
    if (mHighlightAlpha != mHighlightAlpha) // NaN
        mHighlightAlpha = 1.0f;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinListBox::SetOutlineDrawing(bool on) {
    mOutline = on;
    mSunken = false;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinListBox::SetDrawSunkenRect(bool on) {
    mSunken = on;
    mOutline = false;
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinListBox::SetOutlineColors(uint32 first, uint32 second) {
    mOutlineColors[0] = ConvertNativeToPackedRGB(first);
    mOutlineColors[1] = ConvertNativeToPackedRGB(second);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinListBox::GetOutlineColors(uint32& first, uint32& second) {
    if (mOutlineColors[0] == kUnset || mOutlineColors[1] == kUnset)
        return false;
    first = ConvertPackedRGBToNative(mOutlineColors[0]);
    second = ConvertPackedRGBToNative(mOutlineColors[1]);
    return true;
}

bool cKWWinListBox::SetScrollbarGutters(int8 x, int8 y) {
    mBarGutterX = x;
    mBarGutterY = y;
    CalculateAllMetrics();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinListBox::GetScrollbarGutters(int32& x, int32& y) {
    x = mBarGutterX;
    y = mBarGutterY;
    return true;
}

bool cKWWinListBox::SetTextGutters(int8 x, int8 y) {
    mTextGutterX = x;
    mTextGutterY = y;
    CalculateAllMetrics();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinListBox::GetTextGutters(int32& x, int32& y) {
    x = mTextGutterX;
    y = mTextGutterY;
    return true;
}

bool cKWWinListBox::SetMinimumLineHeight(uint8 height) {
    mMinimumLineHeight = height;
    CalculateAllMetrics();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinListBox::EnableScrollBar(bool vertical, bool horizontal) {
    mVerticalBarEnabled = vertical;
    mHorizontalBarEnabled = horizontal;
    return true;
}

bool cKWWinListBox::AreScrollBarsEnabled(bool& vertical, bool& horizontal) {
    vertical = mVerticalBarEnabled;
    horizontal = mHorizontalBarEnabled;
    return true;
}

// ---- The scroll bar ----

cIKWWinScrollbarControl* cKWWinListBox::get_scrollbar_v() {
    void* face = nullptr;
    if (!GetChildAs(kVerticalBarID, nKWControlIDs::kIScrollbar, &face))
        return nullptr;
    auto* bar = static_cast<cIKWWinScrollbarControl*>(face);
    // The box keeps no reference: the child list holds the bar.
    bar->Release();
    return bar;
}

bool cKWWinListBox::SetScrollBarImageVertical(cIKWBuffer* image, const cJNRect& rect) {
    nKWControls::ExchangeRef(mpBarImage, image);
    mBarImageRect = rect;
    cIKWWinScrollbarControl* bar = get_scrollbar_v();
    if (bar != nullptr && image != nullptr) {
        cJNRect area = rect;
        if (area.right <= area.left || area.bottom <= area.top)
            image->GetBufferArea(area);
        bar->ImageSetup(area, image, 0);
    }
    return true;
}

bool cKWWinListBox::AddScrollBar(bool vertical, bool) {
    if (!vertical || !mVerticalBarEnabled || ChildExists(kVerticalBarID))
        return true;
    cIKWWinCtrlMgr* wcm = JN::WCM();
    cIKWWinScrollbar* made = wcm != nullptr ? wcm->CreateScrollbar(kVerticalBarID, 2, 0, 0, 0) : nullptr;
    if (made == nullptr)
        return true;
    cJNAutoRefCount<cIKWWinScrollbarControl> bar;
    if (made->QueryInterface(nKWControlIDs::kIScrollbar, bar.AsPPVoidParam())) {
        if (mpBarImage != nullptr) {
            cJNRect area = mBarImageRect;
            if (area.right <= area.left || area.bottom <= area.top)
                mpBarImage->GetBufferArea(area);
            bar->ImageSetup(area, mpBarImage, 0);
        }
        cIKWWin* window = bar->AsIKWWin();
        window->SetW(16);
        window->SetFlag(kWinFlagEnabled, IsEnabled());
        if (ChildAdd(window))
            ChildToFront(window);
    }
    made->Release();
    SetScrollBarSizes();
    SetScrollBarValue();
    return true;
}

bool cKWWinListBox::RemoveScrollBar(bool vertical, bool horizontal) {
    if (vertical)
        if (cIKWWin* bar = GetChildWindowFromID(kVerticalBarID))
            ChildDelete(bar);
    if (horizontal)
        if (cIKWWin* bar = GetChildWindowFromID(kHorizontalBarID))
            ChildDelete(bar);
    return true;
}

void cKWWinListBox::SetScrollBarSizes() {
    if (cIKWWinScrollbarControl* bar = get_scrollbar_v()) {
        cIKWWin* window = bar->AsIKWWin();
        const int32 w = window->GetW();
        window->SetArea(JNSaturateToInt32(int64(GetW()) - w), 0, GetW(), GetH());
    }
}

void cKWWinListBox::SetScrollBarValue() {
    cIKWWinScrollbarControl* bar = get_scrollbar_v();
    if (bar == nullptr || mVisibleLines == 0)
        return;
    const int32 count = GetLineCount();
    const int32 m = std::max(count - mVisibleLines, 0);
    bar->SetMinMax(0, m);
    bar->SetLineAndPageCount(uint32(m), uint32(count / mVisibleLines + 1));
    bar->SetValue(mTopLine);
}

// ---- Drop mode ----

bool cKWWinListBox::ResizeBoxToFitContents() {
    if (!mDrop)
        return false;
    mResizeVertically = true;
    const int32 count = GetLineCount();
    if (count < mVisibleLines || count <= 0)
        return false;
    const int64 wanted = 2 * int64(mTextGutterY) + int64(count) * mLineHeight;
    const int64 limit = (mpParent != nullptr ? int64(mpParent->GetH()) : int64(INT32_MAX)) - GetT() - 2;
    if (wanted <= limit) {
        SetSize(GetW(), int32(wanted));
        mVisibleLines = count;
        SetIndexOfTopLine(0);
        RemoveScrollBar(true, false);
    } else {
        SetSize(GetW(), int32(std::max<int64>(limit, 0)));
        mVisibleLines = mLineHeight > 0 ? std::max(int32((limit - 2 * mTextGutterY) / mLineHeight), 0) : 0;
        AddScrollBar(true, false);
        ResizeWindowForExactLineHeights();
    }
    SetScrollBarSizes();
    SetScrollBarValue();
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinListBox::ResizeBoxToFitContentsHorizontal() {
    if (!mDrop)
        return false;
    mResizeHorizontally = true;
    if (!mIndex.empty() && mpFont == nullptr)
        if (cIKWWinCtrlMgr* wcm = JN::WCM())
            SetFont(wcm->SystemFont(kListSystemFont));
    int32 widest = 1;
    if (mpFont != nullptr) {
        for (const cListEntry& e : mEntries) {
            uint32 visible = 0;
            widest = std::max(widest, int32(mpFont->GetStringVisibleWidth(e.text.Data(), e.text.Strlen(), visible)));
        }
    }
    SetW(widest + 2 * mTextGutterX);
    return true;
}

bool cKWWinListBox::end_dialog(uint32 code) {
    if (!mDrop || mpWinMgr == nullptr)
        return false;
    mRunEnding = true;
    mpWinMgr->KWWinMsgPost(nKWWinMsg::kEndModal, nKWWinMsg::Word(static_cast<cIKWWin*>(this)), code);
    return true;
}

bool cKWWinListBox::emit(uint32 code) {
    if (mUsePostMsg)
        PostMsg(GetNotificationTarget(), nKWWinMsg::kCommand, code, GetID(), uint32(mSelection));
    else
        SendMsg(GetNotificationTarget(), nKWWinMsg::kCommand, code, GetID(), uint32(mSelection));
    return true;
}

// ---- Life cycle ----

bool cKWWinListBox::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    if (cIKWWinCtrlMgr* wcm = JN::WCM()) {
        if (mpFont == nullptr)
            SetFont(wcm->SystemFont(kListSystemFont));
        if (mOutlineColors[0] == kUnset)
            mOutlineColors[0] = ConvertNativeToPackedRGB(wcm->DefaultColor(kListFirstOutline));
        if (mOutlineColors[1] == kUnset)
            mOutlineColors[1] = ConvertNativeToPackedRGB(wcm->DefaultColor(kListSecondOutline));
        if (mFontColors[1] == kUnset)
            SetFontColor(1, wcm->DefaultColor(kListDisabledText));
        if (mFontColors[2] == kUnset)
            SetFontColor(2, wcm->DefaultColor(kListSelectedText));
        if (mHighlightColor == kUnset)
            SetHighlightColor(wcm->DefaultColor(kListHighlight));
    }
    if (mDrop) {
        CalculateAllMetrics();
        if (mResizeVertically)
            ResizeBoxToFitContents();
        if (mResizeHorizontally)
            ResizeBoxToFitContentsHorizontal();
        SetIndexOfTopLine(0);
        PutIndexInView(mSelection);
        KWSetCapture();
        if (mpPopupBackground == nullptr)
            if (cIKWWinCtrlMgr* wcm = JN::WCM())
                SetPopupBackgroundBuffer(wcm->SystemBMP(kListPopupBackground));
    }
    SetScrollBarSizes();
    SetScrollBarValue();
    CalculateAllMetrics();
    return cKWWin::Init();
}

bool cKWWinListBox::Shutdown() {
    HideWindow();
    nKWControls::DropRef(mpPopupBackground);
    nKWControls::DropRef(mpLineBackground);
    nKWControls::DropRef(mpFont);
    nKWControls::DropRef(mpBarImage);
    return cKWWin::Shutdown();
}

bool cKWWinListBox::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    const bool resized = int64(right) - left != int64(mArea.right) - mArea.left ||
                         int64(bottom) - top != int64(mArea.bottom) - mArea.top;
    const bool done = cKWWin::SetArea(left, top, right, bottom);
    CalculateAllMetrics();
    if (resized) {
        // Entries that no longer fit the new height need the bar an insertion would have added.
        if (get_scrollbar_v() == nullptr && GetLineCount() > mVisibleLines) {
            AddScrollBar(true, false);
        } else {
            SetScrollBarSizes();
            SetScrollBarValue();
        }
    }
    InvalidateSelfAndParents();
    return done;
}

uint32 cKWWinListBox::SetFlag(uint32 flag, bool on) {
    if ((flag & kWinFlagEnabled) != 0) {
        if (cIKWWin* bar = GetChildWindowFromID(kVerticalBarID))
            bar->SetFlag(kWinFlagEnabled, on);
        if (cIKWWin* bar = GetChildWindowFromID(kHorizontalBarID))
            bar->SetFlag(kWinFlagEnabled, on);
    }
    return cKWWin::SetFlag(flag, on);
}
