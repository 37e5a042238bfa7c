#include "gdriver/gdriver_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "gdriver/driver/gdriver.h"

namespace {

cIKWUnknown* MakeDriver() {
    return nKGLDX7::KWCOM_CreatecKGLDriverDX7();
}

} // namespace

bool VX9RegisterGDriverClasses() {
    return GetVX9GDriversCOMDirector()->ReplaceCls(kKGLDriverDX7CLSID, &MakeDriver);
}
