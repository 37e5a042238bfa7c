#include "app/vx9_feature_manager.h"

#include <set>

#include "app/game/vx9_game_utilities.h"
#include "app_interface/vx9_app_interface.h"
#include "framework/core/qp_pointers.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "util/io/jn_file.h"
#include "util/io/jn_ini_file.h"
#include "util/text/jn_integer_text.h"
#include "util/text/jn_string.h"

namespace {

std::set<uint32> mFeatureSet;
uint32 mFlagsWhichEPsInstalled = 0;
bool mbStaticInitialized = false;

} // namespace

bool cVX9FeatureManager::QueryInterface(uint32 iid, void** out) {
    if (iid != kIVX9FeatureManagerIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIVX9FeatureManager*>(this);
    AddRef();
    return true;
}

uint32 cVX9FeatureManager::AddRef() {
    return static_cast<uint32>(++mRefCount);
}

uint32 cVX9FeatureManager::Release() {
    if (mRefCount < 2) {
        Shutdown();
        delete this;
        return 0;
    }
    return static_cast<uint32>(--mRefCount);
}

bool cVX9FeatureManager::Init() {
    if (!mInitialized) {
        mInitialized = true;
        StaticInit();
    }
    return true;
}

bool cVX9FeatureManager::Shutdown() {
    mInitialized = false;
    return true;
}

bool cVX9FeatureManager::IsFeatureEnabled(uint32 feature) {
    return mFeatureSet.count(feature) != 0;
}

bool cVX9FeatureManager::IsExpansionPackInstalled(int32 pack) {
    if (pack < 1 || pack > 32)
        return false;
    return (mFlagsWhichEPsInstalled >> (pack - 1)) & 1u;
}

int32 cVX9FeatureManager::GetCurrentExpansionPack() {
    for (int32 pack = 32; pack >= 1; --pack) {
        if (IsExpansionPackInstalled(pack))
            return pack;
    }
    return 0;
}

bool cVX9FeatureManager::StaticInit() {
    if (mbStaticInitialized)
        return true;
    mbStaticInitialized = true;
    if (QP::spVX9 != nullptr)
        QP::spVX9->RegisterShutdownCallbackFunction(&StaticShutdown, nullptr);
    mFlagsWhichEPsInstalled = 0;
    mFeatureSet.clear();
    for (uint32 pack = 1; pack <= 32; ++pack) {
        cIKWFile* file = nullptr;
        const cKWPersistResourceKey key(0, kVX9PackIniGroup, kVX9PackIniInstanceBase + pack);
        if (!VX9GetResourceAsFile(key, &file, false) || file == nullptr)
            continue;
        mFlagsWhichEPsInstalled |= 1u << (pack - 1);
        // The ini reader takes its own reference on the file.
        cJNIniFile ini(file);
        ini.EnumEntries(cJNString("Features"), &EnableFeatures, nullptr);
        ini.Close();
        file->Release();
    }
    return true;
}

bool cVX9FeatureManager::StaticShutdown(void*) {
    if (mbStaticInitialized) {
        mFlagsWhichEPsInstalled = 0;
        mFeatureSet.clear();
        mbStaticInitialized = false;
    }
    return true;
}

void cVX9FeatureManager::EnableFeatures(const cJNString& key, const cJNString& value, void*) {
    const uint32 feature = JNConvertToUint32A(key.ToChar());
    cJNString lowered = value;
    lowered.MakeLower();
    if (lowered == cJNString("off"))
        mFeatureSet.erase(feature);
    else
        mFeatureSet.insert(feature);
}
