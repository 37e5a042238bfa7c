// The world a UI script test runs in: the toolkit's world (framework, window manager, a screen in
// memory that converts colours as the 32-bit screen does) with the UI script classes registered, a
// test director for the fake controls, the service started as a system service, and a resource
// factory that serves the texts and images a test puts in it.
#pragma once

#include <map>
#include <string>

#include "framework/object/game_directors.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "ui/fakes/toolkit_world.h"
#include "ui/script/legacy/kw_legacy_control.h"
#include "ui/script/service/kw_ui_script_service.h"
#include "ui/script/ui_script_classes.h"
#include "util/text/jn_string.h"

namespace uiscripttest {

// Classes the tests add (fake controls); attached under the root once.
class TestClassDirector : public tFixedIdCOMDirector<0x7e57d1c0> {};
inline TestClassDirector& TestClasses() {
    static TestClassDirector director;
    return director;
}

class FakeResourceFactory : public cIKWUIScriptServiceResourceFactory {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    cIKWBuffer* KWUIScriptLoadBuffer(const cKWPersistResourceKey& key) override {
        ++bufferLoads;
        auto it = buffers.find(key);
        if (it == buffers.end())
            return nullptr;
        it->second->AddRef();
        return it->second;
    }
    cIKWString* KWUIScriptLoadString(const cKWPersistResourceKey& key) override {
        auto it = texts.find(key);
        if (it == texts.end())
            return nullptr;
        auto* s = new cJNString(it->second.c_str());
        s->AddRef();
        return s;
    }
    bool KWUIScriptLoadString(const cKWPersistResourceKey& key, cIKWString& out) override {
        auto it = texts.find(key);
        if (it == texts.end())
            return false;
        out.FromChar(it->second.c_str());
        return true;
    }
    std::map<cKWPersistResourceKey, std::string> texts;
    std::map<cKWPersistResourceKey, cIKWBuffer*> buffers; // not held
    uint32 refs = 0;
    int bufferLoads = 0;
};

class ScriptWorld : public uitest::ToolkitWorld {
protected:
    ScriptWorld() {
        KWRegisterUIScriptClasses();
        cKWCOMDirector* root = JNGetCOMDllDirector();
        root->AddDirector(GetKWScriptCOMDirector());
        root->AddDirector(GetKWUIScriptCOMDirector());
        root->AddDirector(&TestClasses());
        service = new cKWUIScriptService;
        fw->AddSystemService(service);
        service->Init();
        service->SetResourceFactory(&resources);
    }
    ~ScriptWorld() override {
        service->Shutdown();
        fw->RemoveSystemService(service);
    }

    // Runs a script; the set comes back held.
    cJNAutoRefCount<cIKWScriptableControlSet> Run(const std::string& script) {
        cIKWScriptableControlSet* set = service->ExecuteScriptString(cJNString(script.c_str()));
        cJNAutoRefCount<cIKWScriptableControlSet> held(set);
        if (set != nullptr)
            set->Release(); // the holder's reference stands for the caller's
        return held;
    }

    FakeResourceFactory resources;
    cKWUIScriptService* service = nullptr;
};

} // namespace uiscripttest
