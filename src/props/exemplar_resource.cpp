#include "props/exemplar_resource.h"

#include <algorithm>

#include "framework/core/kw_framework_interface.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/unknown_list.h"
#include "ground/auto_ref_count.h"
#include "props/vx_property.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "util/text/jn_string.h"

cVXExemplarResource::~cVXExemplarResource() {
    Clear(mView);
    if (mParent)
        mParent->Release();
}

cVXExemplarResource* cVXExemplarResource::Of(cIVXResExemplarCohort* cohort) {
    if (!cohort)
        return nullptr;
    return dynamic_cast<cVXExemplarResource*>(cohort->AsIVXPropertyHolder());
}

bool cVXExemplarResource::HasProperty(uint32 id) const {
    return mViewIndex.Find(mView, id) != nullptr;
}

cIVXProperty* cVXExemplarResource::GetProperty(uint32 id) const {
    return mViewIndex.Find(mView, id);
}

namespace {

// A typed read through the property's interface, or of a plain property whose value is not held as
// a uint32: kept out of line so that the common read below saves no registers.
[[gnu::noinline]] bool ReadUint32(cIVXProperty* property, bool plain, uint32& value) {
    if (!property)
        return false;
    if (plain) {
        // A plain property is its own value, read by cJNVariant's functions: the same answer as
        // the virtual calls below, without them.
        return static_cast<const cVXProperty*>(property)->cJNVariant::GetValUint32(value);
    }
    return property->GetPropertyValue()->GetValUint32(value);
}

// The read from a view without an index (too small or too large for one).
[[gnu::noinline]] bool ReadUint32Searched(const cVXPropertyHolder::tTable& table, uint32 id, uint32& value) {
    return ReadUint32(cVXPropertyHolder::Find(table, id), false, value);
}

} // namespace

bool cVXExemplarResource::GetProperty(uint32 id, uint32& value) const {
    if (!mViewIndex.Indexed())
        return ReadUint32Searched(mView, id, value);
    const cVXPropertyViewIndex::Hit hit = mViewIndex.LookupIndexed(id);
    if (hit.plain && static_cast<const cVXProperty*>(hit.property)->PeekUint32(value))
        return true;
    return ReadUint32(hit.property, hit.plain, value);
}

bool cVXExemplarResource::GetProperty(uint32 id, cIKWString& value) const {
    cIVXProperty* p = mViewIndex.Find(mView, id);
    return p && p->GetPropertyValue()->GetValString(value);
}

bool cVXExemplarResource::GetProperty(uint32 id, uint32 iid, void** out) const {
    cIVXProperty* p = mViewIndex.Find(mView, id);
    return p && p->GetPropertyValue()->GetValUnknown(iid, out);
}

bool cVXExemplarResource::GetProperty(uint32 id, void* buffer, uint32& size) const {
    cIVXProperty* p = mViewIndex.Find(mView, id);
    return p && p->GetPropertyValue()->GetValVoid(buffer, size);
}

void cVXExemplarResource::PutInView(uint32 id, cIVXProperty* property) {
    const std::size_t before = mView.size();
    Put(mView, id, property);
    const auto at = std::lower_bound(mView.begin(), mView.end(), id,
                                     [](const PropertyData& e, uint32 v) { return e.id < v; });
    const auto position = static_cast<std::size_t>(at - mView.begin());
    if (mView.size() == before)
        mViewIndex.Replaced(mView, position); // the same entry, perhaps another kind of object
    else
        mViewIndex.Inserted(mView, position);
}

bool cVXExemplarResource::GetPropertyList(cIKWUnknownList** out) const {
    if (!out)
        return false;
    auto* list = new cJNUnknownList();
    list->AddRef();
    for (const PropertyData& e : mView)
        list->Push_Front(e.property);
    *out = list;
    return true;
}

bool cVXExemplarResource::AddProperty(cIVXProperty* property, bool notify) {
    if (!property)
        return false;
    Put(mTable, property->GetPropertyID(), property);
    PutInView(property->GetPropertyID(), property);
    if (notify)
        PostChange();
    return true;
}

bool cVXExemplarResource::AddOwnProperty(cIVXProperty* property) {
    if (!property)
        return false;
    Put(mTable, property->GetPropertyID(), property);
    return true;
}

void cVXExemplarResource::MergeOwnProperties(const std::vector<cJNAutoRefCount<cIVXProperty>>& sorted) {
    tTable merged;
    merged.reserve(mTable.size() + sorted.size());
    auto own = mTable.begin();
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const uint32 id = sorted[i]->GetPropertyID();
        if (i + 1 < sorted.size() && sorted[i + 1]->GetPropertyID() == id)
            continue; // the later of an id given twice counts
        for (; own != mTable.end() && own->id < id; ++own)
            merged.push_back(*own); // its reference moves with it
        if (own != mTable.end() && own->id == id) {
            own->property->Release();
            ++own;
        }
        cIVXProperty* property = sorted[i].get();
        property->AddRef();
        merged.push_back(PropertyData{id, property});
    }
    merged.insert(merged.end(), own, mTable.end());
    mTable.swap(merged);
}

namespace {

cIVXProperty* ParentProperty(cIVXResExemplarCohort* parent, uint32 id) {
    return parent ? parent->AsIVXPropertyHolder()->GetProperty(id) : nullptr;
}

} // namespace

bool cVXExemplarResource::RemoveProperty(uint32 id, bool notify) {
    if (!FindOwn(id))
        return false;
    Erase(mTable, id);
    if (cIVXProperty* inherited = ParentProperty(mParent, id))
        Put(mView, id, inherited);
    else
        Erase(mView, id);
    mViewIndex.Rebuild(mView);
    if (notify)
        PostChange();
    return true;
}

bool cVXExemplarResource::RemoveAllProperties(bool notify) {
    const bool hadOwn = !mTable.empty();
    tTable own;
    own.swap(mTable);
    for (const PropertyData& e : own) {
        if (cIVXProperty* inherited = ParentProperty(mParent, e.id))
            Put(mView, e.id, inherited);
        else
            Erase(mView, e.id);
    }
    mViewIndex.Rebuild(mView);
    Clear(own);
    if (notify && hadOwn)
        PostChange();
    return true;
}

bool cVXExemplarResource::CompactProperties() {
    // Iterative, bounded walk up the ancestry; parents are never a cycle (see ChangeParent).
    cVXExemplarResource* r = this;
    for (uint32 depth = 0; r && depth <= kMaxAncestry; ++depth) {
        r->mTable.shrink_to_fit();
        r->mView.shrink_to_fit();
        r->mViewIndex.ShrinkToFit();
        if (!r->mParent)
            break;
        cVXExemplarResource* next = Of(r->mParent);
        if (!next) {
            r->mParent->CompactProperties();
            break;
        }
        r = next;
    }
    return true;
}

bool cVXExemplarResource::GenerateCachedMap(tTable* target) {
    tTable& view = target ? *target : mView;
    Clear(view);
    view.reserve(mTable.size());
    if (mParent) {
        if (cVXExemplarResource* parent = Of(mParent)) {
            // The parent's view and the own table are both sorted and unique: one merge, an own
            // property taking the place of the parent's of its id. Inserting the own properties
            // one by one moved the entries after each, a cost of the product of the two sizes.
            view.reserve(parent->mView.size() + mTable.size());
            const tTable& inherited = parent->mView;
            auto a = inherited.begin();
            auto b = mTable.begin();
            while (a != inherited.end() || b != mTable.end()) {
                const bool own = a == inherited.end() || (b != mTable.end() && b->id <= a->id);
                if (own && a != inherited.end() && a->id == b->id)
                    ++a;
                const PropertyData& e = own ? *b++ : *a++;
                e.property->AddRef();
                view.push_back(e);
            }
            if (&view == &mView)
                mViewIndex.Rebuild(mView);
            return true;
        } else {
            cJNAutoRefCount<cIKWUnknownList> list;
            if (mParent->AsIVXPropertyHolder()->GetPropertyList(list.AsPPTypeParam()) && list) {
                for (uint32 i = 0, n = list->Size(); i < n; ++i) {
                    cJNAutoRefCount<cIVXProperty> p;
                    if (list->GetElement(i, kIVXPropertyIID, p.AsPPVoidParam()) && p)
                        Put(view, p->GetPropertyID(), p.get());
                }
            }
        }
    }
    for (const PropertyData& e : mTable)
        Put(view, e.id, e.property);
    if (&view == &mView)
        mViewIndex.Rebuild(mView);
    return true;
}

cJNAutoRefCount<cIKWMessage2> cVXExemplarResource::RefreshFromParent(bool notify) {
    GenerateCachedMap(nullptr);
    if (!notify)
        return {};
    return PostChange();
}

bool cVXExemplarResource::WouldMakeCycle(cIVXResExemplarCohort* parent) const {
    cIVXResExemplarCohort* q = parent;
    for (uint32 depth = 0; q; ++depth) {
        if (depth >= kMaxAncestry || Of(q) == this)
            return true;
        q = q->GetParent();
    }
    return false;
}

bool cVXExemplarResource::ChangeParent(cIVXResExemplarCohort* parent, bool notify) {
    if (parent == mParent)
        return true;
    if (parent && WouldMakeCycle(parent))
        return false;
    if (parent)
        parent->AddRef();
    cIVXResExemplarCohort* old = mParent;
    mParent = parent;
    if (old)
        old->Release();
    GenerateCachedMap(nullptr);
    if (notify)
        PostChange();
    return true;
}

cJNAutoRefCount<cIKWMessage2> cVXExemplarResource::PostChange() {
    cIKWFrameWork* fw = JNGetFramework();
    cJNAutoRefCount<cIKWMessageServer2> server;
    if (!fw ||
        !fw->GetSystemService(kKWMessageServer2ServiceID, kIKWMessageServer2IID, server.AsPPVoidParam()))
        return {};
    cJNAutoRefCount<cIKWMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(ChangeMessage());
    message->SetData1(mKey.mGroup);
    message->SetData2(mKey.mInstance);
    message->SetExtra(AsMessageExtra());
    server->MessagePost(message, false);
    return cJNAutoRefCount<cIKWMessage2>(message.get());
}

bool cVXExemplarResource::DebugInstanceTag(cIKWString& text) const {
    cKWPersistResource::DebugInstanceTag(text);
    const char* kind = KindTag();
    text.Append(kind, static_cast<uint32>(std::char_traits<char>::length(kind)));
    uint32 kindOf = 0;
    if (GetProperty(0x10, kindOf)) {
        const char* word = kindOf == 0 ? "(Other)" : "(Unknown)";
        text.Append(word, static_cast<uint32>(std::char_traits<char>::length(word)));
    }
    cJNString name;
    if (cIVXProperty* p = GetProperty(0x20)) {
        p->GetPropertyValue()->GetValString(name);
        cJNString part;
        part.Sprintf(" '%s'", name.ToChar());
        text.Append(part);
    }
    return true;
}
