// The text edit's interface: what the toolkit base and the other controls ask of a text edit made
// by its class id, with its style flags and colour slots. The edit itself is cKWWinTextEdit
// (text_edit.h).
#pragma once

#include "ground/types.h"
#include "ui/base/controls/control_faces.h"

class cIKWBuffer;
class cIKWString;
struct cJNColor;
struct cJNRect;

// The text edit's whole interface: the face the toolkit base uses, then its own operations.
class cIKWWinTextEditControl : public cIKWWinTextEdit {
public:
    // Style flags (SetFlags, IsFlagSet, GetFlags).
    enum : uint32 {
        kEditable = 0x1,
        kWrapped = 0x2,
        kHScrollBar = 0x4,
        kVScrollBar = 0x8,
        kOutline = 0x10,
        kOpaque = 0x20,
        kCaretVisible = 0x40,
        kAllowInsert = 0x80,
        kAllowUndo = 0x100,
        kSingleLine = 0x200,
        kNotifyOnReturn = 0x400,
        kNotifyOnChange = 0x800,
        kEnableClipboard = 0x1000,
        kPasswordMode = 0x2000,
        kOverwrite = 0x4000,
        kNotifyOnLostFocus = 0x8000,
        kSelectionWithoutFocus = 0x10000,
        kNotifyOnFocus = 0x20000,
    };

    // Colour slots.
    enum ColorIndex : uint32 {
        kColorText = 0,
        kColorTextBackground = 1,
        kColorDisabledText = 2,
        kColorDisabledBackground = 3,
        kColorHighlightedText = 4,
        kColorHighlightedBackground = 5,
    };

    using cIKWWinTextEdit::SetText;
    virtual const char* GetText() = 0;
    virtual uint32 GetTextLength() = 0;
    virtual bool GetText(cIKWString& out) = 0;
    // Copies at most length bytes (no terminator added) and answers the count in length.
    virtual bool GetText(char* buffer, uint32& length) = 0;
    virtual bool SetText(const char* text, uint32 length, bool notify) = 0;
    // Answers the bytes inserted.
    virtual uint32 InsertText(const char* text, uint32 length, uint32 index) = 0;
    virtual uint32 InsertText(const char* text, uint32 length, uint32 line, uint32 column) = 0;
    virtual bool RemoveChar(uint32 index, bool backward, cIKWString* removed) = 0;
    // Answers the bytes removed.
    virtual uint32 RemoveText(uint32 index, uint32 count, cIKWString* removed) = 0;
    virtual uint32 RemoveText(uint32 line, uint32 column, uint32 count, cIKWString* removed) = 0;
    // Removes between two positions, whichever comes first.
    virtual uint32 RemoveText(uint32 line1, uint32 column1, uint32 line2, uint32 column2,
                              cIKWString* removed) = 0;
    virtual uint32 FindText(const char* text, uint32 length, uint32 start, bool forward) = 0;
    virtual bool SetFlags(uint32 flags) = 0;
    virtual bool IsFlagSet(uint32 flags) = 0;
    virtual uint32 GetFlags() = 0;
    virtual bool SetInsertionIndex(uint32 index) = 0;
    virtual uint32 GetInsertionIndex() = 0;
    virtual bool GetInsertionLineAndColumn(uint32& line, uint32& column) = 0;
    virtual bool GetSelection(uint32& anchor, uint32& end) = 0;
    virtual bool SetSelection(uint32 anchor, uint32 end) = 0;
    virtual bool Undo() = 0;
    virtual bool Redo() = 0;
    virtual uint32 GetLineCount() = 0;
    virtual uint32 GetFirstVisibleLine() = 0;
    virtual bool ScrollLineUp() = 0;
    virtual bool ScrollLineDown() = 0;
    virtual bool SetMaximumTextToAllow(uint32 bytes) = 0;
    virtual bool SetSoundID(int32 slot, uint32 id) = 0;
    virtual bool SetColor(ColorIndex index, uint32 packed) = 0;
    virtual bool GetColor(ColorIndex index, uint32& packed) = 0;
    virtual bool SetColor(ColorIndex index, cJNColor color) = 0;
    virtual bool GetColor(ColorIndex index, cJNColor& color) = 0;
    virtual bool SetBackgroundImage(cIKWBuffer* image, bool edge) = 0;
    // The image and edge flag last given (no reference added).
    virtual bool GetBackgroundImage(cIKWBuffer*& image, bool& edge) = 0;
    virtual bool SetScrollBarImageVertical(cIKWBuffer* image, const cJNRect& rect) = 0;
    virtual bool SetScrollBarImageHorizontal(cIKWBuffer* image, const cJNRect& rect) = 0;
    // The rectangles last given with a scroll-bar image; false while no image was given.
    virtual bool GetScrollBarImageVertical(cJNRect& rect) = 0;
    virtual bool GetScrollBarImageHorizontal(cJNRect& rect) = 0;
    // The scroll-bar images last given (no reference added); null for none.
    virtual cIKWBuffer* ScrollBarImageVertical() = 0;
    virtual cIKWBuffer* ScrollBarImageHorizontal() = 0;
    virtual bool SetFontStyle(uint32 style) = 0;
    // The id, 0 when none was set.
    virtual uint32 GetFontStyle() = 0;
    // Indexes 0 to 5 as SetFontColor; native values.
    virtual bool GetFontColor(uint32 index, uint32& color) = 0;
    virtual bool GetCaretColor(uint32& color) = 0;
    virtual uint32 GetHighlightFillColor() = 0;
    virtual bool GetOutlineUse(bool& use, uint32& color) = 0;
    virtual uint32 GetMaximumTextToAllow() = 0;
    virtual bool SetTextGutterX(int32 gutter) = 0;
    virtual bool SetTextGutterY(int32 gutter) = 0;
    virtual int32 GetTextGutterX() = 0;
    virtual int32 GetTextGutterY() = 0;
    virtual bool SetInsertMode(bool insert) = 0;
    virtual bool GetInsertMode() = 0;
    virtual bool SetInsertionLineAndColumn(uint32 line, uint32 column) = 0;
    virtual bool SetCaretPeriod(uint32 ms) = 0;
    virtual bool GetCaretPeriod(uint32& ms) = 0;
    virtual bool SetMaxUndoLevelCount(uint32 count) = 0;
    virtual uint32 GetMaxUndoLevelCount() = 0;
    // The caret as a script keeps it: a script's text places the caret, so these answer false.
    virtual bool GetInsertionIndex(uint32& index) = 0;
    virtual bool GetInsertionLineAndColumn(int32& line, int32& column) = 0;

protected:
    ~cIKWWinTextEditControl() = default;
};
