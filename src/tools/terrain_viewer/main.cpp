// The terrain viewer: a small program that makes a city's terrain (flat, from a grey-scale picture or
// eroded hills), lays its ground cover from the built data folder's tunables and textures, and shows
// it in a window through the city renderer, with the renderer's camera:
//
//   arrow keys  scroll          + / -  zoom in and out        [ / ]  turn left and right
//   N / D       noon, dusk      G      the cell grid          Escape or Q  quit
//
// veldrane_terrain_viewer [--flat <height> | --image <picture> | --eroded] [--cells 64|128|256]
//                         [--data <data folder>] [--grid] [--dusk]
//                         [--shot <file.png> [--zoom 0-4] [--rotation 0-3]]
//
// With --shot it draws one frame at the zoom and rotation, writes it as a PNG and ends (no window
// is needed beyond SDL's offscreen driver, which it then picks itself). A picture of another size
// than the city's vertices is scaled to them; one that cannot be read ends the viewer (exit 1).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <png.h>

#include "city/city/vx9_city.h"
#include "framework/core/kw_framework.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gdriver/driver/gdriver.h"
#include "gdriver/gl/gl_functions.h"
#include "gdriver/gl/mac_display.h"
#include "gfx2d/holders/qp_buffer.h"
#include "ground/auto_ref_count.h"
#include "imagelib/core/dravo_frame.h"
#include "imagelib/factory/dravo_classes.h"
#include "imagelib/factory/kw_dravo_factory.h"
#include "model3d/camera/y3d_camera.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "model3d/textures/y3d_texture_binding_factory.h"
#include "os/preferences_store.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/resources/jn_string_resource_factory.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "platform/desktop/desktop_hooks.h"
#include "platform/desktop/display.h"
#include "platform/input/input_events.h"
#include "platform/input/virtual_keys.h"
#include "platform/loop/frame_loop.h"
#include "props/vx_res_exemplar_factory.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "render/camera/vx9_camera_control.h"
#include "render/lighting/vx9_lighting_manager.h"
#include "render/properties/vx9_render_properties.h"
#include "render/renderer/vx9_3d_render.h"
#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_tuning.h"
#include "terrain/view/lnd_terrain_view_3d.h"
#include "terrain/water/lnd_surface_water.h"
#include "util/base/scope_exit.h"
#include "util/io/jn_file.h"
#include "util/text/jn_string.h"

namespace fs = std::filesystem;

namespace {

struct tViewerOptions {
    std::string kind = "eroded";
    float flatHeight = 100.0f;
    std::string image;
    int32 cells = 128;
    std::string data;
    std::string shot;
    int32 zoom = 1;
    int32 rotation = 0;
    bool grid = false;
    bool dusk = false;
};

// A whole decimal number from `low` to `high`; false for anything else ("", "x", "3.5", "9").
bool ViewerNumber(const char* text, int32 low, int32 high, int32& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high)
        return false;
    out = int32(value);
    return true;
}

// Reads the arguments into `o`. "" when they all read; "help" for --help or -h; otherwise what is
// wrong, naming the argument.
std::string ViewerParse(int argc, char** argv, tViewerOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h")
            return "help";
        if (a == "--eroded") {
            o.kind = "eroded";
            continue;
        }
        if (a == "--grid" || a == "--dusk") {
            (a == "--grid" ? o.grid : o.dusk) = true;
            continue;
        }
        const bool valued = a == "--flat" || a == "--image" || a == "--cells" || a == "--data" || a == "--shot" ||
                            a == "--zoom" || a == "--rotation";
        if (!valued)
            return "unknown argument \"" + a + "\"";
        if (i + 1 >= argc)
            return a + " needs a value";
        const char* value = argv[++i];
        const std::string bad = a + " does not take \"" + value + "\"";
        if (a == "--flat") {
            char* end = nullptr;
            o.kind = "flat";
            o.flatHeight = std::strtof(value, &end);
            if (end == value || *end != '\0' || !std::isfinite(o.flatHeight))
                return bad + ": it takes a height";
        } else if (a == "--image") {
            o.kind = "image";
            o.image = value;
        } else if (a == "--cells") {
            if (!ViewerNumber(value, 64, 256, o.cells) || (o.cells != 64 && o.cells != 128 && o.cells != 256))
                return bad + ": it takes 64, 128 or 256";
        } else if (a == "--data") {
            o.data = value;
        } else if (a == "--shot") {
            o.shot = value;
        } else if (a == "--zoom") {
            if (!ViewerNumber(value, 0, 4, o.zoom))
                return bad + ": it takes 0 to 4";
        } else if (!ViewerNumber(value, 0, 3, o.rotation)) {
            return bad + ": it takes 0 to 3";
        }
    }
    return "";
}

// Rolling hills with a valley to the sea on the low-z side.
float ViewerHill(int32 x, int32 z, int32 cells) {
    const float fx = float(x) / float(cells), fz = float(z) / float(cells);
    auto bump = [](float dx, float dz, float r) { return std::exp(-(dx * dx + dz * dz) / (r * r)); };
    float h = 40.0f + 90.0f * fz + 100.0f * bump(fx - 0.3f, fz - 0.65f, 0.18f) + 80.0f * bump(fx - 0.75f, fz - 0.8f, 0.15f);
    h += 30.0f * std::sin(fx * 11.0f) * std::sin(fz * 8.0f);
    h -= 60.0f * bump(fx - 0.5f, fz - 0.05f, 0.15f);
    return std::clamp(h, 5.0f, 190.0f);
}

// Written beside `path` and renamed over it once whole and synced: an older shot there stays as it
// was until then, and a power cut leaves the one or the other. The new file keeps the group and the
// permissions of the one it replaces, as the game's own pictures do.
bool ViewerWritePng(const std::string& path, uint32 w, uint32 h, const std::vector<uint8>& rgbaBottomUp) {
    const cJNString target(path.c_str());
    cJNString temporary;
    if (!cJNFile::MayReplaceFile(target) || !cJNFile::MakeReplacementFile(target, temporary))
        return false;
    JNKeepGroupAndPermissions(path, temporary.ToChar());
    FILE* f = std::fopen(temporary.ToChar(), "wb");
    if (f == nullptr) {
        cJNFile::Remove(temporary);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        cJNFile::Remove(temporary);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32 y = 0; y < h; ++y)
        png_write_row(png, rgbaBottomUp.data() + size_t(h - 1 - y) * w * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0) {
        cJNFile::Remove(temporary);
        return false;
    }
    return cJNFile::CommitReplacementFile(temporary, target);
}

} // namespace

int main(int argc, char** argv) {
    platform::InstallDesktopHooks();
    tViewerOptions o;
    const std::string parsed = ViewerParse(argc, argv, o);
    if (!parsed.empty()) {
        const bool help = parsed == "help";
        if (!help)
            std::fprintf(stderr, "veldrane_terrain_viewer: %s\n", parsed.c_str());
        std::fprintf(help ? stdout : stderr,
                     "usage: %s [--flat <height> | --image <picture> | --eroded] [--cells 64|128|256] [--data <folder>]\n"
                     "          [--grid] [--dusk] [--shot <file.png> [--zoom 0-4] [--rotation 0-3]]\n",
                     argv[0]);
        return help ? 0 : 2;
    }
    if (o.data.empty())
        o.data = (fs::path(argv[0]).parent_path() / "Veldrane 4 Data").string();
    if (!o.shot.empty() && std::getenv("SDL_VIDEODRIVER") == nullptr)
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string reason;
    if (!platform::StartDisplay(reason)) {
        std::fprintf(stderr, "no display: %s\n", reason.c_str());
        return 1;
    }
    // The display's preferences go in a folder of this run's own, removed when the viewer ends: it
    // keeps no settings between runs, and a fixed name in the shared temporary folder could be
    // another user's file. TMPDIR may name a folder that is not there: the system's own stands in.
    std::error_code noTemporary;
    fs::path temporary = fs::temp_directory_path(noTemporary);
    if (noTemporary)
        temporary = "/tmp";
    std::string settings = (temporary / "veldrane_terrain_viewer_XXXXXX").string();
    if (::mkdtemp(settings.data()) == nullptr) {
        std::fprintf(stderr, "no folder for the display's settings in %s: %s\n", temporary.c_str(),
                     std::strerror(errno));
        return 1;
    }
    const cJNScopeExit removeSettings([&] {
        std::error_code ignored;
        fs::remove_all(settings, ignored);
    });
    platform::SetPreferencesFilePath(settings + "/platform.conf");

    // The framework's services: messages and the resources of the data folder.
    auto* fw = new cKWFramework;
    cKWFramework::sSetFrameWork(fw);
    cJNAutoRefCount<cKWMessageServer2> server(new cKWMessageServer2);
    server->Init();
    fw->AddSystemService(server);
    QP::spMS2 = server;
    cJNAutoRefCount<cKWPersistResourceManager> rm(new cKWPersistResourceManager);
    rm->RegisterObjectFactory(0x453429B3, kExemplarTypeID, new cVXResExemplarFactory);
    rm->RegisterObjectFactory(0x053429C8, kExemplarCohortTypeID, new cVXResExemplarCohortFactory);
    rm->RegisterObjectFactory(kJNStringResourceFactoryClassID, 0x2026960B, new cJNStringResourceFactory);
    rm->RegisterObjectFactory(0x3AB50E2A, kY3DFSHTextureType, new cY3DFSHTextureFactory);
    // The image resources: the lighting's colour maps (light by hour and month, haze, light by
    // surface direction) are pictures in the data folder; without them the light is the built-in one.
    rm->RegisterObjectFactory(kKWDravoFactoryCLSID, kQPImageResourceType, new cKWDravoFactory);
    // The terrain reads a height-field picture through the image factory made by class id, as in
    // the game: the image library's classes hang under the root director.
    JNGetCOMDllDirector()->AddDirector(GetDravoCOMDllDirector());
    KWRegisterDravoClasses();
    fw->AddSystemService(rm);
    QP::spRM = rm;
    std::vector<cJNAutoRefCount<cKWDBSegmentPackedFile>> segments;
    std::error_code ec;
    uint32 id = 1;
    // A listing that fails part way (a failing disk, a network folder gone) is told, and the
    // packed files found until then are used.
    fs::directory_iterator it(o.data, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        if (entry.path().extension() != ".dat")
            continue;
        cJNAutoRefCount<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile);
        const cJNString name(entry.path().c_str());
        if (segment->Init(id++, &name, false) && segment->Open(true, false) && rm->RegisterDBSegment(*segment))
            segments.push_back(segment);
    }
    if (ec)
        std::fprintf(stderr, "the listing of %s stopped early: %s\n", o.data.c_str(), ec.message().c_str());
    if (segments.empty()) {
        std::fprintf(stderr, "no packed files in %s\n", o.data.c_str());
        return 1;
    }

    // The 3D driver in an 800 x 600 window and the texture binding factory over it.
    cIKWGDriver* driver = nKGLDX7::KWCOM_CreatecKGLDriverDX7();
    driver->AddRef();
    driver->Init();
    int32 mode = -1;
    for (uint32 i = 0; i < driver->CountVideoModes() && mode < 0; ++i) {
        sGDMode m;
        if (driver->GetVideoModeInfo(i, m) && m.width == 800 && m.height == 600 && !m.fullScreen)
            mode = int32(i);
    }
    if (mode < 0 || !driver->SetVideoMode(mode, nullptr, false, true)) {
        std::fprintf(stderr, "no 800 x 600 window: %s\n", MacDisplay::LastError().c_str());
        driver->Shutdown();
        driver->Release();
        return 1;
    }
    cJNAutoRefCount<cY3DTextureBindingFactory> bindings(new cY3DTextureBindingFactory);
    bindings->SetGDriver(driver);
    bindings->SetResourceManager(rm);
    QP::spTextureBindingFactory = bindings;

    // The city and its terrain, made as asked, with its ground cover.
    cLNDTerrain::StaticInit();
    cJNAutoRefCount<cVX9City> city(new cVX9City);
    city->SetSize(16.0f * float(o.cells), 16.0f * float(o.cells));
    QP::spCity = city;
    cJNAutoRefCount<cLNDTerrain> terrain(new cLNDTerrain);
    cJNAutoRefCount<cLNDSurfaceWater> water(new cLNDSurfaceWater);
    terrain->AttachSurfaceWater(water);
    QP::spTerrain = terrain;
    terrain->Init();
    int status = 0;
    if (o.kind == "image") {
        // Flat ground in its place would pass for the picture's land (and a shot of it for done):
        // nothing is drawn, and the viewer ends once it has let go of what it made.
        if (!terrain->CreateFromGrayScaleImage(cJNString(o.image.c_str()))) {
            std::fprintf(stderr, "the picture %s cannot be read (%s)\n", o.image.c_str(), DRAVO_lasterror());
            status = 1;
        }
    } else {
        for (int32 z = 0; z <= o.cells; ++z)
            for (int32 x = 0; x <= o.cells; ++x)
                terrain->Vertex(terrain->GetVertIndex(x, z)).altitude =
                    o.kind == "flat" ? o.flatHeight : ViewerHill(x, z, o.cells);
        terrain->FindMinAndMaxHeights();
        if (o.kind == "eroded")
            terrain->DoWaterErosion(terrain->CityRect(), 20);
    }
    water->ResetWaterToSeaLevel(terrain->CityRect());
    terrain->FindMinAndMaxHeights();
    terrain->CalculateNormalsAndAssignCliffTextures(terrain->CityRect());
    LNDRect all = terrain->CityRect();
    terrain->AssignSurfaceTexturesAndColors(all);
    terrain->SetWaterSurfaceDisplayState(true);

    // The renderer with its camera control, as the city view sets them up.
    cJNAutoRefCount<cVX9RenderProperties> properties(new cVX9RenderProperties);
    QP::spRenderProperties = properties;
    auto* renderer = new cVX93DRender();
    renderer->AddRef();
    QP::spRenderer = renderer;
    QP::spViewUtilities = renderer->GetViewUtilities();
    cJNAutoRefCount<cY3DCamera> camera(new cY3DCamera);
    cJNAutoRefCount<cVX9CameraControl> control(new cVX9CameraControl);
    renderer->SetViewportSize(800, 600);
    cVX93DRender::StaticSetGDriver(nullptr);
    renderer->SetGDriver(driver);
    renderer->SetCamera(camera);
    control->SetMessageServer(server);
    control->SetViewportSize(800, 600);
    const float middle = 8.0f * float(o.cells);
    control->Init(cY3DVector3(middle, 0, middle), camera);
    // The camera bounds its scrolling and turns about the city it shows, not the standard one.
    control->SetCitySize(16.0f * float(o.cells), 16.0f * float(o.cells));
    renderer->SetCameraControl(control);
    renderer->Init();
    control->UpdateCameraPosition(cVX9CameraControl::kReasonSetUp);
    const float sky[4] = {0.55f, 0.68f, 0.82f, 1.0f};
    renderer->SetViewportClearColor(sky);
    QP::spLightingManager = renderer->GetLightingManager();

    cJNAutoRefCount<cLNDTerrainView3D> view(new cLNDTerrainView3D);
    terrain->SetView(view);
    view->Init(terrain);
    cJNAutoRefCount<cJNMessage2Standard> up(new cJNMessage2Standard);
    up->SetType(0x26D31EC1); // the city is up: the renderer and the lighting take size and terrain
    server->MessageSend(up);
    control->SetZoomAndRotation(o.zoom, o.rotation);
    QP::spLightingManager->SetTimeOfDay(o.dusk ? 19.5f : 12.0f);
    view->SetDisplayGridFlag(o.grid);

    if (status != 0) {
        // The picture could not be read: nothing to show.
    } else if (!o.shot.empty()) {
        renderer->ForceFullRedraw();
        renderer->Draw();
        driver->ColorMask(true);
        std::vector<uint8> pixels(800 * 600 * 4);
        GL().ReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        if (!ViewerWritePng(o.shot, 800, 600, pixels)) {
            std::fprintf(stderr, "%s could not be written\n", o.shot.c_str());
            status = 1;
        }
    } else {
        bool quit = false;
        platform::SetInputEventHandler([&](const platform::InputEvent& e) {
            if (e.kind == platform::InputKind::kQuit) {
                quit = true;
                return;
            }
            if (e.kind != platform::InputKind::kKeyDown && e.kind != platform::InputKind::kKeyRepeat)
                return;
            const cY3DVector3 target = control->GetViewTargetPosition();
            const float step = 64.0f;
            switch (e.virtualKey) {
            case 0x1B: // Escape
            case 'Q':
                quit = true;
                break;
            case 0x25: // left
                control->SetViewTargetPosition(target - control->GetRight() * step);
                break;
            case 0x27: // right
                control->SetViewTargetPosition(target + control->GetRight() * step);
                break;
            case 0x26: // up
                control->SetViewTargetPosition(target + control->GetUp() * step);
                break;
            case 0x28: // down
                control->SetViewTargetPosition(target - control->GetUp() * step);
                break;
            case 0xBB: // =/+
            case 0x6B:
                control->ZoomIn();
                break;
            case 0xBD: // -
            case 0x6D:
                control->ZoomOut();
                break;
            case 0xDB: // [
                control->RotateLeft();
                break;
            case 0xDD: // ]
                control->RotateRight();
                break;
            case 'N':
                QP::spLightingManager->SetTimeOfDay(12.0f);
                break;
            case 'D':
                QP::spLightingManager->SetTimeOfDay(19.5f);
                break;
            case 'G':
                view->SetDisplayGridFlag(!view->GetDisplayGridFlag());
                break;
            default:
                return;
            }
            renderer->ForceFullRedraw();
        });
        platform::RunFrameLoop([&] { return quit; },
                               [&] {
                                   server->OnTick(0);
                                   renderer->Draw();
                                   driver->Flush();
                               });
        platform::SetInputEventHandler(nullptr);
    }

    view->Shutdown();
    terrain->SetView(nullptr);
    renderer->Shutdown();
    renderer->Release();
    control->Shutdown();
    QP::spLightingManager = nullptr;
    QP::spRenderer = nullptr;
    QP::spViewUtilities = nullptr;
    QP::spRenderProperties = nullptr;
    terrain->Shutdown();
    water->Shutdown();
    QP::spTerrain = nullptr;
    QP::spCity = nullptr;
    QP::spTextureBindingFactory = nullptr;
    bindings->Shutdown();
    driver->Shutdown();
    driver->Release();
    for (auto& segment : segments) {
        rm->UnregisterDBSegment(*segment);
        segment->Close();
    }
    QP::spRM = nullptr;
    QP::spMS2 = nullptr;
    fw->RemoveSystemService(rm);
    fw->RemoveSystemService(server);
    server->Shutdown();
    cKWFramework::sSetFrameWork(nullptr);
    delete fw;
    platform::StopDisplay();
    return status;
}
