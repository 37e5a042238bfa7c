// The region screen's work: painting a region of 16 x 12 small city tiles, each its own 32 x 32
// thumbnail, into a 1024 x 768 picture through a software draw context, beside a plain loop that
// blits the same thumbnails to the same rectangles (the ratio is what the paint adds); and finding
// the cities beside a city in regions of 16, 64 and 256 tiles a side, beside a scan of every tile
// (the look-up should stay flat as the region grows, the scan grows with it).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/core/kw_framework.h"
#include "ground/auto_ref_count.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "region/model/vx9_region.h"
#include "region/screen/vx9_region_paint.h"
#include "region/thumbnails/vx9_city_thumbnails.h"
#include "scratch_folder.h"

namespace {

// A region folder of `w` x `h` small tiles, read, every tile holding a new city.
struct Region {
    Region(uint32 w, uint32 h) {
        sVX9RegionMap map;
        map.width = w;
        map.height = h;
        for (uint32 z = 0; z < h; ++z)
            for (uint32 x = 0; x < w; ++x)
                map.tiles.push_back({int32(x), int32(z), 1});
        const std::string path = folder.Path() + "/Bench/";
        std::filesystem::create_directories(path);
        std::ofstream(path + "region.ini") << VX9RegionSettingsText(sVX9RegionSettings{"Bench", 0, 0, 255});
        const std::vector<uint8> bmp = VX9RegionMapBitmap(map);
        std::ofstream(path + "config.bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
        region = std::make_unique<cVX9Region>(path);
        std::string error;
        region->Load(error);
        for (const sVX9RegionTileEntry& e : region->Tiles())
            region->PrepareNewCity(const_cast<sVX9RegionTileEntry&>(e));
    }
    benchscratch::Folder folder;
    std::unique_ptr<cVX9Region> region;
};

class Drawing {
public:
    Drawing() {
        cKWFramework::sSetFrameWork(&framework);
        system = new cKWDrawSystem;
        framework.AddSystemService(system);
        system->Init();
        target = new cKWBuffer;
        target->Init(1024, 768, MakeColorType(9));
        context = new cKWDrawContext;
        context->SetTarget(target);
    }
    ~Drawing() {
        context = nullptr;
        system->Shutdown();
        cKWFramework::sSetFrameWork(nullptr);
    }
    cKWFramework framework;
    cKWDrawSystem* system;
    cJNAutoRefCount<cKWBuffer> target;
    cJNAutoRefCount<cKWDrawContext> context;
};

struct Screen {
    Screen() : region(16, 12) {
        layout = VX9FitRegion(*region.region, 1024, 768, 16, 128);
        for (size_t i = 0; i < region.region->Tiles().size(); ++i) {
            cIKWBuffer* picture = nullptr;
            VX9ThumbnailBuffers(VX9DefaultThumbnail(1, kVX9ThumbnailSmallPixelsPerTile), &picture, nullptr);
            pictures.emplace_back(picture);
            picture->Release();
        }
    }
    Drawing drawing;
    Region region;
    sVX9RegionLayout layout;
    std::vector<cJNAutoRefCount<cIKWBuffer>> pictures;
};

void BM_RegionScreenPaint(benchmark::State& state) {
    Screen s;
    // Each tile's picture by its entry, as the screen keeps them.
    std::unordered_map<const sVX9RegionTileEntry*, cIKWBuffer*> byTile;
    size_t i = 0;
    for (const sVX9RegionTileEntry& e : s.region.region->Tiles())
        byTile[&e] = s.pictures[i++].get();
    const auto picture = [&](const sVX9RegionTileEntry& e) -> cIKWBuffer* {
        auto it = byTile.find(&e);
        return it != byTile.end() ? it->second : nullptr;
    };
    const sVX9RegionTileEntry* picked = &s.region.region->Tiles()[5];
    for (auto _ : state) {
        VX9PaintRegionTiles(*s.drawing.context, *s.region.region, s.layout, 0, 0, picked, picture);
        s.drawing.context->Flush();
        benchmark::DoNotOptimize(s.drawing.target->GetColorSurfaceBits());
    }
    state.SetItemsProcessed(int64(state.iterations()) * int64(byTile.size()));
}
BENCHMARK(BM_RegionScreenPaint)->Unit(benchmark::kMicrosecond);

void BM_PlainBlitOfTheSameThumbnails(benchmark::State& state) {
    Screen s;
    std::vector<cJNRect> rects;
    for (const sVX9RegionTileEntry& e : s.region.region->Tiles())
        rects.push_back(VX9TileRect(s.layout, e));
    for (auto _ : state) {
        for (size_t i = 0; i < rects.size(); ++i) {
            cIKWBuffer* p = s.pictures[i].get();
            s.drawing.context->Blt(p, cJNRect(0, 0, int32(p->Width()), int32(p->Height())), rects[i]);
        }
        s.drawing.context->Flush();
        benchmark::DoNotOptimize(s.drawing.target->GetColorSurfaceBits());
    }
    state.SetItemsProcessed(int64(state.iterations()) * int64(rects.size()));
}
BENCHMARK(BM_PlainBlitOfTheSameThumbnails)->Unit(benchmark::kMicrosecond);

void BM_CitiesBesideACity(benchmark::State& state) {
    const uint32 side = uint32(state.range(0));
    Region r(side, side);
    std::vector<cJNAutoRefCount<cIVX9RegionalCity>> out;
    const int32 mid = int32(side / 2);
    for (auto _ : state) {
        r.region->GetCitiesBeside(mid, mid, 1, 1, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_CitiesBesideACity)->Arg(16)->Arg(64)->Arg(256);

// The reference: every tile looked at for one that touches the city's sides.
void BM_CitiesBesideByScanningEveryTile(benchmark::State& state) {
    const uint32 side = uint32(state.range(0));
    Region r(side, side);
    std::vector<const sVX9RegionTileEntry*> out;
    const int32 mid = int32(side / 2);
    for (auto _ : state) {
        out.clear();
        for (const sVX9RegionTileEntry& e : r.region->Tiles()) {
            const bool besideX = (e.tile.x + e.tile.size == mid || e.tile.x == mid + 1) && e.tile.z <= mid &&
                                 mid < e.tile.z + e.tile.size;
            const bool besideZ = (e.tile.z + e.tile.size == mid || e.tile.z == mid + 1) && e.tile.x <= mid &&
                                 mid < e.tile.x + e.tile.size;
            if (besideX || besideZ)
                out.push_back(&e);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_CitiesBesideByScanningEveryTile)->Arg(16)->Arg(64)->Arg(256);

} // namespace
