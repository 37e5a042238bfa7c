// What exemplars and cohorts share: a persistent resource with its own property table, a parent
// cohort, and an inherited view: one sorted table holding every property of the parent's view that
// the resource does not set itself, plus every own property. Lookups answer from the view, so an
// inherited value costs one look-up whatever the depth of the ancestry; a hash index over the view
// (kept in step with it) finds an id with one probe in most cases. The view shares the parent's
// property objects; nothing is copied.
//
// A change in a parent does not reach its children by itself: the exemplar cache rebuilds the
// children when it receives the parent's change message.
#pragma once

#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "persist/resources/kw_persist_resource_base.h"
#include "props/property_view_index.h"
#include "props/vx_property_holder.h"

class cIKWSerializable;
class cIVXResExemplarCohort;

class cVXExemplarResource : public cKWPersistResource, public cVXPropertyHolder {
public:
    // Longest chain of parents followed; a longer one is treated as a cycle.
    static constexpr uint32 kMaxAncestry = 256;

    cVXExemplarResource() = default;
    ~cVXExemplarResource() override;

    uint32 AddRef() override { return cKWPersistResource::AddRef(); }
    uint32 Release() override { return cKWPersistResource::Release(); }

    // From the inherited view.
    bool HasProperty(uint32 id) const override;
    bool GetPropertyList(cIKWUnknownList** out) const override;
    cIVXProperty* GetProperty(uint32 id) const override;
    // The typed reads look the id up in the view directly.
    bool GetProperty(uint32 id, uint32& value) const override;
    bool GetProperty(uint32 id, cIKWString& value) const override;
    bool GetProperty(uint32 id, uint32 iid, void** out) const override;
    bool GetProperty(uint32 id, void* buffer, uint32& size) const override;

    // The own table, kept in step with the inherited view; notify posts the change message.
    using cVXPropertyHolder::AddProperty;
    bool AddProperty(cIVXProperty* property, bool notify) override;
    // False when the resource does not set the id itself (inherited ids are never removed here).
    bool RemoveProperty(uint32 id, bool notify) override;
    // Posts only when notify is set and there was at least one own property.
    bool RemoveAllProperties(bool notify) override;
    // Trims both tables, then the ancestry's.
    bool CompactProperties() override;

    // Adds an own property and leaves the inherited view as it is: a reader of a whole record adds
    // its properties so and builds the view once after them (GenerateCachedMap), instead of updating
    // the view and its index for each of what may be tens of thousands of properties.
    bool AddOwnProperty(cIVXProperty* property);
    // Adds own properties given in ascending id order (of an id given twice, the later counts) in
    // one pass over the own table, each taking the place of an own property of its id; the view is
    // left as AddOwnProperty leaves it.
    void MergeOwnProperties(const std::vector<cJNAutoRefCount<cIVXProperty>>& sorted);

    bool IsLocal(uint32 id) const { return FindOwn(id) != nullptr; }
    virtual bool IsCohort() const = 0;
    // The cohort of an exemplar or the parent of a cohort; false when it would make a cycle.
    bool SetParentCohort(cIVXResExemplarCohort* parent, bool notify) { return ChangeParent(parent, notify); }
    cIVXResExemplarCohort* Parent() const { return mParent; }
    // Rebuilds `target` (null: the resource's own inherited view) from the parent's view and the
    // own properties.
    bool GenerateCachedMap(tTable* target);
    // Rebuilds the view and posts the change message: what the exemplar cache asks of a child when
    // its parent changed. Answers the message posted (null when none was).
    cJNAutoRefCount<cIKWMessage2> RefreshFromParent(bool notify);
    const tTable& InheritedView() const { return mView; }

    // The resource tag, then " Exemplar " or " Exemplar Cohort ", "(Other)" or "(Unknown)" from
    // property 0x10 and the name of property 0x20.
    bool DebugInstanceTag(cIKWString& text) const;

    // The resource part of another exemplar or cohort of this system; null for a foreign one.
    static cVXExemplarResource* Of(cIVXResExemplarCohort* cohort);

protected:
    // Holds the new parent in place of the old one and rebuilds the view; false (and nothing
    // changed) when this resource is among the new parent's ancestors.
    bool ChangeParent(cIVXResExemplarCohort* parent, bool notify);
    bool WouldMakeCycle(cIVXResExemplarCohort* parent) const;
    // Posts the change message; answers it, or null when there is no message server.
    cJNAutoRefCount<cIKWMessage2> PostChange();

    virtual uint32 ChangeMessage() const = 0;
    virtual const char* KindTag() const = 0;
    virtual cIKWSerializable* AsMessageExtra() = 0;

    // Puts the entry into the view and keeps the index in step.
    void PutInView(uint32 id, cIVXProperty* property);

    cIVXResExemplarCohort* mParent = nullptr; // one reference
    tTable mView;
    cVXPropertyViewIndex mViewIndex; // over mView
};
