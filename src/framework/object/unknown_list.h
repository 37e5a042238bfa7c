// An ordered list of object references; the list holds one reference to each element.
#pragma once

#include <list>

#include "ground/auto_ref_count.h"

inline constexpr uint32 kIKWUnknownListIID = 0x12e;

class cIKWUnknownList : public cIKWUnknown {
public:
    virtual uint32 Size() const = 0;
    virtual bool GetElement(uint32 index, uint32 iid, void** out) const = 0;
    virtual bool EnumElements(cIKWUnknownEnumerator& e, cIKWUnknown* context, uint32 data) = 0;
    virtual bool Push_Front(cIKWUnknown* obj) = 0;
    virtual bool Push_Front(const cIKWUnknownList& other) = 0;
    virtual bool Push_Back(cIKWUnknown* obj) = 0;
    virtual bool Push_Back(const cIKWUnknownList& other) = 0;
    virtual bool Peek_Front(uint32 iid, void** out) const = 0;
    virtual bool Peek_Back(uint32 iid, void** out) const = 0;
    virtual bool Pop_Front(uint32 iid, void** out) = 0;
    virtual bool Pop_Back(uint32 iid, void** out) = 0;
    virtual bool Clear() = 0;
    virtual bool CopyFrom(const cIKWUnknownList& other) = 0;
    virtual bool CreateClone(cIKWUnknownList** out) const = 0;
    virtual bool ConstEnumElements(cIKWUnknownEnumerator& e, cIKWUnknown* context, uint32 data) const = 0;

protected:
    ~cIKWUnknownList() = default;
};

class cJNUnknownList : public cIKWUnknownList {
public:
    cJNUnknownList() = default;
    virtual ~cJNUnknownList() = default;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    uint32 Size() const override { return static_cast<uint32>(mElements.size()); }
    bool GetElement(uint32 index, uint32 iid, void** out) const override;
    bool EnumElements(cIKWUnknownEnumerator& e, cIKWUnknown* context, uint32 data) override;
    bool Push_Front(cIKWUnknown* obj) override;
    bool Push_Front(const cIKWUnknownList& other) override;
    bool Push_Back(cIKWUnknown* obj) override;
    bool Push_Back(const cIKWUnknownList& other) override;
    bool Peek_Front(uint32 iid, void** out) const override;
    bool Peek_Back(uint32 iid, void** out) const override;
    bool Pop_Front(uint32 iid, void** out) override;
    bool Pop_Back(uint32 iid, void** out) override;
    bool Clear() override;
    bool CopyFrom(const cIKWUnknownList& other) override;
    bool CreateClone(cIKWUnknownList** out) const override;
    bool ConstEnumElements(cIKWUnknownEnumerator& e, cIKWUnknown* context, uint32 data) const override;

private:
    static bool Query(cIKWUnknown* element, uint32 iid, void** out);

    std::list<cJNAutoRefCount<cIKWUnknown>> mElements;
    uint32 mRefCount = 0;
};
