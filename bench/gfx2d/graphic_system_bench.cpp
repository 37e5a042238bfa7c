// The graphic system's frame on Mesa through SDL's offscreen video driver: the cost of a frame in
// which nothing changed (device state for 2D, the paint sent through the canvas, nothing presented),
// and a full-screen repaint of 1280 x 800 pixels through the hardware 2D engine (one picture
// blitted from its cached textures) against the same textured quads drawn with plain GL calls in
// the same context.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "framework/core/kw_framework.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gdriver/gdriver_classes.h"
#include "gdriver/gl/gl_functions.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "gfx2d/hardware/tile_setup.h"
#include "gfx2d/system/kw_canvas.h"
#include "gfx2d/system/kw_graphic_system.h"
#include "gfx2d/system/kw_screen_buffer_interface.h"
#include "os/preferences_store.h"
#include "platform/desktop/display.h"

namespace {

constexpr int32 kWidth = 1280;
constexpr int32 kHeight = 800;

struct Screen {
    Screen() {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string reason;
        if (!platform::StartDisplay(reason)) {
            error = "no offscreen display: " + reason;
            return;
        }
        // The platform preferences in a new folder of the run's own: a fixed name in the shared
        // folder could be another user's file, read as the run's settings.
        const char* base = std::getenv("TMPDIR");
        scratch = std::string(base && base[0] == '/' ? base : "/tmp") + "/veldrane_graphic_system_XXXXXX";
        if (mkdtemp(scratch.data()) == nullptr) {
            scratch.clear();
            error = "no scratch folder could be made";
            return;
        }
        platform::SetPreferencesFilePath(scratch + "/platform.conf");
        framework = new cKWFramework;
        cKWFramework::sSetFrameWork(framework);
        VX9RegisterGDriverClasses();
        JNGetCOMDllDirector()->AddDirector(GetVX9GDriversCOMDirector());
        ms2 = new cKWMessageServer2;
        framework->AddSystemService(ms2);
        ms2->Init();
        draw = new cKWDrawSystem;
        framework->AddSystemService(draw);
        draw->Init();
        gs = new cKWGraphicSystem;
        framework->AddSystemService(gs);
        canvas = new cKWCanvas;
        framework->AddSystemService(canvas);
        // The smallest window that holds the repaint.
        gs->SetDriverSettingsIniFilePath("");
        gs->PreInitSetDesiredGameResolution(cKWDisplayMetrics{1280, 1024, 32, {}});
        gs->PreInitSetWindowedMode(true);
        if (!gs->Init() || !canvas->Init()) {
            error = "no 1280 x 1024 window";
            return;
        }
        picture = new cKWBuffer;
        picture->Init(kWidth, kHeight, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32));
        for (int32 y = 0; y < kHeight; ++y)
            for (int32 x = 0; x < kWidth; ++x)
                picture->SetPixel(
                    x, y, 0xFF000000u | uint32(x * 255 / kWidth) << 16 | uint32(y * 255 / kHeight) << 8);
        context = new cKWDrawContext;
        context->SetTarget(static_cast<cIKWBuffer*>(gs->ScreenBuffer()->AsIKWBuffer()));
        gs->Draw();
    }
    ~Screen() {
        context = nullptr;
        picture = nullptr;
        if (canvas)
            canvas->Shutdown();
        if (gs)
            gs->Shutdown();
        if (draw)
            draw->Shutdown();
        cKWFramework::sSetFrameWork(nullptr);
        delete framework;
        platform::StopDisplay();
        if (!scratch.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(scratch, ignored);
        }
    }

    void EngineRepaint() {
        context->Resume();
        context->Blt(picture, cJNRect(0, 0, kWidth, kHeight), cJNRect(0, 0, kWidth, kHeight));
        context->Suspend();
        gs->GetGDriver()->ColorMask(true); // draws what is queued
        GL().Finish();
    }

    // The picture as the cache lays it out, in textures of plain GL, drawn as the same quads.
    void MakePlainTextures() {
        layout.Init({kWidth, kHeight}, 16, 256, 1);
        const sGLFunctions& gl = GL();
        names.resize(size_t(layout.GetTileCount()));
        gl.GenTextures(GLsizei(names.size()), names.data());
        for (int32 t = 0; t < layout.GetTileCount(); ++t) {
            const cJNTile& tile = *layout.GetTile(t);
            std::vector<uint32> texels(size_t(tile.width) * size_t(tile.height), 0);
            for (const cJNSubTile& s : tile.subTiles)
                for (int32 y = 0; y < s.height; ++y)
                    for (int32 x = 0; x < s.width; ++x)
                        texels[size_t(s.textureY + y) * size_t(tile.width) + size_t(s.textureX + x)] =
                            picture->GetPixel(s.imageX + x, s.imageY + y);
            gl.BindTexture(GL_TEXTURE_2D, names[size_t(t)]);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tile.width, tile.height, 0, GL_BGRA,
                          GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
            std::vector<sVF_V3F_C4UB_T2F> quads;
            for (const cJNSubTile& s : tile.subTiles) {
                const float x0 = float(s.imageX), y0 = float(s.imageY), x1 = x0 + float(s.width),
                            y1 = y0 + float(s.height);
                const float u0 = float(s.textureX) / float(tile.width),
                            v0 = float(s.textureY) / float(tile.height);
                const float u1 = float(s.textureX + s.width) / float(tile.width);
                const float v1 = float(s.textureY + s.height) / float(tile.height);
                quads.push_back({x0, y0, 0.5f, 0xFFFFFFFFu, u0, v0});
                quads.push_back({x0, y1, 0.5f, 0xFFFFFFFFu, u0, v1});
                quads.push_back({x1, y1, 0.5f, 0xFFFFFFFFu, u1, v1});
                quads.push_back({x1, y0, 0.5f, 0xFFFFFFFFu, u1, v0});
            }
            tileQuads.push_back(quads);
        }
    }

    void PlainRepaint() {
        const sGLFunctions& gl = GL();
        gl.Enable(GL_TEXTURE_2D);
        gl.EnableClientState(GL_VERTEX_ARRAY);
        gl.EnableClientState(GL_COLOR_ARRAY);
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        for (size_t t = 0; t < names.size(); ++t) {
            const sVF_V3F_C4UB_T2F* v = tileQuads[t].data();
            gl.BindTexture(GL_TEXTURE_2D, names[t]);
            gl.VertexPointer(3, GL_FLOAT, sizeof *v, &v->x);
            gl.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof *v, &v->color);
            gl.TexCoordPointer(2, GL_FLOAT, sizeof *v, &v->u);
            gl.DrawArrays(GL_QUADS, 0, GLsizei(tileQuads[t].size()));
        }
        gl.Finish();
    }

    cKWFramework* framework = nullptr;
    cKWMessageServer2* ms2 = nullptr;
    cKWDrawSystem* draw = nullptr;
    cKWGraphicSystem* gs = nullptr;
    cKWCanvas* canvas = nullptr;
    cJNAutoRefCount<cKWBuffer> picture;
    cJNAutoRefCount<cKWDrawContext> context;
    cJNTileSetup layout;
    std::vector<GLuint> names;
    std::vector<std::vector<sVF_V3F_C4UB_T2F>> tileQuads;
    std::string scratch; // the run's own folder, holding its platform preferences
    std::string error;
};

Screen& TheScreen() {
    static Screen screen;
    return screen;
}

// Nothing changed: no paint from anyone, the cursor where it was. Goal: at most 0.5 ms of CPU.
void BM_UnchangedFrame(benchmark::State& state) {
    Screen& s = TheScreen();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    s.gs->Draw();
    for (auto _ : state)
        s.gs->Draw();
}
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// Goal: at most 1.5 times the plain GL repaint below.
void BM_FullScreenRepaintThroughTheHardwareEngine(benchmark::State& state) {
    Screen& s = TheScreen();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    s.EngineRepaint(); // the picture's textures are made and uploaded once
    for (auto _ : state)
        s.EngineRepaint();
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FullScreenRepaintThroughTheHardwareEngine)->Unit(benchmark::kMicrosecond);

void BM_FullScreenRepaintWithPlainGL(benchmark::State& state) {
    Screen& s = TheScreen();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    // The engine left its projection (window pixels) and viewport in place; the same quads use them.
    s.EngineRepaint();
    if (s.names.empty())
        s.MakePlainTextures();
    for (auto _ : state)
        s.PlainRepaint();
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    s.gs->SetUIRenderingMode();
}
BENCHMARK(BM_FullScreenRepaintWithPlainGL)->Unit(benchmark::kMicrosecond);

} // namespace
