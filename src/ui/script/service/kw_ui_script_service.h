// cKWUIScriptService (class id 0xfa3562fb, service id 0x5a356e15): the system service that turns UI
// scripts into trees of live windows. It owns the interpreter, registers the tag words with it and
// is its target: each window tag becomes a legacy control whose window goes under the control on
// top of the parent stack, "children" pushes the control last made and "/children" pops, "define"
// gives a word a value for the rest of the run. A run hands its caller the set of controls it made.
//
// A run that fails leaves nothing behind: the set is let go, and with it every window the run made.
// Runs are bounded: a run that nests windows deeper than kMaxNesting, makes more than kMaxControls
// or hands its windows more text than its text allowance (script_classes.h) fails. Main thread only; runs do not nest: a run asked for while a script is read
// gives null and leaves that script's run alone.
#pragma once

#include <vector>

#include "framework/core/jn_system_service.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "ui/script/service/ui_script_interfaces.h"

class cIKWWin;
class cIKWWinProc;

class cKWUIScriptService : public cIKWUIScriptService,
                           public cIKWUILegacyScriptService,
                           public cIKWScriptTarget,
                           public cIKWScriptInterpretingTarget,
                           public cIKWScriptCompilingTarget,
                           public cJNSystemService {
public:
    static constexpr size_t kMaxNesting = 64;
    // The deepest a parent given to CreateWindowFromScript may lie below the top of its window
    // tree. A script may make its windows under the deepest window of the last ones it made, over
    // and over (the window commands let it), and the toolkit walks the tree by recursion (painting,
    // lookups by id, closing): with a script's own nesting the tree stays within kMaxParentDepth +
    // kMaxNesting windows, which any thread's stack takes.
    static constexpr size_t kMaxParentDepth = 192;
    static constexpr size_t kMaxControls = 20000;

    cKWUIScriptService();
    cKWUIScriptService(const cKWUIScriptService&) = delete;
    cKWUIScriptService& operator=(const cKWUIScriptService&) = delete;
    ~cKWUIScriptService() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    cIKWWin* CreateWindowFromScript(const cKWPersistResourceKey& key, cIKWWin* parent, uint32 id) override;
    bool CreateWindowFromScript(const cKWPersistResourceKey& key, cIKWWin* parent, uint32 id, uint32 iid,
                                void** out) override;
    cIKWScriptableControlSet* ExecuteScriptString(const cIKWString& text) override;
    cIKWScriptableControlSet* ExecuteScriptFile(const cIKWString& path) override;
    cIKWScriptableControlSet* ExecuteScriptResource(const cKWPersistResourceKey& key) override;
    cIKWScriptTerp* GetScriptInterpreter() override;
    cIKWUIScriptServiceResourceFactory* GetResourceFactory() override { return mpResourceFactory; }
    bool SetResourceFactory(cIKWUIScriptServiceResourceFactory* factory) override;

    bool SetLegacyParent(cIKWWin* parent) override;
    bool SetLegacyWinProc(cIKWWinProc* proc) override;

    bool ScriptBegin(cIKWScriptTerp* terp) override;
    bool ScriptEnd(cIKWScriptTerp* terp, bool success) override;
    bool ScriptLiteral(cIKWScriptTerp*, cIKWString*) override { return true; }
    bool BeginExecuteTag(cIKWScriptTerp* terp, uint32 tag) override;
    bool EndExecuteTag(cIKWScriptTerp* terp, uint32 tag) override;
    bool ApplyProperty(cIKWScriptTerp*, uint32, cIKWVariant*) override { return true; }
    bool ScriptTag(cIKWScriptTerp* terp, uint32 tag, tKWScriptParams& params) override;

    bool Init() override;
    bool Shutdown() override;

    // Creates the interpreter and registers the tag words once; true when there is one.
    bool TestSetup();
    bool PushParent();
    bool PopParent();
    cIKWScriptableControl* TopParent() { return mParents.empty() ? nullptr : mParents.back(); }
    size_t ParentDepth() const { return mParents.size(); }

private:
    template <class tRun> cIKWScriptableControlSet* Execute(tRun run);
    void ClearParents();
    void ReleaseCurrent();

    bool mInitialized = false;
    cIKWScriptTerp* mpTerp = nullptr;
    cIKWScriptVocab* mpScriptVocab = nullptr;
    bool mSettingUp = false;
    std::vector<cIKWScriptableControl*> mParents; // back = top
    cIKWScriptableControl* mpPendingParent = nullptr;
    bool mTagVocabPushed = false;
    uint32 mCurrentTag = 0;
    cIKWScriptableControlSet* mpResultSet = nullptr;
    cIKWScriptableControl* mpCurrent = nullptr;
    cIKWWinProc* mpWinProc = nullptr;
    cIKWUIScriptServiceResourceFactory* mpResourceFactory = nullptr;
    bool mRunFailed = false;
    bool mRunStarted = false;
    bool mRunning = false; // an execute operation is reading its script
};

cIKWUnknown* KWCOM_CreatecKWUIScriptService();
