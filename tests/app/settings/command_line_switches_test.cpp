#include "app/settings/command_line_switches.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "app/game_folder.h"
#include "app/settings/startup_resolution.h"
#include "app_interface/vx9_preferences.h"
#include "util/text/jn_cmd_line.h"

namespace {

struct tOutcome {
    VX9Preferences prefs;
    tVX9SwitchState state;
};

tOutcome Apply(const std::string& line) {
    tOutcome out;
    out.state.userDataDirectory = "/user/";
    out.state.dataDirectory = "/data/";
    const cJNCmdLine cmd(line.c_str());
    ApplyCommandLineSwitches(
        cmd, out.prefs, out.state, [](uint32& w, uint32& h, void*) { VX9FixStartupResolution(w, h, false); },
        nullptr);
    return out;
}

} // namespace

// Every switch with good and bad values: the field it sets, and what a value that does not parse
// leaves behind (the default).
TEST(CommandLineSwitches, EachSwitchSetsItsFieldAndIgnoresBadValues) {
    using tCheck = std::function<void(const tOutcome&)>;
    const struct {
        std::string line;
        tCheck check;
    } cases[] = {
        {"-IME:off", [](const tOutcome& o) { EXPECT_EQ(o.prefs.app.inputMethodEnabled, 0); }},
        {"-IME:maybe", [](const tOutcome& o) { EXPECT_EQ(o.prefs.app.inputMethodEnabled, 1); }},
        {"-r1280x1024x32",
         [](const tOutcome& o) {
             EXPECT_EQ(o.prefs.video.width, 1280u);
             EXPECT_EQ(o.prefs.video.height, 1024u);
             EXPECT_EQ(o.prefs.video.depth, 32u);
         }},
        {"-r0x0x16",
         [](const tOutcome& o) {
             EXPECT_EQ(o.prefs.video.width, 1024u);
             EXPECT_EQ(o.prefs.video.depth, 16u);
         }},
        {"-r1000x700",
         [](const tOutcome& o) {
             EXPECT_EQ(o.prefs.video.width, 1024u) << "replaced by an allowed size";
             EXPECT_EQ(o.prefs.video.height, 768u);
         }},
        {"-r1600x1200junk", [](const tOutcome& o) { EXPECT_EQ(o.prefs.video.height, 1200u); }},
        {"-rwide", [](const tOutcome& o) { EXPECT_EQ(o.prefs.video.width, 1024u); }},
        {"-r-800x-600 -r99999999999x600",
         [](const tOutcome& o) {
             EXPECT_EQ(o.prefs.video.width, 1024u) << "no size wraps round or is cut to 32 bits";
             EXPECT_EQ(o.prefs.video.height, 768u);
         }},
        {"-radio:off",
         [](const tOutcome& o) {
             EXPECT_EQ(o.prefs.video.width, 1024u) << "not a size switch";
             EXPECT_EQ(o.prefs.audio.musicOn, 0u);
         }},
        {"-radio:off -r1280x1024x32",
         [](const tOutcome& o) {
             EXPECT_EQ(o.prefs.video.width, 1280u) << "the size switch after another switch of r";
             EXPECT_EQ(o.prefs.video.depth, 32u);
             EXPECT_EQ(o.prefs.audio.musicOn, 0u);
         }},
        {"-Restart -r800x600 -r1600x1200", [](const tOutcome& o) { EXPECT_EQ(o.prefs.video.height, 600u); }},
        {"-f -w", [](const tOutcome& o) { EXPECT_EQ(o.prefs.video.fullScreen, 0); }},
        {"-w", [](const tOutcome& o) { EXPECT_EQ(o.prefs.video.fullScreen, 0); }},
        {"-g:Pause", [](const tOutcome& o) { EXPECT_EQ(o.prefs.app.pauseOnFocusLoss, 1); }},
        {"-g:off", [](const tOutcome& o) { EXPECT_EQ(o.prefs.app.pauseOnFocusLoss, 0); }},
        {"-d:OpenGL", [](const tOutcome& o) { EXPECT_EQ(o.state.driverOverride, kVX9OpenGLDriverCLSID); }},
        {"-d:dx9", [](const tOutcome& o) { EXPECT_EQ(o.state.driverOverride, kVX9HardwareDriverCLSID); }},
        {"-d:DirectX", [](const tOutcome& o) { EXPECT_EQ(o.state.driverOverride, kVX9HardwareDriverCLSID); }},
        {"-d:software",
         [](const tOutcome& o) { EXPECT_EQ(o.state.driverOverride, kVX9SoftwareDriverCLSID); }},
        {"-d:7aca35c6",
         [](const tOutcome& o) { EXPECT_EQ(o.state.driverOverride, kVX9SoftwareDriverCLSID); }},
        {"-d:0x656b8f27", [](const tOutcome& o) { EXPECT_EQ(o.state.driverOverride, 0u) << "not a driver"; }},
        {"-d:zzz", [](const tOutcome& o) { EXPECT_EQ(o.state.driverOverride, 0u); }},
        {"-l:\"Deutsch\"",
         [](const tOutcome& o) { EXPECT_STREQ(o.prefs.app.languageName.data(), "Deutsch"); }},
        {"-l::French", [](const tOutcome& o) { EXPECT_STREQ(o.prefs.app.languageName.data(), "French"); }},
        {"-l:" + std::string(70, 'n'),
         [](const tOutcome& o) { EXPECT_EQ(std::strlen(o.prefs.app.languageName.data()), 63u); }},
        {"-audio:off",
         [](const tOutcome& o) {
             EXPECT_EQ(o.prefs.audio.soundEffectsOn, 0);
             EXPECT_EQ(o.prefs.audio.audioSystemOn, 0);
         }},
        {"-audio:loud -sound:off", [](const tOutcome& o) { EXPECT_EQ(o.prefs.audio.soundEffectsOn, 1); }},
        {"-sound:off", [](const tOutcome& o) { EXPECT_EQ(o.prefs.audio.audioSystemOn, 0); }},
        {"-music:disabled", [](const tOutcome& o) { EXPECT_EQ(o.prefs.audio.musicOn, 0u); }},
        {"-radio:on -music:off", [](const tOutcome& o) { EXPECT_EQ(o.prefs.audio.musicOn, 1u); }},
        {"-sim:75.5", [](const tOutcome& o) { EXPECT_EQ(o.prefs.simulator.cpuShare, 75.5f); }},
        {"-sim:fast", [](const tOutcome& o) { EXPECT_EQ(o.prefs.simulator.cpuShare, 50.0f); }},
        {"-sim:-12.5", [](const tOutcome& o) { EXPECT_EQ(o.prefs.simulator.cpuShare, -12.5f); }},
        // Words for what no decimal number writes, and a number past the float range.
        {"-sim:nan", [](const tOutcome& o) { EXPECT_EQ(o.prefs.simulator.cpuShare, 50.0f); }},
        {"-sim:inf", [](const tOutcome& o) { EXPECT_EQ(o.prefs.simulator.cpuShare, 50.0f); }},
        {"-sim:-Infinity", [](const tOutcome& o) { EXPECT_EQ(o.prefs.simulator.cpuShare, 50.0f); }},
        {"-sim:1e39", [](const tOutcome& o) { EXPECT_EQ(o.prefs.simulator.cpuShare, 50.0f); }},
        {"-XDD:on", [](const tOutcome& o) { EXPECT_EQ(o.prefs.debug.debugDisplayShown, 1); }},
        {"-UserDir:Disabled",
         [](const tOutcome& o) { EXPECT_EQ(o.state.userDataDirectory, cJNString("/data/")); }},
        {"-UserDir:relative/path",
         [](const tOutcome& o) { EXPECT_EQ(o.state.userDataDirectory, cJNString("/user/")); }},
        {"-UserDir:/no/such/folder",
         [](const tOutcome& o) { EXPECT_EQ(o.state.userDataDirectory, cJNString("/user/")); }},
        {"-CPUCount:4",
         [](const tOutcome& o) {
             EXPECT_TRUE(o.state.hasCPUCount);
             EXPECT_EQ(o.state.cpuCount, 4);
         }},
        {"-CPUCount:many", [](const tOutcome& o) { EXPECT_FALSE(o.state.hasCPUCount); }},
        {"-AutoZoomChange:off",
         [](const tOutcome& o) {
             EXPECT_TRUE(o.state.hasAutoZoomChange);
             EXPECT_FALSE(o.state.autoZoomChange);
         }},
        {"-unknown:1 -zzz", [](const tOutcome& o) { EXPECT_EQ(o.prefs.video.width, 1024u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        c.check(Apply(c.line));
    }
}

TEST(CommandLineSwitches, UserDirAcceptsOnlyAnExistingFolder) {
    GameFolder folder;
    const tOutcome outcome = Apply("-UserDir:" + folder.root.path());
    EXPECT_EQ(outcome.state.userDataDirectory, cJNString((folder.root.path() + "/").c_str()));
}

// A software choice recorded after a failed hardware start is not undone by the shell's standing
// request for the hardware driver.
TEST(CommandLineSwitches, DriverOverrideKeepsASoftwareFallback) {
    const struct {
        uint8 stored;
        uint32 override;
        uint8 storedAfter;
        uint32 overrideAfter;
    } cases[] = {
        {kVX9DriverSoftware, kVX9HardwareDriverCLSID, kVX9DriverSoftware, kVX9SoftwareDriverCLSID},
        {kVX9DriverHardware, kVX9HardwareDriverCLSID, kVX9DriverHardware, kVX9HardwareDriverCLSID},
        {kVX9DriverHardware, kVX9SoftwareDriverCLSID, kVX9DriverSoftware, kVX9SoftwareDriverCLSID},
        {kVX9DriverSoftware, kVX9OpenGLDriverCLSID, kVX9DriverOther, kVX9OpenGLDriverCLSID},
        {kVX9DriverHardware, 0, kVX9DriverHardware, 0},
    };
    for (const auto& c : cases) {
        VX9Preferences prefs;
        prefs.video.softwareHardware = c.stored;
        uint32 override = c.override;
        ApplyDriverOverride(prefs, override);
        EXPECT_EQ(prefs.video.softwareHardware, c.storedAfter) << std::hex << c.override;
        EXPECT_EQ(override, c.overrideAfter) << std::hex << c.override;
    }
}

TEST(StartupResolution, UnsupportedSizesBecomeAStandardOne) {
    const struct {
        uint32 width, height;
        bool custom;
        uint32 fixedWidth, fixedHeight;
    } cases[] = {
        {1920, 1080, false, 1800, 1440}, {1024, 600, false, 1024, 600},
        {1680, 1050, false, 1680, 1050}, {640, 480, false, 800, 600},
        {1000, 700, false, 1024, 768},   {1100, 800, false, 1152, 864},
        {1200, 900, false, 1280, 1024},  {1400, 1000, false, 1600, 1200},
        {2000, 1000, false, 1800, 1440}, {2560, 1080, false, 2048, 1536},
        {3840, 2160, false, 1024, 768},  {0, 0, false, 800, 600},
        {1000, 700, true, 1000, 700},    {4000000000u, 4000000000u, false, 1024, 768},
    };
    for (const auto& c : cases) {
        uint32 width = c.width;
        uint32 height = c.height;
        VX9FixStartupResolution(width, height, c.custom);
        EXPECT_EQ(width, c.fixedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(height, c.fixedHeight) << c.width << " x " << c.height;
    }
}
