// The base of every binary output stream: turns typed values into bytes and hands them to SetVoid.
//
// A concrete stream supplies Flush, SetVoid and GetError and may replace any typed operation.
// With the byte-order flag set (the order of every file of the program) multi-byte values are stored
// least significant byte first; with it clear, most significant byte first. The bytes are produced
// the same way on every host.
#pragma once

#include "ground/auto_ref_count.h"
#include "util/io/kw_stream.h"

class cJNOStream : public cIKWOStream {
public:
    // Little-endian; Init is not called.
    cJNOStream();
    explicit cJNOStream(bool byteSwap);
    cJNOStream(const cJNOStream&) = delete;
    cJNOStream& operator=(const cJNOStream&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override;
    uint32 Release() override;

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
    bool SetUserData(cIKWVariant* data) override;
    cIKWVariant* GetUserData() const override { return mUserData.get(); }

    virtual ~cJNOStream();
    // Sets the byte order for the values written from now on.
    virtual bool Init(bool byteSwap);
    virtual bool Shutdown();

    bool IsByteSwap() const { return mByteSwap; }

    // Writes n as a variable-length count: 7 bits per byte, least significant group first, bit 7 set
    // on every byte but the last. One SetUint8 call per byte; false when any of them failed.
    bool EncodeStringLength(uint32 n);

protected:
    // Writes `length` bytes of `text` preceded by their count.
    bool WriteCountedText(const char* text, uint32 length);

    uint32 mRefCount = 0;
    bool mByteSwap = true;
    cJNAutoRefCount<cIKWVariant> mUserData;
};
