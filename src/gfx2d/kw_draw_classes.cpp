#include "gfx2d/kw_draw_classes.h"

#include "framework/core/kw_framework_interface.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/draw/kw_draw_context_as_buffer.h"
#include "gfx2d/draw/kw_draw_system.h"

bool KWRegisterDrawClasses() {
    cJNCOMDllDirector* director = GetKWDrawCOMDllDirector();
    bool all = director->ReplaceCls(kKWBufferCLSID, &KWCOM_CreatecKWBuffer);
    all &= director->ReplaceCls(kKWDrawContextCLSID, &KWCOM_CreatecKWDrawContext);
    all &= director->ReplaceCls(kKWDrawSystemCLSID, &KWCOM_CreatecKWDrawSystem);
    all &= director->ReplaceCls(kKWDrawContextAsBufferCLSID, &KWCOM_CreatecKWDrawContextAsBuffer);
    // The director may have started before its classes existed: add the draw system now unless
    // the framework already has it.
    cIKWFrameWork* fw = JNGetFramework();
    void* existing = nullptr;
    if (fw != nullptr) {
        if (fw->GetSystemService(kKWDrawSystemServiceID, kIKWDrawSystemIID, &existing))
            static_cast<cIKWDrawSystem*>(existing)->Release();
        else
            all &= AddSystemServiceFromClass(KWCOM(), kKWDrawSystemCLSID);
    }
    return all;
}
