// A small object graph for the persist reader and writer tests and the graph fuzz target: a city
// resource (the root) owning two streets that refer to each other and back to the city, an embedded
// tag, and a reference into a library resource (a dependent resource) that owns one book.
//
// Owning references go from the city to its streets; the streets refer to each other and to the
// city without holding references, so the cycles cost no leaks.
#pragma once

#include <string>
#include <vector>

#include "framework/object/auto_ref_count.h"
#include "framework/object/jn_com_dll_director.h"
#include "persist/graph/kw_persist_graph.h"
#include "persist/kw_persist_resource_base.h"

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
    cStreet* next = nullptr; // not held
    cCity* city = nullptr;   // not held
};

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
cJNAutoRefCount<cCity> MakeCity(cLibrary* library);

// The director that makes the test classes through the object model; attach it once per process.
cJNCOMDllDirector* GraphTestDirector();

} // namespace graphtest
