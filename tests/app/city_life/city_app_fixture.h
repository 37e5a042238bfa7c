// The real application started over a small data folder (no frame loop), a fake monotonic clock
// that drives the city's scheduler and clock, and helpers to make a city, let simulated days pass
// and look at the city's saved file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/city_life/city_life_ids.h"
#include "app/game_folder.h"
#include "app/started_app.h"
#include "app/vx9_app.h"
#include "app_interface/vx9_new_city_specification.h"
#include "city/city/vx9_city.h"
#include "city/clock/vx9_24_hour_clock.h"
#include "city/simulator/vx9_simulator.h"
#include "framework/core/kw_framework.h"
#include "os/fake_clock.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_string.h"

namespace citylife {

// What a round trip through the file must keep.
struct CityState {
    uint32 date = 0;
    uint32 timeOfDay = 0;
    std::vector<bool> components;
    std::string name;
    std::string description;
    friend bool operator==(const CityState&, const CityState&) = default;
};

inline cVX9City* AsCity(cIVX9City* city) {
    return static_cast<cVX9City*>(city);
}

inline CityState StateOf(cIVX9City* city) {
    CityState state;
    if (city == nullptr)
        return state;
    cVX9City* c = AsCity(city);
    if (auto* sim = c->GetSimulator())
        state.date = sim->GetSimDateNumber();
    if (auto* clock = static_cast<cVX924HourClock*>(c->Get24HourClock()))
        state.timeOfDay = clock->GetTimeOfDay();
    for (uint32 i = 0; i < kVX9CityComponentCount; ++i)
        state.components.push_back(c->GetComponent(i) != nullptr);
    cJNString text;
    c->GetCityName(text);
    state.name = text.str();
    c->GetCityDescription(text);
    state.description = text.str();
    return state;
}

inline void PrintTo(const CityState& s, std::ostream* os) {
    *os << "{date " << s.date << ", time " << s.timeOfDay << ", name \"" << s.name << "\", \"" << s.description
        << "\", components";
    for (bool b : s.components)
        *os << (b ? '1' : '0');
    *os << "}";
}

inline std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class CityAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        AddStartingData(folder);
        started.emplace(folder, CommandLine());
        fw = started->fw;
        app = started->app;
        ASSERT_TRUE(started->started);
        app->SetPopupDialogsEnabled(false);
        cJNString regions;
        app->GetRegionsDirectory(regions);
        regionsFolder = regions.str();
    }
    void TearDown() override { started.reset(); }
    // Ends this run of the game and starts another on the same folders.
    void StartGameAgain() {
        started.reset();
        started.emplace(folder, CommandLine());
        fw = started->fw;
        app = started->app;
        ASSERT_TRUE(started->started);
        app->SetPopupDialogsEnabled(false);
    }

    // The game's command line.
    virtual const char* CommandLine() const { return "-AllowMultipleInstances"; }

    // A new city with a name, its simulation running at the fastest speed.
    cIVX9City* MakeCity(const char* name = "Lakeside") {
        EXPECT_TRUE(app->NewCity());
        cIVX9City* city = app->GetCity();
        if (city != nullptr) {
            city->SetCityName(cJNString(name));
            Run(1);
            city->GetSimulator()->SetSimSpeed(2);
        }
        return city;
    }

    // Frames of the framework's idle entry, each 100 ms of the fake clock (a simulated day at the
    // fastest speed).
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.AdvanceMs(100);
            fw->OnIdle();
        }
    }
    // Runs until the city's date has moved on by `days` (bounded).
    void RunDays(uint32 days) {
        cIVX9City* city = app->GetCity();
        ASSERT_NE(city, nullptr);
        const uint32 start = city->GetSimulator()->GetSimDateNumber();
        for (int i = 0; i < 100000 && city->GetSimulator()->GetSimDateNumber() < start + days; ++i)
            Run(1);
        ASSERT_GE(city->GetSimulator()->GetSimDateNumber(), start + days);
    }

    std::string CityPath(const char* name = "Lakeside") const { return regionsFolder + "City - " + name + ".vx9"; }
    std::string SavePathOfCity() const {
        cJNString path;
        if (app->GetCity() != nullptr)
            app->GetCity()->GetCitySaveFilePath(path);
        return path.str();
    }
    // Files of the regions folder other than the city files themselves (backups, temporary files).
    std::vector<std::string> LeftoversBeside(const std::vector<std::string>& keep) const {
        std::vector<std::string> left;
        for (const std::string& name : FilesIn(regionsFolder))
            if (std::find(keep.begin(), keep.end(), name) == keep.end())
                left.push_back(name);
        return left;
    }

    FakeMonotonicClock clock;
    GameFolder folder;
    std::optional<StartedApp> started;
    cKWFramework* fw = nullptr; // those of `started`
    cVX9App* app = nullptr;
    std::string regionsFolder;
};

} // namespace citylife
