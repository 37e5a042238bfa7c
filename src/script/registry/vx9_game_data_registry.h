// The game-data registry: a tree of named entries through which game components publish their
// objects (node entries) and their data and actions (value entries, reached through the owner's
// callback) to scripts. The registry stores no data of its own. Listeners are told of every entry
// added and removed, and of the registry's shutdown.
//
// Entry ids are handed out in increasing order and never reused, so a script closure that still
// holds the id of a removed entry can never reach another object's entry.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "framework/core/jn_system_service.h"
#include "util/text/jn_string.h"

class cIKWCommandParameterSet;
class cIKWMessageTarget2;
class cIKWVariant;
class cIVX9GameDataRegistry;

inline constexpr uint32 kIVX9GameDataRegistryIID = 0xE898ED03;
inline constexpr uint32 kVX9GameDataRegistryServiceID = 0xEBE0E860;
inline constexpr int32 kVX9GameDataRegistryPriority = -1000000;
// The message that message listeners receive: void 1 the registry, data 2 the kind, data 3 the id.
inline constexpr uint32 kMsgGameDataRegistryNotification = 0x2BDFE414;

// Entry flags: bit 0 marks a call value (set by the registry), bit 1 a read-only value.
inline constexpr int32 kGameDataEntryCall = 1;
inline constexpr int32 kGameDataEntryReadOnly = 2;

using tGameDataExchange = bool (*)(void* data, cIKWVariant& value, bool set, cIVX9GameDataRegistry* registry);
using tGameDataCall = bool (*)(void* data, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out,
                               cIVX9GameDataRegistry* registry);
using tGameDataVisit = bool (*)(uint32 id, void* context);

class cIVX9GameDataRegistryNotificationTarget;

class cIVX9GameDataRegistry : public cIKWUnknown {
public:
    enum eNotficationType : int32 { kShutdown = 1, kEntryRemoved = 2, kEntryAdded = 3 };

    virtual uint32 AddChildEntry(cIKWUnknown* object, const char* name, uint32 parent, int32 flags, void* context) = 0;
    virtual uint32 AddChildEntry(void* data, const char* name, tGameDataExchange exchange, uint32 parent, int32 flags,
                                 void* context) = 0;
    virtual uint32 AddChildEntry(void* data, const char* name, tGameDataCall call, uint32 parent, int32 flags,
                                 void* context) = 0;
    virtual bool RemoveChildEntry(cIKWUnknown* object) = 0;
    virtual bool RemoveChildEntry(void* data) = 0;
    virtual uint32 GetEntryID(cIKWUnknown* object) = 0;
    virtual uint32 GetEntryID(void* data) = 0;
    virtual cIKWUnknown* GetNode(uint32 id) = 0;
    virtual void* GetValue(uint32 id) = 0;
    virtual bool IsValidEntry(uint32 id) = 0;
    virtual bool IsNodeEntry(uint32 id) = 0;
    virtual const cIKWString* GetEntryName(uint32 id) = 0;
    virtual bool DoValueExchange(uint32 id, cIKWVariant& value, bool set) = 0;
    virtual bool DoValueCall(uint32 id, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out) = 0;
    virtual bool SetEntryContext(uint32 id, void* context) = 0;
    virtual void* GetEntryContext(uint32 id) = 0;
    virtual bool CheckEntryFlags(uint32 id, int32 mask) = 0;
    virtual uint32 GetParentNodeEntry(uint32 id) = 0;
    virtual uint32 GetRootNodeEntry() = 0;
    virtual bool VisitBreadthFirst(uint32 start, tGameDataVisit visit, void* context) = 0;
    virtual bool VisitImmediateChildren(uint32 start, tGameDataVisit visit, void* context) = 0;
    virtual bool AddNotificationTarget(cIVX9GameDataRegistryNotificationTarget* target) = 0;
    virtual bool AddNotificationTarget(cIKWMessageTarget2* target) = 0;
    virtual bool RemoveNotificationTarget(cIVX9GameDataRegistryNotificationTarget* target) = 0;
    virtual bool RemoveNotificationTarget(cIKWMessageTarget2* target) = 0;
    virtual void DebugDumpRecursive(uint32 id) = 0;

protected:
    ~cIVX9GameDataRegistry() = default;
};

class cIVX9GameDataRegistryNotificationTarget : public cIKWUnknown {
public:
    virtual void OnGameDataRegistryNotification(cIVX9GameDataRegistry* registry,
                                                cIVX9GameDataRegistry::eNotficationType type, uint32 id) = 0;

protected:
    ~cIVX9GameDataRegistryNotificationTarget() = default;
};

class cVX9GameDataRegistry : public cIVX9GameDataRegistry, public cJNSystemService {
public:
    cVX9GameDataRegistry();
    ~cVX9GameDataRegistry() override;
    cVX9GameDataRegistry(const cVX9GameDataRegistry&) = delete;
    cVX9GameDataRegistry& operator=(const cVX9GameDataRegistry&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    bool Init() override;
    bool Shutdown() override;
    bool OnTick(uint32) override { return true; }

    uint32 AddChildEntry(cIKWUnknown* object, const char* name, uint32 parent, int32 flags, void* context) override;
    uint32 AddChildEntry(void* data, const char* name, tGameDataExchange exchange, uint32 parent, int32 flags,
                         void* context) override;
    uint32 AddChildEntry(void* data, const char* name, tGameDataCall call, uint32 parent, int32 flags,
                         void* context) override;
    bool RemoveChildEntry(cIKWUnknown* object) override;
    bool RemoveChildEntry(void* data) override;
    uint32 GetEntryID(cIKWUnknown* object) override;
    uint32 GetEntryID(void* data) override;
    cIKWUnknown* GetNode(uint32 id) override;
    void* GetValue(uint32 id) override;
    bool IsValidEntry(uint32 id) override;
    bool IsNodeEntry(uint32 id) override;
    const cIKWString* GetEntryName(uint32 id) override;
    bool DoValueExchange(uint32 id, cIKWVariant& value, bool set) override;
    bool DoValueCall(uint32 id, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out) override;
    bool SetEntryContext(uint32 id, void* context) override;
    void* GetEntryContext(uint32 id) override;
    bool CheckEntryFlags(uint32 id, int32 mask) override;
    uint32 GetParentNodeEntry(uint32 id) override;
    uint32 GetRootNodeEntry() override { return mRootID; }
    bool VisitBreadthFirst(uint32 start, tGameDataVisit visit, void* context) override;
    bool VisitImmediateChildren(uint32 start, tGameDataVisit visit, void* context) override;
    bool AddNotificationTarget(cIVX9GameDataRegistryNotificationTarget* target) override;
    bool AddNotificationTarget(cIKWMessageTarget2* target) override;
    bool RemoveNotificationTarget(cIVX9GameDataRegistryNotificationTarget* target) override;
    bool RemoveNotificationTarget(cIKWMessageTarget2* target) override;
    void DebugDumpRecursive(uint32) override {}

    bool VisitDepthFirst(uint32 start, tGameDataVisit visit, void* context);
    bool VisitBreadthFirstReverse(uint32 start, tGameDataVisit visit, void* context);

private:
    struct cEntry {
        bool isNode = false;
        std::deque<uint32> children;   // node: node children first (newest first), then values
        cIKWUnknown* object = nullptr;  // node: one reference held
        tGameDataExchange exchange = nullptr;
        tGameDataCall call = nullptr;
        void* data = nullptr;           // value: the data pointer, or the entry's own id
        cJNString name;
        uint32 parent = 0;
        void* context = nullptr;
        int32 flags = 0;
        bool removing = false;          // in a subtree whose removal is under way
        bool toldRemoved = false;       // its listeners have been told it goes
    };

    cEntry* Find(uint32 id);
    uint32 NewID() { return mNextID++; }
    uint32 AddValue(void* data, const char* name, tGameDataExchange exchange, tGameDataCall call, uint32 parent,
                    int32 flags, void* context);
    bool Remove(uint32 id);
    void Destroy(uint32 id);
    void Notify(eNotficationType type, uint32 id);
    // The two kinds of listener, each in its own list, are kept and told by the same steps.
    void NotifyOne(cIVX9GameDataRegistryNotificationTarget* target, eNotficationType type, uint32 id);
    void NotifyOne(cIKWMessageTarget2* target, eNotficationType type, uint32 id);
    template <class Target>
    void NotifyAll(const std::vector<Target*>& targets, eNotficationType type, uint32 id);
    template <class Target> bool AddTarget(std::vector<Target*>& targets, Target* target);
    template <class Target> static bool RemoveTarget(std::vector<Target*>& targets, Target* target);
    void CollectPostOrder(uint32 id, std::vector<uint32>& out);
    bool PostOrder(uint32 id, tGameDataVisit visit, void* context);

    uint32 mRootID = 0;
    uint32 mNextID = 1;
    std::map<uint32, std::unique_ptr<cEntry>> mEntries;
    std::map<const void*, uint32> mNodeIndex;
    std::map<const void*, uint32> mValueIndex;
    std::vector<cIVX9GameDataRegistryNotificationTarget*> mTargets;
    std::vector<cIKWMessageTarget2*> mMessageTargets;
};

// Registration helpers for owners of published objects and values.
namespace nsIVX9GameDataRegistry {

bool GenericValueExchnageFuncFloat32(void* data, cIKWVariant& value, bool set, cIVX9GameDataRegistry* registry);
bool GenericValueExchnageFuncUint32(void* data, cIKWVariant& value, bool set, cIVX9GameDataRegistry* registry);
bool GenericValueExchnageFuncUint8(void* data, cIKWVariant& value, bool set, cIVX9GameDataRegistry* registry);

// The identity of an object as the registry keys nodes (its cIKWUnknown face); null for null.
cIKWUnknown* IdentityOf(cIKWUnknown* object);

template <typename tObject, typename tParent>
uint32 AddNode(tObject* object, const char* name, tParent* parent, int32 flags, void* context,
               cIVX9GameDataRegistry* registry) {
    if (object == nullptr || registry == nullptr)
        return 0;
    uint32 parentId = registry->GetRootNodeEntry();
    if (parent != nullptr) {
        parentId = registry->GetEntryID(static_cast<cIKWUnknown*>(parent));
        if (parentId == 0)
            return 0;
    }
    cIKWUnknown* identity = IdentityOf(static_cast<cIKWUnknown*>(object));
    const uint32 id = registry->AddChildEntry(identity, name, parentId, flags, context);
    if (identity)
        identity->Release();
    return id;
}

template <typename tOwner>
uint32 OwnerEntry(tOwner* owner, cIVX9GameDataRegistry* registry) {
    return owner == nullptr ? registry->GetRootNodeEntry() : registry->GetEntryID(static_cast<cIKWUnknown*>(owner));
}

template <typename tOwner>
uint32 AddValue(void* data, const char* name, tGameDataCall call, tOwner* owner, int32 flags, void* context,
                cIVX9GameDataRegistry* registry) {
    if (registry == nullptr)
        return 0;
    const uint32 parent = OwnerEntry(owner, registry);
    return parent == 0 ? 0 : registry->AddChildEntry(data, name, call, parent, flags | kGameDataEntryCall, context);
}

template <typename tOwner>
uint32 AddValue(void* data, const char* name, tGameDataExchange exchange, tOwner* owner, int32 flags, void* context,
                cIVX9GameDataRegistry* registry) {
    if (registry == nullptr)
        return 0;
    const uint32 parent = OwnerEntry(owner, registry);
    return parent == 0 ? 0
                       : registry->AddChildEntry(data, name, exchange, parent, flags & ~kGameDataEntryCall, context);
}

template <typename tOwner>
uint32 AddValue(float* field, const char* name, tOwner* owner, int32 flags, void* context,
                cIVX9GameDataRegistry* registry) {
    return AddValue(static_cast<void*>(field), name, &GenericValueExchnageFuncFloat32, owner, flags, context, registry);
}

template <typename tOwner>
uint32 AddValue(uint32* field, const char* name, tOwner* owner, int32 flags, void* context,
                cIVX9GameDataRegistry* registry) {
    return AddValue(static_cast<void*>(field), name, &GenericValueExchnageFuncUint32, owner, flags, context, registry);
}

template <typename tOwner>
uint32 AddValue(uint8* field, const char* name, tOwner* owner, int32 flags, void* context,
                cIVX9GameDataRegistry* registry) {
    return AddValue(static_cast<void*>(field), name, &GenericValueExchnageFuncUint8, owner, flags, context, registry);
}

} // namespace nsIVX9GameDataRegistry
