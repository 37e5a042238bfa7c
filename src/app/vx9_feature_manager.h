// The feature manager: which expansion packs are installed (a pack is installed when the resource
// database holds its ini resource) and which numbered features those packs switch on. The state is
// shared by every feature manager of the process and filled once, by the first Init.
#pragma once

#include "ground/kw_unknown.h"

class cJNString;

inline constexpr uint32 kIVX9FeatureManagerIID = 0x0b562673;
// Pack n (1..32) has its ini resource at type 0, this group, instance kVX9PackIniInstanceBase + n.
inline constexpr uint32 kVX9PackIniGroup = 0x8a5971c5;
inline constexpr uint32 kVX9PackIniInstanceBase = 0x2b563700;

class cIVX9FeatureManager : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool IsFeatureEnabled(uint32 feature) = 0;
    virtual bool IsExpansionPackInstalled(int32 pack) = 0;
    virtual int32 GetCurrentExpansionPack() = 0;

protected:
    ~cIVX9FeatureManager() = default;
};

class cVX9FeatureManager : public cIVX9FeatureManager {
public:
    cVX9FeatureManager() = default;
    virtual ~cVX9FeatureManager() = default;
    cVX9FeatureManager(const cVX9FeatureManager&) = delete;
    cVX9FeatureManager& operator=(const cVX9FeatureManager&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override;
    // Below a count of 2 the object shuts down and deletes itself; the result is then 0.
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool IsFeatureEnabled(uint32 feature) override;
    bool IsExpansionPackInstalled(int32 pack) override;
    int32 GetCurrentExpansionPack() override;

    // Fills the shared state once per process from the packs' ini resources.
    static bool StaticInit();
    // Empties the shared state; the application's shutdown callback.
    static bool StaticShutdown(void* context);
    // One entry of a pack's "Features" section: "off" (any case) removes the id, else adds it.
    static void EnableFeatures(const cJNString& key, const cJNString& value, void* context);

private:
    bool mInitialized = false;
    int32 mRefCount = 0;
};
