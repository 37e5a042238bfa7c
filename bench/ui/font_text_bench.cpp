// Text through the fonts: drawing a 64-character line from a warm glyph cache, against FreeType
// rendering each of its glyphs (FT_Load_Char with FT_LOAD_RENDER), the work the cache saves on
// every line drawn; and breaking paragraphs of 1, 10 and 100 KB into lines, which should take
// time in proportion to the text.
#include <benchmark/benchmark.h>

#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "gfx2d/buffer/kw_buffer.h"
#include "ui/dejavu_sans.h"
#include "ui/fonts/kw_font.h"

namespace {

const char kLine[] = "Traffic on Ferry Road is down 12% since the new rail bridge opened";
static_assert(sizeof kLine - 1 >= 64);

cKWFont* NewFont(uint32 size, int32 antialiasing) {
    auto* font = new cKWFont;
    font->AddRef();
    benchtoolkit::LoadDejaVuSans(*font, size, antialiasing);
    return font;
}

void BM_DrawLineWarmCache(benchmark::State& state) {
    cKWFont* font = NewFont(16, cIKWFont::kAntialiasBlend);
    auto* surface = new cKWBuffer;
    surface->AddRef();
    surface->Init(640, 32, MakeColorType(9));
    font->PreloadChars(kLine, 64);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            font->DrawTextLine(surface, 2, 2, kLine, 64, 0xFF000000, 0, nullptr, nullptr));
    state.SetItemsProcessed(state.iterations() * 64);
    surface->Release();
    font->Release();
}
BENCHMARK(BM_DrawLineWarmCache);

void BM_FreeTypeRenderEachGlyph(benchmark::State& state) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, benchtoolkit::kDejaVuSansPath, 0, &face) != 0) {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    FT_Set_Pixel_Sizes(face, 16, 16);
    for (auto _ : state)
        for (int i = 0; i < 64; ++i) {
            FT_Load_Char(face, uint8(kLine[i]), FT_LOAD_RENDER);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    state.SetItemsProcessed(state.iterations() * 64);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeRenderEachGlyph);

// A paragraph of about `bytes` bytes of town-council prose, with a paragraph break now and then.
std::string Paragraph(size_t bytes) {
    static const char* words[] = {"the",   "council", "approved",  "a",         "budget",
                                  "for",   "parks,",  "roads",     "and",       "the",
                                  "new",   "water",   "tower;",    "residents", "asked",
                                  "about", "taxes.",  "Meanwhile", "zoning",    "changes"};
    std::string text;
    for (size_t i = 0; text.size() < bytes; ++i) {
        text += words[(i * 7 + i / 3) % 20];
        text += (i % 97 == 96) ? "\n" : " ";
    }
    text.resize(bytes);
    return text;
}

void BM_BreakParagraphIntoLines(benchmark::State& state) {
    cKWFont* font = NewFont(12, cIKWFont::kAntialiasBlend);
    const std::string text = Paragraph(size_t(state.range(0)));
    font->PreloadChars(text.data(), uint32(text.size()));
    uint32 lines = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lines = font->CalculateNumberOfLines(text.data(), uint32(text.size()), 400));
    state.counters["lines"] = lines;
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
    state.SetComplexityN(state.range(0));
    font->Release();
}
BENCHMARK(BM_BreakParagraphIntoLines)->Arg(1 << 10)->Arg(10 << 10)->Arg(100 << 10)->Complexity(benchmark::oN);

// Fitting line after line as a caller outside the font would: each call gets the rest of the text.
void BM_FitEveryLineOfAParagraph(benchmark::State& state) {
    cKWFont* font = NewFont(12, cIKWFont::kAntialiasBlend);
    const std::string text = Paragraph(size_t(state.range(0)));
    font->PreloadChars(text.data(), uint32(text.size()));
    for (auto _ : state) {
        uint32 at = 0;
        while (at < text.size())
            at += font->CalculateWordsToFitInWidth(text.data() + at, uint32(text.size() - at), 400, nullptr,
                                                   cIKWFont::kWrapCharacters);
        benchmark::DoNotOptimize(at);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
    state.SetComplexityN(state.range(0));
    font->Release();
}
BENCHMARK(BM_FitEveryLineOfAParagraph)->Arg(1 << 10)->Arg(10 << 10)->Arg(100 << 10)->Complexity();

} // namespace
