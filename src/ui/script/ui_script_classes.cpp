#include "ui/script/ui_script_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "ui/script/legacy/kw_legacy_control.h"
#include "ui/script/legacy/kw_win_custom.h"
#include "ui/script/service/kw_scriptable_control_set.h"
#include "ui/script/service/kw_ui_script_service.h"
#include "ui/script/terp/kw_script_terp.h"
#include "ui/script/terp/kw_script_vocab.h"

namespace {

bool Put(cJNCOMDllDirector* director, uint32 clsid, cJNCOMDllDirector::tPlainFactory factory) {
    if (director->HasCls(clsid))
        return director->ReplaceCls(clsid, factory);
    director->AddCls(clsid, factory);
    return director->HasCls(clsid);
}

} // namespace

bool KWRegisterUIScriptClasses() {
    cJNCOMDllDirector* script = GetKWScriptCOMDirector();
    cJNCOMDllDirector* ui = GetKWUIScriptCOMDirector();
    bool all = Put(script, kKWScriptTerpCLSID, &KWCOM_CreatecKWScriptTerp);
    all &= Put(script, kKWScriptVocabCLSID, &KWCOM_CreatecKWScriptVocab);
    all &= Put(ui, kKWUIScriptServiceCLSID, &KWCOM_CreatecKWUIScriptService);
    all &= Put(ui, kKWScriptableControlSetCLSID, &KWCOM_CreatecKWScriptableControlSet);
    all &= Put(ui, kKWLegacyControlCLSID, &KWCOM_CreatecKWLegacyControl);
    all &= Put(ui, kKWWinCustomCLSID, &KWCOM_CreatecKWWinCustom);
    return all;
}
