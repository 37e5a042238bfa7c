// Saved cities of the game itself, changed behind the file's checks (see
// common/saved_city_mutator.h), loaded by the real application as a player's load does it: every
// class the game registers, the city record, the city started and its screen made, then the city
// closed again. The application is started once per process over a scratch folder, on SDL's
// offscreen display. Nothing may crash, hang, read outside a buffer or allocate from an unchecked
// count; a city loaded must close, and a city refused leaves none open.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first makes two new cities (the default one,
// and a small one with a few props, buildings and trees), lets them run a little and saves them into
// that folder as the game saves, for the committed corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/vx9_app.h"
#include "app_interface/vx9_new_city_specification.h"
#include "city/city/vx9_city_interface.h"
#include "common/fuzz_packed_file.h"
#include "common/fuzz_scratch_file.h"
#include "common/fuzz_scratch_folder.h"
#include "common/saved_city_mutator.h"
#include "framework/core/kw_framework.h"
#include "framework/core/qp_pointers.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/flora/vx9_flora_occupant.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/timers/vx9_prop_timers.h"
#include "os/alerts.h"
#include "platform/desktop/display.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_string.h"

namespace {

struct tGame {
    std::string root = fuzzfile::ScratchFolder("city_file_load");
    cKWFramework* fw = nullptr;
    cVX9App* app = nullptr;
    std::string city; // where the input is put, in the regions folder

    tGame() {
        ::setenv("XDG_DOCUMENTS_DIR", (root + "/docs").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        const std::string data = root + "/data/";
        std::filesystem::create_directories(data);
        // The three packed files the application needs to start, a text record each.
        for (const char* name : {"a.dat", "b.dat", "c.dat"}) {
            const std::vector<fuzzpacked::Record> records{
                {{1, 1, uint32(name[0])}, std::vector<uint8>(name, name + 5), false}};
            const std::vector<uint8> bytes = fuzzpacked::WritePacked(records);
            if (!fuzzfile::WriteWhole(data + name, bytes.data(), bytes.size()))
                std::abort();
        }
        // An alert of the game goes to the console only: nobody is there to answer a box.
        platform::SetAlertBoxesAllowed(false);
        std::string reason;
        if (!platform::StartDisplay(reason)) {
            std::fprintf(stderr, "city_file_load_fuzz: no offscreen display: %s\n", reason.c_str());
            std::abort();
        }
        fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        app = new cVX9App("Veldrane 4");
        app->SetStartupDataDirectory(cJNString(data.c_str()));
        cKWFramework::sSetApplication(app);
        if (!cKWFramework::sInit(cJNCmdLine("-AllowMultipleInstances"), false)) {
            std::fprintf(stderr, "city_file_load_fuzz: the application did not start\n");
            std::abort();
        }
        app->SetPopupDialogsEnabled(false);
        cJNString regions;
        app->GetRegionsDirectory(regions);
        std::filesystem::create_directories(regions.str());
        city = regions.str() + "City - Fuzz.vx9";
    }
};

tGame& Game() {
    static tGame* game = [] {
        auto* made = new tGame;
        // The application stays up until the process ends; its folder (cities, preferences) goes
        // with the process.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Game().root, ignored);
        });
        return made;
    }();
    return *game;
}

// A city of `size` (0: the new city's default) that the game saves into the folder under `name`,
// with a few props, buildings and trees filed when `furnished`.
void WriteSeed(const char* folder, const char* name, float size, bool furnished) {
    tGame& game = Game();
    if (size > 0)
        game.app->GetNewCitySpecification()->citySize = size;
    if (!game.app->NewCity() || game.app->GetCity() == nullptr)
        std::abort();
    game.app->GetCity()->SetCityName(cJNString("Fuzz"));
    for (int i = 0; i < 20; ++i)
        game.fw->OnIdle();
    auto* manager = static_cast<cVX9OccupantManager*>(QP::spOccupantManager);
    if (furnished && manager != nullptr) {
        auto file = [&](cIVX9Occupant* occupant) {
            occupant->AddRef();
            manager->InsertOccupant(occupant, 0);
            occupant->Release();
        };
        for (uint32 i = 0; i < 4; ++i) {
            auto* prop = new cVX9PropOccupant;
            prop->SetPropType(i == 3 ? kVX9PropTypeSignpost : 0x5100);
            const float lo[3] = {16.0f + 40 * i, 0, 24.0f}, hi[3] = {24.0f + 40 * i, 16, 30.0f + 8 * i};
            prop->SetBoundingBox(lo, hi);
            prop->AddRef();
            if (prop->Init())
                file(prop);
            prop->Release();
            auto* building = new cVX9BuildingOccupant;
            building->SetBuildingType(0x7E570000 + i);
            const float blo[3] = {64.0f * i, 0, 128.0f}, bhi[3] = {64.0f * i + 32, 20.0f + i, 160.0f};
            building->SetBoundingBox(blo, bhi);
            file(building);
            auto* tree = new cVX9FloraOccupant;
            tree->SetFloraType(0x7E57F10A);
            const float at[3] = {200.0f + 8 * i, 0, 300.0f};
            tree->SetPosition(at);
            file(tree);
        }
        for (int i = 0; i < 20; ++i)
            game.fw->OnIdle();
    }
    cJNString path(game.city.c_str());
    if (!game.app->SaveCity(path, false) || !game.app->CloseCity())
        std::abort();
    std::filesystem::copy_file(game.city, std::string(folder) + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("VELDRANE_WRITE_SEEDS")) {
        WriteSeed(folder, "new_city_saved_by_the_game.vx9", 0, false);
        WriteSeed(folder, "city_of_512_with_occupants.vx9", 512, true);
    }
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    return savedcitymutator::Mutate(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (4u << 20))
        return 0;
    tGame& game = Game();
    if (!fuzzfile::WriteWhole(game.city, data, size))
        return 0;
    if (game.app->LoadCity(cJNString(game.city.c_str()), nullptr)) {
        if (!game.app->CloseCity())
            std::abort();
    } else if (game.app->GetCity() != nullptr) {
        std::abort(); // a refused load leaves no city behind
    }
    return 0;
}
