// The faces of the standard controls that the toolkit base calls: the control manager's makers and
// its built-in control table dress new controls through them, and the window-tree utilities set
// buttons, text edits and spinners through them. The controls themselves (ui/controls/) implement
// these interfaces and register their classes under the class ids below; each face holds the
// operations the base uses, and a control's own interface adds its others after them.
//
// Colours are native pixel values of the screen's colour type. Every face answers AsIKWWin with the
// control's window (no reference added).
#pragma once

#include "ground/kw_unknown.h"
#include "util/data/jn_geometry.h"

class cIKWBuffer;
class cIKWFont;
class cIKWString;
class cIKWWin;

namespace nKWControlIDs {
// Class ids of the standard controls (made through the object model) and their interface ids.
inline constexpr uint32 kButtonClass = 0x22ecfc47;
inline constexpr uint32 kIButton = 0x00008810;
inline constexpr uint32 kTextClass = 0x00000592;
inline constexpr uint32 kIText = 0x212cdc1f;
inline constexpr uint32 kOptGrpClass = 0xa1336cc1;
inline constexpr uint32 kIOptGrp = 0xa1336cc0;
inline constexpr uint32 kBMPClass = 0x82fe68c4;
inline constexpr uint32 kIBMP = 0xc12cea13;
inline constexpr uint32 kSliderClass = 0x21325208;
inline constexpr uint32 kISlider = 0x21325207;
inline constexpr uint32 kScrollbarClass = 0x61325a2e;
inline constexpr uint32 kIScrollbar = 0x61325a2d;
inline constexpr uint32 kSpinnerClass = 0x612ce0c4;
inline constexpr uint32 kISpinner = 0x612ce0c3;
inline constexpr uint32 kLineInputClass = 0x21335c5a;
inline constexpr uint32 kILineInput = 0x21335c59;
inline constexpr uint32 kListBoxClass = 0x00000598;
inline constexpr uint32 kIListBox = 0x4132242b;
inline constexpr uint32 kGenClass = 0x4386d516;
inline constexpr uint32 kIGen = 0x5386d516;
inline constexpr uint32 kTextEditClass = 0x231a1c58;
inline constexpr uint32 kITextEdit = 0x231a1c57;
} // namespace nKWControlIDs

class cIKWWinBtn : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;
    virtual bool SetFont(cIKWFont* font) = 0;
    // Style 2 push, 3 toggle, 4 check; the image rectangle may be null.
    virtual bool SetStyle(uint32 style, cIKWBuffer* image, const cJNRect* imageRect) = 0;
    virtual bool SetFontColor(uint32 index, uint32 color) = 0;
    virtual bool SetCaptionStyle(uint32 style) = 0;
    virtual bool SetGutters(uint8 x, uint8 y) = 0;
    virtual bool SetBtnFlag(uint32 flag, bool on) = 0;
    virtual bool ToggleOn() = 0;
    virtual bool ToggleOff() = 0;
    virtual bool IsOn() = 0;

protected:
    ~cIKWWinBtn() = default;
};

class cIKWWinText : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;
    virtual bool SetFont(cIKWFont* font) = 0;
    virtual bool SetTextColor(uint32 color) = 0;
    virtual bool SetAlignment(uint32 alignment) = 0;
    virtual bool SetBackgroundOpaque(bool opaque) = 0;
    virtual bool SetWinTextFlag(uint32 flag, bool on) = 0;
    virtual bool FitWindowToText(bool width, bool height) = 0;

protected:
    ~cIKWWinText() = default;
};

class cIKWWinOptGrp : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;
    virtual bool SetOptGrpFlag(uint32 flag, bool on) = 0;
    virtual bool SetOutlineColors(uint32 a, uint32 b, uint32 c, uint32 d) = 0;
    virtual bool SetAutoFillType(int32 type, int32 length) = 0;

protected:
    ~cIKWWinOptGrp() = default;
};

class cIKWWinBMP : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;
    virtual bool SetBMP(cIKWBuffer* bitmap) = 0;

protected:
    ~cIKWWinBMP() = default;
};

class cIKWWinSlider : public cIKWUnknown {
public:
    // A slider's direction: 1 horizontal, 2 vertical.
    using tSliderWindowDirection = uint32;

    virtual cIKWWin* AsIKWWin() = 0;
    virtual bool SetDirection(tSliderWindowDirection direction) = 0;
    virtual bool SetImage(cIKWBuffer* image, const cJNRect* sourceRect) = 0;
    virtual bool SetMinimumValue(int32 value) = 0;
    virtual bool SetMaximumValue(int32 value) = 0;
    virtual bool SetValue(int32 value) = 0;
    virtual int32 GetValue() const = 0;

protected:
    ~cIKWWinSlider() = default;
};

// The scroll bar also answers kISlider with its slider face.
class cIKWWinScrollbar : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;
    virtual bool SetValue(int32 value) = 0;

protected:
    ~cIKWWinScrollbar() = default;
};

class cIKWWinSpinner : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;
    virtual bool SetImage(cIKWBuffer* image, const cJNRect* sourceRect) = 0;
    virtual bool SetMinMax(int32 minimum, int32 maximum) = 0;
    virtual bool SetValue(int32 value) = 0;
    virtual bool SetStepSize(int32 step) = 0;
    virtual bool SetSpinnerType(uint32 type) = 0;
    virtual bool SetOutlineColors(uint32 a, uint32 b, uint32 c, uint32 d) = 0;
    virtual bool SetFontColor(uint32 index, uint32 color) = 0;

protected:
    ~cIKWWinSpinner() = default;
};

class cIKWWinLineInput : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;
    virtual bool SetEditable(bool editable) = 0;
    virtual bool SetOutlineType(uint32 type) = 0;
    virtual bool SetOutlineColor(uint32 index, uint32 color) = 0;

protected:
    ~cIKWWinLineInput() = default;
};

class cIKWWinListBox : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;
    virtual bool SetFont(cIKWFont* font) = 0;
    virtual bool SetFontColor(uint32 index, uint32 color) = 0;
    virtual bool SetHighlightColor(uint32 color) = 0;
    virtual bool SetHighlightFillAlpha(float alpha) = 0;
    virtual bool SetOutlineDrawing(bool on) = 0;
    virtual bool SetDrawSunkenRect(bool on) = 0;
    virtual bool SetOutlineColors(uint32 dark, uint32 light) = 0;

protected:
    ~cIKWWinListBox() = default;
};

class cIKWWinGen : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;

protected:
    ~cIKWWinGen() = default;
};

class cIKWWinTextEdit : public cIKWUnknown {
public:
    virtual cIKWWin* AsIKWWin() = 0;
    virtual bool SetFont(cIKWFont* font) = 0;
    // The text edit's own flags (not the window's).
    virtual bool SetFlag(uint32 flag) = 0;
    virtual bool ClearFlag(uint32 flag) = 0;
    virtual bool SetHighlightFillColor(uint32 color) = 0;
    virtual bool SetFontColor(uint32 index, uint32 color) = 0;
    virtual bool SetFontColor(uint32 color) = 0;
    virtual bool SetCaretColor(uint32 color) = 0;
    virtual bool SetOutlineUse(bool use, uint32 color) = 0;
    virtual bool SetText(const cIKWString& text, bool notify) = 0;
    virtual bool ResizeWindowForExactLineHeights() = 0;

protected:
    ~cIKWWinTextEdit() = default;
};
