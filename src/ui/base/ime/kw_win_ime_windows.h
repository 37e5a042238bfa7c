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
// The text arrives as UTF-16 (the server's records) and is shown in UTF-8, the framework's code
// page; an unpaired surrogate shows as U+FFFD.
#pragma once

#include <string>
#include <vector>

#include "ui/base/ime/kw_win_ime_server.h"
#include "ui/base/win/kw_win.h"

class cIKWFont;
class cIKWWinGrid;
class cIKWWinTextEditControl;

class cIKWWinIMEComposition : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;
    virtual cIKWFont* GetFont() = 0;
    virtual bool SetFont(cIKWFont* font) = 0;
    // The shown text (UTF-8) and the caret as a byte index into it.
    virtual std::string GetText() = 0;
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
    // The grid showing the candidates; null before Init.
    virtual cIKWWinGrid* GetGrid() = 0;
    virtual bool SetCandidateListData(const cKWIMECandidateListData* record) = 0;
    virtual bool SetCandidateListSelectionPosition(const cKWIMECandidateListData* record) = 0;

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
    // Underline colours by attribute (packed RGB); attribute 0 and values of 4 or more draw none.
    static constexpr uint32 kUnderlineColors[4] = {0xffffff, 0x000000, 0x000000, 0xc00000};
    // Pixels below the line of text where the underlines are drawn.
    static constexpr int32 kUnderlineStrip = 4;

    cKWWinIMEComposition();
    ~cKWWinIMEComposition() override;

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
    std::string GetText() override { return mText; }
    uint32 GetCaretIndex() override { return mCaretIndex; }
    const std::vector<uint8>& GetAttributes() override { return mAttributes; }
    bool SetCompositionString(const cKWIMECompositionStringData* record) override;
    bool SetCompositionCaretPosition(const cKWIMECompositionStringData* record) override;

    cIKWWinTextEditControl* GetEdit() { return mpEdit; }

private:
    void SetWindowPosition();
    void Layout();
    int32 LineHeight();

    bool mInitialised = false;
    cIKWFont* mpFont = nullptr;
    cIKWWinTextEditControl* mpEdit = nullptr;
    cIKWWin* mpFocus = nullptr;
    cIKWWinTextEditControl* mpFocusEdit = nullptr;
    uint32 mLanguage = 0;
    std::string mText;
    std::vector<uint32> mOffsets; // byte offset of each UTF-16 unit, and of the end
    std::vector<uint8> mAttributes;
    uint32 mCaretIndex = 0;
};

class cKWWinIMECandidateList : public cKWWin, public cIKWWinIMECandidateList {
public:
    static constexpr uint32 kWindowID = 0x0ac57ed7;
    static constexpr uint32 kMaxRows = 9;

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
    bool SetCandidateListData(const cKWIMECandidateListData* record) override;
    bool SetCandidateListSelectionPosition(const cKWIMECandidateListData* record) override;

private:
    void SetupWindow(const cKWIMECandidateListData* record);

    bool mInitialised = false;
    cIKWFont* mpFont = nullptr;
    cIKWWinGrid* mpGrid = nullptr;
    cIKWWin* mpFocus = nullptr;
};
