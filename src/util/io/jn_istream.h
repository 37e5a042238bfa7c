// The base of every binary input stream: reads bytes through GetVoid and turns them into typed values.
//
// A concrete stream supplies Skip and GetVoid and may replace any typed operation. A failed read puts
// the stream in error; the concrete stream either calls SetError (and keeps the GetError below) or
// keeps its own state, in which case its GetError must also report cJNIStream::GetError(), since
// SetError is where the base records a malformed or impossible stored count.
#pragma once

#include "ground/auto_ref_count.h"
#include "util/io/kw_stream.h"

class cJNIStream : public cIKWIStream {
public:
    explicit cJNIStream(bool byteSwap);
    cJNIStream(const cJNIStream&) = delete;
    cJNIStream& operator=(const cJNIStream&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override;
    uint32 Release() override;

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
    bool GetError() const override { return mError; }
    bool SetUserData(cIKWVariant* data) override;
    cIKWVariant* GetUserData() const override { return mUserData.get(); }
    // Unknown unless the concrete stream knows its end.
    uint32 GetAvailable() const override { return kJNInvalidSize; }
    bool CheckCount(uint32 count, uint32 elementSize) override;

    virtual ~cJNIStream();
    virtual bool Init(bool byteSwap);
    virtual bool Shutdown();

    bool IsByteSwap() const { return mByteSwap; }

    // Reads a variable-length count. Reads at most 5 bytes: a count that does not end by the fifth
    // byte, or that does not fit in 32 bits, puts the stream in error. On failure n is 0.
    bool DecodeStringLength(uint32& n);

protected:
    // Puts the stream in error. Streams that keep read positions of their own override it to stop
    // reading as well, and call this version.
    virtual void SetError() { mError = true; }

    uint32 mRefCount = 0;
    bool mByteSwap = true;
    bool mError = false;
    cJNAutoRefCount<cIKWVariant> mUserData;
};
