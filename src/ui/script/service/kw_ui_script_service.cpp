#include "ui/script/service/kw_ui_script_service.h"

#include <cstdio>

#include "framework/core/jn_service_accessors.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "framework/object/kw_win_proc.h"
#include "os/alerts.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/script/legacy/kw_legacy_control.h"
#include "ui/script/legacy/script_classes.h"
#include "ui/script/service/kw_scriptable_control_set.h"
#include "ui/script/terp/kw_script_terp.h"
#include "ui/script/terp/kw_script_vocab.h"
#include "ui/script/terp/script_refs.h"
#include "util/data/jn_variant.h"
#include "util/text/jn_integer_text.h"

using nKWScriptRefs::Drop;

namespace {

// Tag numbers of the structure tags.
constexpr uint32 kTagChildren = 1;
constexpr uint32 kTagEndChildren = 2;
constexpr uint32 kTagDefine = 3;
constexpr uint32 kParamName = 4;
constexpr uint32 kParamVal = 5;

// An object of the class through the object model; our own classes are made directly when the
// object model does not know them (a program that has not registered them).
template <class tFace> tFace* Make(uint32 clsid, uint32 iid, cIKWUnknown* (*direct)()) {
    void* out = nullptr;
    if (cIKWCOM* com = KWCOM(); com != nullptr && com->GetClassObject(clsid, iid, &out) && out != nullptr)
        return static_cast<tFace*>(out);
    if (direct == nullptr)
        return nullptr;
    cIKWUnknown* object = direct();
    out = nullptr;
    if (!object->QueryInterface(iid, &out)) {
        object->AddRef();
        object->Release();
        return nullptr;
    }
    return static_cast<tFace*>(out);
}

// The bytes of the texts among a tag's values. A value may be a word's, defined once and named by
// any number of tags and entries, each of which hands its window a copy.
uint64 TextBytes(const tKWScriptParams& params) {
    uint64 bytes = 0;
    for (const auto& [id, value] : params)
        if (value != nullptr && value->GetType() == tagJNVariant::Text)
            bytes += value->GetCount();
    return bytes;
}

} // namespace

cKWUIScriptService::cKWUIScriptService()
    : cJNSystemService(kKWUIScriptServiceID, kKWUIScriptServicePriority) {}

cKWUIScriptService::~cKWUIScriptService() {
    Shutdown();
    Drop(mpWinProc);
    Drop(mpResourceFactory);
    Drop(mpTerp);
}

bool cKWUIScriptService::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUIScriptServiceIID || iid == kIKWUnknownIID)
        *out = static_cast<cIKWUIScriptService*>(this);
    else if (iid == kIKWUILegacyScriptServiceIID)
        *out = static_cast<cIKWUILegacyScriptService*>(this);
    else if (iid == kIKWScriptTargetIID)
        *out = static_cast<cIKWScriptTarget*>(this);
    else if (iid == kIKWScriptInterpretingTargetIID)
        *out = static_cast<cIKWScriptInterpretingTarget*>(this);
    else if (iid == kIKWScriptCompilingTargetIID)
        *out = static_cast<cIKWScriptCompilingTarget*>(this);
    else
        return cJNSystemService::QueryInterface(iid, out);
    AddRef();
    return true;
}

bool cKWUIScriptService::Init() {
    mInitialized = true;
    return true;
}

bool cKWUIScriptService::Shutdown() {
    if (!mInitialized)
        return true;
    Drop(mpTerp);
    Drop(mpResultSet);
    ReleaseCurrent();
    Drop(mpResourceFactory);
    ClearParents();
    mInitialized = false;
    return true;
}

bool cKWUIScriptService::TestSetup() {
    if (mpTerp != nullptr)
        return true;
    mpTerp = Make<cIKWScriptTerp>(kKWScriptTerpCLSID, kIKWScriptTerpIID, &KWCOM_CreatecKWScriptTerp);
    if (mpTerp == nullptr)
        return false;
    for (auto [word, number] : {std::pair<const char*, uint32>{"_null", 0},
                                {"_children", 1},
                                {"_/children", 2},
                                {"_define", 3},
                                {"_name", 4},
                                {"_val", 5}})
        mpTerp->AddToken(cJNString(word), number);
    mSettingUp = true;
    for (auto [word, number] : {std::pair<const char*, uint32>{"none", 0},
                                {"children", 1},
                                {"/children", 2},
                                {"define", 3},
                                {"name", 4},
                                {"val", 5},
                                {"LEGACY", kKWLegacyControlCLSID},
                                {"comic9", 18},
                                {"comic10", 19}})
        mpTerp->AddToken(cJNString(word), number);
    mSettingUp = false;
    return true;
}

cIKWScriptTerp* cKWUIScriptService::GetScriptInterpreter() {
    TestSetup();
    return mpTerp;
}

bool cKWUIScriptService::SetResourceFactory(cIKWUIScriptServiceResourceFactory* factory) {
    if (factory == mpResourceFactory)
        return true;
    if (factory != nullptr)
        factory->AddRef();
    Drop(mpResourceFactory);
    mpResourceFactory = factory;
    return true;
}

bool cKWUIScriptService::SetLegacyWinProc(cIKWWinProc* proc) {
    if (proc == mpWinProc)
        return true;
    if (proc != nullptr)
        proc->AddRef();
    Drop(mpWinProc);
    mpWinProc = proc;
    return true;
}

bool cKWUIScriptService::SetLegacyParent(cIKWWin* parent) {
    // The parent stack belongs to the run in progress; a nested run will be refused anyway.
    if (mRunning)
        return true;
    auto* control = Make<cIKWScriptableControl>(kKWLegacyControlCLSID, kIKWScriptableControlIID,
                                                &KWCOM_CreatecKWLegacyControl);
    if (control == nullptr)
        return true;
    void* out = nullptr;
    if (control->QueryInterface(kIKWLegacyControlIID, &out)) {
        auto* legacy = static_cast<cIKWLegacyControl*>(out);
        legacy->ForceControl(parent);
        legacy->Release();
    }
    mpPendingParent = control;
    PushParent();
    control->Release();
    return true;
}

bool cKWUIScriptService::PushParent() {
    if (mpPendingParent == nullptr)
        return true;
    if (mParents.size() >= kMaxNesting) {
        // The run's caller sees only that no window came: the console says why, once a run.
        if (!mRunFailed)
            MacDebug::MessageToConsole("A UI script was refused: its windows nest deeper than the %zu levels the "
                                       "toolkit takes (\"children\" inside \"children\", a parent given to the "
                                       "script counting as one); none of its windows was made.",
                                       kMaxNesting);
        mRunFailed = true;
        return false;
    }
    mpPendingParent->AddRef();
    mParents.push_back(mpPendingParent);
    mpPendingParent = nullptr;
    return true;
}

bool cKWUIScriptService::PopParent() {
    if (mParents.empty())
        return false;
    cIKWScriptableControl* top = mParents.back();
    mParents.pop_back();
    top->Release();
    return true;
}

void cKWUIScriptService::ClearParents() {
    while (PopParent()) {
    }
    mpPendingParent = nullptr;
}

void cKWUIScriptService::ReleaseCurrent() {
    Drop(mpCurrent);
}

template <class tRun> cIKWScriptableControlSet* cKWUIScriptService::Execute(tRun run) {
    // Runs do not nest: one asked for while a script is read (by a window that script makes) is
    // refused, and the run in progress keeps its target, parents and set.
    if (mRunning)
        return nullptr;
    if (!TestSetup()) {
        ClearParents();
        return nullptr;
    }
    mRunStarted = false;
    mRunFailed = false;
    mpTerp->SetScriptTarget(static_cast<cIKWScriptTarget*>(this));
    mRunning = true;
    run();
    mRunning = false;
    mpTerp->SetScriptTarget(nullptr); // the interpreter holds no reference to the service between runs
    if (!mRunStarted)
        ClearParents(); // nothing was read: the legacy parent of this run goes too
    cIKWScriptableControlSet* set = mpResultSet;
    mpResultSet = nullptr;
    return set;
}

cIKWScriptableControlSet* cKWUIScriptService::ExecuteScriptString(const cIKWString& text) {
    return Execute([&] { mpTerp->ExecuteScriptString(text); });
}

cIKWScriptableControlSet* cKWUIScriptService::ExecuteScriptFile(const cIKWString& path) {
    return Execute([&] { mpTerp->ExecuteScriptFile(path); });
}

cIKWScriptableControlSet* cKWUIScriptService::ExecuteScriptResource(const cKWPersistResourceKey& key) {
    return Execute([&] { mpTerp->ExecuteScriptResource(key); });
}

cIKWWin* cKWUIScriptService::CreateWindowFromScript(const cKWPersistResourceKey& key, cIKWWin* parent,
                                                    uint32 id) {
    size_t depth = 0;
    for (cIKWWin* above = parent != nullptr ? parent->GetParentWin() : nullptr; above != nullptr;
         above = above->GetParentWin()) {
        if (++depth >= kMaxParentDepth) {
            // The caller (a script's window command, mostly) only sees that no window came: the
            // console says why.
            MacDebug::MessageToConsole(
                "The window of UI script 0x%08x/0x%08x/0x%08x was not made: its parent "
                "lies too deep in its window tree (%zu windows or more below the top; a "
                "parent may lie at most %zu below it).",
                key.mType, key.mGroup, key.mInstance, kMaxParentDepth, kMaxParentDepth - 1);
            return nullptr;
        }
    }
    cKWPersistResourceKey copy = key;
    {
        nJNSysServ::tPersistResourceManager manager;
        cIKWWinMgr* windows = JN::WM();
        cIKWWin* main = windows != nullptr ? windows->GetMainWindow() : nullptr;
        if (manager.get() != nullptr && main != nullptr) {
            char group[32];
            std::snprintf(group, sizeof group, "0x%.4u%.4u", unsigned(main->GetW()), unsigned(main->GetH()));
            copy.mGroup = JNConvertToUint32A(group);
            if (!manager->TestForKey(copy))
                copy.mGroup = key.mGroup;
        }
    }
    SetLegacyParent(parent);
    cIKWWin* result = nullptr;
    if (cIKWScriptableControlSet* set = ExecuteScriptResource(copy)) {
        result = set->GetByIDAsIKWWin(id);
        if (result != nullptr)
            result->AddRef();
        set->SetOwnControls(false);
        set->Release();
    }
    return result;
}

bool cKWUIScriptService::CreateWindowFromScript(const cKWPersistResourceKey& key, cIKWWin* parent, uint32 id,
                                                uint32 iid, void** out) {
    cIKWWin* window = CreateWindowFromScript(key, parent, id);
    if (window == nullptr)
        return false;
    const bool ok = window->QueryInterface(iid, out);
    window->Release();
    return ok;
}

bool cKWUIScriptService::ScriptBegin(cIKWScriptTerp* terp) {
    mRunStarted = true;
    if (!mSettingUp) {
        nKWScriptClasses::OpenRunAllowances();
        mpScriptVocab =
            Make<cIKWScriptVocab>(kKWScriptVocabCLSID, kIKWScriptVocabIID, &KWCOM_CreatecKWScriptVocab);
        if (mpScriptVocab != nullptr)
            terp->PushVocabulary(mpScriptVocab);
    }
    Drop(mpResultSet);
    mpResultSet = Make<cIKWScriptableControlSet>(kKWScriptableControlSetCLSID, kIKWScriptableControlSetIID,
                                                 &KWCOM_CreatecKWScriptableControlSet);
    return true;
}

bool cKWUIScriptService::ScriptEnd(cIKWScriptTerp* terp, bool success) {
    // Controls go before the set is let go, the run's windows with them when it failed.
    ReleaseCurrent();
    if (mTagVocabPushed)
        terp->PopVocabulary();
    mTagVocabPushed = false;
    if (!success || mRunFailed)
        Drop(mpResultSet);
    if (!mSettingUp) {
        if (mpScriptVocab != nullptr) {
            terp->PopVocabulary();
            Drop(mpScriptVocab);
        }
        ClearParents();
        nKWScriptClasses::CloseRunAllowances();
    }
    return true;
}

bool cKWUIScriptService::BeginExecuteTag(cIKWScriptTerp* terp, uint32 tag) {
    mCurrentTag = tag;
    ReleaseCurrent();
    if (mRunFailed)
        return false;
    void* out = nullptr;
    cIKWCOM* com = KWCOM();
    if (tag == kKWLegacyControlCLSID)
        mpCurrent = Make<cIKWScriptableControl>(tag, kIKWScriptableControlIID, &KWCOM_CreatecKWLegacyControl);
    else if (com != nullptr && com->GetClassObject(tag, kIKWScriptableControlIID, &out) && out != nullptr)
        mpCurrent = static_cast<cIKWScriptableControl*>(out);
    if (mpCurrent == nullptr)
        return false;
    out = nullptr;
    if (mpCurrent->QueryInterface(kIKWLegacyControlIID, &out)) {
        auto* legacy = static_cast<cIKWLegacyControl*>(out);
        legacy->UseWinProc(mpWinProc);
        legacy->Release();
    }
    mpCurrent->SetParent(TopParent());
    mpPendingParent = mpCurrent;
    if (cIKWScriptVocab* vocab = mpCurrent->GetControlVocabulary())
        mTagVocabPushed = terp->PushVocabulary(vocab);
    return true;
}

bool cKWUIScriptService::EndExecuteTag(cIKWScriptTerp* terp, uint32) {
    if (mTagVocabPushed)
        terp->PopVocabulary();
    mTagVocabPushed = false;
    return true;
}

bool cKWUIScriptService::ScriptTag(cIKWScriptTerp* terp, uint32 tag, tKWScriptParams& params) {
    if (mRunFailed)
        return false;
    if (mpCurrent != nullptr && mpResultSet != nullptr) {
        // The texts the tag hands its window come out of the run's text allowance
        // (script_classes.h).
        const bool tooMany = mpResultSet->GetSize() >= kMaxControls;
        if (tooMany || !nKWScriptClasses::TakeRunText(TextBytes(params))) {
            if (tooMany)
                MacDebug::MessageToConsole("A UI script was refused: it makes more than the %zu windows a script may "
                                           "make; none of its windows was made.",
                                           kMaxControls);
            mRunFailed = true;
            ReleaseCurrent();
            return false;
        }
        mpCurrent->SetParameters(params);
        mpResultSet->Insert(mpCurrent);
        ReleaseCurrent();
        return true;
    }
    switch (tag) {
    case kTagEndChildren:
        PopParent();
        mpPendingParent = TopParent();
        return true;
    case kTagDefine: {
        cIKWVariant* name = nullptr;
        cIKWVariant* val = nullptr;
        for (auto& [id, value] : params) {
            if (id == kParamName)
                name = value;
            else if (id == kParamVal)
                val = value;
        }
        cJNString word;
        if (name == nullptr || name->GetType() != tagJNVariant::Text || !name->GetValString(word))
            return true;
        terp->RemoveToken(word);
        if (val != nullptr)
            terp->AddToken(word, val);
        return true;
    }
    case kTagChildren:
        PushParent();
        return true;
    default:
        return false;
    }
}

cIKWUnknown* KWCOM_CreatecKWUIScriptService() {
    return static_cast<cIKWUIScriptService*>(new cKWUIScriptService);
}
