// The application's own command-line switches: each overrides a stored preference or a piece of
// start-up state. Unknown switches and values that do not parse change nothing.
#pragma once

#include <string>

#include "ground/types.h"
#include "util/text/jn_string.h"

class cIKWCmdLine;
struct VX9Preferences;

// 3D driver class ids a "d" switch may name.
inline constexpr uint32 kVX9OpenGLDriverCLSID = 0xc4554841;
inline constexpr uint32 kVX9SoftwareDriverCLSID = 0x7aca35c6;
inline constexpr uint32 kVX9HardwareDriverCLSID = 0xbadb6906;

// Start-up state the switches set besides the preferences.
struct tVX9SwitchState {
    // The 3D driver class named by "d"; 0 when none.
    uint32 driverOverride = 0;
    // The user data folder: replaced by "UserDir".
    cJNString userDataDirectory;
    // The data folder of this moment ("UserDir:off" makes it the user data folder).
    cJNString dataDirectory;
    // "CPUCount" and "AutoZoomChange", for their owners.
    bool hasCPUCount = false;
    int32 cpuCount = 0;
    bool hasAutoZoomChange = false;
    bool autoZoomChange = false;
};

// Corrects a start-up size the game does not accept.
using tVX9ResolutionFixer = void (*)(uint32& width, uint32& height, void* context);

// The user data folder "UserDir" names, into `state.userDataDirectory`; false, with nothing changed,
// without the switch or with a value that names no usable folder (then `refused`, when given, says
// why, and stays empty without the switch). The preferences file is read from the folder this
// gives, before the other switches override what it holds.
bool ApplyUserDirectorySwitch(const cIKWCmdLine& cmd, tVX9SwitchState& state, std::string* refused = nullptr);

// Reads the switches in their order and applies them.
void ApplyCommandLineSwitches(const cIKWCmdLine& cmd, VX9Preferences& prefs, tVX9SwitchState& state,
                              tVX9ResolutionFixer fixResolution, void* context);

// Whether `clsid` belongs to the 3D driver family.
bool IsVX9DriverClass(uint32 clsid);
// The driver class named by a "d" value; 0 when the value names no 3D driver.
uint32 ParseDriverSwitch(const cJNString& value);
// Turns the override into the stored driver choice (option group 6). A software choice recorded
// after a failed hardware start is kept when the override asks for the hardware driver again, and
// the override then becomes the software driver.
void ApplyDriverOverride(VX9Preferences& prefs, uint32& driverOverride);
