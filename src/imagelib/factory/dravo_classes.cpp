#include "imagelib/factory/dravo_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "imagelib/factory/kw_dravo_factory.h"

bool KWRegisterDravoClasses() {
    cJNCOMDllDirector* director = GetDravoCOMDllDirector();
    bool all = director->ReplaceCls(kKWDravoFactoryCLSID, &CreateDravoFactory);
    all &= director->ReplaceCls(kKWDravoReaderCLSID, &CreateDravoReader);
    all &= director->ReplaceCls(kKWDravoWriterCLSID, &CreateDravoWriter);
    return all;
}
