// A font whose every character (every byte) is `advance` pixels wide and `height` pixels high, with
// `above` of them above the baseline: measuring, fitting and line breaking become plain arithmetic
// a test can state. Drawing is recorded (text, position, colours) rather than rasterised. Lines
// break at blanks when a word does not fit, and a word longer than the width is cut.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "ground/kw_unknown.h"
#include "ui/interfaces/kw_font_interface.h"
#include "util/text/jn_string.h"

namespace uitest {

class FixedFont : public cIKWFont, public cJNRefCount {
public:
    struct Drawn {
        std::string text;
        int32 x;
        int32 y;
        uint32 colour;
        uint32 background;
    };

    explicit FixedFont(int32 advance = 8, int32 height = 16, int32 above = 12, std::string name = "Fixed")
        : advance(advance), height(height), above(above), name(std::move(name)) {}

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWFontIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIKWFont*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool GetName(cIKWString& out) const override { return out.FromChar(name.c_str()); }
    int32 GetStyle() const override { return style; }
    bool GetStyle(int32 mask) const override { return (style & mask) == mask; }
    bool SetStyle(int32 bits, bool on) override {
        style = on ? (style | bits) : (style & ~bits);
        return true;
    }
    int32 GetType() const override { return kPitchFixed; }
    uint32 GetSize() const override { return uint32(height); }
    bool SetSize(uint32 size) override {
        height = int32(size);
        return true;
    }
    uint32 GetFontColor() const override { return colour; }
    uint32 GetFontBackgroundColor() const override { return background; }
    bool SetFontColor(uint32 c, uint32 b) override {
        colour = c;
        background = b;
        return true;
    }
    int32 GetAntialiasing() override { return kAntialiasNone; }
    bool SetAntialiasing(int32) override { return true; }
    float GetAntialiasingGammaCorrection() override { return 1.0f; }
    bool SetAntialiasingGammaCorrection(float) override { return true; }
    float GetAntialiasingSharpness() override { return 1.0f; }
    bool SetAntialiasingSharpness(float) override { return true; }
    bool GetFilePath(cIKWString&) const override { return false; }
    bool SetFilePath(const cIKWString&) override { return false; }
    bool GetCodePage(int32& codePage) const override {
        codePage = 8;
        return true;
    }
    bool SetCodePage(int32) override { return true; }
    bool IsCodePageAvailable(int32 codePage) override { return codePage == 8; }
    bool IsCharEncodingAvailable(int32) override { return true; }
    bool IsCharAvailable(const void*, uint32) override { return true; }
    bool PreloadChars(const void*, uint32) override { return true; }
    bool GetScaling(float& x, float& y) const override {
        x = y = 1.0f;
        return true;
    }
    bool SetScaling(float, float) override { return true; }
    bool GetAdvanceScaling(float& x, float& y) const override {
        x = y = 1.0f;
        return true;
    }
    bool SetAdvanceScaling(float, float) override { return true; }
    bool GetSpacingAdjustment(int32& c, int32& l) const override {
        c = l = 0;
        return true;
    }
    bool SetSpacingAdjustment(int32, int32) override { return true; }
    int32 GetLineHeight() override { return height; }
    uint32 CharWidth(const void*, uint32) override { return uint32(advance); }
    uint32 CharHeight(const void*, uint32) override { return uint32(height); }
    int32 GetSizeAboveBaseline() override { return above; }
    int32 GetSizeBelowBaseline() override { return height - above; }
    int32 GetAdvanceWidth(const void*, uint32 length) override { return length == 0 ? 0 : advance; }

    uint32 CalculateWordsToFitInWidth(const void* text, uint32 length, uint32 width, int32* usedWidth,
                                      WordWrapMode mode) override {
        const char* t = static_cast<const char*>(text);
        const uint32 fits = std::min(length, width / uint32(std::max(advance, 1)));
        uint32 take = fits;
        if (fits < length) {
            // Back to the last blank within what fits.
            uint32 blank = fits;
            while (blank > 0 && t[blank] != ' ')
                --blank;
            if (blank > 0)
                take = blank + 1;
            else if (mode == kWrapNothing)
                take = 0;
            else if (mode == kWrapWholeWord)
                take = WordEnd(t, length, 0);
            else
                take = std::max<uint32>(fits, 1);
        }
        if (usedWidth != nullptr)
            *usedWidth = int32(take) * advance;
        return take;
    }
    uint32 CalculateCharsToFitInWidth(const void*, uint32 length, uint32 width, int32* usedWidth) override {
        const uint32 fits = std::min(length, width / uint32(std::max(advance, 1)));
        if (usedWidth != nullptr)
            *usedWidth = int32(fits) * advance;
        return fits;
    }
    uint32 CalculateNumberOfLines(const void* text, uint32 length, uint32 width) override {
        const char* t = static_cast<const char*>(text);
        uint32 lines = 0;
        uint32 at = 0;
        while (at < length) {
            const uint32 take = std::max<uint32>(
                CalculateWordsToFitInWidth(t + at, length - at, std::max<uint32>(width, 1), nullptr, kWrapCharacters), 1);
            at += take;
            ++lines;
        }
        return lines;
    }
    uint32 CalculateWidthOfLines(const void*, uint32 length, uint32 h) override {
        const uint32 lines = std::max<uint32>(h / uint32(std::max(height, 1)), 1);
        return (length + lines - 1) / lines * uint32(advance);
    }
    bool CalculateTextArea(const void*, uint32 length, cJNRect& rect, bool, bool) override {
        rect.right = rect.left + int32(length) * advance;
        rect.bottom = rect.top + height;
        return true;
    }
    bool CalculateTextArea(const void*, uint32 length, cJNRect& rect, int32, int32, int32) override {
        rect.right = rect.left + int32(length) * advance;
        rect.bottom = rect.top + height;
        return true;
    }
    bool TextArea(const void*, uint32 length, cJNRect& rect) override {
        rect = cJNRect(0, 0, int32(length) * advance, height);
        return true;
    }
    int32 GetStringWidth(const void*, uint32 length) override { return int32(length) * advance; }
    int32 GetStringVisibleWidth(const void* text, uint32 length, uint32& visibleLength) override {
        const char* t = static_cast<const char*>(text);
        visibleLength = length;
        while (visibleLength > 0 && t[visibleLength - 1] == ' ')
            --visibleLength;
        return int32(visibleLength) * advance;
    }
    uint32 FormatForEllipsis(cIKWString& text, const cIKWString& ellipsis, const cJNRect& rect, bool) override {
        const uint32 room = uint32(std::max(rect.Width(), 0) / std::max(advance, 1));
        if (text.Strlen() <= room)
            return text.Strlen();
        const uint32 keep = room > ellipsis.Strlen() ? room - ellipsis.Strlen() : 0;
        text.Erase(keep, text.Strlen() - keep);
        text.Append(ellipsis);
        return text.Strlen();
    }
    bool DrawTextLine(void*, int32 x, int32 y, const void* text, uint32 length, uint32 c, uint32 b,
                      const cJNRect*, cJNPoint* pen) override {
        drawn.push_back({std::string(static_cast<const char*>(text), length), x, y, c, b});
        if (pen != nullptr)
            *pen = cJNPoint(x + int32(length) * advance, y);
        return true;
    }
    bool DrawTextParagraph(void* surface, const cJNRect& rect, const void* text, uint32 length, int32, uint32 c,
                           uint32 b, const cJNRect* clip, cJNPoint* pen) override {
        return DrawTextLine(surface, rect.left, rect.top, text, length, c, b, clip, pen);
    }
    cIKWFontRenderer* GetRenderer() const override { return nullptr; }
    bool SetRenderer(cIKWFontRenderer*) override { return false; }
    bool LockSurfaceForFontUse(void*) override { return true; }
    bool UnlockSurfaceForFontUse(void*) override { return true; }

    int32 advance;
    int32 height;
    int32 above;
    std::string name;
    int32 style = 0;
    uint32 colour = 0;
    uint32 background = kNoBackground;
    std::vector<Drawn> drawn;

private:
    static uint32 WordEnd(const char* t, uint32 length, uint32 from) {
        uint32 end = from;
        while (end < length && t[end] != ' ')
            ++end;
        return std::min(end + 1, length);
    }
};

} // namespace uitest
