#include "util/io/jn_istream.h"

#include <algorithm>
#include <bit>

#include "util/data/kw_variant.h"
#include "util/text/jn_string.h"

cJNIStream::cJNIStream(bool byteSwap) {
    cJNIStream::Init(byteSwap);
}

cJNIStream::~cJNIStream() = default;

bool cJNIStream::Init(bool byteSwap) {
    mByteSwap = byteSwap;
    return true;
}

bool cJNIStream::Shutdown() {
    return true;
}

bool cJNIStream::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWIStreamIID)
        *out = static_cast<cIKWIStream*>(this);
    else if (iid == kIKWUnknownIID)
        *out = static_cast<cIKWUnknown*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cJNIStream::AddRef() {
    return ++mRefCount;
}

uint32 cJNIStream::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cJNIStream::LoadSint8(int8& value) {
    uint8 byte;
    if (!GetVoid(&byte, 1))
        return false;
    value = static_cast<int8>(byte);
    return true;
}

bool cJNIStream::LoadUint8(uint8& value) {
    uint8 byte;
    if (!GetVoid(&byte, 1))
        return false;
    value = byte;
    return true;
}

bool cJNIStream::LoadSint16(int16& value) {
    uint16 bits;
    if (!GetUint16(bits))
        return false;
    value = static_cast<int16>(bits);
    return true;
}

bool cJNIStream::LoadUint16(uint16& value) {
    uint8 bytes[2];
    if (!GetVoid(bytes, 2))
        return false;
    value = mByteSwap ? load_le16(bytes) : load_be16(bytes);
    return true;
}

bool cJNIStream::LoadSint32(int32& value) {
    uint32 bits;
    if (!GetUint32(bits))
        return false;
    value = static_cast<int32>(bits);
    return true;
}

bool cJNIStream::LoadUint32(uint32& value) {
    uint8 bytes[4];
    if (!GetVoid(bytes, 4))
        return false;
    value = mByteSwap ? load_le32(bytes) : load_be32(bytes);
    return true;
}

bool cJNIStream::LoadSint64(int64& value) {
    uint64 bits;
    if (!GetUint64(bits))
        return false;
    value = static_cast<int64>(bits);
    return true;
}

bool cJNIStream::LoadUint64(uint64& value) {
    uint8 bytes[8];
    if (!GetVoid(bytes, 8))
        return false;
    value = mByteSwap ? load_le64(bytes) : load_be64(bytes);
    return true;
}

bool cJNIStream::LoadFloat32(float& value) {
    uint32 bits;
    if (!GetUint32(bits))
        return false;
    value = std::bit_cast<float>(bits);
    return true;
}

bool cJNIStream::LoadFloat64(double& value) {
    uint64 bits;
    if (!GetUint64(bits))
        return false;
    value = std::bit_cast<double>(bits);
    return true;
}

bool cJNIStream::DecodeStringLength(uint32& n) {
    n = 0;
    uint8 byte;
    if (!GetUint8(byte))
        return false;
    uint32 value = byte & 0x7Fu;
    for (int index = 1; byte & 0x80; ++index) {
        if (!GetUint8(byte))
            return false;
        // The fifth byte carries bits 28 to 31 and must end the count.
        if (index == 4 && byte > 0x0F) {
            SetError();
            return false;
        }
        value |= uint32(byte & 0x7Fu) << (7 * index);
    }
    n = value;
    return true;
}

bool cJNIStream::CheckCount(uint32 count, uint32 elementSize) {
    const uint32 available = GetAvailable();
    if (available == kJNInvalidSize)
        return true;
    if (uint64(count) * elementSize <= available)
        return true;
    SetError();
    return false;
}

bool cJNIStream::GetJNCharStr(char* buffer, uint32 size) {
    uint32 length = 0;
    const bool counted = DecodeStringLength(length);
    if (!counted || GetError() || length == 0 || !CheckCount(length, 1)) {
        buffer[0] = '\0';
        return counted && !GetError();
    }
    const uint32 taken = std::min(length, size);
    bool ok = GetVoid(buffer, taken);
    buffer[taken] = '\0';
    if (ok && !GetError() && length > taken)
        ok = Skip(length - taken);
    return ok && !GetError();
}

bool cJNIStream::GetKWStr(cIKWString& text) {
    text.FromChar("");
    uint32 length = 0;
    if (!DecodeStringLength(length) || GetError() || !CheckCount(length, 1))
        return false;
    // Chunks bound what a short stream can make the string grow by, even when the stream cannot
    // tell how much it still holds.
    char chunk[256];
    bool ok = true;
    while (ok && !GetError() && length > 0) {
        const uint32 count = std::min<uint32>(length, 255);
        ok = GetVoid(chunk, count);
        if (!ok)
            break;
        chunk[count] = '\0';
        text.Append(chunk, count);
        length -= count;
    }
    return ok && !GetError();
}

bool cJNIStream::GetKWSerializable(cIKWSerializable& object) {
    return object.Read(*this);
}

bool cJNIStream::SetUserData(cIKWVariant* data) {
    mUserData = data;
    return true;
}
