#include "ui/controls/graphs/graph_symbol.h"

#include "ui/interfaces/kw_font_interface.h"
#include "util/base/int32_range.h"

namespace nKWGraphs {

std::string SymbolText(cIKWFont* font, char symbol) {
    const auto byte = static_cast<unsigned char>(symbol);
    int32 codePage = 8;
    if (font != nullptr)
        font->GetCodePage(codePage);
    if (byte < 0x80 || codePage != 8)
        return std::string(1, symbol);
    return std::string{char(0xc0 | (byte >> 6)), char(0x80 | (byte & 0x3f))};
}

bool DrawSymbolCharacter(cIKWFont* font, cIKWBuffer* buffer, const cJNPoint& point, char symbol, uint32 colour) {
    if (font == nullptr || buffer == nullptr)
        return false;
    const std::string text = SymbolText(font, symbol);
    const uint32 w = font->CharWidth(text.data(), uint32(text.size()));
    const uint32 h = font->CharHeight(nullptr, 0);
    const bool recolour = colour != 0x80000000u;
    const uint32 previous = font->GetFontColor();
    const uint32 previousBackground = font->GetFontBackgroundColor();
    if (recolour)
        font->SetFontColor(colour, 0x08000000u);
    // A point may lie at the end of the pixel range (a category far past the area): the symbol's
    // corner stays there rather than wrapping round to the other end.
    const int32 x = JNSaturateToInt32(int64(point.x) - int64(w / 2));
    const int32 y = JNSaturateToInt32(int64(point.y) - int64(h / 2));
    const bool ok = font->DrawTextLine(buffer, x, y, text.data(), uint32(text.size()), 0x08000000u, 0x08000000u,
                                       nullptr, nullptr);
    if (recolour)
        font->SetFontColor(previous, previousBackground);
    return ok;
}

} // namespace nKWGraphs
