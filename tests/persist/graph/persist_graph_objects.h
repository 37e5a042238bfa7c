// A small object graph for the persist reader and writer tests and the graph fuzz target: a city
// resource (the root) owning two streets that refer to each other and back to the city, an embedded
// tag, and a reference into a library resource (a dependent resource) that owns one book.
//
// Owning references go from the city to its streets; the streets refer to each other and to the
// city without holding references, so the cycles cost no leaks.
#pragma once

#include <string>
#include <vector>

#include "framework/object/jn_com_dll_director.h"
#include "ground/auto_ref_count.h"
#include "persist/graph/kw_persist_graph.h"
#include "persist/resources/kw_persist_resource_base.h"

namespace graphtest {

inline constexpr uint32 kCityClass = 0x7E571001;
inline constexpr uint32 kStreetClass = 0x7E571002;
inline constexpr uint32 kLibraryClass = 0x7E571003;
inline constexpr uint32 kTagClass = 0x7E571004;
inline constexpr uint32 kBookClass = 0x7E571005;
inline constexpr uint32 kGraphTestDirectorID = 0x7E571000;

class cCity;

// The parts every referent here shares: a reference count and an owning resource.
template <typename tFace> class cCounted : public tFace {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWUnknownIID || iid == kIKWPersistSerializable2IID ||
            iid == kIKWPersistSerializableReferentIID) {
            *out = static_cast<cIKWPersistSerializableReferent*>(this);
            AddRef();
            return true;
        }
        return false;
    }
    uint32 AddRef() override { return ++mRefs; }
    uint32 Release() override {
        if (mRefs < 2) {
            delete this;
            return 0;
        }
        return --mRefs;
    }
    virtual ~cCounted() = default;

private:
    uint32 mRefs = 0;
};

class cTag : public cIKWPersistSerializable2 {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWUnknownIID && iid != kIKWPersistSerializable2IID)
            return false;
        *out = static_cast<cIKWPersistSerializable2*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++mRefs; }
    uint32 Release() override {
        if (mRefs < 2) {
            delete this;
            return 0;
        }
        return --mRefs;
    }
    virtual ~cTag() = default;
    bool Read(cIKWPersistReader& r) override { return r.ReadString("label", &label); }
    cKWPersistTypeInfo GetTypeInfo() override { return {cJNString("cTag"), kTagClass, 1}; }
    bool Write(cIKWPersistWriter& w) override { return w.WriteString("label", &label); }
    cJNString label;

private:
    uint32 mRefs = 0;
};

class cStreet : public cCounted<cIKWPersistSerializableReferent> {
public:
    bool Read(cIKWPersistReader& r) override;
    cKWPersistTypeInfo GetTypeInfo() override { return {cJNString("cStreet"), kStreetClass, 2}; }
    bool Write(cIKWPersistWriter& w) override;
    cIKWPersistResource2* GetOwningResource() override;

    int32 lanes = 0;
    bool oneWay = false;
    cStreet* next = nullptr;              // not held
    cIKWPersistResource2* city = nullptr; // not held
};

// The street behind a referent, or null when the referent is something else.
inline cStreet* AsStreet(cIKWPersistSerializableReferent* referent) {
    return referent != nullptr && referent->GetTypeInfo().clsid == kStreetClass
               ? static_cast<cStreet*>(referent)
               : nullptr;
}

class cBook : public cCounted<cIKWPersistSerializableReferent> {
public:
    bool Read(cIKWPersistReader&) override { return true; }
    cKWPersistTypeInfo GetTypeInfo() override { return {cJNString("cBook"), kBookClass, 1}; }
    bool Write(cIKWPersistWriter&) override { return true; }
    cIKWPersistResource2* GetOwningResource() override { return owner; }
    cIKWPersistResource2* owner = nullptr; // not held
};

// A resource that is a graph's root: key, type and the resource face.
template <uint32 tClass> class cRootResource : public cKWPersistResource, public cIKWPersistResource2 {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWPersistResource2IID || iid == kIKWPersistSerializable2IID ||
            iid == kIKWPersistSerializableReferentIID) {
            *out = static_cast<cIKWPersistResource2*>(this);
            AddRef();
            return true;
        }
        return cKWPersistResource::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return cKWPersistResource::AddRef(); }
    uint32 Release() override { return cKWPersistResource::Release(); }
    cIKWPersistResource2* GetOwningResource() override { return this; }
    cIKWPersistResource* AsPersistResource() override { return this; }
    void WriteComplete() override { ++completions; }
    int completions = 0;
};

class cLibrary : public cRootResource<kLibraryClass> {
public:
    cLibrary() {
        book = new cBook;
        book->owner = this;
    }
    bool Read(cIKWPersistReader&) override { return true; }
    cKWPersistTypeInfo GetTypeInfo() override { return {cJNString("cLibrary"), kLibraryClass, 1}; }
    bool Write(cIKWPersistWriter&) override { return true; }
    uint32 GetReferentID(cIKWPersistSerializableReferent* referent) override {
        return referent == static_cast<cIKWPersistSerializableReferent*>(book.get()) ? 7 : 0;
    }
    cJNAutoRefCount<cBook> book;
};

class cCity : public cRootResource<kCityClass> {
public:
    bool Read(cIKWPersistReader& r) override;
    cKWPersistTypeInfo GetTypeInfo() override { return {cJNString("cCity"), kCityClass, 3}; }
    bool Write(cIKWPersistWriter& w) override;
    uint32 GetReferentID(cIKWPersistSerializableReferent*) override { return 0; }

    cJNString name;
    float size = 0;
    std::vector<int16> heights;
    cJNAutoRefCount<cStreet> main, side;
    cJNAutoRefCount<cTag> tag;
    cJNAutoRefCount<cIKWPersistResource2> library;      // what the book reference reads back as
    cIKWPersistSerializableReferent* bookRef = nullptr; // written
};

// Builds the graph: city "Elmford" with Main (2 lanes) and Side (1 lane, one way) pointing at each
// other and at the city, a tag, heights 1 2 3, and a reference to the library's book.
// GraphTestDirector() makes the test classes through the object model; attach it once per process.

inline bool cStreet::Read(cIKWPersistReader& r) {
    lanes = r.ReadSint32("lanes");
    oneWay = r.ReadBool("oneWay");
    cJNAutoRefCount<cIKWPersistSerializableReferent> n;
    cJNAutoRefCount<cIKWPersistResource2> c;
    bool ok = r.ReadObjectRef("next", kIKWPersistSerializableReferentIID, n.AsPPVoidParam()) &&
              r.ReadObjectRef("city", kIKWPersistResource2IID, c.AsPPVoidParam());
    // The graph holds them; a street only points.
    next = AsStreet(n.get());
    city = c.get();
    return ok;
}

inline bool cStreet::Write(cIKWPersistWriter& w) {
    return w.WriteSint32("lanes", lanes) && w.WriteBool("oneWay", oneWay) && w.WriteObjectRef("next", next) &&
           w.WriteObjectRef("city", static_cast<cIKWUnknown*>(city));
}

inline cIKWPersistResource2* cStreet::GetOwningResource() {
    return city;
}

inline bool cCity::Read(cIKWPersistReader& r) {
    bool ok = r.ReadString("name", &name);
    size = r.ReadFloat32("size");
    heights.assign(3, 0);
    ok = r.ReadSint16Array("heights", heights.data(), 3) && ok;
    // What a reference yields is checked before it is used as a street or a tag.
    cJNAutoRefCount<cIKWPersistSerializableReferent> m, s;
    ok = r.ReadObjectRef("main", kIKWPersistSerializableReferentIID, m.AsPPVoidParam()) && ok;
    ok = r.ReadObjectRef("side", kIKWPersistSerializableReferentIID, s.AsPPVoidParam()) && ok;
    main = AsStreet(m.get());
    side = AsStreet(s.get());
    cJNAutoRefCount<cIKWPersistSerializable2> t;
    ok = r.ReadObject("tag", kIKWPersistSerializable2IID, t.AsPPVoidParam()) && ok;
    tag = t != nullptr && t->GetTypeInfo().clsid == kTagClass ? static_cast<cTag*>(t.get()) : nullptr;
    ok = r.ReadObjectRef("book", kIKWPersistResource2IID, library.AsPPVoidParam()) && ok;
    cJNAutoRefCount<cIKWPersistSerializable2> none;
    ok = r.ReadObject("nothing", kIKWPersistSerializable2IID, none.AsPPVoidParam()) && ok;
    return ok;
}

inline bool cCity::Write(cIKWPersistWriter& w) {
    return w.WriteString("name", &name) && w.WriteFloat32("size", size) &&
           w.WriteSint16Array("heights", heights.data(), static_cast<uint32>(heights.size())) &&
           w.WriteObjectRef("main", main.get()) && w.WriteObjectRef("side", side.get()) &&
           w.WriteObject("tag", tag.get()) && w.WriteObjectRef("book", bookRef) &&
           w.WriteObject("nothing", nullptr);
}

inline cJNAutoRefCount<cCity> MakeCity(cLibrary* library) {
    cJNAutoRefCount<cCity> city(new cCity);
    city->SetKey({0xC1, 0xC2, 0xC3});
    city->name = "Elmford";
    city->size = 0.5f;
    city->heights = {1, 2, 3};
    city->main = new cStreet;
    city->side = new cStreet;
    city->main->lanes = 2;
    city->side->lanes = 1;
    city->side->oneWay = true;
    city->main->next = city->side.get();
    city->side->next = city->main.get();
    city->main->city = city.get();
    city->side->city = city.get();
    city->tag = new cTag;
    city->tag->label = "capital";
    city->bookRef = library->book.get();
    return city;
}

namespace detail {

class cGraphTestDirector : public cJNCOMDllDirector {
public:
    uint32 GetDirectorID() const override { return kGraphTestDirectorID; }
};

template <typename tFace, typename tClass> cIKWUnknown* Make() {
    return static_cast<tFace*>(new tClass);
}

} // namespace detail

inline cJNCOMDllDirector* GraphTestDirector() {
    static detail::cGraphTestDirector director;
    static bool filled = [] {
        director.AddCls(kStreetClass, &detail::Make<cIKWPersistSerializableReferent, cStreet>);
        director.AddCls(kTagClass, &detail::Make<cIKWPersistSerializable2, cTag>);
        return true;
    }();
    (void)filled;
    return &director;
}

} // namespace graphtest
