// The UI script service on a control test's framework, making the real controls from the scripts a
// test runs: each script's set of windows is held until this goes, and the service goes with it. A
// fixture keeps one as a member, after whatever the service is handed (a resource factory), so that
// the service shuts down while those still stand.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/kw_framework.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "ground/auto_ref_count.h"
#include "ui/script/service/kw_ui_script_service.h"
#include "ui/script/ui_script_classes.h"
#include "ui/script/writer/script_writer.h"

namespace ctltest {

class ScriptedWindows {
public:
    explicit ScriptedWindows(cKWFramework* fw) : mFw(fw) {
        KWRegisterUIScriptClasses();
        cKWCOMDirector* root = JNGetCOMDllDirector();
        root->AddDirector(GetKWScriptCOMDirector());
        root->AddDirector(GetKWUIScriptCOMDirector());
        service = new cKWUIScriptService;
        mFw->AddSystemService(service);
        service->Init();
    }
    ~ScriptedWindows() {
        mSets.clear();
        service->Shutdown();
        mFw->RemoveSystemService(service);
    }
    ScriptedWindows(const ScriptedWindows&) = delete;
    ScriptedWindows& operator=(const ScriptedWindows&) = delete;

    // The first window of a script; null when it made none.
    cIKWWin* Run(const std::string& script) {
        cIKWScriptableControlSet* set = service->ExecuteScriptString(cJNString(script.c_str()));
        if (set == nullptr)
            return nullptr;
        mSets.emplace_back(set);
        set->Release();
        return set->GetByIndexAsIKWWin(0);
    }
    // What the writer writes of a window.
    static std::string Write(cIKWWin* window) {
        cJNString text;
        EXPECT_TRUE(nKWScriptWriter::UnscriptIKWWin(window, text));
        return text.str();
    }

    cKWUIScriptService* service = nullptr;

private:
    cKWFramework* mFw;
    std::vector<cJNAutoRefCount<cIKWScriptableControlSet>> mSets;
};

} // namespace ctltest
