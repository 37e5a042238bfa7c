// The two windows that show an input method's work in progress, made by the input-method proxy on
// the server's start messages and destroyed on its end messages:
//
// - the composition window, a one-line text edit floating at the caret of the field being typed
//   into, showing the composition string with its cursor and an underline under each character
//   whose attribute is not 0 (1 and 2 mark the converted and the target clause; 2 is drawn double);
// - the candidate window, a grey framed window holding a two-column grid of numbered candidates with
//   the selected one highlighted; at most nine rows show and the grid scrolls to the selection, so
//   moving the selection past the ninth candidate turns the page.
//
// Both live in the toolkit base but are built on the standard controls (the text edit and the
// grid), which sit in a library above it: each makes its control through the object model by class
// id and talks to it through the control's interface. While the control's class is not registered
// the window's Init fails, so the proxy shows nothing.
//
// The composition takes the look of the field being typed into when that is a text edit (its text
// and highlight colours, its fill), else black on white. Korean compositions show as highlighted
// text without underlines, since Korean input composes one syllable at a time. While shown, the
// composition window holds the mouse capture, so a click lands on it rather than on the field under
// it; it gives the capture back, and the focus to the field, when it goes.
//
// The text arrives as UTF-16 (the server's records) and is shown in UTF-8, the framework's code
// page; an unpaired surrogate shows as U+FFFD.
#pragma once

#include <string>
#include <vector>

#include "ui/base/ime/kw_win_ime_server.h"
#include "ui/base/win/kw_win.h"

class cIKWFont;
class cIKWString;
class cIKWWinGrid;
class cIKWWinTextEditControl;

class cIKWWinIMEComposition : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;
    virtual cIKWFont* GetFont() = 0;
    virtual bool SetFont(cIKWFont* font) = 0;
    // Colours are native. Indexes 0 to 5 are the text edit's six colours (text, background,
    // disabled text and background, highlighted text and background); 6 is its caret colour and 7
    // its highlight fill. Any other index answers false.
    virtual bool GetCompositionFontColor(uint32 index, uint32& color) = 0;
    virtual bool SetCompositionFontColor(uint32 index, uint32 color) = 0;
    // These pass through to the text edit showing the composition.
    virtual bool GetCaretColor(uint32& color) = 0;
    virtual bool SetCaretColor(uint32 color) = 0;
    virtual bool GetCaretPeriod(uint32& ms) = 0;
    virtual bool SetCaretPeriod(uint32 ms) = 0;
    virtual bool GetOutlineUse(bool& use, uint32& color) = 0;
    virtual bool SetOutlineUse(bool use, uint32 color) = 0;
    virtual int32 GetTextGutterX() = 0;
    virtual bool SetTextGutterX(int32 gutter) = 0;
    virtual int32 GetTextGutterY() = 0;
    virtual bool SetTextGutterY(int32 gutter) = 0;
    virtual bool ResizeWindowForExactLineHeights() = 0;
    // The shown text (UTF-8) and its length in bytes.
    virtual const char* GetText() = 0;
    virtual uint32 GetTextLength() = 0;
    virtual bool GetText(cIKWString& out) = 0;
    // Copies at most `length` bytes (no terminator) and answers the count copied in `length`.
    virtual bool GetText(char* buffer, uint32& length) = 0;
    // Composition flags; kFlagOutline outlines the text edit.
    virtual bool SetCompositionFlag(int32 flag) = 0;
    virtual bool SetCompositionFlags(int32 flags) = 0;
    virtual bool ClearCompositionFlag(int32 flag) = 0;
    virtual bool IsCompositionFlagSet(int32 flag) = 0;
    virtual int32 GetCompositionFlags() = 0;
    // Moves the window to the caret of the field being typed into.
    virtual bool SetWindowPosition() = 0;
    // Takes the look of the field being typed into, or the defaults.
    virtual bool SetWindowColors() = 0;
    // The caret as a byte index into the shown text, and the attribute of each UTF-16 unit.
    virtual uint32 GetCaretIndex() = 0;
    virtual const std::vector<uint8>& GetAttributes() = 0;
    virtual bool SetCompositionString(const cKWIMECompositionStringData* record) = 0;
    virtual bool SetCompositionCaretPosition(const cKWIMECompositionStringData* record) = 0;

protected:
    ~cIKWWinIMEComposition() = default;
};

class cIKWWinIMECandidateList : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;
    virtual cIKWFont* GetFont() = 0;
    virtual bool SetFont(cIKWFont* font) = 0;
    // The grid's six text colours by index (native; text, background, disabled text and
    // background, highlighted text and background); any other index answers false.
    virtual bool GetCandidateListFontColor(uint32 index, uint32& color) = 0;
    virtual bool SetCandidateListFontColor(uint32 index, uint32 color) = 0;
    // Candidate-list flags: kept for whoever sets them; the window itself reads none.
    virtual bool SetCandidateListFlag(int32 flag) = 0;
    virtual bool SetCandidateListFlags(int32 flags) = 0;
    virtual bool ClearCandidateListFlag(int32 flag) = 0;
    virtual bool IsCandidateListFlagSet(int32 flag) = 0;
    virtual int32 GetCandidateListFlags() = 0;
    // The grid showing the candidates; null before Init.
    virtual cIKWWinGrid* GetGrid() = 0;
    virtual bool SetCandidateListData(const cKWIMECandidateListData* record) = 0;
    virtual bool SetCandidateListSelectionPosition(const cKWIMECandidateListData* record) = 0;
    // Fills the grid from the record and sizes and places the window around it.
    virtual bool SetupWindow(const cKWIMECandidateListData* record) = 0;

protected:
    ~cIKWWinIMECandidateList() = default;
};

namespace nKWIME {
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD. `offsets` (when given) receives the byte
// offset of each UTF-16 unit, plus one past the end.
std::string ToUTF8(const char16_t* text, uint32 length, std::vector<uint32>* offsets = nullptr);
} // namespace nKWIME

class cKWWinIMEComposition : public cKWWin, public cIKWWinIMEComposition {
public:
    static constexpr uint32 kWindowID = 0x0ac57ece;
    static constexpr int32 kFlagOutline = 0x1;
    static constexpr uint32 kColorCount = 8;
    static constexpr uint32 kColorCaret = 6;
    static constexpr uint32 kColorHighlightFill = 7;
    // The look without a field to copy it from (packed RGB): black on white, a red caret, a grey
    // highlight; underlines by attribute (0 and values of 4 or more draw none).
    static constexpr uint32 kDefaultColors[kColorCount] = {0x000000, 0xffffff, 0x000000, 0xffffff,
                                                           0x000000, 0xffffff, 0xff0000, 0x808080};
    static constexpr uint32 kUnderlineColors[4] = {0xffffff, 0x000000, 0x000000, 0xc00000};
    // Pixels below the line of text where the underlines are drawn (none for Korean, which has no
    // underlines).
    static constexpr int32 kUnderlineStrip = 4;
    static constexpr uint32 kKoreanLanguage = 20;

    cKWWinIMEComposition();
    ~cKWWinIMEComposition() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }

    // Takes the mouse capture for its life; gives it and the focus back on Shutdown.
    bool Init() override;
    bool Shutdown() override;
    bool DoMessage(cKWMessage& message) override;
    bool KWPaint() override;

    cIKWWin* AsIKWWin() override { return this; }
    cIKWFont* GetFont() override { return mpFont; }
    bool SetFont(cIKWFont* font) override;
    bool GetCompositionFontColor(uint32 index, uint32& color) override;
    bool SetCompositionFontColor(uint32 index, uint32 color) override;
    bool GetCaretColor(uint32& color) override { return GetCompositionFontColor(kColorCaret, color); }
    bool SetCaretColor(uint32 color) override { return SetCompositionFontColor(kColorCaret, color); }
    bool GetCaretPeriod(uint32& ms) override;
    bool SetCaretPeriod(uint32 ms) override;
    bool GetOutlineUse(bool& use, uint32& color) override;
    bool SetOutlineUse(bool use, uint32 color) override;
    int32 GetTextGutterX() override;
    bool SetTextGutterX(int32 gutter) override;
    int32 GetTextGutterY() override;
    bool SetTextGutterY(int32 gutter) override;
    bool ResizeWindowForExactLineHeights() override;
    const char* GetText() override;
    uint32 GetTextLength() override;
    bool GetText(cIKWString& out) override;
    bool GetText(char* buffer, uint32& length) override;
    bool SetCompositionFlag(int32 flag) override;
    bool SetCompositionFlags(int32 flags) override;
    bool ClearCompositionFlag(int32 flag) override;
    bool IsCompositionFlagSet(int32 flag) override { return (mFlags & flag) != 0; }
    int32 GetCompositionFlags() override { return mFlags; }
    bool SetWindowPosition() override;
    bool SetWindowColors() override;
    uint32 GetCaretIndex() override { return mCaretIndex; }
    const std::vector<uint8>& GetAttributes() override { return mAttributes; }
    bool SetCompositionString(const cKWIMECompositionStringData* record) override;
    bool SetCompositionCaretPosition(const cKWIMECompositionStringData* record) override;

    cIKWWinTextEditControl* GetEdit() { return mpEdit; }
    uint32 GetLanguage() const { return mLanguage; }
    // The native underline colour of an attribute 0 to 3; 0 for any other.
    uint32 GetUnderlineColor(uint32 attribute) const { return attribute < 4 ? mUnderline[attribute] : 0; }

private:
    void Layout();
    int32 LineHeight();
    void RememberFocus();

    bool mInitialised = false;
    int32 mFlags = 0;
    uint32 mColors[kColorCount] = {};
    cIKWFont* mpFont = nullptr;
    cIKWWinTextEditControl* mpEdit = nullptr;
    cIKWWin* mpFocus = nullptr;
    cIKWWinTextEditControl* mpFocusEdit = nullptr;
    uint32 mLanguage = 0;
    std::string mText;
    std::vector<uint32> mOffsets; // byte offset of each UTF-16 unit, and of the end
    std::vector<uint8> mAttributes;
    uint32 mUnderline[4] = {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff};
    uint32 mCaretIndex = 0;
};

class cKWWinIMECandidateList : public cKWWin, public cIKWWinIMECandidateList {
public:
    static constexpr uint32 kWindowID = 0x0ac57ed7;
    static constexpr uint32 kMaxRows = 9;
    // The grid's text colours at start (packed RGB): black on white, white on black when selected.
    static constexpr uint32 kDefaultColors[6] = {0x000000, 0xffffff, 0x000000, 0xffffff, 0xffffff, 0x000000};

    cKWWinIMECandidateList();
    ~cKWWinIMECandidateList() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }

    bool Init() override;
    bool Shutdown() override;
    bool DoMessage(cKWMessage& message) override;
    bool KWPaint() override;

    cIKWWin* AsIKWWin() override { return this; }
    cIKWFont* GetFont() override { return mpFont; }
    bool SetFont(cIKWFont* font) override;
    cIKWWinGrid* GetGrid() override { return mpGrid; }
    bool GetCandidateListFontColor(uint32 index, uint32& color) override;
    bool SetCandidateListFontColor(uint32 index, uint32 color) override;
    bool SetCandidateListFlag(int32 flag) override { return SetCandidateListFlags(mFlags | flag); }
    bool SetCandidateListFlags(int32 flags) override {
        mFlags = flags;
        return true;
    }
    bool ClearCandidateListFlag(int32 flag) override { return SetCandidateListFlags(mFlags & ~flag); }
    bool IsCandidateListFlagSet(int32 flag) override { return (mFlags & flag) != 0; }
    int32 GetCandidateListFlags() override { return mFlags; }
    bool SetCandidateListData(const cKWIMECandidateListData* record) override;
    bool SetCandidateListSelectionPosition(const cKWIMECandidateListData* record) override;
    bool SetupWindow(const cKWIMECandidateListData* record) override;

private:
    bool mInitialised = false;
    int32 mFlags = 0;
    uint32 mColors[6] = {};
    cIKWFont* mpFont = nullptr;
    cIKWWinGrid* mpGrid = nullptr;
    cIKWWin* mpFocus = nullptr;
};
