#include "gdriver/gdriver_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "gdriver/config/vx9_config_rule_manager.h"
#include "gdriver/driver/gdriver.h"

namespace {

cIKWUnknown* MakeDriver() {
    return nKGLDX7::KWCOM_CreatecKGLDriverDX7();
}

} // namespace

uint32 KWCOM_cVX9ConfigRuleManagerCLSID() {
    return kVX9ConfigRuleManagerCLSID;
}

bool VX9RegisterGDriverClasses() {
    bool all = GetVX9GDriversCOMDirector()->ReplaceCls(kKGLDriverDX7CLSID, &MakeDriver);
    all &= VX9GetCOMDirector()->ReplaceCls(kVX9ConfigRuleManagerCLSID, &KWCOM_CreatecVX9ConfigRuleManager);
    return all;
}
