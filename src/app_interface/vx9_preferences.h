// The player's lasting settings: twelve groups that together make the 5,940-byte preferences block
// of "Veldrane 4.cfg". In memory each group is a plain struct of typed fields; on disk the block is
// a fixed layout, every multi-byte field most significant byte first, padding written as zeros.
// The layout is described once (VisitPreferenceFields in vx9_preferences.cpp) and both the encoder
// and the decoder walk that one description, so they cannot drift apart.
#pragma once

#include <array>
#include <span>

#include "ground/types.h"

inline constexpr uint32 kVX9PreferencesBlockSize = 5940;
inline constexpr uint16 kVX9PreferencesVersion = 21;

struct VX9ViewPreferences {
    uint8 dayNightMode = 0;
    uint8 terrainGridShown = 0;
};

struct VX9AudioPreferences {
    uint8 soundEffectsOn = 1;
    uint32 soundVolume = 1024;
    uint32 musicVolume = 800;
    uint32 musicOn = 1;
    uint32 unused20 = 0;
    std::array<uint32, 4> unused24{1, 1, 1, 1};
    uint32 audioFlags = 0;
    std::array<uint8, 30> songsList1{};
    std::array<uint8, 30> songsList0{};
    uint8 musicSelectionMode = 0;
    uint8 audioSystemOn = 1;
    uint8 audioDefaultsPending = 1;
    VX9AudioPreferences() {
        songsList1.fill(1);
        songsList0.fill(1);
    }
};

struct VX9NewCityPreferences {
    std::array<char, 512> lastCityName{};
    std::array<char, 512> lastMayorName{};
    uint32 lastDifficulty = 0;
};

struct VX9SimulatorPreferences {
    float cpuShare = 50.0f;
};

struct VX9DebugPreferences {
    uint32 unused1140 = 0;
    std::array<std::array<char, 16>, 2> unusedNames{};
    uint8 debugDisplayShown = 0;
};

struct VX9TipOfTheDayPreferences {
    uint8 showTips = 1;
    uint32 nextTipIndex = 0;
};

struct VX9WindowPosition {
    uint32 windowId = 0;
    int32 x = 0;
    int32 y = 0;
};

struct VX9AppPreferences {
    uint8 pauseOnFocusLoss = 0;
    uint32 languageId = 1;
    std::array<char, 64> languageName{};
    uint8 showEdgeMismatchNotice = 1;
    uint8 unused1261 = 1;
    uint8 timeDisplayState = 0;
    uint8 inputMethodEnabled = 1;
    std::array<VX9WindowPosition, 200> windowPositions{};
};

struct VX9TutorialPreferences {
    uint32 unused3664 = 0;
    uint32 unused3668 = 0;
    std::array<uint8, 100> unused3672{};
};

inline constexpr int32 kVX9RegionViewPositionUnset = static_cast<int32>(0x80000000u);

struct VX9RegionPreferences {
    std::array<char, 64> regionName{};
    int32 viewX = kVX9RegionViewPositionUnset;
    int32 viewY = kVX9RegionViewPositionUnset;
    uint8 displayToggle1 = 1;
    uint8 displayToggle2 = 1;
    // Its constructor gave it no default; 1 like its two neighbours.
    uint8 displayToggle3 = 1;
};

struct VX9GameOptionPreferences {
    uint8 goToDisasters = 1;
    uint8 edgeScrolling = 1;
    uint8 toolTips = 1;
    uint8 advisorPopups = 1;
};

// Option group 6 values.
inline constexpr uint8 kVX9DriverSoftware = 0;
inline constexpr uint8 kVX9DriverHardware = 1;
inline constexpr uint8 kVX9DriverOther = 255;

struct VX9VideoPreferences {
    uint8 autoConfigPending = 1;
    uint8 visualEffects = 3;      // group 0
    uint8 carsVells = 3;          // group 1
    uint8 shadows = 3;            // group 2
    uint8 textureQuality = 3;     // group 3
    uint8 atmosphericEffects = 1; // group 4
    uint8 waterEffects = 1;       // group 5
    uint8 softwareHardware = 1;   // group 6
    uint8 cursor = 1;             // group 7
    uint8 translucentUI = 1;      // group 8
    uint8 graphicDetail = 3;      // group 9
    uint8 fullScreen = 1;
    uint8 variableSpeedAutomata = 1; // group 10
    uint32 width = 1024;
    uint32 height = 768;
    uint32 depth = 0;
    uint8 buildingLoadSpeed = 3; // group 15
    uint32 unused3884 = 0;
    uint32 unused3888 = 0;
};

struct VX9TutorialPreferences2 {
    std::array<uint8, 1024> progress{};
    std::array<uint8, 256> situationState{};
    std::array<uint8, 768> unused5172{};
};

struct VX9Preferences {
    VX9ViewPreferences view;
    VX9AudioPreferences audio;
    VX9NewCityPreferences newCity;
    VX9SimulatorPreferences simulator;
    VX9DebugPreferences debug;
    VX9TipOfTheDayPreferences tipOfTheDay;
    VX9AppPreferences app;
    VX9TutorialPreferences tutorial;
    VX9RegionPreferences region;
    VX9GameOptionPreferences gameOptions;
    VX9VideoPreferences video;
    VX9TutorialPreferences2 tutorial2;
};

// Writes the block's 5,940 bytes.
void EncodePreferencesBlock(const VX9Preferences& prefs, std::span<uint8, kVX9PreferencesBlockSize> out);
// Fills `prefs` from exactly 5,940 bytes; every fixed-size name then ends in NUL.
void DecodePreferencesBlock(std::span<const uint8, kVX9PreferencesBlockSize> in, VX9Preferences& prefs);
// Forces the terminating NUL of every fixed-size name field.
void TerminatePreferenceNames(VX9Preferences& prefs);

// Milliseconds per simulator tick for a simulation CPU share (0 to 100).
uint32 SimulatorMillisecondsForCPUShare(float share);
