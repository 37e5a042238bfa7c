#include "gfx2d/system/graphic_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "gfx2d/cursors/cursor_resource.h"
#include "gfx2d/cursors/jn_cursor.h"
#include "gfx2d/system/kw_canvas.h"
#include "gfx2d/system/kw_graphic_system.h"

bool KWRegisterGraphicClasses() {
    cJNCOMDllDirector* director = GetKWGraphicWin32COMDllDirector();
    bool all = director->ReplaceCls(kKWGraphicSystemCLSID, &KWCOM_CreatecKWGraphicSystem);
    all &= director->ReplaceCls(kKWCanvasCLSID, &KWCOM_CreatecKWCanvas);
    cJNCOMDllDirector* resources = GetKWResourceCOMDirectorW32();
    all &= resources->ReplaceCls(kJNCursorCLSID, &KWCOM_CreatecJNCursor);
    all &= resources->ReplaceCls(kJNCursorResourceFactoryCLSID, &KWCOM_CreatecJNCursorResourceFactory);
    return all;
}
