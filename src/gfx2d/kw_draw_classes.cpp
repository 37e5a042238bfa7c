#include "gfx2d/kw_draw_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "gfx2d/buffer/kw_buffer.h"

bool KWRegisterDrawClasses() {
    cJNCOMDllDirector* director = GetKWDrawCOMDllDirector();
    bool all = director->ReplaceCls(kKWBufferCLSID, &KWCOM_CreatecKWBuffer);
    return all;
}
