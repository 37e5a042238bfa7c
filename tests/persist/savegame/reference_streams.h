// Record streams in memory that carry object references, for trying and timing a component's Write
// and Read without a saved-city file, its class records or the object serializer.
//
// A reference is written as a saved city writes it (u32 object id, u32 class id; a null reference
// is a single 0), the id being the object's place in a table the caller gives, plus one. Reading
// it back hands out that table's object with a reference added. The plain values go to and from a
// memory stream. An object that is not in the table cannot be written; an id that is not in it
// reads as a failure.
#pragma once

#include <unordered_map>
#include <vector>

#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "util/io/jn_mem_stream.h"

// The class id written with every reference (the reader does not look at it).
inline constexpr uint32 kMemReferenceClassId = 0x7E5B0CC0;

class cMemReferenceOStream final : public cIVX9DBSegmentOStream {
public:
    // The objects that may be referred to, by the address they are written under.
    explicit cMemReferenceOStream(const std::vector<const void*>& objects) {
        for (std::size_t i = 0; i < objects.size(); ++i)
            mIds.emplace(objects[i], static_cast<uint32>(i + 1));
    }

    const uint8* GetData() const { return mBytes.GetData(); }
    uint32 GetSize() const { return mBytes.GetSize(); }

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWUnknownIID || iid == kIKWOStreamIID || iid == kIVX9DBSegmentOStreamIID) {
            *out = static_cast<cIVX9DBSegmentOStream*>(this);
            AddRef();
            return true;
        }
        return false;
    }
    // Lives on the caller's stack.
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }

    bool Flush() override { return true; }
    bool StoreSint8(int8 v) override { return mBytes.SetSint8(v); }
    bool StoreUint8(uint8 v) override { return mBytes.SetUint8(v); }
    bool StoreSint16(int16 v) override { return mBytes.SetSint16(v); }
    bool StoreUint16(uint16 v) override { return mBytes.SetUint16(v); }
    bool StoreSint32(int32 v) override { return mBytes.SetSint32(v); }
    bool StoreUint32(uint32 v) override { return mBytes.SetUint32(v); }
    bool StoreSint64(int64 v) override { return mBytes.SetSint64(v); }
    bool StoreUint64(uint64 v) override { return mBytes.SetUint64(v); }
    bool StoreFloat32(float v) override { return mBytes.SetFloat32(v); }
    bool StoreFloat64(double v) override { return mBytes.SetFloat64(v); }
    bool SetJNCharStr(const char* text) override { return mBytes.SetJNCharStr(text); }
    bool SetKWStr(const cIKWString& text) override { return mBytes.SetKWStr(text); }
    bool SetKWSerializable(const cIKWSerializable& object) override { return object.Write(*this); }
    bool SetVoid(const void* data, uint32 count) override { return mBytes.SetVoid(data, count); }
    bool GetError() const override { return mError || mBytes.GetError(); }
    bool SetUserData(cIKWVariant*) override { return false; }
    cIKWVariant* GetUserData() const override { return nullptr; }

    bool Open(cIVX9DBSegment*, const cKWPersistResourceKey&, bool) override { return false; }
    bool Close() override { return true; }
    bool IsOpen() const override { return true; }
    cIKWPersistDBSerialRecord* GetRecord() override { return nullptr; }
    cIVX9DBSegment* GetSegment() override { return nullptr; }
    bool WriteKWSerializable(cIKWSerializable* object) override { return WriteId(object); }
    bool WriteKnownSerializable(const void* object, bool& written) override {
        written = WriteId(object);
        return true;
    }
    bool WriteResKey(const cKWPersistResourceKey&) override { return mError = true, false; }
    bool WriteVariant(const cIKWVariant&) override { return mError = true, false; }

private:
    bool WriteId(const void* object) {
        if (!object)
            return mBytes.SetUint32(0);
        const auto found = mIds.find(object);
        if (found == mIds.end())
            return mError = true, false;
        return mBytes.SetUint32(found->second) && mBytes.SetUint32(kMemReferenceClassId);
    }
    cJNMemOStream mBytes;
    std::unordered_map<const void*, uint32> mIds;
    bool mError = false;
};

class cMemReferenceIStream final : public cIVX9DBSegmentIStream {
public:
    // Over bytes the caller keeps; id i + 1 is objects[i].
    cMemReferenceIStream(const uint8* data, uint32 size, const std::vector<cIKWSerializable*>& objects)
        : mBytes(data, size), mObjects(objects) {}

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWUnknownIID || iid == kIKWIStreamIID || iid == kIVX9DBSegmentIStreamIID) {
            *out = static_cast<cIVX9DBSegmentIStream*>(this);
            AddRef();
            return true;
        }
        return false;
    }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }

    bool Skip(uint32 count) override { return mBytes.Skip(count); }
    bool LoadSint8(int8& v) override { return mBytes.GetSint8(v); }
    bool LoadUint8(uint8& v) override { return mBytes.GetUint8(v); }
    bool LoadSint16(int16& v) override { return mBytes.GetSint16(v); }
    bool LoadUint16(uint16& v) override { return mBytes.GetUint16(v); }
    bool LoadSint32(int32& v) override { return mBytes.GetSint32(v); }
    bool LoadUint32(uint32& v) override { return mBytes.GetUint32(v); }
    bool LoadSint64(int64& v) override { return mBytes.GetSint64(v); }
    bool LoadUint64(uint64& v) override { return mBytes.GetUint64(v); }
    bool LoadFloat32(float& v) override { return mBytes.GetFloat32(v); }
    bool LoadFloat64(double& v) override { return mBytes.GetFloat64(v); }
    bool GetJNCharStr(char* buffer, uint32 size) override { return mBytes.GetJNCharStr(buffer, size); }
    bool GetKWStr(cIKWString& text) override { return mBytes.GetKWStr(text); }
    bool GetKWSerializable(cIKWSerializable& object) override { return object.Read(*this); }
    bool GetVoid(void* data, uint32 count) override { return mBytes.GetVoid(data, count); }
    bool GetError() const override { return mError || mBytes.GetError(); }
    bool SetUserData(cIKWVariant*) override { return false; }
    cIKWVariant* GetUserData() const override { return nullptr; }
    uint32 GetAvailable() const override { return mBytes.GetAvailable(); }
    bool CheckCount(uint32 count, uint32 elementSize) override { return mBytes.CheckCount(count, elementSize); }

    bool Open(cIVX9DBSegment*, const cKWPersistResourceKey&) override { return false; }
    bool Close() override { return true; }
    bool IsOpen() const override { return true; }
    cIKWPersistDBSerialRecord* GetRecord() override { return nullptr; }
    cIVX9DBSegment* GetSegment() override { return nullptr; }
    bool ReadKWSerializable(cIKWSerializable** out, bool) override {
        *out = nullptr;
        uint32 id = 0, classId = 0;
        if (!mBytes.GetUint32(id))
            return false;
        if (id == 0)
            return true;
        if (!mBytes.GetUint32(classId) || id > mObjects.size())
            return mError = true, false;
        *out = mObjects[id - 1];
        (*out)->AddRef();
        return true;
    }
    bool ReadResKey(cKWPersistResourceKey&) override { return mError = true, false; }
    bool ReadVariant(cIKWVariant&) override { return mError = true, false; }

private:
    cJNMemIStream mBytes;
    const std::vector<cIKWSerializable*>& mObjects;
    bool mError = false;
};
