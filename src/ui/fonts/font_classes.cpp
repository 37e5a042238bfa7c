#include "ui/fonts/font_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "ui/fonts/kw_buffer_font_renderer.h"
#include "ui/fonts/kw_draw_font_renderer.h"
#include "ui/fonts/kw_font.h"
#include "ui/fonts/kw_font_sys.h"

cIKWUnknown* CreateFontSys() { return KWCOM_CreatecKWFontSys(); }
cIKWUnknown* CreateFontA() { return KWCOM_CreatecKWFont(); }
cIKWUnknown* CreateBufferFontRenderer() { return KWCOM_CreatecKWBufferFontRenderer(); }

bool KWRegisterFontClasses() {
    cJNCOMDllDirector* fonts = GetFontComDirector();
    bool all = fonts->ReplaceCls(kFontSystemCLSID, &KWCOM_CreatecKWFontSys);
    all &= fonts->ReplaceCls(kFontCLSID, &KWCOM_CreatecKWFont);
    all &= fonts->ReplaceCls(kBufferFontRendererCLSID, &KWCOM_CreatecKWBufferFontRenderer);
    all &= GetKWDrawCOMDllDirector()->ReplaceCls(kKWDrawFontRendererCLSID, &KWCOM_CreatecKWDrawFontRenderer);
    return all;
}
