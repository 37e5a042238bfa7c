#include "persist/savegame/vx9_serializable_refs.h"

#include <typeinfo>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/resources/kw_persist_resource.h"
#include "persist/savegame/vx9_com_serializer.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_db_segment_streams.h"
#include "persist/savegame/vx9_memory_record.h"

namespace {

template <typename Face> cJNAutoRefCount<Face> AskFor(const cIKWUnknown* object, uint32 iid) {
    cJNAutoRefCount<Face> face;
    if (object)
        const_cast<cIKWUnknown*>(object)->QueryInterface(iid, face.AsPPVoidParam());
    return face;
}

// The city's own input stream, known by its type, with no interface asked for and let go again.
// The streams' type information is one object of the program (their classes are final and have
// their vtables in one file), so its address tells them: comparing the names instead costs a test
// and at times a call, unless this file happens to share a compile unit with the streams.
cVX9DBSegmentIStream* AsCityStream(cIKWIStream& stream) {
    return &typeid(stream) == &typeid(cVX9DBSegmentIStream) ? static_cast<cVX9DBSegmentIStream*>(&stream)
                                                            : nullptr;
}

// The same for the output stream: calls on it need no virtual dispatch.
cVX9DBSegmentOStream* AsCityOStream(cIKWOStream& stream) {
    return &typeid(stream) == &typeid(cVX9DBSegmentOStream) ? static_cast<cVX9DBSegmentOStream*>(&stream)
                                                            : nullptr;
}

template <typename Stream> bool WriteReference(Stream& stream, const cIKWUnknown* object) {
    bool written = false;
    // An object this save registered already under the same address is that object (the save holds
    // it, so no other can live there): its reference is written without asking it anything.
    if (object && stream.WriteKnownSerializable(object, written))
        return written;
    return stream.WriteKWSerializable(AskFor<cIKWSerializable>(object, kIKWSerializableIID));
}

// Into the record of a class pass, the serializer resolves the reference a little later; any
// other reference is written at once (kept apart, so that the common case needs no frame).
[[gnu::noinline]] bool WriteCityReference(cVX9DBSegmentOStream& stream, const cIKWUnknown* object) {
    return WriteReference(stream, object);
}

[[gnu::always_inline]] bool WriteCityReferenceInPass(cVX9DBSegmentOStream& stream, const cIKWUnknown* object) {
    using ePassReference = cVX9DBSegmentOStream::ePassReference;
    const ePassReference pass = object ? stream.WritePassReference(object) : ePassReference::kNotInPass;
    if (pass != ePassReference::kNotInPass)
        return pass == ePassReference::kWritten;
    return WriteCityReference(stream, object);
}

// Another stream: through its city stream face, when it has one.
[[gnu::noinline]] bool WriteThroughCityFace(cIKWOStream& stream, const cIKWUnknown* object) {
    auto city = AskFor<cIVX9DBSegmentOStream>(&stream, kIVX9DBSegmentOStreamIID);
    return city && VX9WriteKWSerializable(*city, object);
}

// Another stream: through its city stream face, when it has one.
[[gnu::noinline]] bool ReadThroughCityFace(cIKWIStream& stream, uint32 iid, void** out, bool loadNow) {
    auto city = AskFor<cIVX9DBSegmentIStream>(&stream, kIVX9DBSegmentIStreamIID);
    return city && VX9ReadKWSerializable(*city, iid, out, loadNow);
}

} // namespace

// Every reference an object writes on the city's own stream comes here, the plain case (appended
// to the pass's record, the batch not full) taken in place, with no call on the way.
[[gnu::always_inline]] cVX9DBSegmentOStream::ePassReference
cVX9DBSegmentOStream::WritePassReference(const cIKWUnknown* object) {
    if (mOwnSerializer && mMemory && mGood && mOwnSerializer->DeferAppendedReference(*mMemory, object))
        return ePassReference::kWritten;
    return DeferPassReference(object);
}

// Every reference a loaded object reads comes here: on the serializer's own streams the ids come
// straight from the record and the object straight from the serializer, which holds it (no
// reference taken and dropped on the way). The record's fields are all read and moved before the
// serializer is told anything, so that its stores do not make the compiler read them again.
[[gnu::always_inline]] bool cVX9DBSegmentIStream::ReadReference(uint32 iid, void** out, bool loadNow) {
    *out = nullptr;
    if (!mOwnSerializer || !mMemory || loadNow)
        return ReadReferenceThroughSerializer(iid, out, loadNow);
    if (!mGood)
        return false;
    cVX9MemoryRecord& record = *mMemory;
    cVX9COMSerializer& serializer = *mOwnSerializer;
    const uint32 at = record.Position();
    const uint32 left = record.Remaining();
    if (left < 4)
        return mGood = false;
    const uint8* bytes = record.Consume(4);
    const uint32 id = load_le32(bytes);
    if (id == 0) {
        serializer.NoteReferenceAt(at);
        return true;
    }
    if (left < 8) {
        serializer.NoteReferenceAt(at);
        return mGood = false;
    }
    record.Consume(4);
    const uint32 classId = load_le32(bytes + 4);
    serializer.NoteReferenceAt(at);
    // Only calls in tail position on the way to the object: nothing is kept across one.
    cIKWSerializable* object = nullptr;
    if (!serializer.FindMadeReference(id, classId, object))
        return ReadNewReference(id, classId, iid, out);
    return object->QueryInterface(iid, out);
}

bool VX9IsKWSerializable(cIKWUnknown* object) {
    return object && AskFor<cIKWSerializable>(object, kIKWSerializableIID) != nullptr;
}

bool VX9WriteKWSerializable(cIVX9DBSegmentOStream& stream, const cIKWUnknown* object) {
    if (auto* city = AsCityOStream(stream))
        return WriteCityReferenceInPass(*city, object);
    return WriteReference(stream, object);
}

bool VX9WriteKWSerializable(cIKWOStream& stream, const cIKWUnknown* object) {
    if (auto* city = AsCityOStream(stream))
        return WriteCityReferenceInPass(*city, object);
    return WriteThroughCityFace(stream, object);
}

bool VX9ReadKWSerializable(cIVX9DBSegmentIStream& stream, uint32 iid, void** out, bool loadNow) {
    if (!out)
        return false;
    *out = nullptr;
    if (auto* city = AsCityStream(stream))
        return city->ReadReference(iid, out, loadNow);
    cJNAutoRefCount<cIKWSerializable> object;
    if (!stream.ReadKWSerializable(object.AsPPTypeParam(), loadNow))
        return false;
    if (!object)
        return true;
    return object->QueryInterface(iid, out);
}

namespace {

// VX9ReadKWSerializable on a stream whose type information is not the city stream's own object:
// still the city stream when the names match (type information from another library).
[[gnu::noinline]] bool ReadFromAnyStream(cIKWIStream& stream, uint32 iid, void** out, bool loadNow) {
    if (auto* city = AsCityStream(stream))
        return city->ReadReference(iid, out, loadNow);
    return ReadThroughCityFace(stream, iid, out, loadNow);
}

} // namespace

bool VX9ReadKWSerializable(cIKWIStream& stream, uint32 iid, void** out, bool loadNow) {
    if (!out)
        return false;
    *out = nullptr;
    // The city stream's own type information is one comparison; comparing the names may take a
    // call, which would make every reference keep its values across it.
    if (&typeid(stream) == &typeid(cVX9DBSegmentIStream))
        return static_cast<cVX9DBSegmentIStream&>(stream).ReadReference(iid, out, loadNow);
    return ReadFromAnyStream(stream, iid, out, loadNow);
}

bool VX9WriteKWPersistRef(cIVX9DBSegmentOStream& stream, const cIKWUnknown* object) {
    auto resource = AskFor<cIKWPersistResource>(object, kIKWPersistResourceIID);
    if (resource) {
        stream.SetUint32(resource->GetType());
        stream.SetUint32(resource->GetGroup());
        stream.SetUint32(resource->GetInstance());
        return !stream.GetError();
    }
    stream.SetUint32(0);
    stream.SetUint32(0);
    stream.SetUint32(0);
    return false;
}

bool VX9WriteKWPersistRef(cIKWOStream& stream, const cIKWUnknown* object) {
    auto city = AskFor<cIVX9DBSegmentOStream>(&stream, kIVX9DBSegmentOStreamIID);
    return city && VX9WriteKWPersistRef(*city, object);
}

bool VX9ReadKWPersistRef(cIVX9DBSegmentIStream& stream, uint32 iid, void** out) {
    if (!out)
        return false;
    *out = nullptr;
    uint32 type = 0, group = 0, instance = 0;
    stream.GetUint32(type);
    stream.GetUint32(group);
    stream.GetUint32(instance);
    if (stream.GetError() || !QP::spRM)
        return false;
    return QP::spRM->GetResource(cKWPersistResourceKey(type, group, instance), iid, out, 0, nullptr);
}

bool VX9ReadKWPersistRef(cIKWIStream& stream, uint32 iid, void** out) {
    if (!out)
        return false;
    *out = nullptr;
    auto city = AskFor<cIVX9DBSegmentIStream>(&stream, kIVX9DBSegmentIStreamIID);
    return city && VX9ReadKWPersistRef(*city, iid, out);
}
