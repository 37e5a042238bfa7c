#include "framework/object/jn_com_dll_director.h"

#include "framework/object/kw_com_interface.h"

std::atomic<uint64> cJNCOMDllDirector::sGeneration{1};

bool cJNCOMDllDirector::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIKWCOMDirectorIID) {
        *out = static_cast<cIKWCOMDirector*>(this);
    } else if (iid == kIKWFrameWorkHooksIID) {
        *out = static_cast<cIKWFrameWorkHooks*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32 cJNCOMDllDirector::RemoveRef() {
    if (mRefCount > 0)
        --mRefCount;
    return mRefCount;
}

bool cJNCOMDllDirector::GetLibraryPath(cIKWString& out) {
    out.Copy(mLibraryPath);
    return true;
}

bool cJNCOMDllDirector::InitializeCOM(cIKWCOM* com, const cIKWString& libraryPath) {
    if (com == nullptr)
        return false;
    mpCOM = com;
    mpFrameWork = com->FrameWork();
    mLibraryPath.Copy(libraryPath);
    for (cJNCOMDllDirector* child : mChildren)
        child->InitializeCOM(com, libraryPath);
    return true;
}

void cJNCOMDllDirector::ForgetCOM(cIKWCOM* com) {
    if (mpCOM == com) {
        mpCOM = nullptr;
        mpFrameWork = nullptr;
    }
    for (cJNCOMDllDirector* child : mChildren)
        child->ForgetCOM(com);
}

void cJNCOMDllDirector::AddCls(uint32 clsid, tPlainFactory factory) {
    if (factory && mClasses.try_emplace(clsid, tFactory{factory, nullptr}).second)
        Changed();
}

void cJNCOMDllDirector::AddCls(uint32 clsid, tInterfaceFactory factory) {
    if (factory && mClasses.try_emplace(clsid, tFactory{nullptr, factory}).second)
        Changed();
}

bool cJNCOMDllDirector::ReplaceCls(uint32 clsid, tPlainFactory factory) {
    auto it = mClasses.find(clsid);
    if (it == mClasses.end() || factory == nullptr)
        return false;
    it->second = tFactory{factory, nullptr};
    Changed();
    return true;
}

bool cJNCOMDllDirector::ReplaceCls(uint32 clsid, tInterfaceFactory factory) {
    auto it = mClasses.find(clsid);
    if (it == mClasses.end() || factory == nullptr)
        return false;
    it->second = tFactory{nullptr, factory};
    Changed();
    return true;
}

bool cJNCOMDllDirector::Reaches(const cJNCOMDllDirector* other) const {
    if (other == this)
        return true;
    for (const cJNCOMDllDirector* child : mChildren)
        if (child->Reaches(other))
            return true;
    return false;
}

bool cJNCOMDllDirector::AddDirector(cJNCOMDllDirector* child) {
    // Each director sits once in a tree: attaching it a second time (directly or through another
    // branch) would make its classes answer twice in enumerations and be asked twice on every miss.
    if (child == nullptr || Reaches(child) || child->Reaches(this))
        return false;
    if (mpCOM)
        child->InitializeCOM(mpCOM, mLibraryPath);
    mChildren.push_back(child);
    Changed();
    return true;
}

void cJNCOMDllDirector::CollectLookupOrder(std::vector<cJNCOMDllDirector*>& order) {
    for (cJNCOMDllDirector* child : mChildren)
        child->CollectLookupOrder(order);
    for (const cJNCOMDllDirector* seen : order)
        if (seen == this)
            return;
    order.push_back(this);
}

namespace {

// Makes an object through one factory; false when it makes none or the object lacks the interface.
template <typename Factory> bool MakeWith(const Factory& factory, uint32 iid, void** out) {
    if (factory.withInterface)
        return factory.withInterface(iid, out);
    cIKWUnknown* obj = factory.plain();
    if (obj == nullptr)
        return false;
    if (obj->QueryInterface(iid, out))
        return true;
    // The new object does not offer the interface: take and drop a reference so it goes away.
    obj->AddRef();
    obj->Release();
    return false;
}

} // namespace

bool cJNCOMDllDirector::MakeFromOwnTable(uint32 clsid, uint32 iid, void** out) const {
    auto it = mClasses.find(clsid);
    if (it == mClasses.end())
        return false;
    return MakeWith(it->second, iid, out);
}

cJNCOMDllDirector::tCachedClass cJNCOMDllDirector::FindCachedClass(uint32 clsid) {
    std::lock_guard<std::mutex> lock(mCacheLock);
    const uint64 generation = ClassTablesGeneration();
    if (generation != mCacheGeneration) {
        mCache.clear();
        mCacheGeneration = generation;
    }
    auto [it, isNew] = mCache.try_emplace(clsid);
    if (isNew) {
        tCachedClass& cached = it->second;
        std::vector<cJNCOMDllDirector*> order;
        CollectLookupOrder(order);
        for (const cJNCOMDllDirector* director : order) {
            const auto found = director->mClasses.find(clsid);
            if (found == director->mClasses.end())
                continue;
            if (cached.count == kCachedFactories) {
                cached.overflow = true;
                break;
            }
            cached.factories[cached.count++] = found->second;
        }
    }
    return it->second;
}

bool cJNCOMDllDirector::MakeWithFactories(const tCachedClass& factories, uint32 iid, void** out) {
    for (uint32 i = 0; i < factories.count; ++i)
        if (MakeWith(factories.factories[i], iid, out))
            return true;
    return false;
}

bool cJNCOMDllDirector::GetClassObject(uint32 clsid, uint32 iid, void** out) {
    // The factories are called with the cache unlocked: one may make further objects itself.
    const tCachedClass cached = FindCachedClass(clsid);
    if (!cached.overflow)
        return MakeWithFactories(cached, iid, out);
    std::vector<cJNCOMDllDirector*> order;
    CollectLookupOrder(order);
    for (cJNCOMDllDirector* director : order)
        if (director->MakeFromOwnTable(clsid, iid, out))
            return true;
    return false;
}

void cJNCOMDllDirector::EnumClassObjects(tEnumCallback callback, void* context) {
    if (callback == nullptr)
        return;
    std::vector<cJNCOMDllDirector*> order;
    CollectLookupOrder(order);
    for (cJNCOMDllDirector* director : order)
        for (const auto& entry : director->mClasses)
            callback(entry.first, 0, context);
}

bool cJNCOMDllDirector::CanUnloadNow() {
    if (mRefCount > 0)
        return false;
    for (cJNCOMDllDirector* child : mChildren)
        if (!child->CanUnloadNow())
            return false;
    return true;
}
