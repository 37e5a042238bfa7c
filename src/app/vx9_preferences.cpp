#include "app_interface/vx9_preferences.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// The one description of the block: every field with its absolute offset. The visitor either
// stores the field at the offset (encoding) or loads it from there (decoding). Offsets that no
// field covers are padding and stay zero on the way out.
template <class V, class P> void VisitPreferenceFields(P& p, V& v) {
    v.U8(0, p.view.dayNightMode);
    v.U8(1, p.view.terrainGridShown);

    v.U8(4, p.audio.soundEffectsOn);
    v.U32(8, p.audio.soundVolume);
    v.U32(12, p.audio.musicVolume);
    v.U32(16, p.audio.musicOn);
    v.U32(20, p.audio.unused20);
    for (uint32 i = 0; i < 4; ++i)
        v.U32(24 + 4 * i, p.audio.unused24[i]);
    v.U32(40, p.audio.audioFlags);
    v.Bytes(44, p.audio.songsList1);
    v.Bytes(74, p.audio.songsList0);
    v.U8(104, p.audio.musicSelectionMode);
    v.U8(105, p.audio.audioSystemOn);
    v.U8(106, p.audio.audioDefaultsPending);

    v.Bytes(108, p.newCity.lastCityName);
    v.Bytes(620, p.newCity.lastMayorName);
    v.U32(1132, p.newCity.lastDifficulty);

    v.F32(1136, p.simulator.cpuShare);

    v.U32(1140, p.debug.unused1140);
    v.Bytes(1144, p.debug.unusedNames[0]);
    v.Bytes(1160, p.debug.unusedNames[1]);
    v.U8(1176, p.debug.debugDisplayShown);

    v.U8(1180, p.tipOfTheDay.showTips);
    v.U32(1184, p.tipOfTheDay.nextTipIndex);

    v.U8(1188, p.app.pauseOnFocusLoss);
    v.U32(1192, p.app.languageId);
    v.Bytes(1196, p.app.languageName);
    v.U8(1260, p.app.showEdgeMismatchNotice);
    v.U8(1261, p.app.unused1261);
    v.U8(1262, p.app.timeDisplayState);
    v.U8(1263, p.app.inputMethodEnabled);
    for (uint32 i = 0; i < p.app.windowPositions.size(); ++i) {
        const uint32 at = 1264 + 12 * i;
        v.U32(at, p.app.windowPositions[i].windowId);
        v.I32(at + 4, p.app.windowPositions[i].x);
        v.I32(at + 8, p.app.windowPositions[i].y);
    }

    v.U32(3664, p.tutorial.unused3664);
    v.U32(3668, p.tutorial.unused3668);
    v.Bytes(3672, p.tutorial.unused3672);

    v.Bytes(3772, p.region.regionName);
    v.I32(3836, p.region.viewX);
    v.I32(3840, p.region.viewY);
    v.U8(3844, p.region.displayToggle1);
    v.U8(3845, p.region.displayToggle2);
    v.U8(3846, p.region.displayToggle3);

    v.U8(3848, p.gameOptions.goToDisasters);
    v.U8(3849, p.gameOptions.edgeScrolling);
    v.U8(3850, p.gameOptions.toolTips);
    v.U8(3851, p.gameOptions.advisorPopups);

    v.U8(3852, p.video.autoConfigPending);
    v.U8(3853, p.video.visualEffects);
    v.U8(3854, p.video.carsVells);
    v.U8(3855, p.video.shadows);
    v.U8(3856, p.video.textureQuality);
    v.U8(3857, p.video.atmosphericEffects);
    v.U8(3858, p.video.waterEffects);
    v.U8(3859, p.video.softwareHardware);
    v.U8(3860, p.video.cursor);
    v.U8(3861, p.video.translucentUI);
    v.U8(3862, p.video.graphicDetail);
    v.U8(3863, p.video.fullScreen);
    v.U8(3864, p.video.variableSpeedAutomata);
    v.U32(3868, p.video.width);
    v.U32(3872, p.video.height);
    v.U32(3876, p.video.depth);
    v.U8(3880, p.video.buildingLoadSpeed);
    v.U32(3884, p.video.unused3884);
    v.U32(3888, p.video.unused3888);

    v.Bytes(3892, p.tutorial2.progress);
    v.Bytes(4916, p.tutorial2.situationState);
    v.Bytes(5172, p.tutorial2.unused5172);
}

struct tEncoder {
    uint8* out;
    void U8(uint32 at, uint8 value) { out[at] = value; }
    void U32(uint32 at, uint32 value) { store_be32(out + at, value); }
    void I32(uint32 at, int32 value) { store_be32(out + at, static_cast<uint32>(value)); }
    void F32(uint32 at, float value) { store_be32(out + at, std::bit_cast<uint32>(value)); }
    template <class T, size_t N> void Bytes(uint32 at, const std::array<T, N>& value) {
        static_assert(sizeof(T) == 1);
        std::memcpy(out + at, value.data(), N);
    }
};

struct tDecoder {
    const uint8* in;
    void U8(uint32 at, uint8& value) { value = in[at]; }
    void U32(uint32 at, uint32& value) { value = load_be32(in + at); }
    void I32(uint32 at, int32& value) { value = static_cast<int32>(load_be32(in + at)); }
    void F32(uint32 at, float& value) { value = std::bit_cast<float>(load_be32(in + at)); }
    template <class T, size_t N> void Bytes(uint32 at, std::array<T, N>& value) {
        static_assert(sizeof(T) == 1);
        std::memcpy(value.data(), in + at, N);
    }
};

} // namespace

void EncodePreferencesBlock(const VX9Preferences& prefs, std::span<uint8, kVX9PreferencesBlockSize> out) {
    std::fill(out.begin(), out.end(), uint8{0});
    tEncoder encoder{out.data()};
    VisitPreferenceFields(prefs, encoder);
}

void DecodePreferencesBlock(std::span<const uint8, kVX9PreferencesBlockSize> in, VX9Preferences& prefs) {
    tDecoder decoder{in.data()};
    VisitPreferenceFields(prefs, decoder);
    TerminatePreferenceNames(prefs);
}

void TerminatePreferenceNames(VX9Preferences& prefs) {
    prefs.newCity.lastCityName.back() = '\0';
    prefs.newCity.lastMayorName.back() = '\0';
    prefs.debug.unusedNames[0].back() = '\0';
    prefs.debug.unusedNames[1].back() = '\0';
    prefs.app.languageName.back() = '\0';
    prefs.region.regionName.back() = '\0';
}

uint32 SimulatorMillisecondsForCPUShare(float share) {
    static constexpr uint32 kMilliseconds[8] = {5, 10, 15, 20, 30, 45, 60, 80};
    // A share that is not a number counts as 0.
    const double scaled = std::isnan(share) ? 0.0 : std::trunc(8.0 * static_cast<double>(share) / 101.0);
    const double index = std::clamp(scaled, 0.0, 7.0);
    return kMilliseconds[static_cast<uint32>(index)];
}
