#include "gfx2d/images/image_resource_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "gfx2d/images/kw_buffer_resource_factory.h"
#include "gfx2d/images/kw_persist_buffer_resource_factory.h"

bool KWRegisterImageResourceClasses() {
    cJNCOMDllDirector* director = GetKWResourceCOMDirectorW32();
    bool all = director->ReplaceCls(kKWBufferResourceFactoryCLSID, &CreateBufferResourceFactory);
    all &= director->ReplaceCls(kKWPersistBufferResourceFactoryCLSID, &CreatePersistBufferResourceFactory);
    return all;
}
