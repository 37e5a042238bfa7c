// The start-up sizes the game accepts, and the standard size that replaces any other.
#include "app/settings/startup_resolution.h"

#include "app/vx9_app.h"
#include "framework/core/kw_framework_interface.h"
#include "util/text/jn_cmd_line.h"

namespace {

bool CustomResolutionSwitchOn() {
    cIKWFrameWork* fw = JNGetFramework();
    cIKWCmdLine* cmd = fw != nullptr ? fw->CommandLine() : nullptr;
    cJNString value;
    if (cmd == nullptr || !cmd->IsSwitchPresent(cJNString("CustomResolution"), value, true))
        return false;
    value.MakeLower();
    return value == cJNString("on") || value == cJNString("enabled");
}

} // namespace

bool cVX9App::IsStartupResolutionOK(uint32 width, uint32 height) const {
    return VX9IsStartupResolutionOK(width, height, CustomResolutionSwitchOn());
}

void cVX9App::FixStartupResolutionValuesIfNeeded(uint32& width, uint32& height) const {
    VX9FixStartupResolution(width, height, CustomResolutionSwitchOn());
}

bool VX9IsStartupResolutionOK(uint32 width, uint32 height, bool customAllowed) {
    if (customAllowed)
        return true;
    static constexpr uint32 kPairs[][2] = {{800, 600},   {1024, 768},  {1152, 864},  {1280, 1024},
                                           {1680, 1050}, {1600, 1200}, {1800, 1440}, {2048, 1536}};
    for (const auto& pair : kPairs) {
        if (height == pair[1] && width >= pair[0])
            return true;
    }
    return false;
}

void VX9FixStartupResolution(uint32& width, uint32& height, bool customAllowed) {
    if (VX9IsStartupResolutionOK(width, height, customAllowed))
        return;
    const uint64 pixels = static_cast<uint64>(width) * height;
    struct tStep {
        uint64 below;
        uint32 width;
        uint32 height;
    };
    static constexpr tStep kSteps[] = {{480000, 800, 600},    {786432, 1024, 768},   {995328, 1152, 864},
                                       {1310720, 1280, 1024}, {1920000, 1600, 1200}, {2592000, 1800, 1440},
                                       {3145728, 2048, 1536}};
    for (const tStep& step : kSteps) {
        if (pixels < step.below) {
            width = step.width;
            height = step.height;
            return;
        }
    }
    width = 1024;
    height = 768;
}
