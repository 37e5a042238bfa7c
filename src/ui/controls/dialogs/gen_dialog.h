// cKWWinGenDlg, a dialog assembled in code rather than from a UI script: constructed with a
// background style, then given standard controls at rectangles through its adders (buttons, texts,
// lists, inputs, sliders, option groups, pictures, charts), each made (mostly through the control
// manager), placed, given the dialog's text font and added as a child. It draws a framed bitmap with
// a caption bar (style 0), a plain bitmap (1) or its fill colour (2), can be dragged when moveable,
// and hands its controls' commands to a command callback.
//
// Window ids: every control an adder makes gets an id unique among the dialog's children (texts,
// text edits and charts excepted, which keep 0), and a command's data is the sending control's id,
// so a callback recognises a button by the id of the window AddBtn returned. A push of a child whose
// id is 0 ends the dialog's modal run with result 0. An adder answers null when the control cannot
// be made or the dialog refuses it (the refused control is destroyed, never handed back unowned).
#pragma once

#include "ui/base/win/kw_win.h"

class cIKWBuffer;
class cIKWFont;

inline constexpr uint32 kIKWWinGenDlgIID = 0x20fedaa6;

class cKWWinGenDlg : public cKWWin {
public:
    enum tWindowBackgroundStyle : uint32 { kFramedBitmap = 0, kPlainBitmap = 1, kFillColour = 2 };
    using tCommandCallback = void (*)(uint32 code, uintptr_t data, void* context);

    static constexpr uint32 kButtonActivated = 0x287259f6;
    static constexpr uint32 kBackgroundBitmapID = 0xc8963ed3;
    static constexpr uint32 kTextFontID = 0x68963c4c;
    static constexpr uint32 kCaptionFontID = 0x28963c70;
    static constexpr uint32 kControlFillColourID = 0x68963f6f;

    explicit cKWWinGenDlg(tWindowBackgroundStyle style);
    ~cKWWinGenDlg() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }

    bool SetBackground(cIKWBuffer* background);
    cIKWWin* AddListBox(const cJNRect& rect);
    cIKWWin* AddBMP(const cJNRect& rect, cIKWBuffer* picture);
    cIKWWin* AddBtn(const cJNRect& rect, const cIKWString& caption);
    cIKWWin* AddCombo(const cJNRect& rect, bool editable);
    cIKWWin* AddLineInput(const cJNRect& rect);
    cIKWWin* AddSlider(const cJNRect& rect, int32 minimum, int32 maximum, int32 value, int32 direction);
    cIKWWin* Scrollbar(const cJNRect& rect, int32 minimum, int32 maximum, int32 value, int32 direction);
    cIKWWin* AddSpinner(const cJNRect& rect, int32 minimum, int32 maximum, int32 value);
    cIKWWin* AddText(const cJNRect& rect, const cIKWString& text, uint32 alignment, bool transparent);
    cIKWWin* AddTextEdit(const cJNRect& rect, const cIKWString& text);
    cIKWWin* AddCheck(const cJNRect& rect, const cIKWString& caption);
    cIKWWin* AddOptionGroup(const cJNRect& rect, const cIKWString& caption);
    cIKWWin* AddLineGraph(const cJNRect& rect);
    cIKWWin* AddBarGraph(const cJNRect& rect);
    cIKWWin* AddScatterGraph(const cJNRect& rect);
    cJNRect GetBorderWidths() const { return mBorderWidths; }
    tWindowBackgroundStyle GetStyle() const { return mStyle; }
    void SetCommandCallback(tCommandCallback callback, void* context);

    bool Init() override;
    bool Shutdown() override;
    bool KWPaint() override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 modifiers) override;
    bool KWOnMouseUpL(int32 x, int32 y, uint32 modifiers) override;
    bool KWOnMouseMove(int32 x, int32 y, uint32 modifiers) override;
    bool KWOnCaptureChanged(cIKWWin* previous, cIKWWin* next) override;
    bool KWOnCommand(uint32 code, uintptr_t data) override;

    // The background's corner cell of the frame, and the frame's widths (left, top, right, bottom).
    static cJNRect EdgeCell() { return cJNRect(0, 0, 24, 24); }
    static cJNRect DefaultBorderWidths() { return cJNRect(6, 23, 6, 8); }

private:
    uint32 next_id();
    // Adds a control made here with `new`; a refused one is destroyed (null).
    cIKWWin* adopt(cIKWWin* window);
    // Adds a control the control manager made (null for none): it takes the dialog's next id and
    // the rectangle first.
    template <class tFace> cIKWWin* adopt_made(tFace* face, const cJNRect& rect);

    cIKWFont* mpTextFont = nullptr;
    cIKWFont* mpCaptionFont = nullptr;
    cIKWBuffer* mpBackground = nullptr;
    cJNRect mBorderWidths{0, 0, 0, 0};
    tCommandCallback mpCallback = nullptr;
    void* mpContext = nullptr;
    tWindowBackgroundStyle mStyle;
    uint32 mNextID = 0x47440001;
    bool mDragging = false;
    int32 mPressX = 0, mPressY = 0;
};

// The interface its id answers is the class itself.
using cIKWWinGenDlg = cKWWinGenDlg;
