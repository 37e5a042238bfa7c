// A language manager for tests of the utility library: the manager's whole behaviour without the
// framework's object and service faces.
#pragma once

#include "util/system/language/jn_language_manager_base.h"

class cTestLanguageManager : public cJNLanguageManagerBase {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
};
