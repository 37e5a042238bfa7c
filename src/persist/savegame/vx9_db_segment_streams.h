// The typed record streams of a saved city: an input and an output stream over one record of a city
// segment. Beyond the serial record's plain fields they carry object references (resolved and
// registered through the segment's serializer), resource keys and variants.
//
// Variant form on these streams: a u32 marker, 0xA9BEE9AC when the value is an object (an object
// reference follows), else 0 (the serial record's variant field follows).
//
// A stream opened by the segment closes its record on the segment (committing an output record). The
// serializer also opens streams straight over records of its own (OpenOnRecord), which it does not
// hand to the segment on close.
#pragma once

#include "persist/savegame/vx9_db_segment_interfaces.h"

inline constexpr uint32 kVX9VariantObjectMarker = 0xA9BEE9AC;

class cVX9COMSerializer;
class cVX9MemoryRecord;

// What the input and the output stream share: the record a stream is open over and the segment it
// came from, the stream's error state and user data, and how a stream opens over a record of the
// caller's and closes again. tFace is the stream's interface.
template <class tFace> class tVX9DBSegmentRecordStream : public tFace {
public:
    tVX9DBSegmentRecordStream(const tVX9DBSegmentRecordStream&) = delete;
    tVX9DBSegmentRecordStream& operator=(const tVX9DBSegmentRecordStream&) = delete;

    bool GetError() const override { return !mGood; }
    bool SetUserData(cIKWVariant* data) override;
    cIKWVariant* GetUserData() const override { return mUserData; }
    bool Close() override;
    bool IsOpen() const override { return mRecord && mSegment; }
    cIKWPersistDBSerialRecord* GetRecord() override { return mRecord; }
    cIVX9DBSegment* GetSegment() override { return mSegment; }

    // Opens over a record that belongs to the caller; Close releases it without closing it anywhere.
    // The segment is not held: the caller keeps it alive while the stream is open.
    bool OpenOnRecord(cIVX9DBSegment* segment, cIKWPersistDBSerialRecord* record);
    // The serializer that owns the stream and is the segment's own, set by it after opening the
    // stream over a record in memory: references then go straight to it (see the two streams). Any
    // other open forgets it.
    void SetOwnSerializer(cVX9COMSerializer* serializer) { mOwnSerializer = serializer; }

protected:
    tVX9DBSegmentRecordStream() = default;
    // Trivial, so that a stream's destruction stores no vtable of the base on its way; each stream's
    // own destructor calls ReleaseHeld.
    ~tVX9DBSegmentRecordStream() = default;

    // Lets go of the record, of the segment when the stream holds it, and of the user data.
    void ReleaseHeld();

    // OpenOnRecord over a record in memory, whose bytes the stream then reads or writes straight.
    bool OpenOnMemoryRecord(cIVX9DBSegment* segment, cVX9MemoryRecord* record);
    // The operation on the record while the stream is good; a failure leaves the stream in error.
    template <typename F> bool Run(F&& operation);

    uint32 mRefCount = 0;
    bool mGood = true;
    bool mOwnRecord = false;
    cIKWPersistDBSerialRecord* mRecord = nullptr;
    // The same record when it is one in memory.
    cVX9MemoryRecord* mMemory = nullptr;
    cVX9COMSerializer* mOwnSerializer = nullptr;
    cIVX9DBSegment* mSegment = nullptr;
    cIKWVariant* mUserData = nullptr;
};

class cVX9DBSegmentIStream final : public tVX9DBSegmentRecordStream<cIVX9DBSegmentIStream> {
public:
    cVX9DBSegmentIStream() = default;
    ~cVX9DBSegmentIStream();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Skip(uint32 count) override;
    bool LoadSint8(int8& value) override;
    bool LoadUint8(uint8& value) override;
    bool LoadSint16(int16& value) override;
    bool LoadUint16(uint16& value) override;
    bool LoadSint32(int32& value) override;
    bool LoadUint32(uint32& value) override;
    bool LoadSint64(int64& value) override;
    bool LoadUint64(uint64& value) override;
    bool LoadFloat32(float& value) override;
    bool LoadFloat64(double& value) override;
    bool GetJNCharStr(char* buffer, uint32 size) override;
    bool GetKWStr(cIKWString& text) override;
    bool GetKWSerializable(cIKWSerializable& object) override;
    bool GetVoid(void* data, uint32 count) override;
    uint32 GetAvailable() const override;
    bool CheckCount(uint32 count, uint32 elementSize) override;

    bool Open(cIVX9DBSegment* segment, const cKWPersistResourceKey& key) override;
    bool ReadKWSerializable(cIKWSerializable** out, bool loadNow) override;
    bool ReadResKey(cKWPersistResourceKey& key) override;
    bool ReadVariant(cIKWVariant& value) override;

    using tVX9DBSegmentRecordStream::OpenOnRecord;
    // Over a record in memory, values are read straight from its bytes.
    bool OpenOnRecord(cIVX9DBSegment* segment, cVX9MemoryRecord* record) {
        // Open on it already (the serializer reads object after object through one record): only
        // the error state starts afresh.
        if (record && mMemory == record && mSegment == segment && mOwnRecord) {
            mGood = true;
            return true;
        }
        return OpenOnMemoryRecord(segment, record);
    }
    // Reads an object reference as VX9ReadKWSerializable does: on success *out holds the object
    // under the interface with one reference (null for a null reference); on failure null. Defined
    // beside VX9ReadKWSerializable, its one caller, which takes it in whole.
    bool ReadReference(uint32 iid, void** out, bool loadNow);

private:
    // ReadReference through the segment's serializer (any stream but the serializer's own, or a
    // reference read at once).
    [[gnu::noinline]] bool ReadReferenceThroughSerializer(uint32 iid, void** out, bool loadNow);
    // The rest of ReadReference once its ids are read, for an object the serializer does not find
    // at once (a new id, a damaged file).
    [[gnu::noinline]] bool ReadNewReference(uint32 id, uint32 classId, uint32 iid, void** out);
    template <typename T> bool Take(T& value);
    // A value for a getter: read straight from the record in memory when it holds enough, else
    // through Take or the record's own getter `field` (called with the record and the value).
    template <typename T, typename F> bool Get(T& value, F field);
    template <typename T, typename F> [[gnu::noinline]] bool GetSlowly(T& value, F field);
};

class cVX9DBSegmentOStream final : public tVX9DBSegmentRecordStream<cIVX9DBSegmentOStream> {
public:
    cVX9DBSegmentOStream() = default;
    ~cVX9DBSegmentOStream();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    // Data reaches the file when the record is closed.
    bool Flush() override { return true; }
    bool StoreSint8(int8 value) override;
    bool StoreUint8(uint8 value) override;
    bool StoreSint16(int16 value) override;
    bool StoreUint16(uint16 value) override;
    bool StoreSint32(int32 value) override;
    bool StoreUint32(uint32 value) override;
    bool StoreSint64(int64 value) override;
    bool StoreUint64(uint64 value) override;
    bool StoreFloat32(float value) override;
    bool StoreFloat64(double value) override;
    bool SetJNCharStr(const char* text) override;
    bool SetKWStr(const cIKWString& text) override;
    bool SetKWSerializable(const cIKWSerializable& object) override;
    bool SetVoid(const void* data, uint32 count) override;

    bool Open(cIVX9DBSegment* segment, const cKWPersistResourceKey& key, bool fromStart) override;
    bool WriteKWSerializable(cIKWSerializable* object) override;
    bool WriteKnownSerializable(const void* object, bool& written) override;
    bool WriteResKey(const cKWPersistResourceKey& key) override;
    bool WriteVariant(const cIKWVariant& value) override;

    using tVX9DBSegmentRecordStream::OpenOnRecord;
    // Over a record in memory, values are appended straight to its bytes.
    bool OpenOnRecord(cIVX9DBSegment* segment, cVX9MemoryRecord* record);
    // A reference to a non-null object written into the record of the serializer's class pass:
    // 8 bytes now, resolved by the serializer later (see cVX9COMSerializer). kNotInPass (nothing
    // written) when this stream does not write such a record.
    enum class ePassReference : uint8 { kNotInPass, kWritten, kFailed };
    ePassReference WritePassReference(const cIKWUnknown* object);

private:
    // Into the record in memory (mMemory): AppendStraight when it is good and has room for the
    // value at its end (false, nothing done, otherwise), Put whatever the case.
    template <typename T> bool AppendStraight(T value);
    template <typename T> bool Put(T value);
    template <typename T> [[gnu::noinline]] bool PutSlowly(T value);
    // A value for a setter: appended straight to the record in memory when it has room, else
    // through Put or the record's own setter `field` (called with the record and the value).
    template <typename T, typename F> bool Set(T value, F field);
    template <typename T, typename F> [[gnu::noinline]] bool SetSlowly(T value, F field);
    // WritePassReference when the reference is not the plain case (a full batch, a record to grow).
    [[gnu::noinline]] ePassReference DeferPassReference(const cIKWUnknown* object);
};
