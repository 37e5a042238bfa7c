#include "ui/base/ime/kw_win_ime_windows.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/jn_service_accessors.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/messages/pointer_word_kinds.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "framework/object/ref_slot.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/base/controls/grid_interface.h"
#include "ui/base/controls/text_edit_interface.h"
#include "ui/base/ime/kw_win_ime_proxy.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"

namespace {

constexpr uint32 kIMEWindowsSystemFont = 0x68963c4c;

// Makes a control of the standard set by class id; null while its class is not registered.
template <class T> T* IMEMakeControl(uint32 clsid, uint32 iid) {
    cIKWCOM* com = KWCOM();
    void* out = nullptr;
    if (com == nullptr || !com->GetClassObject(clsid, iid, &out))
        return nullptr;
    return static_cast<T*>(out);
}

cIKWFont* IMESystemFont() {
    nJNSysServ::tWinCtrlMgr controls;
    return controls ? controls->SystemFont(kIMEWindowsSystemFont) : nullptr;
}

cIKWWin* IMEFocusWindow() {
    nJNSysServ::tWinMgr manager;
    return manager ? manager->KWGetFocus() : nullptr;
}

// At an IME window's shutdown: gives up the capture if the window holds it, and hands the focus back
// to the window that had it when the IME window came, if that one is still in use. One destroyed
// meanwhile (its panel closed) lives on only through the reference held here: given the focus, it
// would take every key after it was shut down, and the focus's reference would keep it for good.
void IMEHandBackFocus(cIKWWin* window, cIKWWin*& focus) {
    nJNSysServ::tWinMgr manager;
    if (manager && manager->KWGetCapture() == window)
        manager->KWReleaseCapture(window);
    if (focus != nullptr) {
        if (manager && manager->IsWindowValid(focus) && focus->GetFlag(cIKWWin::kWinFlagInit))
            manager->KWSetFocus(focus);
        focus->Release();
    }
    focus = nullptr;
}

void IMERegisterFor(cIKWMessageTarget* target, std::initializer_list<uint32> kinds, bool on) {
    cIKWMessageServer* messages = JN::MS();
    if (messages == nullptr)
        return;
    for (uint32 kind : kinds) {
        if (on)
            messages->AddNotification(target, kind);
        else
            messages->RemoveNotification(target, kind);
    }
}

void IMEAppendUTF8(std::string& out, uint32 cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xc0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += char(0xe0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    } else {
        out += char(0xf0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3f));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    }
}

} // namespace

std::string nKWIME::ToUTF8(const char16_t* text, uint32 length, std::vector<uint32>* offsets) {
    std::string out;
    if (offsets != nullptr)
        offsets->clear();
    for (uint32 i = 0; text != nullptr && i < length; ++i) {
        if (offsets != nullptr)
            offsets->push_back(uint32(out.size()));
        const uint32 unit = text[i];
        if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < length && text[i + 1] >= 0xdc00 && text[i + 1] < 0xe000) {
            IMEAppendUTF8(out, 0x10000 + ((unit - 0xd800) << 10) + (text[i + 1] - 0xdc00));
            ++i;
            if (offsets != nullptr)
                offsets->push_back(uint32(out.size())); // the low half sits after the character
            continue;
        }
        IMEAppendUTF8(out, unit >= 0xd800 && unit < 0xe000 ? 0xfffd : unit);
    }
    if (offsets != nullptr)
        offsets->push_back(uint32(out.size()));
    return out;
}

// ---- Composition window ----

cKWWinIMEComposition::cKWWinIMEComposition() {
    SetID(kWindowID);
}

cKWWinIMEComposition::~cKWWinIMEComposition() {
    Shutdown();
    JNHoldInSlot(mpFont, nullptr);
}

bool cKWWinIMEComposition::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinIMECompositionIID) {
        *out = static_cast<cIKWWinIMEComposition*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

bool cKWWinIMEComposition::SetFont(cIKWFont* font) {
    JNHoldInSlot(mpFont, font);
    if (mpEdit != nullptr) {
        mpEdit->SetFont(font);
        Layout();
    }
    return true;
}

int32 cKWWinIMEComposition::LineHeight() {
    return mpFont != nullptr ? std::max(mpFont->GetLineHeight(), 1) : 16;
}

void cKWWinIMEComposition::RememberFocus() {
    mpFocus = IMEFocusWindow();
    if (mpFocus == nullptr)
        return;
    mpFocus->AddRef();
    void* face = nullptr;
    if (mpFocus->QueryInterface(nKWControlIDs::kITextEdit, &face))
        mpFocusEdit = static_cast<cIKWWinTextEditControl*>(face);
}

bool cKWWinIMEComposition::Init() {
    if (mInitialised)
        return true;
    mpEdit = IMEMakeControl<cIKWWinTextEditControl>(kKWWinTextEditCLSID, nKWControlIDs::kITextEdit);
    if (mpEdit == nullptr)
        return false; // the text edit's class is not in the system: nothing can be shown
    if (mpFont == nullptr)
        JNHoldInSlot(mpFont, IMESystemFont());
    if (!cKWWin::Init()) {
        mpEdit->Release();
        mpEdit = nullptr;
        return false;
    }
    mInitialised = true;
    // A read-only single line drawn over this window's fill, which carries the caret and the
    // underlines. The edit stays enabled, so it shows its text colours, but the mouse passes
    // through it to this window and it never takes the focus.
    mpEdit->SetFlags(cIKWWinTextEditControl::kSingleLine |
                     ((mFlags & kFlagOutline) != 0 ? cIKWWinTextEditControl::kOutline : 0));
    mpEdit->SetTextGutterX(0);
    mpEdit->SetTextGutterY(0);
    if (mpFont != nullptr)
        mpEdit->SetFont(mpFont);
    cIKWWin* editWin = mpEdit->AsIKWWin();
    editWin->SetFlag(kWinFlagIgnoreMouse, true);
    editWin->SetFlag(kWinFlagAcceptFocus, false);
    ChildAdd(editWin);
    RememberFocus();
    SetWindowColors();
    Layout();
    SetWindowPosition();
    // Clicks while the composition runs land here instead of on the windows under the pointer. A
    // window that held the capture is told it lost it, as with any take-over.
    nJNSysServ::tWinMgr manager;
    if (manager)
        manager->KWSetCapture(this);
    // The composition's string and caret come as a record's address.
    nKWPointerWordKinds::Mark(nKWIMEMsg::kCompositionChanged);
    nKWPointerWordKinds::Mark(nKWIMEMsg::kCompositionCaret);
    IMERegisterFor(this, {nKWIMEMsg::kCompositionChanged, nKWIMEMsg::kCompositionCaret, nKWIMEMsg::kCompositionPlace},
                true);
    return true;
}

bool cKWWinIMEComposition::Shutdown() {
    if (!mInitialised)
        return cKWWin::Shutdown();
    mInitialised = false;
    IMERegisterFor(this, {nKWIMEMsg::kCompositionChanged, nKWIMEMsg::kCompositionCaret, nKWIMEMsg::kCompositionPlace},
                false);
    if (mpFocusEdit != nullptr)
        mpFocusEdit->Release();
    mpFocusEdit = nullptr;
    IMEHandBackFocus(this, mpFocus);
    if (mpEdit != nullptr)
        mpEdit->Release(); // the window's child list holds its own reference
    mpEdit = nullptr;
    return cKWWin::Shutdown();
}

bool cKWWinIMEComposition::DoMessage(cKWMessage& message) {
    switch (message.type) {
    case nKWWinMsg::kCharacter:
        if (mpFocus != nullptr)
            return mpFocus->DoMessage(message);
        break;
    case nKWIMEMsg::kCompositionChanged: {
        const auto* record = reinterpret_cast<const cKWIMECompositionStringData*>(message.data1);
        SetCompositionString(record);
        if (record != nullptr && record->language != mLanguage) {
            mLanguage = record->language;
            SetWindowColors();
            Layout();
        }
        return true;
    }
    case nKWIMEMsg::kCompositionCaret:
        SetCompositionCaretPosition(reinterpret_cast<const cKWIMECompositionStringData*>(message.data1));
        return true;
    case nKWIMEMsg::kCompositionPlace:
        SetWindowPosition();
        return true;
    default:
        break;
    }
    return cKWWin::DoMessage(message);
}

// ---- Composition look ----

bool cKWWinIMEComposition::GetCompositionFontColor(uint32 index, uint32& color) {
    if (index >= kColorCount)
        return false;
    if (mpEdit == nullptr) {
        color = mColors[index];
        return true;
    }
    if (index == kColorCaret)
        return mpEdit->GetCaretColor(color);
    if (index == kColorHighlightFill) {
        color = mpEdit->GetHighlightFillColor();
        return true;
    }
    return mpEdit->GetFontColor(index, color);
}

bool cKWWinIMEComposition::SetCompositionFontColor(uint32 index, uint32 color) {
    if (index >= kColorCount)
        return false;
    mColors[index] = color;
    if (mpEdit != nullptr) {
        if (index == kColorCaret)
            mpEdit->SetCaretColor(color);
        else if (index == kColorHighlightFill)
            mpEdit->SetHighlightFillColor(color);
        else
            mpEdit->SetFontColor(index, color);
    }
    InvalidateSelf();
    return true;
}

bool cKWWinIMEComposition::SetWindowColors() {
    for (uint32 i = 0; i < kColorCount; ++i)
        SetCompositionFontColor(i, ConvertPackedRGBToNative(kDefaultColors[i]));
    for (uint32 a = 0; a < 4; ++a)
        mUnderline[a] = ConvertPackedRGBToNative(kUnderlineColors[a]);
    SetFillColorRGB(0xffffff);
    using Index = cIKWWinTextEditControl::ColorIndex;
    if (mpFocusEdit != nullptr && mpEdit != nullptr) {
        // The field's colours are copied as the edit keeps them, packed: an unset background
        // (nothing drawn behind the text) stays unset, where a native colour would turn it black.
        for (uint32 i = 0; i < 6; ++i) {
            uint32 packed = 0;
            if (!mpFocusEdit->GetColor(Index(i), packed))
                continue;
            mpEdit->SetColor(Index(i), packed);
            mColors[i] = ConvertPackedRGBToNative(packed);
        }
        mUnderline[1] = mUnderline[2] = mColors[0];
        mUnderline[0] = mColors[1];
        SetFillColorRGB(mpFocusEdit->AsIKWWin()->GetFillColorRGB());
    }
    if (mLanguage == kKoreanLanguage) {
        // Korean: the syllable being composed shows as highlighted text.
        uint32 highlighted = 0;
        GetCompositionFontColor(cIKWWinTextEditControl::kColorHighlightedText, highlighted);
        uint32 highlightFill = 0;
        GetCompositionFontColor(kColorHighlightFill, highlightFill);
        SetCompositionFontColor(cIKWWinTextEditControl::kColorText, highlighted);
        SetCompositionFontColor(cIKWWinTextEditControl::kColorTextBackground, highlightFill);
        SetFillColorRGB(ConvertNativeToPackedRGB(highlightFill) & 0xffffff);
    }
    InvalidateSelfAndParents();
    return true;
}

// ---- Pass-through to the edit ----

bool cKWWinIMEComposition::GetCaretPeriod(uint32& ms) {
    return mpEdit != nullptr && mpEdit->GetCaretPeriod(ms);
}

bool cKWWinIMEComposition::SetCaretPeriod(uint32 ms) {
    return mpEdit != nullptr && mpEdit->SetCaretPeriod(ms);
}

bool cKWWinIMEComposition::GetOutlineUse(bool& use, uint32& color) {
    return mpEdit != nullptr && mpEdit->GetOutlineUse(use, color);
}

bool cKWWinIMEComposition::SetOutlineUse(bool use, uint32 color) {
    return mpEdit != nullptr && mpEdit->SetOutlineUse(use, color);
}

int32 cKWWinIMEComposition::GetTextGutterX() {
    return mpEdit != nullptr ? mpEdit->GetTextGutterX() : 0;
}

int32 cKWWinIMEComposition::GetTextGutterY() {
    return mpEdit != nullptr ? mpEdit->GetTextGutterY() : 0;
}

bool cKWWinIMEComposition::SetTextGutterX(int32 gutter) {
    if (mpEdit == nullptr || !mpEdit->SetTextGutterX(gutter))
        return false;
    Layout();
    return true;
}

bool cKWWinIMEComposition::SetTextGutterY(int32 gutter) {
    if (mpEdit == nullptr || !mpEdit->SetTextGutterY(gutter))
        return false;
    Layout();
    return true;
}

bool cKWWinIMEComposition::ResizeWindowForExactLineHeights() {
    if (mpEdit == nullptr || !mpEdit->ResizeWindowForExactLineHeights())
        return false;
    Layout();
    return true;
}

const char* cKWWinIMEComposition::GetText() {
    return mpEdit != nullptr ? mpEdit->GetText() : mText.c_str();
}

uint32 cKWWinIMEComposition::GetTextLength() {
    return mpEdit != nullptr ? mpEdit->GetTextLength() : uint32(mText.size());
}

bool cKWWinIMEComposition::GetText(cIKWString& out) {
    return out.FromChar(GetText(), GetTextLength());
}

bool cKWWinIMEComposition::GetText(char* buffer, uint32& length) {
    if (buffer == nullptr)
        return false;
    length = std::min(length, GetTextLength());
    std::copy_n(GetText(), length, buffer);
    return true;
}

// ---- Flags ----

bool cKWWinIMEComposition::SetCompositionFlags(int32 flags) {
    if (flags == mFlags)
        return true;
    const int32 changed = flags ^ mFlags;
    mFlags = flags;
    if (mInitialised && mpEdit != nullptr && (changed & kFlagOutline) != 0) {
        if ((flags & kFlagOutline) != 0)
            mpEdit->SetFlag(cIKWWinTextEditControl::kOutline);
        else
            mpEdit->ClearFlag(cIKWWinTextEditControl::kOutline);
    }
    return true;
}

bool cKWWinIMEComposition::SetCompositionFlag(int32 flag) {
    return (mFlags | flag) == mFlags || SetCompositionFlags(mFlags | flag);
}

bool cKWWinIMEComposition::ClearCompositionFlag(int32 flag) {
    return (mFlags & ~flag) == mFlags || SetCompositionFlags(mFlags & ~flag);
}

// ---- Layout and text ----

void cKWWinIMEComposition::Layout() {
    const int32 gx = GetTextGutterX();
    const int32 gy = GetTextGutterY();
    const int32 h = LineHeight() + 2 * gy;
    const int32 textWidth = mpFont != nullptr ? mpFont->GetStringWidth(mText.data(), uint32(mText.size())) : 0;
    const int32 w = 2 * gx + textWidth + 4;
    if (mpEdit != nullptr)
        mpEdit->AsIKWWin()->SetArea(0, 0, w, h);
    SetSize(w, h + (mLanguage == kKoreanLanguage ? 0 : kUnderlineStrip));
}

bool cKWWinIMEComposition::SetWindowPosition() {
    int32 x = 2;
    int32 y = 2;
    if (mpFocus != nullptr) {
        cJNRect area;
        mpFocus->GetArea(area);
        if (mpFocusEdit != nullptr) {
            // Just below the focus edit's caret line, at its left edge.
            uint32 line = 0;
            uint32 column = 0;
            mpFocusEdit->GetInsertionLineAndColumn(line, column);
            x = 0;
            y = std::min<int32>(int32(line + 1) * LineHeight(), area.bottom - area.top);
        }
        cIKWWin* parent = GetParentWin();
        if (parent != nullptr)
            mpFocus->WindowToWindowCoordinates(parent, x, y);
    }
    KWWinMoveTo(x, y);
    return true;
}

bool cKWWinIMEComposition::SetCompositionString(const cKWIMECompositionStringData* record) {
    if (record == nullptr)
        return false;
    if (record->text != nullptr && record->length != 0) {
        mText = nKWIME::ToUTF8(record->text, record->length, &mOffsets);
        if (mpEdit != nullptr)
            mpEdit->SetText(mText.data(), uint32(mText.size()), false);
    }
    mAttributes.assign(record->length, 0);
    if (record->attributes != nullptr) {
        for (uint32 i = 0; i < record->length; ++i)
            mAttributes[i] = record->attributes[i] < 4 ? record->attributes[i] : 0;
    }
    Layout();
    SetCompositionCaretPosition(record);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinIMEComposition::SetCompositionCaretPosition(const cKWIMECompositionStringData* record) {
    if (record == nullptr)
        return false;
    const uint32 caret = std::min<uint32>(record->caret, mOffsets.empty() ? 0 : uint32(mOffsets.size() - 1));
    mCaretIndex = mOffsets.empty() ? 0 : mOffsets[caret];
    if (mpEdit != nullptr)
        mpEdit->SetInsertionIndex(mCaretIndex);
    InvalidateSelf();
    return true;
}

bool cKWWinIMEComposition::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return true;
    const cJNRect& a = mAreaToDrawTo;
    context->SetColor(0xff000000u | GetFillColorRGB());
    context->Fill(a);
    if (mpFont == nullptr)
        return true;
    // The text starts at the edit's gutters; the caret is a line the height of the text just
    // before the character it stands at.
    const int32 left = a.left + GetTextGutterX();
    const int32 top = a.top + GetTextGutterY();
    const auto widthTo = [&](uint32 byte) {
        return mpFont->GetStringWidth(mText.data(), std::min<uint32>(byte, uint32(mText.size())));
    };
    uint32 caretColor = 0;
    GetCaretColor(caretColor);
    const int32 caretX = std::max(left + widthTo(mCaretIndex) - 1, a.left);
    context->SetColor(ConvertNativeToPackedRGB(caretColor));
    context->Line(caretX, top + 1, caretX, top + LineHeight() - 1);
    if (mLanguage == kKoreanLanguage)
        return true;
    // One underline a character whose attribute is not 0, in the strip below the text.
    const int32 y = top + LineHeight() + 1;
    for (uint32 i = 0; i < mAttributes.size() && i + 1 < mOffsets.size(); ++i) {
        const uint8 attribute = mAttributes[i];
        if (attribute == 0 || mOffsets[i + 1] == mOffsets[i])
            continue;
        const int32 x1 = left + widthTo(mOffsets[i]);
        const int32 x2 = left + widthTo(mOffsets[i + 1]);
        context->SetColor(ConvertNativeToPackedRGB(mUnderline[attribute]));
        context->Line(x1, y, x2, y);
        if (attribute == 2)
            context->Line(x1, y + 1, x2, y + 1);
    }
    return true;
}

// ---- Candidate window ----

cKWWinIMECandidateList::cKWWinIMECandidateList() {
    SetArea(10, 10, 100, 100);
    SetID(kWindowID);
}

cKWWinIMECandidateList::~cKWWinIMECandidateList() {
    Shutdown();
    JNHoldInSlot(mpFont, nullptr);
}

bool cKWWinIMECandidateList::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinIMECandidateListIID) {
        *out = static_cast<cIKWWinIMECandidateList*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

bool cKWWinIMECandidateList::SetFont(cIKWFont* font) {
    JNHoldInSlot(mpFont, font);
    if (mpGrid != nullptr)
        mpGrid->SetDefaultFont(font);
    return true;
}

bool cKWWinIMECandidateList::Init() {
    if (mInitialised)
        return true;
    mpGrid = IMEMakeControl<cIKWWinGrid>(kKWWinGridCLSID, kIKWWinGridIID);
    if (mpGrid == nullptr)
        return false; // the grid's class is not in the system: nothing can be shown
    if (mpFont == nullptr)
        JNHoldInSlot(mpFont, IMESystemFont());
    mpFocus = IMEFocusWindow();
    if (mpFocus != nullptr)
        mpFocus->AddRef();
    int32 x = 32;
    int32 y = 32;
    if (mpFocus != nullptr) {
        cJNRect area;
        mpFocus->GetArea(area);
        x = 0;
        y = area.bottom - area.top + 2;
        if (GetParentWin() != nullptr)
            mpFocus->WindowToWindowCoordinates(GetParentWin(), x, y);
    }
    KWWinMoveTo(x, y);
    SetFillColorRGB(0x808080);
    if (!cKWWin::Init()) {
        mpGrid->Release();
        mpGrid = nullptr;
        return false;
    }
    mInitialised = true;
    // A list box of two columns, one selection, no headings, no scroll bars, taking no input.
    mpGrid->SetDefaultFont(mpFont);
    mpGrid->SetGutters(0, 0, 0, 0);
    mpGrid->ActLikeAListbox(2, 1, true);
    mpGrid->EnableHeaders(false, false);
    // No scroll bars (the window pages to the selection), no row lines, a column line and an outline.
    mpGrid->ClearFlag(cIKWWinGrid::kFlagHScroll | cIKWWinGrid::kFlagVScroll | cIKWWinGrid::kFlagRowGrid |
                      cIKWWinGrid::kFlagEdit);
    mpGrid->SetFlag(cIKWWinGrid::kFlagOutline | cIKWWinGrid::kFlagColumnGrid | cIKWWinGrid::kFlagAllowNoSelection);
    cIKWWin* gridWin = mpGrid->AsIKWWin();
    gridWin->SetFlag(kWinFlagEnabled, false);
    for (uint32 i = 0; i < 6; ++i)
        SetCandidateListFontColor(i, ConvertPackedRGBToNative(kDefaultColors[i]));
    gridWin->SetArea(6, 6, 6, 6);
    ChildAdd(gridWin);
    // The candidates and their selection come as a record's address.
    nKWPointerWordKinds::Mark(nKWIMEMsg::kCandidatesChanged);
    nKWPointerWordKinds::Mark(nKWIMEMsg::kCandidateSelection);
    IMERegisterFor(this, {nKWIMEMsg::kCandidatesChanged, nKWIMEMsg::kCandidateSelection}, true);
    return true;
}

bool cKWWinIMECandidateList::Shutdown() {
    if (!mInitialised)
        return cKWWin::Shutdown();
    mInitialised = false;
    IMERegisterFor(this, {nKWIMEMsg::kCandidatesChanged, nKWIMEMsg::kCandidateSelection}, false);
    IMEHandBackFocus(this, mpFocus);
    if (mpGrid != nullptr)
        mpGrid->Release();
    mpGrid = nullptr;
    return cKWWin::Shutdown();
}

bool cKWWinIMECandidateList::DoMessage(cKWMessage& message) {
    switch (message.type) {
    case nKWWinMsg::kCharacter:
        if (mpFocus != nullptr)
            return mpFocus->DoMessage(message);
        break;
    case nKWIMEMsg::kCandidatesChanged:
        return SetCandidateListData(reinterpret_cast<const cKWIMECandidateListData*>(message.data1));
    case nKWIMEMsg::kCandidateSelection:
        return SetCandidateListSelectionPosition(reinterpret_cast<const cKWIMECandidateListData*>(message.data1));
    default:
        break;
    }
    return cKWWin::DoMessage(message);
}

bool cKWWinIMECandidateList::GetCandidateListFontColor(uint32 index, uint32& color) {
    if (index >= 6)
        return false;
    color = mColors[index];
    return true;
}

// The grid shows the colours from the moment it exists: its text colours by index, and its fill
// in the background colour.
bool cKWWinIMECandidateList::SetCandidateListFontColor(uint32 index, uint32 color) {
    if (index >= 6)
        return false;
    mColors[index] = color;
    if (mpGrid != nullptr) {
        mpGrid->SetDefaultFontColor(color, int32(index));
        if (index == 1)
            mpGrid->AsIKWWin()->SetFillColor(color);
        mpGrid->AsIKWWin()->InvalidateSelf();
    }
    return true;
}

bool cKWWinIMECandidateList::SetCandidateListData(const cKWIMECandidateListData* record) {
    return SetupWindow(record);
}

bool cKWWinIMECandidateList::SetCandidateListSelectionPosition(const cKWIMECandidateListData* record) {
    return SetupWindow(record);
}

bool cKWWinIMECandidateList::SetupWindow(const cKWIMECandidateListData* record) {
    if (record == nullptr || mpGrid == nullptr)
        return false;
    const int32 h = mpFont != nullptr ? std::max(mpFont->GetLineHeight(), 1) : 16;
    const int32 g = h / 8;
    const uint32 count = record->candidates != nullptr ? record->count : 0;
    const int32 rows = int32(std::min(count, kMaxRows));
    cJNRect used;
    if (mpGrid->GetCellUsedRange(used) && used.bottom > 0)
        mpGrid->DeleteRows(0, used.bottom, 0);
    mpGrid->SetDefaultRowHeight(h);
    int32 w0 = 12;
    int32 w1 = 12;
    for (uint32 i = 0; i < count; ++i) {
        char number[16];
        const int n = std::snprintf(number, sizeof number, "%u", i + 1);
        const char16_t* candidate = record->candidates[i];
        uint32 length = 0;
        while (candidate != nullptr && candidate[length] != 0)
            ++length;
        const std::string text = nKWIME::ToUTF8(candidate, length);
        mpGrid->SetCellTextValue(0, int32(i), number, uint32(n), 0, false);
        mpGrid->SetCellTextValue(1, int32(i), text.data(), uint32(text.size()), 0, false);
        if (mpFont != nullptr) {
            w0 = std::max(w0, mpFont->GetStringWidth(number, uint32(n)) + 2);
            w1 = std::max(w1, mpFont->GetStringWidth(text.data(), uint32(text.size())) + 2);
        }
    }
    mpGrid->SetCellGutters(g, g, g, g);
    mpGrid->SetColumnWidth(0, 1, 2 * g + w0 + 4);
    mpGrid->SetColumnWidth(1, 1, 2 * g + w1 + 4);
    const int32 gridW = 2 * g + w0 + w1 + 8 + 2 * g;
    const int32 gridH = rows * (h + 2 * g);
    mpGrid->AsIKWWin()->SetArea(6, 6, 6 + gridW, 6 + gridH);
    if (count > 0 && record->selection < count) {
        mpGrid->SetSelection(1, int32(record->selection));
        mpGrid->MakeCellVisible(1, int32(record->selection));
    } else {
        mpGrid->ClearSelection();
    }
    // The window wraps the grid and stays inside its parent.
    cJNRect area;
    GetArea(area);
    cJNRect wanted(area.left, area.top, area.left + gridW + 12, area.top + gridH + 12);
    if (cIKWWin* parent = GetParentWin()) {
        cJNRect p;
        parent->GetArea(p);
        const int32 pw = p.right - p.left;
        const int32 ph = p.bottom - p.top;
        const int32 w = wanted.right - wanted.left;
        const int32 hh = wanted.bottom - wanted.top;
        int32 left = std::max(wanted.left, 1);
        int32 top = std::max(wanted.top, 1);
        if (left + w >= pw)
            left = std::max(1, pw - w - 1);
        if (top + hh >= ph)
            top = std::max(1, ph - hh - 1);
        wanted = cJNRect(left, top, left + w, top + hh);
    }
    if (!(wanted == area))
        SetArea(wanted);
    InvalidateSelfAndParents();
    return true;
}

bool cKWWinIMECandidateList::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return true;
    const cJNRect& a = mAreaToDrawTo;
    context->SetColor(0xff000000u | GetFillColorRGB());
    context->Fill(a);
    // A one-pixel dark frame.
    context->SetColor(0xff202020u);
    context->Line(a.left, a.top, a.right - 1, a.top);
    context->Line(a.left, a.bottom - 1, a.right - 1, a.bottom - 1);
    context->Line(a.left, a.top, a.left, a.bottom - 1);
    context->Line(a.right - 1, a.top, a.right - 1, a.bottom - 1);
    return true;
}
