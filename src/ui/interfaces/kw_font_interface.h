// One font face at one pixel size, `cIKWFont`: its style, colours, code page, antialiasing and
// renderer, its metrics, and the text operations every control builds on (measuring, fitting
// text into widths, breaking it into lines, shortening it with an ellipsis, drawing lines and
// paragraphs). Fonts come from the font system (kw_font_sys_interface.h).
//
// Text handed to a font is a pointer and a length in units of the font's code page: bytes for
// code page 0 (ASCII), 8 (UTF-8, the default) and the multi-byte code pages, 16-bit units for code
// page 16 (UTF-16). Lengths returned are in the same units. Widths and heights are pixels; colours
// are native pixel values of the surface drawn on, where 0x08000000 stands for the font's own
// colour as a text colour and for "no background" as a background colour. The slot order below is
// the interface's contract; operations are only ever added at the end.
#pragma once

#include "ground/kw_unknown.h"
#include "util/data/jn_geometry.h"

inline constexpr uint32 kIKWFontIID = 0x10673960;

class cIKWString;
class cIKWFontRenderer;

class cIKWFont : public cIKWUnknown {
public:
    // Style bits. Bold and italic are properties of the face file; the others belong to the font
    // object: underline and strike-out are drawn, shadow is only kept.
    enum : int32 {
        kStyleBold = 0x1,
        kStyleItalic = 0x2,
        kStyleUnderline = 0x4,
        kStyleStrikeout = 0x8,
        kStyleShadow = 0x10,
        kStyleFaceBits = 0x3,
        kStyleObjectBits = 0x3C,
    };
    // Pitch types.
    enum : int32 { kPitchProportional = 1, kPitchFixed = 2 };
    // Antialiasing modes: none, blended against the background colour (a palette), blended with
    // the target's pixels.
    enum : int32 { kAntialiasNone = 1, kAntialiasPalette = 2, kAntialiasBlend = 3 };
    // Colour values with a meaning of their own.
    static constexpr uint32 kFontColor = 0x08000000;
    static constexpr uint32 kNoBackground = 0x08000000;
    // Paragraph alignments; any other value keeps the pen's x from line to line.
    enum : int32 { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

    // What CalculateWordsToFitInWidth does when not even the first word fits: take nothing, take
    // the whole first word, or take the characters that fit (at least one).
    enum WordWrapMode : int32 {
        kWrapNothing = 0,
        kWrapWholeWord = 1,
        kWrapCharacters = 2,
    };

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool GetName(cIKWString& name) const = 0;
    virtual int32 GetStyle() const = 0;
    // True when every bit of mask is set.
    virtual bool GetStyle(int32 mask) const = 0;
    virtual bool SetStyle(int32 bits, bool on) = 0;
    virtual int32 GetType() const = 0;
    virtual uint32 GetSize() const = 0;
    virtual bool SetSize(uint32 size) = 0;
    virtual uint32 GetFontColor() const = 0;
    virtual uint32 GetFontBackgroundColor() const = 0;
    virtual bool SetFontColor(uint32 colour, uint32 background) = 0;
    virtual int32 GetAntialiasing() = 0;
    virtual bool SetAntialiasing(int32 mode) = 0;
    virtual float GetAntialiasingGammaCorrection() = 0;
    virtual bool SetAntialiasingGammaCorrection(float gamma) = 0;
    virtual float GetAntialiasingSharpness() = 0;
    virtual bool SetAntialiasingSharpness(float sharpness) = 0;
    virtual bool GetFilePath(cIKWString& path) const = 0;
    virtual bool SetFilePath(const cIKWString& path) = 0;
    virtual bool GetCodePage(int32& codePage) const = 0;
    virtual bool SetCodePage(int32 codePage) = 0;
    virtual bool IsCodePageAvailable(int32 codePage) = 0;
    virtual bool IsCharEncodingAvailable(int32 encoding) = 0;
    virtual bool IsCharAvailable(const void* text, uint32 length) = 0;
    virtual bool PreloadChars(const void* text, uint32 length) = 0;
    virtual bool GetScaling(float& x, float& y) const = 0;
    virtual bool SetScaling(float x, float y) = 0;
    virtual bool GetAdvanceScaling(float& x, float& y) const = 0;
    virtual bool SetAdvanceScaling(float x, float y) = 0;
    virtual bool GetSpacingAdjustment(int32& character, int32& line) const = 0;
    virtual bool SetSpacingAdjustment(int32 character, int32 line) = 0;
    virtual int32 GetLineHeight() = 0;
    virtual uint32 CharWidth(const void* text, uint32 length) = 0;
    virtual uint32 CharHeight(const void* text, uint32 length) = 0;
    virtual int32 GetSizeAboveBaseline() = 0;
    virtual int32 GetSizeBelowBaseline() = 0;
    virtual int32 GetAdvanceWidth(const void* text, uint32 length) = 0;
    virtual uint32 CalculateWordsToFitInWidth(const void* text, uint32 length, uint32 width, int32* usedWidth,
                                              WordWrapMode mode) = 0;
    virtual uint32 CalculateCharsToFitInWidth(const void* text, uint32 length, uint32 width,
                                              int32* usedWidth) = 0;
    virtual uint32 CalculateNumberOfLines(const void* text, uint32 length, uint32 width) = 0;
    virtual uint32 CalculateWidthOfLines(const void* text, uint32 length, uint32 height) = 0;
    virtual bool CalculateTextArea(const void* text, uint32 length, cJNRect& rect, bool wrap,
                                   bool keepWidth) = 0;
    virtual bool CalculateTextArea(const void* text, uint32 length, cJNRect& rect, int32 minWidth,
                                   int32 maxWidth, int32 maxHeight) = 0;
    virtual bool TextArea(const void* text, uint32 length, cJNRect& rect) = 0;
    virtual int32 GetStringWidth(const void* text, uint32 length) = 0;
    virtual int32 GetStringVisibleWidth(const void* text, uint32 length, uint32& visibleLength) = 0;
    virtual uint32 FormatForEllipsis(cIKWString& text, const cIKWString& ellipsis, const cJNRect& rect,
                                     bool skip) = 0;
    virtual bool DrawTextLine(void* surface, int32 x, int32 y, const void* text, uint32 length, uint32 colour,
                              uint32 background, const cJNRect* clip, cJNPoint* pen) = 0;
    virtual bool DrawTextParagraph(void* surface, const cJNRect& rect, const void* text, uint32 length,
                                   int32 alignment, uint32 colour, uint32 background, const cJNRect* clip,
                                   cJNPoint* pen) = 0;
    virtual cIKWFontRenderer* GetRenderer() const = 0;
    virtual bool SetRenderer(cIKWFontRenderer* renderer) = 0;
    virtual bool LockSurfaceForFontUse(void* surface) = 0;
    virtual bool UnlockSurfaceForFontUse(void* surface) = 0;

protected:
    ~cIKWFont() = default;
};
