// The language manager as a system service of the framework: the manager of the utility library
// (languages, countries, the current language and its utility) with the object and service faces.
#pragma once

#include "framework/core/jn_system_service.h"
#include "util/system/language/jn_language_manager_base.h"

inline constexpr uint32 kJNLanguageManagerServiceID = 0x441E5070;
inline constexpr int32 kJNLanguageManagerPriority = -3000000;

class cJNLanguageManager : public cJNLanguageManagerBase, public cJNSystemService {
public:
    cJNLanguageManager();
    ~cJNLanguageManager() override;

    // Answers the service face and the language-manager face; every other id (1 too) is refused.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    // Nothing to start or stop: the tables are built in.
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
};
