#include "persist/persist_class_factories.h"

#include "persist/jn_string_resource_factory.h"
#include "persist/kw_persist_resource_key_list_impl.h"
#include "persist/kw_persist_resource_manager_impl.h"

cIKWUnknown* CreateKWPersistResourceManager() {
    return static_cast<cIKWPersistResourceManager*>(new cKWPersistResourceManager);
}

cIKWUnknown* CreateKWPersistResourceKeyList() {
    return static_cast<cIKWPersistResourceKeyList*>(new cKWPersistResourceKeyList);
}

cIKWUnknown* CreateJNStringResourceFactory() {
    return static_cast<cIKWPersistResourceFactory*>(new cJNStringResourceFactory);
}
