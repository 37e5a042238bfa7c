#include "persist/vx9_register_persist_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "persist/kw_persist_resource_manager_impl.h"
#include "persist/persist_class_factories.h"

bool VX9RegisterPersistClasses() {
    cJNCOMDllDirector* resMan = GetKWResManCOMDirector();
    bool all = true;
    all &= resMan->ReplaceCls(kKWPersistResourceManagerCLSID, &CreateKWPersistResourceManager);
    all &= resMan->ReplaceCls(kKWPersistResourceKeyListCLSID, &CreateKWPersistResourceKeyList);
    all &= resMan->ReplaceCls(kJNStringResourceFactoryCLSID, &CreateJNStringResourceFactory);
    all &= resMan->ReplaceCls(kKWDBSegmentPackedFileCLSID, &CreateKWDBSegmentPackedFile);
    all &= resMan->ReplaceCls(kKWDBSegmentDirectoryFilesCLSID, &CreateKWDBSegmentDirectoryFiles);
    all &= resMan->ReplaceCls(kKWPersistDBSegmentMultiPackedFilesCLSID,
                              &CreateKWPersistDBSegmentMultiPackedFiles);
    all &= resMan->ReplaceCls(kKWDBSerialRecordAsIKWFileCLSID, &CreateKWDBSerialRecordAsIKWFile);
    all &= GetVX9ResourceLibCOMDirector()->ReplaceCls(kVXResKeyTableCLSID, &CreateVXResKeyTable);
    cKWPersistResourceManager::InstallDirectorRegistrar();
    return all;
}
