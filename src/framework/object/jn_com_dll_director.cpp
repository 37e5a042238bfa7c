#include "framework/object/jn_com_dll_director.h"

#include "framework/object/kw_com.h"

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
    if (factory)
        mClasses.try_emplace(clsid, tFactory{factory, nullptr});
}

void cJNCOMDllDirector::AddCls(uint32 clsid, tInterfaceFactory factory) {
    if (factory)
        mClasses.try_emplace(clsid, tFactory{nullptr, factory});
}

bool cJNCOMDllDirector::ReplaceCls(uint32 clsid, tPlainFactory factory) {
    auto it = mClasses.find(clsid);
    if (it == mClasses.end() || factory == nullptr)
        return false;
    it->second = tFactory{factory, nullptr};
    return true;
}

bool cJNCOMDllDirector::ReplaceCls(uint32 clsid, tInterfaceFactory factory) {
    auto it = mClasses.find(clsid);
    if (it == mClasses.end() || factory == nullptr)
        return false;
    it->second = tFactory{nullptr, factory};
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

bool cJNCOMDllDirector::MakeFromOwnTable(uint32 clsid, uint32 iid, void** out) const {
    auto it = mClasses.find(clsid);
    if (it == mClasses.end())
        return false;
    if (it->second.withInterface)
        return it->second.withInterface(iid, out);
    cIKWUnknown* obj = it->second.plain();
    if (obj == nullptr)
        return false;
    if (obj->QueryInterface(iid, out))
        return true;
    // The new object does not offer the interface: take and drop a reference so it goes away.
    obj->AddRef();
    obj->Release();
    return false;
}

bool cJNCOMDllDirector::GetClassObject(uint32 clsid, uint32 iid, void** out) {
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
