#include "script/registry/vx9_game_data_registry.h"

#include <algorithm>
#include <new>

#include "framework/core/kw_framework_interface.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "util/data/jn_variant_checked.h"
#include "util/data/kw_variant.h"

namespace nsIVX9GameDataRegistry {

cIKWUnknown* IdentityOf(cIKWUnknown* object) {
    if (object == nullptr)
        return nullptr;
    void* identity = nullptr;
    if (!object->QueryInterface(kIKWUnknownIID, &identity))
        return nullptr;
    return static_cast<cIKWUnknown*>(identity);
}

bool GenericValueExchnageFuncFloat32(void* data, cIKWVariant& value, bool set, cIVX9GameDataRegistry*) {
    auto* field = static_cast<float*>(data);
    if (!set)
        return value.SetValFloat32(*field), true;
    return value.GetValFloat32(*field);
}

bool GenericValueExchnageFuncUint32(void* data, cIKWVariant& value, bool set, cIVX9GameDataRegistry*) {
    auto* field = static_cast<uint32*>(data);
    if (!set)
        return value.SetValUint32(*field), true;
    // A script's number past the 32 bits is refused, the field kept: cut to its low bits it would be
    // another value (2^32 + 5 would be 5, not-a-number 0). From -2^31 up a number gives its 32 bits,
    // as the command readers take them: a script's -1 stays 0xFFFFFFFF.
    const uint16 type = value.GetType();
    if (type == tagJNVariant::Float32 || type == tagJNVariant::Float64) {
        const double number = value.GetValFloat64();
        if (!JNTruncatedFits(number, -2147483648.0, 4294967295.0))
            return false;
        *field = static_cast<uint32>(static_cast<int64>(number));
        return true;
    }
    return JNGetCheckedUint32(value, *field);
}

bool GenericValueExchnageFuncUint8(void* data, cIKWVariant& value, bool set, cIVX9GameDataRegistry*) {
    auto* field = static_cast<uint8*>(data);
    if (!set)
        return value.SetValUint8(*field), true;
    return JNGetCheckedUint8(value, *field);
}

} // namespace nsIVX9GameDataRegistry

cVX9GameDataRegistry::cVX9GameDataRegistry()
    : cJNSystemService(kVX9GameDataRegistryServiceID, kVX9GameDataRegistryPriority) {
    auto root = std::make_unique<cEntry>();
    root->isNode = true;
    root->object = new cJNUnknown;
    root->object->AddRef();
    root->name = "__root__";
    mRootID = NewID();
    mNodeIndex[root->object] = mRootID;
    mEntries[mRootID] = std::move(root);
}

cVX9GameDataRegistry::~cVX9GameDataRegistry() {
    for (auto* target : mTargets)
        target->Release();
    for (auto* target : mMessageTargets)
        target->Release();
    mTargets.clear();
    mMessageTargets.clear();
    if (mRootID != 0)
        Destroy(mRootID);
}

bool cVX9GameDataRegistry::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9GameDataRegistryIID) {
        *out = static_cast<cIVX9GameDataRegistry*>(this);
        AddRef();
        return true;
    }
    if (iid == kIKWSystemServiceIID) {
        *out = static_cast<cIKWSystemService*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

bool cVX9GameDataRegistry::Init() {
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->AddToTick(this);
    return true;
}

bool cVX9GameDataRegistry::Shutdown() {
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->RemoveFromTick(this);
    Notify(kShutdown, 0);
    // The root's children are taken off its list one by one, without a copy of the list: a
    // shutdown out of memory still lets go of every entry.
    if (cEntry* root = Find(mRootID)) {
        while (!root->children.empty()) {
            const uint32 child = root->children.front();
            root->children.pop_front();
            Destroy(child);
        }
    }
    mValueIndex.clear();
    for (auto it = mNodeIndex.begin(); it != mNodeIndex.end();)
        it = it->second == mRootID ? std::next(it) : mNodeIndex.erase(it);
    std::vector<cIVX9GameDataRegistryNotificationTarget*> targets;
    std::vector<cIKWMessageTarget2*> messageTargets;
    targets.swap(mTargets);
    messageTargets.swap(mMessageTargets);
    for (auto* target : targets)
        target->Release();
    for (auto* target : messageTargets)
        target->Release();
    return true;
}

cVX9GameDataRegistry::cEntry* cVX9GameDataRegistry::Find(uint32 id) {
    if (id == 0)
        return nullptr;
    auto it = mEntries.find(id);
    return it == mEntries.end() ? nullptr : it->second.get();
}

uint32 cVX9GameDataRegistry::AddChildEntry(cIKWUnknown* object, const char* name, uint32 parent, int32 flags,
                                           void* context) {
    if (object == nullptr)
        return 0;
    // An object already published answers its entry, unless that entry's removal is under way: its
    // id goes with the removal, so the object is refused until the removal is over.
    if (const uint32 known = GetEntryID(object)) {
        const cEntry* entry = Find(known);
        return entry != nullptr && entry->removing ? 0 : known;
    }
    cEntry* parentEntry = Find(parent);
    if (parentEntry == nullptr || !parentEntry->isNode || parentEntry->removing)
        return 0;
    auto entry = std::make_unique<cEntry>();
    entry->isNode = true;
    entry->object = object;
    object->AddRef();
    entry->name = name ? name : "";
    entry->parent = parent;
    entry->flags = flags;
    entry->context = context;
    const uint32 id = NewID();
    mNodeIndex[object] = id;
    parentEntry->children.push_front(id);
    mEntries[id] = std::move(entry);
    Notify(kEntryAdded, id);
    return id;
}

uint32 cVX9GameDataRegistry::AddValue(void* data, const char* name, tGameDataExchange exchange, tGameDataCall call,
                                      uint32 parent, int32 flags, void* context) {
    if ((data != nullptr && mValueIndex.count(data) != 0) || !IsNodeEntry(parent) || Find(parent)->removing)
        return 0;
    auto entry = std::make_unique<cEntry>();
    entry->exchange = exchange;
    entry->call = call;
    entry->flags = call ? (flags | kGameDataEntryCall) : (flags & ~kGameDataEntryCall);
    entry->name = name ? name : "";
    entry->parent = parent;
    entry->context = context;
    const uint32 id = NewID();
    // Without data of its own, the entry is keyed by its id, which is never handed out again.
    entry->data = data ? data : reinterpret_cast<void*>(static_cast<uintptr_t>(id));
    if (mValueIndex.count(entry->data) != 0)
        return 0;
    mValueIndex[entry->data] = id;
    Find(parent)->children.push_back(id);
    mEntries[id] = std::move(entry);
    Notify(kEntryAdded, id);
    return id;
}

uint32 cVX9GameDataRegistry::AddChildEntry(void* data, const char* name, tGameDataExchange exchange, uint32 parent,
                                           int32 flags, void* context) {
    return AddValue(data, name, exchange, nullptr, parent, flags, context);
}

uint32 cVX9GameDataRegistry::AddChildEntry(void* data, const char* name, tGameDataCall call, uint32 parent,
                                           int32 flags, void* context) {
    return AddValue(data, name, nullptr, call, parent, flags, context);
}

uint32 cVX9GameDataRegistry::GetEntryID(cIKWUnknown* object) {
    if (object == nullptr)
        return 0;
    auto it = mNodeIndex.find(object);
    if (it != mNodeIndex.end())
        return it->second;
    cIKWUnknown* identity = nsIVX9GameDataRegistry::IdentityOf(object);
    if (identity == nullptr)
        return 0;
    it = mNodeIndex.find(identity);
    identity->Release();
    return it == mNodeIndex.end() ? 0 : it->second;
}

uint32 cVX9GameDataRegistry::GetEntryID(void* data) {
    auto it = mValueIndex.find(data);
    return it == mValueIndex.end() ? 0 : it->second;
}

cIKWUnknown* cVX9GameDataRegistry::GetNode(uint32 id) {
    cEntry* entry = Find(id);
    return entry && entry->isNode ? entry->object : nullptr;
}

void* cVX9GameDataRegistry::GetValue(uint32 id) {
    cEntry* entry = Find(id);
    return entry && !entry->isNode ? entry->data : nullptr;
}

bool cVX9GameDataRegistry::IsValidEntry(uint32 id) {
    return Find(id) != nullptr;
}

bool cVX9GameDataRegistry::IsNodeEntry(uint32 id) {
    cEntry* entry = Find(id);
    return entry && entry->isNode;
}

const cIKWString* cVX9GameDataRegistry::GetEntryName(uint32 id) {
    cEntry* entry = Find(id);
    return entry ? &entry->name : nullptr;
}

bool cVX9GameDataRegistry::DoValueExchange(uint32 id, cIKWVariant& value, bool set) {
    cEntry* entry = Find(id);
    if (entry == nullptr || entry->isNode || entry->exchange == nullptr)
        return false;
    if (set && (entry->flags & kGameDataEntryReadOnly))
        return false;
    return entry->exchange(entry->data, value, set, this);
}

bool cVX9GameDataRegistry::DoValueCall(uint32 id, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out) {
    cEntry* entry = Find(id);
    if (entry == nullptr || entry->isNode || entry->call == nullptr)
        return false;
    return entry->call(entry->data, in, out, this);
}

bool cVX9GameDataRegistry::SetEntryContext(uint32 id, void* context) {
    cEntry* entry = Find(id);
    if (entry == nullptr)
        return false;
    entry->context = context;
    return true;
}

void* cVX9GameDataRegistry::GetEntryContext(uint32 id) {
    cEntry* entry = Find(id);
    return entry ? entry->context : nullptr;
}

bool cVX9GameDataRegistry::CheckEntryFlags(uint32 id, int32 mask) {
    cEntry* entry = Find(id);
    return entry && (entry->flags & mask) == mask;
}

uint32 cVX9GameDataRegistry::GetParentNodeEntry(uint32 id) {
    cEntry* entry = Find(id);
    return entry ? entry->parent : 0;
}

void cVX9GameDataRegistry::CollectPostOrder(uint32 id, std::vector<uint32>& out) {
    cEntry* entry = Find(id);
    if (entry == nullptr)
        return;
    for (uint32 child : entry->children)
        CollectPostOrder(child, out);
    out.push_back(id);
}

bool cVX9GameDataRegistry::Remove(uint32 id) {
    if (id == 0 || id == mRootID || Find(id) == nullptr)
        return false;
    std::vector<uint32> doomed;
    CollectPostOrder(id, doomed);
    // A listener told of a removal may add entries; under a node that is going they would be
    // destroyed with it unannounced and stay in the indexes, so they are refused.
    for (uint32 each : doomed)
        Find(each)->removing = true;
    // A listener may also remove entries, these among them: each is told gone once, while it is
    // still there, and one a removal started meanwhile took away is passed over.
    for (uint32 each : doomed) {
        cEntry* entry = Find(each);
        if (entry == nullptr)
            continue;
        if (!entry->toldRemoved) {
            entry->toldRemoved = true;
            Notify(kEntryRemoved, each);
            entry = Find(each);
            if (entry == nullptr)
                continue;
        }
        if (entry->isNode)
            mNodeIndex.erase(entry->object);
        else
            mValueIndex.erase(entry->data);
    }
    if (cEntry* entry = Find(id)) {
        if (cEntry* parent = Find(entry->parent)) {
            auto it = std::find(parent->children.begin(), parent->children.end(), id);
            if (it != parent->children.end())
                parent->children.erase(it);
        }
        Destroy(id);
    }
    return true;
}

void cVX9GameDataRegistry::Destroy(uint32 id) {
    auto it = mEntries.find(id);
    if (it == mEntries.end())
        return;
    std::unique_ptr<cEntry> entry = std::move(it->second);
    mEntries.erase(it);
    for (uint32 child : entry->children)
        Destroy(child);
    if (entry->object)
        entry->object->Release();
}

bool cVX9GameDataRegistry::RemoveChildEntry(cIKWUnknown* object) {
    return Remove(GetEntryID(object));
}

bool cVX9GameDataRegistry::RemoveChildEntry(void* data) {
    return Remove(GetEntryID(data));
}

bool cVX9GameDataRegistry::VisitBreadthFirst(uint32 start, tGameDataVisit visit, void* context) {
    if (start == 0)
        return true;
    std::deque<uint32> queue{start};
    while (!queue.empty()) {
        const uint32 id = queue.front();
        queue.pop_front();
        cEntry* entry = Find(id);
        if (entry == nullptr)
            continue;
        const std::deque<uint32> children = entry->children;
        if (!visit(id, context))
            return false;
        queue.insert(queue.end(), children.begin(), children.end());
    }
    return true;
}

bool cVX9GameDataRegistry::VisitDepthFirst(uint32 start, tGameDataVisit visit, void* context) {
    if (start == 0)
        return true;
    std::vector<uint32> stack{start};
    while (!stack.empty()) {
        const uint32 id = stack.back();
        stack.pop_back();
        cEntry* entry = Find(id);
        if (entry == nullptr)
            continue;
        const std::deque<uint32> children = entry->children;
        if (!visit(id, context))
            return false;
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return true;
}

bool cVX9GameDataRegistry::PostOrder(uint32 id, tGameDataVisit visit, void* context) {
    cEntry* entry = Find(id);
    if (entry == nullptr)
        return true;
    const std::deque<uint32> children = entry->children;
    for (uint32 child : children)
        if (!PostOrder(child, visit, context))
            return false;
    return visit(id, context);
}

bool cVX9GameDataRegistry::VisitBreadthFirstReverse(uint32 start, tGameDataVisit visit, void* context) {
    return start == 0 ? true : PostOrder(start, visit, context);
}

bool cVX9GameDataRegistry::VisitImmediateChildren(uint32 start, tGameDataVisit visit, void* context) {
    cEntry* entry = Find(start);
    if (entry == nullptr || !entry->isNode)
        return true;
    const std::deque<uint32> children = entry->children;
    for (uint32 child : children)
        if (!visit(child, context))
            return false;
    return true;
}

void cVX9GameDataRegistry::NotifyOne(cIVX9GameDataRegistryNotificationTarget* target, eNotficationType type,
                                     uint32 id) {
    target->OnGameDataRegistryNotification(this, type, id);
}

void cVX9GameDataRegistry::NotifyOne(cIKWMessageTarget2* target, eNotficationType type, uint32 id) {
    cJNAutoRefCount<cJNMessage2Standard> note(new cJNMessage2Standard);
    note->SetType(kMsgGameDataRegistryNotification);
    note->SetVoid1(static_cast<cIVX9GameDataRegistry*>(this));
    note->SetData2(static_cast<uint32>(type));
    note->SetData3(id);
    target->DoMessage(note);
}

// Listeners may remove themselves (or others) while being told: the list is walked as it was, a
// listener gone from the live list is skipped, and each is held for its call.
template <class Target>
void cVX9GameDataRegistry::NotifyAll(const std::vector<Target*>& targets, eNotficationType type, uint32 id) {
    std::vector<Target*> snapshot;
    try {
        snapshot = targets;
    } catch (const std::bad_alloc&) {
        // No memory for the copy (the registry's shutdown out of memory still tells everyone): the
        // live list is walked; a listener that removes itself leaves the next in its place.
        for (size_t at = 0; at < targets.size();) {
            Target* target = targets[at];
            target->AddRef();
            NotifyOne(target, type, id);
            if (at < targets.size() && targets[at] == target)
                ++at;
            target->Release();
        }
        return;
    }
    for (Target* target : snapshot) {
        if (std::find(targets.begin(), targets.end(), target) == targets.end())
            continue;
        target->AddRef();
        NotifyOne(target, type, id);
        target->Release();
    }
}

void cVX9GameDataRegistry::Notify(eNotficationType type, uint32 id) {
    NotifyAll(mTargets, type, id);
    NotifyAll(mMessageTargets, type, id);
}

namespace {

bool CollectId(uint32 id, void* context) {
    static_cast<std::vector<uint32>*>(context)->push_back(id);
    return true;
}

} // namespace

// A new listener is held, then told of every entry already there, as if each were added now.
template <class Target> bool cVX9GameDataRegistry::AddTarget(std::vector<Target*>& targets, Target* target) {
    if (target == nullptr || std::find(targets.begin(), targets.end(), target) != targets.end())
        return false;
    target->AddRef();
    targets.push_back(target);
    std::vector<uint32> ids;
    VisitDepthFirst(mRootID, &CollectId, &ids);
    target->AddRef();
    // Added during a removal, it hears nothing of the entries already told gone.
    for (uint32 id : ids)
        if (const cEntry* entry = Find(id); entry != nullptr && !entry->toldRemoved)
            NotifyOne(target, kEntryAdded, id);
    target->Release();
    return true;
}

template <class Target>
bool cVX9GameDataRegistry::RemoveTarget(std::vector<Target*>& targets, Target* target) {
    auto it = std::find(targets.begin(), targets.end(), target);
    if (it == targets.end())
        return false;
    targets.erase(it);
    target->Release();
    return true;
}

bool cVX9GameDataRegistry::AddNotificationTarget(cIVX9GameDataRegistryNotificationTarget* target) {
    return AddTarget(mTargets, target);
}

bool cVX9GameDataRegistry::AddNotificationTarget(cIKWMessageTarget2* target) {
    return AddTarget(mMessageTargets, target);
}

bool cVX9GameDataRegistry::RemoveNotificationTarget(cIVX9GameDataRegistryNotificationTarget* target) {
    return RemoveTarget(mTargets, target);
}

bool cVX9GameDataRegistry::RemoveNotificationTarget(cIKWMessageTarget2* target) {
    return RemoveTarget(mMessageTargets, target);
}
