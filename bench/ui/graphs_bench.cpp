// Pictures and charts: the picture view's bicubic resampler enlarging 1024 x 1024 to 1600 x 1600
// (goal: at least 50 million destination pixels a second) and shrinking 1600 x 1200 to 400 x 300;
// and a complete redraw of a line chart of 10,000 points into a 32-bit 800 x 600 buffer (goal: at
// most 5 ms), with its lines alone and with a symbol at every point, with DejaVu Sans labels.
#include <benchmark/benchmark.h>

#include <vector>

#include "gfx2d/buffer/kw_buffer.h"
#include "ground/auto_ref_count.h"
#include "ui/controls/graphs/line_graph.h"
#include "ui/controls/views/bicubic_resampler.h"
#include "ui/dejavu_sans.h"
#include "ui/fonts/kw_draw_font_renderer.h"
#include "ui/fonts/kw_font.h"

namespace {

cJNAutoRefCount<cIKWBuffer> Buffer32(uint32 w, uint32 h) {
    cJNAutoRefCount<cIKWBuffer> b(new cKWBuffer);
    b->Init(w, h, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    return b;
}

cJNAutoRefCount<cIKWBuffer> Photo(uint32 w, uint32 h) {
    cJNAutoRefCount<cIKWBuffer> b = Buffer32(w, h);
    uint32 seed = 12345;
    for (uint32 y = 0; y < h; ++y)
        for (uint32 x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            b->SetPixel(int32(x), int32(y), 0xff000000u | ((x * 255 / w) << 16) | ((y * 255 / h) << 8) | (seed >> 28));
        }
    return b;
}

void Resample(benchmark::State& state, uint32 sw, uint32 sh, uint32 dw, uint32 dh) {
    cJNAutoRefCount<cIKWBuffer> source = Photo(sw, sh);
    cJNAutoRefCount<cIKWBuffer> dest = Buffer32(dw, dh);
    for (auto _ : state)
        benchmark::DoNotOptimize(nKWResample::Resample(dest, source));
    state.SetItemsProcessed(int64_t(state.iterations()) * dw * dh);
}

void BM_ResampleEnlarge1024To1600(benchmark::State& state) {
    Resample(state, 1024, 1024, 1600, 1600);
}
BENCHMARK(BM_ResampleEnlarge1024To1600)->Unit(benchmark::kMillisecond);

void BM_ResampleShrink1600x1200To400x300(benchmark::State& state) {
    Resample(state, 1600, 1200, 400, 300);
}
BENCHMARK(BM_ResampleShrink1600x1200To400x300)->Unit(benchmark::kMillisecond);

cJNAutoRefCount<cIKWFont> Sans(uint32 size) {
    cJNAutoRefCount<cKWFont> font(new cKWFont);
    benchtoolkit::LoadDejaVuSans(*font, size, cIKWFont::kAntialiasBlend);
    font->SetFontColor(0xff000000u, cIKWFont::kNoBackground);
    cJNAutoRefCount<cKWDrawFontRenderer> renderer(new cKWDrawFontRenderer);
    font->SetRenderer(renderer);
    return cJNAutoRefCount<cIKWFont>(font.get());
}

void LineGraph(benchmark::State& state, bool symbols) {
    cJNAutoRefCount<cIKWFont> font = Sans(10);
    cJNAutoRefCount<cIKWBuffer> target = Buffer32(800, 600);
    auto* graph = new cKWLineGraph;
    graph->SetArea(cJNRect(0, 0, 800, 600));
    graph->SetTitleFont(font, 0xff000000u);
    graph->SetTitle("Population", true);
    graph->SetAxisTickFont(cIKWGraph::kAxisY, font, 0xff000000u);
    graph->SetSymbolFont(font, 0x80000000u);
    graph->SetTickColor(0xffc0c0c0u);
    graph->SetSeriesCount(1);
    graph->SetSeriesColor(0xffd03030u, 0);
    graph->SetSymbolUse(symbols ? 1 : 0, 1, 0);
    graph->SetSymbolCharacter('.', 0);
    std::vector<float> values(10000);
    uint32 seed = 7;
    float v = 5000.0f;
    for (float& x : values) {
        seed = seed * 1664525u + 1013904223u;
        v += float(int32(seed >> 22) - 512) * 0.5f;
        x = v;
    }
    graph->SetData(values, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(graph->CompleteRedraw(target));
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
    graph->Release();
}

void BM_LineGraph10000PointsLines(benchmark::State& state) {
    LineGraph(state, false);
}
BENCHMARK(BM_LineGraph10000PointsLines)->Unit(benchmark::kMillisecond);

void BM_LineGraph10000PointsWithSymbols(benchmark::State& state) {
    LineGraph(state, true);
}
BENCHMARK(BM_LineGraph10000PointsWithSymbols)->Unit(benchmark::kMillisecond);

} // namespace
