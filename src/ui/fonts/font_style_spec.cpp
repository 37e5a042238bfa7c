#include "ui/fonts/font_style_spec.h"

#include <charconv>

#include "framework/core/jn_service_accessors.h"
#include "os/alerts.h"
#include "ui/fonts/screen_colors.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_font_sys_interface.h"
#include "util/text/jn_delimited_text.h"
#include "util/text/jn_integer_text.h"
#include "util/text/jn_number_text.h"

namespace {

void ReadColour(const cJNString& value, uint8 (&rgb)[3]) {
    cJNString parts[3];
    uint32 count = 3;
    JNParseDelimitedText(value.Data(), value.Strlen(), ',', parts, count);
    for (uint32 i = 0; i < 3; ++i)
        rgb[i] = i < count ? uint8(JNAtoi64A(parts[i].ToChar())) : 0;
}

// A spacing in pixels: blanks, one optional sign and the leading digits, 0 when there are none. A
// number past the 32 bits of the setting is refused (false, said on the console): cut to its low
// bits it would be another spacing altogether.
bool ReadSpacing(const std::string& word, const std::string& value, int32& out) {
    const char* at = value.c_str();
    const char* end = at + value.size();
    while (at < end && (*at == ' ' || (*at >= '\t' && *at <= '\r')))
        ++at;
    // One sign only: "+-1" holds no number.
    if (at < end && *at == '+' && (at + 1 == end || at[1] != '-'))
        ++at;
    int32 number = 0;
    const auto [next, error] = std::from_chars(at, end, number);
    if (error == std::errc::result_out_of_range) {
        MacDebug::MessageToConsole("The font style's %s \"%s\" is not a spacing a font can have; it is "
                                   "not taken.",
                                   word.c_str(), value.c_str());
        return false;
    }
    out = error == std::errc() && next != at ? number : 0;
    return true;
}

void ApplyAttribute(const cJNString& attribute, tFontStyleSpec& spec) {
    cJNString word = attribute;
    cJNString value;
    const uint32 equals = attribute.Find("=", 0, true);
    if (equals != kJNStringNPos && equals != 0) {
        word = attribute.Left(equals);
        value = attribute.Mid(equals + 1, attribute.Strlen() - equals - 1);
    }
    word.MakeLower();
    value.MakeLower();
    const std::string& w = word.str();
    const bool number = !value.empty();
    if (w == "bold")
        spec.style |= cIKWFont::kStyleBold;
    else if (w == "italic")
        spec.style |= cIKWFont::kStyleItalic;
    else if (w == "under" || w == "underline")
        spec.style |= cIKWFont::kStyleUnderline;
    else if (w == "strike" || w == "strikethrough")
        spec.style |= cIKWFont::kStyleStrikeout;
    else if (w == "shadow")
        spec.style |= cIKWFont::kStyleShadow;
    else if (w == "aa") {
        if (value.str() == "none")
            spec.antialiasing = cIKWFont::kAntialiasNone;
        else if (value.str() == "color")
            spec.antialiasing = cIKWFont::kAntialiasPalette;
        else if (value.str() == "bg" || value.str() == "background")
            spec.antialiasing = cIKWFont::kAntialiasBlend;
    } else if (w == "color") {
        ReadColour(value, spec.colour);
        spec.colourGiven = true;
    } else if (w == "bgcolor") {
        ReadColour(value, spec.background);
        spec.backgroundGiven = true;
    } else if (number) {
        if (w == "gamma")
            spec.gamma = float(JNAtofEnglishA(value.ToChar()));
        else if (w == "sharpness")
            spec.sharpness = float(JNAtofEnglishA(value.ToChar()));
        else if (w == "xscale")
            spec.xScale = float(JNAtofEnglishA(value.ToChar()));
        else if (w == "yscale")
            spec.yScale = float(JNAtofEnglishA(value.ToChar()));
        else if (w == "xadvancescale")
            spec.xAdvanceScale = float(JNAtofEnglishA(value.ToChar()));
        else if (w == "charspacing")
            ReadSpacing(w, value.str(), spec.charSpacing);
        else if (w == "linespacing")
            ReadSpacing(w, value.str(), spec.lineSpacing);
    }
}

} // namespace

tFontStyleSpec ParseFontStyleSpecification(const cJNString& spec) {
    tFontStyleSpec out;
    cJNString fields[4];
    uint32 count = 4;
    JNParseDelimitedText(spec.Data(), spec.Strlen(), ',', fields, count);
    out.face = fields[0];
    out.size = count > 1 ? JNConvertToUint32A(fields[1].ToChar()) : 0;
    out.id = count > 3 ? JNAtoUint32HexA(fields[3].ToChar()) : 0;
    if (count > 2) {
        const std::string& attributes = fields[2].str();
        size_t start = 0;
        for (uint32 n = 0; n < tFontStyleSpec::kMaxAttributes && start <= attributes.size(); ++n) {
            size_t bar = attributes.find('|', start);
            if (bar == std::string::npos)
                bar = attributes.size();
            ApplyAttribute(cJNString(attributes.substr(start, bar - start)), out);
            start = bar + 1;
        }
    }
    return out;
}

void ApplyFontStyle(cIKWFont* font, const tFontStyleSpec& spec) {
    if (font == nullptr)
        return;
    if (spec.antialiasing != 0)
        font->SetAntialiasing(spec.antialiasing);
    if (spec.colourGiven || spec.backgroundGiven) {
        const uint32 colour =
            spec.colourGiven ? nKWFontColors::RGBToNative(spec.colour[0], spec.colour[1], spec.colour[2]) : 0;
        const uint32 background =
            spec.backgroundGiven
                ? nKWFontColors::RGBToNative(spec.background[0], spec.background[1], spec.background[2])
                : 0;
        font->SetFontColor(colour, background);
    } else {
        font->SetFontColor(nKWFontColors::RGBToNative(0, 0, 0), cIKWFont::kNoBackground);
    }
    if (spec.gamma != 0.0f)
        font->SetAntialiasingGammaCorrection(spec.gamma);
    if (spec.sharpness != 0.0f)
        font->SetAntialiasingSharpness(spec.sharpness);
    if (spec.xScale != 1.0f || spec.yScale != 1.0f)
        font->SetScaling(spec.xScale, spec.yScale);
    if (spec.charSpacing != 0 || spec.lineSpacing != 0)
        font->SetSpacingAdjustment(spec.charSpacing, spec.lineSpacing);
    if (spec.xAdvanceScale != 1.0f)
        font->SetAdvanceScaling(spec.xAdvanceScale, 1.0f);
}

cIKWFont* CreateFontStyleFromSpecification(const cJNString& spec, uint32& id) {
    cIKWFontSys* fonts = JN::FO();
    if (fonts == nullptr)
        return nullptr;
    const tFontStyleSpec parsed = ParseFontStyleSpecification(spec);
    id = parsed.id;
    cIKWFont* font = fonts->FontAcquire(parsed.face, 0, parsed.size, parsed.style, true);
    if (font && JN::WCM())
        ApplyFontStyle(font, parsed);
    return font;
}
