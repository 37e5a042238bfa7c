#include "persist/savegame/vx9_db_segment_streams.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "framework/object/ref_slot.h"
#include "ground/auto_ref_count.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/savegame/vx9_com_serializer.h"
#include "persist/savegame/vx9_memory_record.h"
#include "util/data/jn_variant.h"
#include "util/data/kw_variant.h"
#include "util/text/jn_string.h"

namespace {

// Closes a record of the segment; on success the reference is released and cleared.
bool CloseOnSegment(cIVX9DBSegment* segment, cIKWPersistDBSerialRecord*& record) {
    cIKWPersistDBSegment* persist = segment->AsIKWPersistDBSegment();
    if (!persist || !persist->CloseRecord(record->AsIKWPersistDBRecord()))
        return false;
    JNReleaseSlot(record);
    return true;
}

template <std::size_t N> struct UnsignedOf;
template <> struct UnsignedOf<1> { using Type = uint8; };
template <> struct UnsignedOf<2> { using Type = uint16; };
template <> struct UnsignedOf<4> { using Type = uint32; };
template <> struct UnsignedOf<8> { using Type = uint64; };

// Values are stored least significant byte first, as in every record.
template <typename T> void EncodeLE(uint8* p, T value) {
    auto bits = std::bit_cast<typename UnsignedOf<sizeof(T)>::Type>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i, bits = decltype(bits)(bits >> 4 >> 4))
        p[i] = uint8(bits);
}

template <typename T> T DecodeLE(const uint8* p) {
    using U = typename UnsignedOf<sizeof(T)>::Type;
    U bits = 0;
    for (std::size_t i = sizeof(T); i-- > 0;)
        bits = U(U(bits << 4 << 4) | p[i]);
    return std::bit_cast<T>(bits);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Either direction

template <class tFace> void tVX9DBSegmentRecordStream<tFace>::ReleaseHeld() {
    JNReleaseSlot(mRecord);
    if (mOwnRecord)
        mSegment = nullptr;
    JNReleaseSlot(mSegment);
    JNReleaseSlot(mUserData);
}

template <class tFace> template <typename F> bool tVX9DBSegmentRecordStream<tFace>::Run(F&& operation) {
    if (mGood)
        mGood = mRecord != nullptr && operation(*mRecord);
    return mGood;
}

template <class tFace> bool tVX9DBSegmentRecordStream<tFace>::SetUserData(cIKWVariant* data) {
    JNHoldInSlot(mUserData, data);
    return true;
}

template <class tFace>
bool tVX9DBSegmentRecordStream<tFace>::OpenOnRecord(cIVX9DBSegment* segment,
                                                    cIKWPersistDBSerialRecord* record) {
    mMemory = nullptr;
    mOwnSerializer = nullptr;
    // Named in full so that the call is direct, as neither stream replaces Close.
    if (!tVX9DBSegmentRecordStream::Close() || !segment || !record)
        return mGood = false;
    // The serializer's own streams live inside the segment's serializer: they do not hold the
    // segment, or the two would keep each other alive.
    mSegment = segment;
    JNHoldInSlot(mRecord, record);
    mOwnRecord = true;
    return mGood = true;
}

template <class tFace>
bool tVX9DBSegmentRecordStream<tFace>::OpenOnMemoryRecord(cIVX9DBSegment* segment, cVX9MemoryRecord* record) {
    if (!OpenOnRecord(segment, static_cast<cIKWPersistDBSerialRecord*>(record)))
        return false;
    mMemory = record;
    return true;
}

template <class tFace> bool tVX9DBSegmentRecordStream<tFace>::Close() {
    mMemory = nullptr;
    mOwnSerializer = nullptr;
    if (mRecord && mSegment) {
        if (mOwnRecord) {
            JNReleaseSlot(mRecord);
            mSegment = nullptr;
            mOwnRecord = false;
            return true;
        }
        if (!CloseOnSegment(mSegment, mRecord)) {
            mGood = false;
            return false;
        }
        JNReleaseSlot(mSegment);
        return true;
    }
    return mGood;
}

template class tVX9DBSegmentRecordStream<cIVX9DBSegmentIStream>;
template class tVX9DBSegmentRecordStream<cIVX9DBSegmentOStream>;

// ---------------------------------------------------------------------------------------------
// Input

cVX9DBSegmentIStream::~cVX9DBSegmentIStream() {
    ReleaseHeld();
}

bool cVX9DBSegmentIStream::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9DBSegmentIStreamIID || iid == kIKWIStreamIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIVX9DBSegmentIStream*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cVX9DBSegmentIStream::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

template <typename T, typename F> bool cVX9DBSegmentIStream::Get(T& value, F field) {
    if (mMemory && mGood && mMemory->Remaining() >= sizeof(T)) {
        value = DecodeLE<T>(mMemory->Consume(sizeof(T)));
        return true;
    }
    return GetSlowly(value, field);
}

template <typename T, typename F> bool cVX9DBSegmentIStream::GetSlowly(T& value, F field) {
    return mMemory ? Take(value) : Run([&](cIKWPersistDBSerialRecord& r) { return field(r, value); });
}

template <typename T> bool cVX9DBSegmentIStream::Take(T& value) {
    uint8 bytes[sizeof(T)];
    if (mGood)
        mGood = mMemory->Get(bytes, sizeof(T));
    if (mGood)
        value = DecodeLE<T>(bytes);
    return mGood;
}

bool cVX9DBSegmentIStream::Skip(uint32 count) {
    uint8 block[1024];
    while (mGood && count >= sizeof block) {
        GetVoid(block, sizeof block);
        count -= sizeof block;
    }
    while (mGood && count > 0) {
        GetVoid(block, 1);
        --count;
    }
    return mGood;
}

bool cVX9DBSegmentIStream::LoadSint8(int8& v) {
    return Get(v, [](cIKWPersistDBSerialRecord& r, int8& x) { return r.GetFieldSint8(x); });
}
bool cVX9DBSegmentIStream::LoadUint8(uint8& v) {
    return Get(v, [](cIKWPersistDBSerialRecord& r, uint8& x) { return r.GetFieldUint8(x); });
}
bool cVX9DBSegmentIStream::LoadSint16(int16& v) {
    return Get(v, [](cIKWPersistDBSerialRecord& r, int16& x) { return r.GetFieldSint16(x); });
}
bool cVX9DBSegmentIStream::LoadUint16(uint16& v) {
    return Get(v, [](cIKWPersistDBSerialRecord& r, uint16& x) { return r.GetFieldUint16(x); });
}
bool cVX9DBSegmentIStream::LoadSint32(int32& v) {
    return Get(v, [](cIKWPersistDBSerialRecord& r, int32& x) { return r.GetFieldSint32(x); });
}
bool cVX9DBSegmentIStream::LoadUint32(uint32& v) {
    return Get(v, [](cIKWPersistDBSerialRecord& r, uint32& x) { return r.GetFieldUint32(x); });
}
bool cVX9DBSegmentIStream::LoadSint64(int64& v) {
    return Get(v, [](cIKWPersistDBSerialRecord& r, int64& x) { return r.GetFieldSint64(x); });
}
bool cVX9DBSegmentIStream::LoadUint64(uint64& v) {
    return Get(v, [](cIKWPersistDBSerialRecord& r, uint64& x) { return r.GetFieldUint64(x); });
}
bool cVX9DBSegmentIStream::LoadFloat32(float& v) {
    return Get(v, [](cIKWPersistDBSerialRecord& r, float& x) { return r.GetFieldFloat32(x); });
}
bool cVX9DBSegmentIStream::LoadFloat64(double& v) {
    return Get(v, [](cIKWPersistDBSerialRecord& r, double& x) { return r.GetFieldFloat64(x); });
}
bool cVX9DBSegmentIStream::GetKWStr(cIKWString& text) {
    return Run([&](auto& r) { return r.GetFieldString(text); });
}
bool cVX9DBSegmentIStream::GetVoid(void* data, uint32 count) {
    return Run([&](auto& r) { return r.GetFieldVoid(data, count); });
}

// The buffer has room for size + 1 bytes (the stream interface's rule): at most `size` bytes of the
// text and a terminating zero; after a failed read it holds the empty text.
bool cVX9DBSegmentIStream::GetJNCharStr(char* buffer, uint32 size) {
    if (!buffer) {
        mGood = false;
        return false;
    }
    buffer[0] = '\0';
    cJNString text;
    if (!GetKWStr(text))
        return false;
    const uint32 taken = std::min(text.Strlen(), size);
    std::memcpy(buffer, text.Data(), taken);
    buffer[taken] = '\0';
    return true;
}

bool cVX9DBSegmentIStream::GetKWSerializable(cIKWSerializable& object) {
    if (mGood)
        mGood = object.Read(*this) && mGood;
    return mGood;
}

uint32 cVX9DBSegmentIStream::GetAvailable() const {
    if (!mRecord)
        return 0;
    const uint32 size = mRecord->GetSize();
    const uint32 position = mRecord->GetPosition();
    if (size == kJNInvalidSize || position == kJNInvalidSize || position > size)
        return 0;
    return size - position;
}

bool cVX9DBSegmentIStream::CheckCount(uint32 count, uint32 elementSize) {
    if (mGood && uint64(count) * elementSize > GetAvailable())
        mGood = false;
    return mGood;
}

bool cVX9DBSegmentIStream::Open(cIVX9DBSegment* segment, const cKWPersistResourceKey& key) {
    if (!Close())
        return false;
    if (segment) {
        JNHoldInSlot(mSegment, segment);
        cIKWPersistDBSegment* persist = segment->AsIKWPersistDBSegment();
        cIKWPersistDBRecord* record = nullptr;
        if (persist && persist->OpenRecord(key, &record, kKWPersistOpenModeRead)) {
            void* face = nullptr;
            if (record->QueryInterface(kIKWPersistDBSerialRecordIID, &face))
                mRecord = static_cast<cIKWPersistDBSerialRecord*>(face);
            else
                persist->CloseRecord(record);
            record->Release();
        }
    }
    mOwnRecord = false;
    mGood = mRecord != nullptr;
    return mGood;
}

bool cVX9DBSegmentIStream::ReadKWSerializable(cIKWSerializable** out, bool loadNow) {
    if (!out)
        return false;
    *out = nullptr;
    if (!IsOpen())
        return false;
    if (!mGood)
        return false;
    cIVX9COMSerializer* serializer = mSegment->GetCOMSerializer();
    mGood = serializer && serializer->ReadKWSerializable(*this, out, loadNow) && mGood;
    return mGood;
}

bool cVX9DBSegmentIStream::ReadReferenceThroughSerializer(uint32 iid, void** out, bool loadNow) {
    cIKWSerializable* object = nullptr;
    if (!ReadKWSerializable(&object, loadNow))
        return false;
    if (!object)
        return true;
    const bool ok = object->QueryInterface(iid, out);
    object->Release();
    return ok;
}

bool cVX9DBSegmentIStream::ReadNewReference(uint32 id, uint32 classId, uint32 iid, void** out) {
    cIKWSerializable* object = nullptr;
    if (!mOwnSerializer->ResolveReference(id, classId, object))
        return mGood = false;
    return object == nullptr || object->QueryInterface(iid, out);
}

bool cVX9DBSegmentIStream::ReadResKey(cKWPersistResourceKey& key) {
    return Run([&](auto& r) { return r.GetFieldResKey(key); });
}

bool cVX9DBSegmentIStream::ReadVariant(cIKWVariant& value) {
    uint32 marker = 0;
    if (!GetUint32(marker))
        return false;
    if (marker == kVX9VariantObjectMarker) {
        cIKWSerializable* object = nullptr;
        if (!ReadKWSerializable(&object, false))
            return false;
        if (object) {
            value.SetValUnknown(object);
            object->Release();
        }
        return true;
    }
    cIKWVariant* read = nullptr;
    if (!Run([&](auto& r) { return r.GetFieldVariant(&read); }))
        return false;
    // A value that finds no memory to be copied into fails the read, rather than read as empty.
    const bool copied = value.CopyFrom(*read);
    read->Release();
    return copied;
}

// ---------------------------------------------------------------------------------------------
// Output

cVX9DBSegmentOStream::~cVX9DBSegmentOStream() {
    ReleaseHeld();
}

bool cVX9DBSegmentOStream::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9DBSegmentOStreamIID || iid == kIKWOStreamIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIVX9DBSegmentOStream*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cVX9DBSegmentOStream::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

template <typename T> bool cVX9DBSegmentOStream::AppendStraight(T value) {
    if (!mGood || mMemory->AppendRoom() < sizeof(T))
        return false;
    uint8 bytes[sizeof(T)];
    EncodeLE(bytes, value);
    std::memcpy(mMemory->Append(sizeof(T)), bytes, sizeof(T));
    return true;
}

template <typename T> bool cVX9DBSegmentOStream::Put(T value) {
    return AppendStraight(value) || PutSlowly(value);
}

template <typename T, typename F> bool cVX9DBSegmentOStream::Set(T value, F field) {
    return (mMemory && AppendStraight(value)) || SetSlowly(value, field);
}

template <typename T, typename F> bool cVX9DBSegmentOStream::SetSlowly(T value, F field) {
    return mMemory ? PutSlowly(value) : Run([&](cIKWPersistDBSerialRecord& r) { return field(r, value); });
}

template <typename T> bool cVX9DBSegmentOStream::PutSlowly(T value) {
    uint8 bytes[sizeof(T)];
    EncodeLE(bytes, value);
    if (mGood)
        mGood = mMemory->Put(bytes, sizeof(T));
    return mGood;
}

bool cVX9DBSegmentOStream::StoreSint8(int8 v) {
    return Set(v, [](cIKWPersistDBSerialRecord& r, int8 x) { return r.SetFieldSint8(x); });
}
bool cVX9DBSegmentOStream::StoreUint8(uint8 v) {
    return Set(v, [](cIKWPersistDBSerialRecord& r, uint8 x) { return r.SetFieldUint8(x); });
}
bool cVX9DBSegmentOStream::StoreSint16(int16 v) {
    return Set(v, [](cIKWPersistDBSerialRecord& r, int16 x) { return r.SetFieldSint16(x); });
}
bool cVX9DBSegmentOStream::StoreUint16(uint16 v) {
    return Set(v, [](cIKWPersistDBSerialRecord& r, uint16 x) { return r.SetFieldUint16(x); });
}
bool cVX9DBSegmentOStream::StoreSint32(int32 v) {
    return Set(v, [](cIKWPersistDBSerialRecord& r, int32 x) { return r.SetFieldSint32(x); });
}
bool cVX9DBSegmentOStream::StoreUint32(uint32 v) {
    return Set(v, [](cIKWPersistDBSerialRecord& r, uint32 x) { return r.SetFieldUint32(x); });
}
bool cVX9DBSegmentOStream::StoreSint64(int64 v) {
    return Set(v, [](cIKWPersistDBSerialRecord& r, int64 x) { return r.SetFieldSint64(x); });
}
bool cVX9DBSegmentOStream::StoreUint64(uint64 v) {
    return Set(v, [](cIKWPersistDBSerialRecord& r, uint64 x) { return r.SetFieldUint64(x); });
}
bool cVX9DBSegmentOStream::StoreFloat32(float v) {
    return Set(v, [](cIKWPersistDBSerialRecord& r, float x) { return r.SetFieldFloat32(x); });
}
bool cVX9DBSegmentOStream::StoreFloat64(double v) {
    return Set(v, [](cIKWPersistDBSerialRecord& r, double x) { return r.SetFieldFloat64(x); });
}
bool cVX9DBSegmentOStream::SetKWStr(const cIKWString& text) {
    return Run([&](auto& r) { return r.SetFieldString(text); });
}
bool cVX9DBSegmentOStream::SetJNCharStr(const char* text) {
    if (!text) {
        mGood = false;
        return false;
    }
    return SetKWStr(cJNString(text));
}
bool cVX9DBSegmentOStream::SetVoid(const void* data, uint32 count) {
    return Run([&](auto& r) { return r.SetFieldVoid(data, count); });
}

bool cVX9DBSegmentOStream::SetKWSerializable(const cIKWSerializable& object) {
    if (mGood)
        mGood = object.Write(*this) && mGood;
    return mGood;
}

bool cVX9DBSegmentOStream::Open(cIVX9DBSegment* segment, const cKWPersistResourceKey& key, bool fromStart) {
    if (!Close())
        return false;
    mOwnRecord = false;
    mGood = false;
    cIKWPersistDBSegment* persist = segment ? segment->AsIKWPersistDBSegment() : nullptr;
    if (!persist)
        return false;
    JNHoldInSlot(mSegment, segment);
    cIKWPersistDBRecord* record = nullptr;
    if (!persist->OpenRecord(key, &record, kKWPersistOpenModeWrite) &&
        !persist->CreateNewRecord(key, &record))
        record = nullptr;
    if (record) {
        void* face = nullptr;
        if (record->QueryInterface(kIKWPersistDBSerialRecordIID, &face))
            mRecord = static_cast<cIKWPersistDBSerialRecord*>(face);
        else
            persist->CloseRecord(record);
        record->Release();
    }
    if (mRecord && !mRecord->SeekAbsolute(fromStart ? 0 : mRecord->GetSize())) {
        // A record that cannot be positioned is not written into.
        CloseOnSegment(mSegment, mRecord);
        JNReleaseSlot(mRecord);
    }
    mGood = mRecord != nullptr;
    if (!mGood)
        JNReleaseSlot(mSegment);
    return mGood;
}

bool cVX9DBSegmentOStream::OpenOnRecord(cIVX9DBSegment* segment, cVX9MemoryRecord* record) {
    return OpenOnMemoryRecord(segment, record);
}

bool cVX9DBSegmentOStream::WriteKWSerializable(cIKWSerializable* object) {
    if (!IsOpen() || !mGood)
        return mGood = false;
    cIVX9COMSerializer* serializer = mSegment->GetCOMSerializer();
    mGood = serializer && serializer->WriteKWSerializable(*this, object) && mGood;
    return mGood;
}

cVX9DBSegmentOStream::ePassReference cVX9DBSegmentOStream::DeferPassReference(const cIKWUnknown* object) {
    if (!mOwnSerializer || !mMemory || !mGood || !mOwnSerializer->DeferReference(*mMemory, object))
        return ePassReference::kNotInPass;
    Put(uint64(0)); // the serializer puts the ids here
    return mGood ? ePassReference::kWritten : ePassReference::kFailed;
}

bool cVX9DBSegmentOStream::WriteKnownSerializable(const void* object, bool& written) {
    if (!object || !IsOpen() || !mGood)
        return false;
    if (mOwnSerializer && mMemory) {
        uint32 id = 0, classId = 0;
        if (!mOwnSerializer->FindRegistered(object, id, classId))
            return false;
        Put(id);
        Put(classId);
        written = mGood;
        return true;
    }
    cIVX9COMSerializer* serializer = mSegment->GetCOMSerializer();
    bool done = false;
    if (!serializer || !serializer->WriteKnownSerializable(*this, object, done))
        return false;
    mGood = done && mGood;
    written = mGood;
    return true;
}

bool cVX9DBSegmentOStream::WriteResKey(const cKWPersistResourceKey& key) {
    return Run([&](auto& r) { return r.SetFieldResKey(key); });
}

bool cVX9DBSegmentOStream::WriteVariant(const cIKWVariant& value) {
    const bool isObject = value.GetType() == tagJNVariant::IKWUnknown;
    if (!SetUint32(isObject ? kVX9VariantObjectMarker : 0))
        return false;
    if (!isObject)
        return Run([&](auto& r) { return r.SetFieldVariant(&value); });
    cJNAutoRefCount<cIKWSerializable> serializable;
    if (value.GetValUnknown(kIKWSerializableIID, serializable.AsPPVoidParam()))
        return WriteKWSerializable(serializable);
    return SetUint32(0);
}
