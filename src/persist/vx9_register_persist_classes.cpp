#include "persist/vx9_register_persist_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "persist/kw_persist_resource_manager_impl.h"
#include "persist/persist_class_factories.h"

bool VX9RegisterPersistClasses() {
    cJNCOMDllDirector* director = GetKWResManCOMDirector();
    bool all = true;
    all &= director->ReplaceCls(kKWPersistResourceManagerCLSID, &CreateKWPersistResourceManager);
    all &= director->ReplaceCls(kKWPersistResourceKeyListCLSID, &CreateKWPersistResourceKeyList);
    all &= director->ReplaceCls(kJNStringResourceFactoryCLSID, &CreateJNStringResourceFactory);
    cKWPersistResourceManager::InstallDirectorRegistrar();
    return all;
}
