#include "framework/core/jn_language_manager.h"

cJNLanguageManager::cJNLanguageManager()
    : cJNSystemService(kJNLanguageManagerServiceID, kJNLanguageManagerPriority) {}

cJNLanguageManager::~cJNLanguageManager() = default;

bool cJNLanguageManager::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWSystemServiceIID) {
        *out = static_cast<cIKWSystemService*>(this);
    } else if (iid == kIKWLanguageManagerIID) {
        *out = static_cast<cIKWLanguageManager*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}
