#include "develop/zones/zone_drag_switch.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "framework/core/kw_framework_interface.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_string.h"

std::optional<tVX9ZoneDrag> VX9ParseZoneDrag(std::string_view text) {
    int32 v[5] = {};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 5; ++i) {
        const auto [next, error] = std::from_chars(at, end, v[i]);
        if (error != std::errc() || v[i] < 0 || (i == 4 ? next != end : next >= end || *next != ','))
            return std::nullopt;
        at = next + 1;
    }
    if (v[0] >= 16)
        return std::nullopt;
    tVX9ZoneDrag drag;
    drag.zoneType = v[0];
    drag.cells = VX9Rect<int32>(std::min(v[1], v[3]), std::min(v[2], v[4]), std::max(v[1], v[3]), std::max(v[2], v[4]));
    return drag;
}

bool VX9GetZoneDragSwitch(std::string& value) {
    cIKWFrameWork* fw = JNGetFramework();
    cIKWCmdLine* cmd = fw ? fw->CommandLine() : nullptr;
    cJNString text;
    if (!cmd || !cmd->IsSwitchPresent(cJNString("ZoneDrag"), text, true))
        return false;
    value = text.str();
    return true;
}
