// A player's long session at random (seeded): props, trees and buildings placed, moved and
// bulldozed, the ground raised, brushed and levelled (by hand and by the terrain's text commands),
// the sea moved, days run, the game paused and sped up, the hour and the names changed, the city
// saved, loaded, saved and loaded again, earlier saves loaded (with a city open and without) and new
// cities founded. After every step the city is held against a model kept by the test:
//
// - the books: the occupants filed are the ones the model holds, each in exactly the cells its box
//   covers and nowhere else, the counts the game reports (the occupant manager's, the text
//   command's) are a fresh count, the prop timers list exactly the props of their kind, and the
//   ground's reported height range is that of its vertices (its count of water vertices is not
//   checked: small edits are counted in later, by time);
// - a save changes nothing in the city, a load gives back the city that was saved, and the days
//   after a load run as the days after the save did;
// - nothing leaks: an occupant bulldozed, or left in a city that was closed, is held by no one
//   but the test.
//
// A sequence that breaks one of these is shrunk to the fewest steps that still break it, replayed
// each time in a new game, and printed with its seed. The fixed seeds keep the cost small;
// VELDRANE_RANDOM_PLAY_SEEDS=n plays n more seeds from VELDRANE_RANDOM_PLAY_FIRST (default 1000)
// and VELDRANE_RANDOM_PLAY_STEPS=n makes each sequence n steps long.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/city_life/city_app_fixture.h"
#include "app/city_life/city_message_pumps.h"
#include "app/city_life/saved_city_records.h"
#include "framework/commands/kw_command_server.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/developer/vx9_prop_developer.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/flora/vx9_flora_occupant.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/timers/vx9_prop_timers.h"
#include "props/vx_property_help.h"
#include "render/lighting/vx9_lighting_tuning.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "util/data/kw_variant.h"

using namespace citylife;

namespace randomplay {

// The sizes of the cities founded (the first of them the first city's).
constexpr float kCitySizes[] = {1024.0f, 512.0f, 2048.0f};
constexpr uint32 kPlainProp = 0x5100;
constexpr uint32 kTreeType = 0x7E57F10A;
constexpr uint32 kSteps = 70;
constexpr uint32 kSeeds[] = {1, 2, 3, 4};
// The 24-hour clock's smallest step, in game seconds, and the frames between its idle turns.
constexpr int64 kClockStepSeconds = 61;
constexpr double kIdleTurnFrames = 4;

// ---- What the player does ----

enum class Op {
    PlaceProp, // a: kind of prop, b, c: position, d: size
    PlaceTree, // b, c: position
    Bulldoze,  // a: which occupant
    Move,      // a: which occupant, b, c: where to
    SetGround, // a, b: vertex, c: side, d: height
    Brush,     // a: brush, b, c: place, d: strength and size
    RaiseAll,  // a: up or down
    SeaLevel,  // a: up or down
    RunFrames, // a: frames
    Pause,     // pause or resume
    Speed,     // a: speed
    Hour,      // a: hour
    Rename,    // a: which name
    Save,
    SaveAndLoad,
    SaveRunAhead,  // a: days (or, paused, frames) run after the save and after the load
    LoadEarlier,   // a: which earlier save
    NewCity,       // a: the city's size
    CloseAndLoad,  // a: which earlier save, loaded with no city open
    Command,       // a: which terrain text command, b, c, d: its numbers
    PlaceBuilding, // a: building type, b, c: position, d: size
    kCount
};

struct Step {
    Op op;
    uint32 a = 0, b = 0, c = 0, d = 0;
};

const char* NameOf(Op op) {
    static const char* const names[] = {
        "PlaceProp",   "PlaceTree",    "Bulldoze",    "Move",    "SetGround",    "Brush",   "RaiseAll",
        "SeaLevel",    "RunFrames",    "Pause",       "Speed",   "Hour",         "Rename",  "Save",
        "SaveAndLoad", "SaveRunAhead", "LoadEarlier", "NewCity", "CloseAndLoad", "Command", "PlaceBuilding"};
    static_assert(sizeof(names) / sizeof(names[0]) == size_t(Op::kCount));
    return names[size_t(op)];
}

// A step as it is written in a plain test that plays it again.
std::string Describe(const Step& s) {
    std::ostringstream out;
    out << "{Op::" << NameOf(s.op) << ", " << s.a << "u, " << s.b << "u, " << s.c << "u, " << s.d << "u}";
    return out.str();
}

// A sequence of the seed: mostly building and running, now and then a save or a new city.
std::vector<Step> Sequence(uint32 seed, uint32 count) {
    std::mt19937 rng(seed);
    // Weights of the operations, in their order.
    const std::vector<int> weights = {14, 6, 8, 6, 4, 5, 1, 1, 12, 3, 2, 3, 1, 2, 3, 2, 2, 1, 1, 4, 4};
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    std::vector<Step> steps;
    for (uint32 i = 0; i < count; ++i)
        steps.push_back({Op(pick(rng)), uint32(rng()), uint32(rng()), uint32(rng()), uint32(rng())});
    return steps;
}

// ---- The city as the test sees it ----

// One occupant filed in the city: what the player placed, by value.
struct Thing {
    uint32 kind = 0; // the occupant type
    uint32 type = 0; // the prop or flora type
    std::vector<float> box;
    uint32 timers = 0; // which of the timers' lists it belongs in (bits)
    friend auto operator<=>(const Thing&, const Thing&) = default;
};

enum : uint32 { kNightList = 1, kTimeOfDayList = 2, kDateList = 4, kSignList = 8 };

// Everything the player sees of a city, for the save and load comparisons. (Not the water: the
// starter data of this test has no brushes to make any; CityTerrainBrushes keeps a lake and a spring.)
struct Snapshot {
    CityState state;
    std::string mayor;
    bool paused = false;
    int32 speed = 0;
    std::vector<std::tuple<Thing, uint32, uint32>> things; // with the state and the timer bits
    std::vector<float> ground;
    float seaLevel = 0;
    bool night = false;
    uint32 pendingSwitch = 0;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// The first difference of two snapshots, in words.
std::string Difference(const Snapshot& a, const Snapshot& b) {
    std::ostringstream out;
    if (!(a.state == b.state)) {
        PrintTo(a.state, &out);
        out << " against ";
        PrintTo(b.state, &out);
    } else if (a.mayor != b.mayor) {
        out << "mayor " << a.mayor << " against " << b.mayor;
    } else if (a.paused != b.paused || a.speed != b.speed) {
        out << "paused " << a.paused << " speed " << a.speed << " against " << b.paused << " " << b.speed;
    } else if (a.things != b.things) {
        out << a.things.size() << " occupants against " << b.things.size();
        for (size_t i = 0; i < std::min(a.things.size(), b.things.size()); ++i)
            if (a.things[i] != b.things[i]) {
                const auto& [t, s, bits] = a.things[i];
                const auto& [u, s2, bits2] = b.things[i];
                out << "; the " << i << "th differs: type " << std::hex << t.type << "/" << u.type << std::dec
                    << " state " << s << "/" << s2 << " timer bits " << bits << "/" << bits2 << " box";
                for (size_t k = 0; k < t.box.size() && k < u.box.size(); ++k)
                    out << " " << t.box[k] << "/" << u.box[k];
                break;
            }
    } else if (a.ground != b.ground) {
        for (size_t i = 0; i < std::min(a.ground.size(), b.ground.size()); ++i)
            if (a.ground[i] != b.ground[i]) {
                out << "ground vertex " << i << ": " << a.ground[i] << " against " << b.ground[i];
                break;
            }
        if (a.ground.size() != b.ground.size())
            out << "ground of " << a.ground.size() << " vertices against " << b.ground.size();
    } else if (a.seaLevel != b.seaLevel) {
        out << "sea level " << a.seaLevel << " against " << b.seaLevel;
    } else {
        out << "night " << a.night << " switch " << a.pendingSwitch << " against " << b.night << " "
            << b.pendingSwitch;
    }
    return out.str();
}

// What broke: a short name of the invariant (kept while shrinking) and the details.
struct Failure {
    size_t step = 0;
    std::string invariant;
    std::string details;
};

// One game started over the test data folder, driven by steps, checked after each.
class Game {
public:
    Game() {
        // The renderer's light tuning is kept for the whole program: an earlier test's data would
        // decide when night falls here, and with it the props' day and night switches.
        VX9ResetLightingTuning();
        AddStartingData(folder);
        started.emplace(folder, "-AllowMultipleInstances -backgroundLoader:off");
        if (!started->started)
            return;
        fw = started->fw;
        app = started->app;
        app->SetPopupDialogsEnabled(false);
        cJNString regions;
        app->GetRegionsDirectory(regions);
        regionsFolder = regions.str();
        slotsFolder = folder.UserDirectory() + "slots/";
        std::filesystem::create_directories(slotsFolder);
    }
    ~Game() {
        ReleaseHeld();
        started.reset();
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    bool Started() const { return app != nullptr; }

    // Plays the steps from a new city; the first invariant broken, if any.
    std::optional<Failure> Play(const std::vector<Step>& steps) {
        if (!Found())
            return Failure{0, "founding", "no city could be founded"};
        if (std::string broken = Check(); !broken.empty())
            return Failure{0, Key(broken), broken};
        for (size_t i = 0; i < steps.size(); ++i) {
            std::string broken = Do(steps[i]);
            if (broken.empty())
                broken = Check();
            if (!broken.empty())
                return Failure{i + 1, Key(broken), broken};
        }
        return std::nullopt;
    }

private:
    // The name of the invariant: the words before the first colon.
    static std::string Key(const std::string& broken) { return broken.substr(0, broken.find(':')); }

    cIVX9City* City() const { return app->GetCity(); }
    cVX9OccupantManager* Manager() const { return static_cast<cVX9OccupantManager*>(QP::spOccupantManager); }
    cILNDTerrain* Terrain() const { return City() ? City()->GetTerrain() : nullptr; }

    void Frames(uint32 n) {
        for (uint32 i = 0; i < n; ++i) {
            clock.AdvanceMs(100);
            fw->OnIdle();
        }
    }

    // ---- founding, closing and the references the test keeps ----

    bool Found(float size = kCitySizes[0]) {
        app->GetNewCitySpecification()->citySize = size;
        if (!app->NewCity() || City() == nullptr)
            return false;
        ++cities;
        City()->SetCityName(cJNString(("Random " + std::to_string(cities)).c_str()));
        Frames(1);
        City()->GetSimulator()->SetSimSpeed(2);
        model.clear();
        return QP::spOccupantManager != nullptr && Terrain() != nullptr;
    }

    // Every occupant the test made is let go by the city it was in, once that city is gone: only
    // the test's own reference is left.
    std::string CheckHeldAfterClose() {
        for (cIVX9Occupant* o : held) {
            const uint32 refs = o->AddRef() - 1;
            o->Release();
            if (refs != 1)
                return "leak: an occupant of a city that was closed is still held " +
                       std::to_string(refs - 1) + " more times";
        }
        ReleaseHeld();
        return "";
    }
    void ReleaseHeld() {
        for (cIVX9Occupant* o : held)
            o->Release();
        held.clear();
    }

    // ---- the steps ----

    float CitySize() const { return City()->SizeX(); }

    float Position(uint32 r, float size) const {
        // On 1/8 of a unit, from a little outside the city to a little past its far edge; most
        // inside, a few across the edge, and one in sixteen far out, where nothing can be filed.
        if (r >> 28 == 0xF)
            return (r & 1) ? -6000.0f : 12000.0f;
        const float span = CitySize() + 48.0f;
        return std::round((float(r % 1000000) / 1000000.0f * span - 24.0f - size / 2) * 8.0f) / 8.0f;
    }

    // The city's occupants of the model's kinds, each with a reference (sorted by value).
    std::vector<cIVX9Occupant*> Occupants() const {
        std::vector<cIVX9Occupant*> out;
        if (Manager() == nullptr)
            return out;
        const float lo[3] = {-1.0e7f, -1.0e7f, -1.0e7f}, hi[3] = {1.0e7f, 1.0e7f, 1.0e7f};
        for (uint32 type : {kVX9OccupantTypeProp, kVX9OccupantTypeFlora, kVX9OccupantTypeBuilding}) {
            tVX9OccupantList list;
            if (Manager()->GetOccupantsByBBox(list, lo, hi, type, 0xFFFFFFFF))
                out.insert(out.end(), list.begin(), list.end());
        }
        std::sort(out.begin(), out.end(),
                  [](cIVX9Occupant* a, cIVX9Occupant* b) { return ThingOf(a) < ThingOf(b); });
        return out;
    }
    static void Release(std::vector<cIVX9Occupant*>& list) {
        for (cIVX9Occupant* o : list)
            o->Release();
        list.clear();
    }

    static Thing ThingOf(cIVX9Occupant* o) {
        Thing t;
        t.kind = o->GetType();
        float lo[3], hi[3];
        o->GetBoundingBox(lo, hi);
        t.box = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
        if (t.kind == kVX9OccupantTypeFlora) {
            void* face = nullptr;
            if (o->QueryInterface(kIVX9FloraOccupantIID, &face) && face) {
                t.type = static_cast<cIVX9FloraOccupant*>(face)->GetFloraType();
                static_cast<cIVX9FloraOccupant*>(face)->Release();
            }
            return t;
        }
        if (t.kind == kVX9OccupantTypeBuilding) {
            void* face = nullptr;
            if (o->QueryInterface(kIVX9BuildingOccupantIID, &face) && face) {
                t.type = static_cast<cIVX9BuildingOccupant*>(face)->GetBuildingType();
                static_cast<cIVX9BuildingOccupant*>(face)->Release();
            }
            return t;
        }
        void* face = nullptr;
        if (o->QueryInterface(kIVX9PropOccupantIID, &face) && face) {
            auto* prop = static_cast<cIVX9PropOccupant*>(face);
            t.type = prop->GetPropType();
            prop->Release();
        }
        const cIVXPropertyHolder* holder = o->AsPropertyHolder();
        uint8 night = 0;
        std::vector<float> window;
        if (holder && cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyNightChange, night) && night == 1)
            t.timers |= kNightList;
        if (holder && cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyTimeOfDayWindow, window) &&
            window.size() >= 2 && window[0] != window[1])
            t.timers |= kTimeOfDayList;
        if (holder && holder->HasProperty(kVX9PropertyDateWindow))
            t.timers |= kDateList;
        if (t.type == kVX9PropTypeSignpost)
            t.timers |= kSignList;
        // Signposts stand on the ground, which moves under them: only their place on the map counts.
        if (t.type == kVX9PropTypeSignpost)
            t.box[1] = t.box[4] = 0;
        return t;
    }

    std::string PlaceProp(const Step& s) {
        const uint32 kind = s.a % 5;
        // Mostly up to four cells of the map a side, some flat as a line (no width), one in sixteen
        // as wide as half the city.
        float w = float(s.d % 65), d = float((s.d >> 8) % 65);
        if ((s.d >> 16) % 16 == 0)
            w = d = std::round(CitySize() / 2 * float((s.d >> 20) % 100) / 100.0f);
        const float x = Position(s.b, w), z = Position(s.c, d);
        auto* prop = new cVX9PropOccupant;
        prop->AddRef();
        prop->SetPropType(kind == 4 ? kVX9PropTypeSignpost : kPlainProp);
        const float lo[3] = {x, 0, z}, hi[3] = {x + w, 16, z + d};
        prop->SetBoundingBox(lo, hi);
        if (!prop->Init()) {
            prop->Release();
            return "placing: a prop did not start";
        }
        cIVXPropertyHolder* holder = prop->AsPropertyHolder();
        if (kind == 1)
            cVXPropertyHelp::SetPropertyValue(holder, kVX9PropertyNightChange, uint8(1));
        if (kind == 2)
            cVXPropertyHelp::SetPropertyValue(
                holder, kVX9PropertyTimeOfDayWindow,
                std::vector<float>{float(s.d % 24), float((s.d + 5) % 24) + 0.5f});
        if (kind == 3) {
            cVXPropertyHelp::SetPropertyValue(holder, kVX9PropertyDateWindow, std::vector<uint32>{3});
            cVXPropertyHelp::SetPropertyValue(holder, kVX9PropertyDateDuration, uint32(1 + s.d % 2));
        }
        return File(prop);
    }

    std::string PlaceBuilding(const Step& s) {
        // Whole cells, as lots are.
        const float w = float(16 * (1 + s.d % 4)), d = float(16 * (1 + (s.d >> 4) % 4));
        const float x = std::floor(Position(s.b, w) / 16) * 16, z = std::floor(Position(s.c, d) / 16) * 16;
        auto* building = new cVX9BuildingOccupant;
        building->AddRef();
        building->SetBuildingType(0x7E570000 + s.a % 4);
        const float lo[3] = {x, 0, z}, hi[3] = {x + w, float(8 + s.d % 60), z + d};
        building->SetBoundingBox(lo, hi);
        return File(building);
    }

    std::string PlaceTree(const Step& s) {
        auto* tree = new cVX9FloraOccupant;
        tree->AddRef();
        tree->SetFloraType(kTreeType);
        const float at[3] = {Position(s.b, 2), 0, Position(s.c, 2)};
        tree->SetPosition(at);
        return File(tree);
    }

    // Files a new occupant (the caller's reference passes to the test's list).
    std::string File(cIVX9Occupant* o) {
        float lo[3], hi[3];
        o->GetBoundingBox(lo, hi);
        const bool inside = lo[0] >= 0 && lo[2] >= 0 && hi[0] <= CitySize() && hi[2] <= CitySize();
        const bool filed = Manager()->InsertOccupant(o, 0);
        held.push_back(o);
        if (inside && !filed)
            return "placing: an occupant wholly inside the city was refused";
        if (filed)
            model.push_back(ThingOf(o));
        return "";
    }

    std::string Bulldoze(const Step& s) {
        std::vector<cIVX9Occupant*> all = Occupants();
        if (all.empty())
            return "";
        cIVX9Occupant* o = all[s.a % all.size()];
        const Thing t = ThingOf(o);
        const bool removed = Manager()->RemoveOccupant(o, true, 0);
        Release(all);
        if (!removed)
            return "bulldozing: a filed occupant could not be removed";
        model.erase(std::find(model.begin(), model.end(), t));
        return "";
    }

    std::string Move(const Step& s) {
        std::vector<cIVX9Occupant*> all = Occupants();
        if (all.empty())
            return "";
        cIVX9Occupant* o = all[s.a % all.size()];
        const Thing before = ThingOf(o);
        float lo[3], hi[3];
        o->GetBoundingBox(lo, hi);
        float at[3];
        o->GetPosition(at);
        // Anywhere in the city (the box kept inside it).
        const float w = hi[0] - lo[0], d = hi[2] - lo[2];
        at[0] += std::clamp(Position(s.b, w), 0.0f, CitySize() - w) - lo[0];
        at[2] += std::clamp(Position(s.c, d), 0.0f, CitySize() - d) - lo[2];
        o->SetPosition(at);
        const bool moved = Manager()->MoveOccupant(o, true);
        const Thing after = ThingOf(o);
        Release(all);
        if (!moved)
            return "moving: a filed occupant could not be moved inside the city";
        *std::find(model.begin(), model.end(), before) = after;
        return "";
    }

    std::string SetGround(const Step& s) {
        const int32 n = Terrain()->CellCountX();
        const int32 x = int32(s.a % uint32(n + 1)), z = int32(s.b % uint32(n + 1)), side = int32(s.c % 4);
        const float height = float(s.d % 400) - 50.0f;
        Terrain()->SetAltitude(LNDRect{x, z, std::min(x + side, n), std::min(z + side, n)}, height, true, 0);
        return "";
    }

    std::string Brush(const Step& s) {
        uint32 id = 0;
        if (!Terrain()->GetBrushExemplarID(eLNDBrushType(s.a % kBrushTypeCount), id))
            return "";
        tLNDBrushParameters p;
        // A click, or a drag from up to a few cells away.
        const uint32 size = uint32(CitySize());
        p.currentX = float(s.b % size);
        p.currentZ = float(s.c % size);
        p.previousX = std::clamp(p.currentX + float(int32(s.b >> 24) % 64 - 32), 0.0f, float(size - 1));
        p.previousZ = std::clamp(p.currentZ + float(int32(s.c >> 24) % 64 - 32), 0.0f, float(size - 1));
        p.strength = float(s.d % 100) / 50.0f - 1.0f;
        p.size = 0.5f + float((s.d >> 8) % 5) / 2.0f;
        p.targetAltitude = float((s.d >> 16) % 300);
        Terrain()->BeginBrushScrub(id, 0);
        Terrain()->ApplyBrush(id, p);
        Terrain()->EndBrushScrub(id, 0);
        return "";
    }

    std::string RunFrames(uint32 frames) {
        const uint32 date = City()->GetSimulator()->GetSimDateNumber();
        const bool paused = City()->GetSimulator()->IsAnyPaused();
        Frames(frames);
        const uint32 now = City()->GetSimulator()->GetSimDateNumber();
        if (now < date)
            return "clock: the date went back while the city ran";
        if (paused && now != date)
            return "clock: the date moved on while the game was paused";
        return "";
    }

    std::string Save() {
        const Snapshot before = Take();
        if (!app->SaveCity(false))
            return "saving: a save failed";
        const Snapshot after = Take();
        if (!(before == after))
            return "saving: a save changed the city: " + Difference(before, after);
        // Kept aside, with what it held, for a later load.
        const std::string slot = slotsFolder + "slot " + std::to_string(slots.size()) + ".vx9";
        cJNString path;
        City()->GetCitySaveFilePath(path);
        const std::filesystem::path saved(path.str());
        if (saved.parent_path().string() + "/" != regionsFolder)
            return "saving: the city was saved outside its folder, to " + saved.string();
        std::error_code error;
        std::filesystem::copy_file(path.str(), slot, std::filesystem::copy_options::overwrite_existing,
                                   error);
        if (error)
            return "saving: the saved file is not where the city says: " + std::string(path.str());
        slots.push_back({slot, after, model});
        return "";
    }

    // Loads a copy of the slot's file (the slot stays as it was for later loads).
    std::string Load(size_t index) {
        const Slot& slot = slots[index];
        const std::string copy = regionsFolder + "Loaded " + std::to_string(loads++) + ".vx9";
        std::error_code error;
        std::filesystem::copy_file(slot.path, copy, std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            return "loading: the saved file could not be copied";
        if (!app->LoadCity(cJNString(copy.c_str()), nullptr) || City() == nullptr)
            return "loading: a city that saved did not load";
        ++cities;
        if (std::string broken = CheckHeldAfterClose(); !broken.empty())
            return broken;
        model = slot.model;
        const Snapshot now = Take();
        if (!(now == slot.snapshot))
            return "loading: the loaded city is not the city that was saved: " +
                   Difference(slot.snapshot, now);
        return "";
    }

    // The city just loaded from the slot, saved again before it runs, writes the slot's records.
    std::string SaveAgain(size_t index) {
        if (!app->SaveCity(false))
            return "saving: a loaded city could not be saved again";
        cJNString path;
        City()->GetCitySaveFilePath(path);
        const SavedRecords first = SavedRecordsOf(slots[index].path), again = SavedRecordsOf(path.str());
        if (first.empty())
            return "saving again: the saved file holds no records";
        if (first.size() != again.size())
            return "saving again: the loaded city writes " + std::to_string(again.size()) +
                   " records, the file it came from holds " + std::to_string(first.size());
        for (const auto& [key, bytes] : first) {
            const auto it = again.find(key);
            if (it == again.end() || it->second != bytes) {
                std::ostringstream out;
                out << "saving again: the loaded city writes record " << std::hex << std::get<0>(key) << "/"
                    << std::get<1>(key) << "/" << std::get<2>(key) << std::dec
                    << (it == again.end() ? " not at all" : " otherwise");
                return out.str();
            }
        }
        return "";
    }

    // Runs until the date is `date` (false when it does not come in a bounded time).
    bool RunUntil(uint32 date) {
        for (int i = 0; i < 4000 && City()->GetSimulator()->GetSimDateNumber() < date; ++i)
            Frames(1);
        return City()->GetSimulator()->GetSimDateNumber() == date;
    }

    // The days, and the time of day, run on the frames' real time: a day falls due a day length
    // after the last one began (so a day paused long falls due as soon as the game goes on), and
    // the clock steps by at least a game minute on its idle turns. Neither the part of a day nor
    // the part of a step under way at a save is kept, so the same frames after a save and after
    // the load may end a day or a step apart. The days after a load are therefore run to the same
    // date and then compared, leaving out the time of day and the states of the props that follow
    // the hour; a paused city runs frames, which move nothing but the clock, by at most a step.
    std::string SaveRunAhead(uint32 a) {
        if (std::string broken = Save(); !broken.empty())
            return broken;
        const size_t slot = slots.size() - 1;
        const bool paused = City()->GetSimulator()->IsAnyPaused();
        const uint32 date = City()->GetSimulator()->GetSimDateNumber() + 1 + a % 3;
        const uint32 frames = 1 + a % 20;
        if (paused)
            Frames(frames);
        else if (!RunUntil(date))
            return "running on: the days do not run after a save";
        Snapshot ahead = Take();
        if (std::string broken = Load(slot); !broken.empty())
            return broken;
        if (City()->GetSimulator()->IsAnyPaused() != paused)
            return "loading: the pause was not kept";
        if (paused)
            Frames(frames);
        else if (!RunUntil(date))
            return "running on: the days do not run after a load";
        Snapshot again = Take();
        if (paused) {
            float magnification = 0;
            City()->Get24HourClock()->GetTimeMagnification(magnification);
            const double perFrame = double(magnification) * 0.1;
            const int64 step =
                perFrame > 0
                    ? int64((std::ceil(double(kClockStepSeconds) / perFrame) + kIdleTurnFrames) * perFrame)
                    : kClockStepSeconds;
            const int64 off = int64(again.state.timeOfDay) - int64(ahead.state.timeOfDay);
            if (off < -step || off > step)
                return "running on: the time of day after a load is " + std::to_string(off) +
                       " seconds off the time after the save (steps of " + std::to_string(step) + ")";
        }
        for (Snapshot* s : {&ahead, &again}) {
            s->state.timeOfDay = 0;
            s->night = false;
            s->pendingSwitch = 0;
            for (auto& [thing, state, bits] : s->things)
                if (thing.timers & (kNightList | kTimeOfDayList))
                    state = bits = 0;
        }
        if (!(ahead == again))
            return "running on: the days after a load ran otherwise than after the save: " +
                   Difference(ahead, again);
        return "";
    }

    std::string Do(const Step& s) {
        cIVX9Simulator* sim = City()->GetSimulator();
        switch (s.op) {
        case Op::PlaceProp:
            return PlaceProp(s);
        case Op::PlaceTree:
            return PlaceTree(s);
        case Op::Bulldoze:
            return Bulldoze(s);
        case Op::Move:
            return Move(s);
        case Op::SetGround:
            return SetGround(s);
        case Op::Brush:
            return Brush(s);
        case Op::RaiseAll:
            Terrain()->ChangeTerrainLevel(s.a % 2 == 0, Terrain()->GetDefaultTerrainRaiseLowerAmount());
            return "";
        case Op::SeaLevel:
            Terrain()->ChangeSeaLevel(s.a % 2 == 0);
            return "";
        case Op::RunFrames:
            return RunFrames(1 + s.a % 30);
        case Op::Pause:
            if (sim->IsPaused())
                sim->Resume();
            else
                sim->Pause();
            return "";
        case Op::Speed:
            sim->SetSimSpeed(int32(1 + s.a % 3));
            return "";
        case Op::Hour:
            City()->Get24HourClock()->SetHour(s.a % 24);
            return "";
        case Op::Rename: {
            // Mostly plain names; now and then one that is no file name as it stands.
            static const char* const odd[] = {"../../Outside", "a/b\\c",         "",           "..",
                                              "Ünïcødé Town",  "tab\tand\nline", "con:*?<>|\""};
            std::string text = "Name " + std::to_string(s.a % 1000);
            if (s.a % 4 == 0)
                text = odd[(s.a / 4) % std::size(odd)];
            else if (s.a % 16 == 1)
                text = std::string(300, 'x');
            if (s.b % 3 == 0)
                City()->SetCityName(cJNString(text.c_str()));
            else if (s.b % 3 == 1)
                City()->SetMayorName(cJNString(text.c_str()));
            else
                City()->SetCityDescription(cJNString(text.c_str()));
            return "";
        }
        case Op::Save:
            return Save();
        case Op::SaveAndLoad:
            if (std::string broken = Save(); !broken.empty())
                return broken;
            if (std::string broken = Load(slots.size() - 1); !broken.empty())
                return broken;
            return SaveAgain(slots.size() - 1);
        case Op::SaveRunAhead:
            return SaveRunAhead(s.a);
        case Op::LoadEarlier:
            return slots.empty() ? "" : Load(s.a % slots.size());
        case Op::NewCity:
            if (!app->CloseCity())
                return "closing: the city did not close";
            if (!Found(kCitySizes[s.a % std::size(kCitySizes)]))
                return "founding: no new city could be founded";
            return CheckHeldAfterClose();
        case Op::CloseAndLoad:
            if (slots.empty())
                return "";
            if (!app->CloseCity() || City() != nullptr)
                return "closing: the city did not close";
            return Load(s.a % slots.size());
        case Op::Command:
            return Command(s);
        case Op::PlaceBuilding:
            return PlaceBuilding(s);
        case Op::kCount:
            break;
        }
        return "";
    }

    // The terrain's text commands, as a script or the command port sends them: numbers anywhere
    // near the city and now and then far past it. A command refused changes nothing; the checks
    // after the step hold either way.
    std::string Command(const Step& s) {
        // Vertices up to a few past the far edge; positions up to a little past the city.
        const uint32 n = uint32(Terrain()->CellCountX() + 6), far = uint32(CitySize()) + 76;
        const auto number = [far](uint32 r) {
            switch (r % 8) {
            case 0:
                return std::string("-1");
            case 1:
                return std::string("1e9");
            default:
                return std::to_string(int32(r % far) - 20);
            }
        };
        const std::string x = number(s.b), z = number(s.c), h = std::to_string(int32(s.d % 500) - 100);
        std::string text;
        switch (s.a % 8) {
        case 5: {
            // The cheats that set the date (a game without its debug functions refuses it) and the
            // hour, with days and hours that are none now and then; and the one that halts and
            // starts the clock.
            const uint32 month = 1 + s.b % 12, day = 1 + s.c % 31;
            text = "ExecuteCheat DayMark " + std::to_string(s.d % 16 == 0 ? 13 : month) + " " +
                   std::to_string(day);
            if (s.d % 2 == 0)
                text += " " + std::to_string(s.d % 8 == 0 ? 0 : 1995 + s.d % 60);
            break;
        }
        case 6:
            text = "ExecuteCheat HourCheckNow " + std::to_string(s.b % 26);
            break;
        case 7:
            text = s.b % 2 ? "ExecuteCheat Haltclock" : "ExecuteCheat Haltclock resume";
            break;
        case 0:
            text = "SetCellAltitude " + std::to_string(s.b % n) + " " + std::to_string(s.c % n) + " " + h;
            break;
        case 1:
            text = "SetCellAltitude " + std::to_string(s.b % n) + " " + std::to_string(s.c % n) + " " +
                   std::to_string(s.b % n + s.d % 4) + " " + std::to_string(s.c % n + s.d % 3) + " " + h;
            break;
        case 2: {
            // A question: the height it answers is the vertex's. ("SetAltitude" is left out: it does
            // not redraw the ground, so the height range it leaves stands until the next redraw.)
            const uint32 vx = s.b % (n - 4), vz = s.c % (n - 4);
            const std::string asked = "GetCellAltitude " + std::to_string(vx) + " " + std::to_string(vz);
            float answer = 0;
            const int32 status = Ask(asked.c_str(), answer);
            const bool inside =
                vx <= uint32(Terrain()->CellCountX()) && vz <= uint32(Terrain()->CellCountZ());
            if (inside != (status == kKWCommandStatusDone))
                return "commands: \"" + asked + "\" answers status " + std::to_string(status);
            if (inside && answer != Terrain()->GetAltitudeAtVertex(int32(vx), int32(vz)))
                return "commands: \"" + asked + "\" answers " + std::to_string(answer) +
                       ", the vertex is at " +
                       std::to_string(Terrain()->GetAltitudeAtVertex(int32(vx), int32(vz)));
            return "";
        }
        case 3:
            text = "SetSeaLevel " + std::to_string(int32(s.d % 260) - 30);
            break;
        default: {
            uint32 id = 0;
            Terrain()->GetBrushExemplarID(eLNDBrushType(s.d % kBrushTypeCount), id);
            text = "ApplyTerrainBrush " + std::to_string(id) + " " + x + " " + z + " " + x + " " + z + " " +
                   std::to_string(float(s.d % 7) - 3.0f) + " " + std::to_string(float(s.d % 5) / 2.0f);
            break;
        }
        }
        float answer = 0;
        if (Ask(text.c_str(), answer) < 0)
            return "commands: there is no command server";
        return "";
    }

    // Runs a text command; its status (-1 without a command server) and its first answer as a number.
    static int32 Ask(const char* text, float& answer) {
        cIKWCommandServer* server = QP::spCommandServer;
        cJNAutoRefCount<cIKWCommandParameterSet> out;
        if (server == nullptr || !server->CreateCommandParameterSet(out.AsPPTypeParam()))
            return -1;
        const int32 status = server->ExecuteCommand(text, kKWCommandTextToNul, out);
        if (cIKWVariant* first = out->GetParameter(0))
            first->GetValFloat32(answer);
        return status;
    }

    // ---- the invariants ----

    std::string Check() {
        if (City() == nullptr || Manager() == nullptr || Terrain() == nullptr)
            return "city: the city or one of its parts is gone";
        // The news of insertions and removals is posted: the books are checked once it is in.
        VX9PumpCityMessages();
        if (std::string broken = CheckBooks(); !broken.empty())
            return broken;
        if (std::string broken = CheckCells(); !broken.empty())
            return broken;
        if (std::string broken = CheckTimers(); !broken.empty())
            return broken;
        if (std::string broken = CheckGround(); !broken.empty())
            return broken;
        return CheckBulldozed();
    }

    std::string CheckBooks() {
        std::vector<cIVX9Occupant*> all = Occupants();
        std::vector<Thing> found;
        for (cIVX9Occupant* o : all)
            found.push_back(ThingOf(o));
        Release(all);
        std::vector<Thing> expected = model;
        std::sort(expected.begin(), expected.end());
        if (found != expected)
            return "books: the city holds " + std::to_string(found.size()) + " occupants, the model " +
                   std::to_string(expected.size());
        if (Manager()->GetOccupantCount() != model.size())
            return "books: the occupant manager counts " + std::to_string(Manager()->GetOccupantCount()) +
                   " occupants, the city holds " + std::to_string(model.size());
        const auto props = std::count_if(model.begin(), model.end(),
                                         [](const Thing& t) { return t.kind == kVX9OccupantTypeProp; });
        if (const int64 counted = CommandCount("GetOccupantCount Prop"); counted != props)
            return "books: the text command counts " + std::to_string(counted) + " props, the city holds " +
                   std::to_string(props);
        return "";
    }

    int64 CommandCount(const char* text) const {
        cIKWCommandServer* server = QP::spCommandServer;
        cJNAutoRefCount<cIKWCommandParameterSet> out;
        if (server == nullptr || !server->CreateCommandParameterSet(out.AsPPTypeParam()))
            return -1;
        if (server->ExecuteCommand(text, kKWCommandTextToNul, out) != kKWCommandStatusDone)
            return -2;
        cIKWVariant* first = out->GetParameter(0);
        uint32 value = 0;
        if (first == nullptr || !first->GetValUint32(value))
            return -3;
        return value;
    }

    // World cell of a position, apart from the manager's code: 64 units a cell, the city's corner at
    // cell 64, a position just short of a cell's edge (by less than 0.064) already in the next.
    static int32 CellOf(double p) { return static_cast<int32>(std::floor((p + 4096.0) / 64.0 + 0.001)); }

    struct CellRect {
        int32 x0, z0, x1, z1;
    };
    // The cells an occupant's box covers by the box rule: the box pulled in by 0.1 on a side longer
    // than 1, each end in the cell that holds it.
    static CellRect CellsOf(cIVX9Occupant* o) {
        float lo[3], hi[3];
        o->GetBoundingBox(lo, hi);
        double x0 = lo[0], z0 = lo[2], x1 = hi[0], z1 = hi[2];
        if (x1 - x0 > 1.0)
            x0 += 0.1, x1 -= 0.1;
        if (z1 - z0 > 1.0)
            z0 += 0.1, z1 -= 0.1;
        return {CellOf(x0), CellOf(z0), CellOf(x1), CellOf(z1)};
    }

    std::string CheckCells() {
        // Every cell over the city, one ring around it and every cell a box covers, by list. An
        // occupant is listed in exactly the cells of its box; the cells beyond these hold nothing if
        // the manager files no more occupants than are listed here.
        std::vector<cIVX9Occupant*> all = Occupants();
        std::map<cIVX9Occupant*, CellRect> boxes;
        CellRect scan{CellOf(-64.0), CellOf(-64.0), CellOf(CitySize() + 63.0), CellOf(CitySize() + 63.0)};
        for (cIVX9Occupant* o : all) {
            const CellRect r = CellsOf(o);
            boxes[o] = r;
            scan = {std::min(scan.x0, r.x0), std::min(scan.z0, r.z0), std::max(scan.x1, r.x1),
                    std::max(scan.z1, r.z1)};
        }
        std::map<cIVX9Occupant*, std::set<std::pair<int32, int32>>> cellsOf;
        std::string broken;
        for (int32 x = scan.x0; x <= scan.x1 && broken.empty(); ++x)
            for (int32 z = scan.z0; z <= scan.z1 && broken.empty(); ++z) {
                tVX9OccupantList list;
                const int32 lo[2] = {x, z}, hi[2] = {x, z};
                if (!Manager()->GetOccupantsByOccupantManagerCells(list, lo, hi, uint32(0), 0xFFFFFFFF))
                    broken = "cells: a cell query failed";
                if (list.empty() != Manager()->IsCellEmpty(x, z))
                    broken = "cells: cell " + std::to_string(x) + "," + std::to_string(z) +
                             " says it is empty against what it lists";
                for (cIVX9Occupant* o : list)
                    if (!cellsOf[o].insert({x, z}).second)
                        broken = "cells: a cell lists an occupant twice";
                Manager()->ReleaseOccupantList(list);
            }
        for (const auto& [o, cells] : cellsOf)
            if (broken.empty() && !boxes.count(o))
                broken = "cells: a cell lists an occupant the city's queries do not find";
        for (const auto& [o, r] : boxes) {
            if (!broken.empty())
                break;
            std::set<std::pair<int32, int32>> expected;
            for (int32 x = r.x0; x <= r.x1; ++x)
                for (int32 z = r.z0; z <= r.z1; ++z)
                    expected.insert({x, z});
            if (cellsOf[o] != expected) {
                float lo[3], hi[3];
                o->GetBoundingBox(lo, hi);
                std::ostringstream out;
                out << "cells: an occupant at " << lo[0] << "," << lo[2] << " to " << hi[0] << "," << hi[2]
                    << " is filed in " << cellsOf[o].size() << " cells, its box covers " << expected.size();
                broken = out.str();
            }
        }
        Release(all);
        return broken;
    }

    std::string CheckTimers() {
        if (QP::spPropDeveloper == nullptr)
            return "";
        const cVX9PropTimers& timers = static_cast<cVX9PropDeveloper*>(QP::spPropDeveloper)->Timers();
        std::vector<cIVX9Occupant*> all = Occupants();
        std::string broken;
        const auto same = [&](const std::vector<cIVX9PropOccupant*>& list, uint32 bit, const char* name) {
            std::multiset<const void*> listed, expected;
            for (cIVX9PropOccupant* p : list)
                listed.insert(p->AsOccupant());
            for (cIVX9Occupant* o : all)
                if (ThingOf(o).timers & bit)
                    expected.insert(o);
            if (broken.empty() && listed != expected)
                broken = std::string("timers: the ") + name + " list holds " + std::to_string(listed.size()) +
                         " props, the city " + std::to_string(expected.size());
        };
        same(timers.NightChangeProps(), kNightList, "night");
        same(timers.TimeOfDayProps(), kTimeOfDayList, "time of day");
        same(timers.DateProps(), kDateList, "date");
        same(timers.SignsAndLabels(), kSignList, "signs");
        Release(all);
        return broken;
    }

    std::string CheckGround() {
        cILNDTerrain* t = Terrain();
        const int32 nx = t->CellCountX(), nz = t->CellCountZ();
        float lo = 1e30f, hi = -1e30f;
        for (int32 x = 0; x <= nx; ++x)
            for (int32 z = 0; z <= nz; ++z) {
                // (Heights set outright are not held to the allowed range, only raising and lowering.)
                const float a = t->GetAltitudeAtVertex(x, z);
                if (!std::isfinite(a))
                    return "ground: vertex " + std::to_string(x) + "," + std::to_string(z) + " is at " +
                           std::to_string(a);
                lo = std::min(lo, a);
                hi = std::max(hi, a);
            }
        if (t->MinHeight() != lo || t->MaxHeight() != hi)
            return "ground: the terrain reports heights " + std::to_string(t->MinHeight()) + " to " +
                   std::to_string(t->MaxHeight()) + ", its vertices lie from " + std::to_string(lo) + " to " +
                   std::to_string(hi);
        return "";
    }

    // An occupant bulldozed is held by no one but the test.
    std::string CheckBulldozed() {
        for (cIVX9Occupant* o : held) {
            if (o->IsFlagSet(kVX9OccupantFlagInManager))
                continue;
            const uint32 refs = o->AddRef() - 1;
            o->Release();
            if (refs != 1)
                return "leak: an occupant taken out of the city is still held " + std::to_string(refs - 1) +
                       " more times";
        }
        return "";
    }

    Snapshot Take() const {
        Snapshot s;
        s.state = StateOf(City());
        cJNString text;
        City()->GetMayorName(text);
        s.mayor = text.str();
        s.paused = City()->GetSimulator()->IsPaused();
        s.speed = City()->GetSimulator()->GetSimSpeed();
        std::vector<cIVX9Occupant*> all = Occupants();
        for (cIVX9Occupant* o : all) {
            uint32 state = 0, bits = 0;
            void* face = nullptr;
            if (o->QueryInterface(kIVX9PropOccupantIID, &face) && face) {
                auto* prop = static_cast<cIVX9PropOccupant*>(face);
                state = prop->GetState();
                bits = prop->GetPropTimerBitfield();
                prop->Release();
            }
            s.things.emplace_back(ThingOf(o), state, bits);
        }
        Release(all);
        cILNDTerrain* t = Terrain();
        const int32 nx = t->CellCountX(), nz = t->CellCountZ();
        for (int32 x = 0; x <= nx; ++x)
            for (int32 z = 0; z <= nz; ++z)
                s.ground.push_back(t->GetAltitudeAtVertex(x, z));
        s.seaLevel = t->GetSeaLevel();
        if (QP::spPropDeveloper != nullptr) {
            const cVX9PropTimers& timers = static_cast<cVX9PropDeveloper*>(QP::spPropDeveloper)->Timers();
            s.night = timers.IsNight();
            s.pendingSwitch = timers.PendingSwitch();
        }
        return s;
    }

    struct Slot {
        std::string path;
        Snapshot snapshot;
        std::vector<Thing> model;
    };

    FakeMonotonicClock clock;
    GameFolder folder;
    std::optional<StartedApp> started;
    cKWFramework* fw = nullptr;
    cVX9App* app = nullptr;
    std::string regionsFolder, slotsFolder;
    std::vector<Thing> model;
    std::vector<cIVX9Occupant*> held; // every occupant the test made, one reference each
    std::vector<Slot> slots;
    uint32 cities = 0, loads = 0;
};

// The steps with the chunk [from, from + n) left out.
std::vector<Step> Without(const std::vector<Step>& steps, size_t from, size_t n) {
    std::vector<Step> out(steps.begin(), steps.begin() + std::ptrdiff_t(from));
    out.insert(out.end(), steps.begin() + std::ptrdiff_t(std::min(from + n, steps.size())), steps.end());
    return out;
}

// The fewest steps (found by leaving out ever smaller chunks) that still break the same invariant,
// each try in a new game; at most `tries` games.
std::vector<Step> Shrink(std::vector<Step> steps, const Failure& failure, int tries) {
    steps.resize(failure.step);
    for (size_t chunk = std::max<size_t>(steps.size() / 2, 1); chunk >= 1 && tries > 0; chunk /= 2) {
        for (size_t from = 0; from < steps.size() && tries > 0;) {
            const std::vector<Step> candidate = Without(steps, from, chunk);
            Game game;
            --tries;
            const std::optional<Failure> got = game.Started() ? game.Play(candidate) : std::nullopt;
            if (got && got->invariant == failure.invariant) {
                steps = candidate;
                steps.resize(got->step);
            } else {
                from += chunk;
            }
        }
        if (chunk == 1)
            break;
    }
    return steps;
}

uint32 FromEnvironment(const char* name, uint32 fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? uint32(std::strtoul(text, nullptr, 10)) : fallback;
}

void PlaySeed(uint32 seed, uint32 steps) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const std::vector<Step> sequence = Sequence(seed, steps);
    std::optional<Failure> failure;
    {
        Game game;
        ASSERT_TRUE(game.Started());
        failure = game.Play(sequence);
    }
    if (!failure)
        return;
    const std::vector<Step> shortest = Shrink(sequence, *failure, 150);
    std::optional<Failure> last;
    {
        Game game;
        last = game.Play(shortest);
    }
    std::ostringstream out;
    out << "seed " << seed << ", step " << failure->step << ": " << failure->details << "\nshortest ("
        << shortest.size() << " steps"
        << (last ? ": " + last->details : std::string(", which no longer fails")) << "):\n";
    for (const Step& s : shortest)
        out << "    " << Describe(s) << ",\n";
    ADD_FAILURE() << out.str();
}

// Sequences that once broke an invariant, as the shrinking left them.
TEST(CityRandomPlay, SequencesThatOnceFailedHold) {
    const struct {
        const char* what;
        std::vector<Step> steps;
    } table[] = {
        {"the sea raised, then saved and loaded: the loaded city's sea is the one saved",
         {{Op::SeaLevel, 0}, {Op::SaveAndLoad}}},
        {"the sea raised and saved: the days after the load run as after the save",
         {{Op::SeaLevel, 2}, {Op::SaveRunAhead, 1}}},
    };
    for (const auto& row : table) {
        Game game;
        ASSERT_TRUE(game.Started());
        const std::optional<Failure> failure = game.Play(row.steps);
        EXPECT_FALSE(failure) << row.what << ": step " << failure->step << ": " << failure->details;
    }
}

TEST(CityRandomPlay, InvariantsHoldThroughRandomPlayOfTheFixedSeeds) {
    const uint32 steps = FromEnvironment("VELDRANE_RANDOM_PLAY_STEPS", kSteps);
    for (uint32 seed : kSeeds)
        PlaySeed(seed, steps);
}

// Longer play for people: VELDRANE_RANDOM_PLAY_SEEDS=n.
TEST(CityRandomPlay, InvariantsHoldThroughRandomPlayOfMoreSeeds) {
    const uint32 count = FromEnvironment("VELDRANE_RANDOM_PLAY_SEEDS", 0);
    if (count == 0)
        GTEST_SKIP() << "VELDRANE_RANDOM_PLAY_SEEDS=n plays n more seeds";
    const uint32 first = FromEnvironment("VELDRANE_RANDOM_PLAY_FIRST", 1000);
    const uint32 steps = FromEnvironment("VELDRANE_RANDOM_PLAY_STEPS", kSteps);
    for (uint32 seed = first; seed < first + count; ++seed)
        PlaySeed(seed, steps);
}

} // namespace randomplay
