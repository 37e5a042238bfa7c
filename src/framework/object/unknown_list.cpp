#include "framework/object/unknown_list.h"

bool cJNUnknownList::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownListIID) {
        *out = static_cast<cIKWUnknownList*>(this);
    } else if (iid == kIKWUnknownIID) {
        *out = static_cast<cIKWUnknown*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32 cJNUnknownList::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cJNUnknownList::Query(cIKWUnknown* element, uint32 iid, void** out) {
    return element != nullptr && element->QueryInterface(iid, out);
}

bool cJNUnknownList::GetElement(uint32 index, uint32 iid, void** out) const {
    if (index >= Size())
        return false;
    auto it = mElements.begin();
    std::advance(it, index);
    return Query(it->get(), iid, out);
}

bool cJNUnknownList::EnumElements(cIKWUnknownEnumerator& e, cIKWUnknown* context, uint32 data) {
    for (auto& element : mElements)
        e.Enumerate(element.get(), context, data);
    return true;
}

bool cJNUnknownList::ConstEnumElements(cIKWUnknownEnumerator& e, cIKWUnknown* context, uint32 data) const {
    for (const auto& element : mElements)
        e.Enumerate(element.get(), context, data);
    return true;
}

bool cJNUnknownList::Push_Front(cIKWUnknown* obj) {
    mElements.emplace_front(obj);
    return true;
}

bool cJNUnknownList::Push_Back(cIKWUnknown* obj) {
    mElements.emplace_back(obj);
    return true;
}

bool cJNUnknownList::Push_Front(const cIKWUnknownList& other) {
    std::list<cJNAutoRefCount<cIKWUnknown>> collected;
    const uint32 n = other.Size();
    for (uint32 i = 0; i < n; ++i) {
        cJNAutoRefCount<cIKWUnknown> element;
        if (other.GetElement(i, kIKWUnknownIID, element.AsPPVoidParam()))
            collected.push_back(std::move(element));
    }
    mElements.splice(mElements.begin(), collected);
    return true;
}

bool cJNUnknownList::Push_Back(const cIKWUnknownList& other) {
    const uint32 n = other.Size();
    for (uint32 i = 0; i < n; ++i) {
        cJNAutoRefCount<cIKWUnknown> element;
        if (other.GetElement(i, kIKWUnknownIID, element.AsPPVoidParam()))
            mElements.push_back(std::move(element));
    }
    return true;
}

bool cJNUnknownList::Peek_Front(uint32 iid, void** out) const {
    return !mElements.empty() && Query(mElements.front().get(), iid, out);
}

bool cJNUnknownList::Peek_Back(uint32 iid, void** out) const {
    return !mElements.empty() && Query(mElements.back().get(), iid, out);
}

bool cJNUnknownList::Pop_Front(uint32 iid, void** out) {
    if (mElements.empty() || !Query(mElements.front().get(), iid, out))
        return false;
    mElements.pop_front();
    return true;
}

bool cJNUnknownList::Pop_Back(uint32 iid, void** out) {
    if (mElements.empty() || !Query(mElements.back().get(), iid, out))
        return false;
    mElements.pop_back();
    return true;
}

bool cJNUnknownList::Clear() {
    mElements.clear();
    return true;
}

bool cJNUnknownList::CopyFrom(const cIKWUnknownList& other) {
    if (&other == this)
        return true;
    Clear();
    return Push_Front(other);
}

bool cJNUnknownList::CreateClone(cIKWUnknownList** out) const {
    auto* clone = new cJNUnknownList;
    clone->AddRef();
    *out = clone;
    return clone->Push_Front(*this);
}
