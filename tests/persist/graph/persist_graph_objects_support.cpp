#include "persist/graph/persist_graph_objects.h"

namespace graphtest {

bool cStreet::Read(cIKWPersistReader& r) {
    lanes = r.ReadSint32("lanes");
    oneWay = r.ReadBool("oneWay");
    cJNAutoRefCount<cIKWPersistSerializableReferent> n;
    cJNAutoRefCount<cIKWPersistResource2> c;
    bool ok = r.ReadObjectRef("next", kIKWPersistSerializableReferentIID, n.AsPPVoidParam()) &&
              r.ReadObjectRef("city", kIKWPersistResource2IID, c.AsPPVoidParam());
    // The graph holds them; a street only points.
    next = static_cast<cStreet*>(n.get());
    city = static_cast<cCity*>(c.get());
    return ok;
}

bool cStreet::Write(cIKWPersistWriter& w) {
    return w.WriteSint32("lanes", lanes) && w.WriteBool("oneWay", oneWay) && w.WriteObjectRef("next", next) &&
           w.WriteObjectRef("city", static_cast<cIKWUnknown*>(static_cast<cIKWPersistResource2*>(city)));
}

cIKWPersistResource2* cStreet::GetOwningResource() {
    return city;
}

bool cCity::Read(cIKWPersistReader& r) {
    bool ok = r.ReadString("name", &name);
    size = r.ReadFloat32("size");
    heights.assign(3, 0);
    ok = r.ReadSint16Array("heights", heights.data(), 3) && ok;
    ok = r.ReadObjectRef("main", kIKWPersistSerializableReferentIID,
                         reinterpret_cast<void**>(main.AsPPTypeParam())) &&
         ok;
    ok = r.ReadObjectRef("side", kIKWPersistSerializableReferentIID,
                         reinterpret_cast<void**>(side.AsPPTypeParam())) &&
         ok;
    ok =
        r.ReadObject("tag", kIKWPersistSerializable2IID, reinterpret_cast<void**>(tag.AsPPTypeParam())) && ok;
    ok = r.ReadObjectRef("book", kIKWPersistResource2IID, library.AsPPVoidParam()) && ok;
    cJNAutoRefCount<cIKWPersistSerializable2> none;
    ok = r.ReadObject("nothing", kIKWPersistSerializable2IID, none.AsPPVoidParam()) && ok;
    return ok;
}

bool cCity::Write(cIKWPersistWriter& w) {
    return w.WriteString("name", &name) && w.WriteFloat32("size", size) &&
           w.WriteSint16Array("heights", heights.data(), static_cast<uint32>(heights.size())) &&
           w.WriteObjectRef("main", main.get()) && w.WriteObjectRef("side", side.get()) &&
           w.WriteObject("tag", tag.get()) && w.WriteObjectRef("book", bookRef) &&
           w.WriteObject("nothing", nullptr);
}

cJNAutoRefCount<cCity> MakeCity(cLibrary* library) {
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

namespace {

class cGraphTestDirector : public cJNCOMDllDirector {
public:
    uint32 GetDirectorID() const override { return kGraphTestDirectorID; }
};

template <typename tFace, typename tClass> cIKWUnknown* Make() {
    return static_cast<tFace*>(new tClass);
}

} // namespace

cJNCOMDllDirector* GraphTestDirector() {
    static cGraphTestDirector director;
    static bool filled = [] {
        director.AddCls(kStreetClass, &Make<cIKWPersistSerializableReferent, cStreet>);
        director.AddCls(kTagClass, &Make<cIKWPersistSerializable2, cTag>);
        return true;
    }();
    (void)filled;
    return &director;
}

} // namespace graphtest
