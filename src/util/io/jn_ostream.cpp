#include "util/io/jn_ostream.h"

#include <bit>
#include <cstring>

#include "util/data/kw_variant.h"
#include "util/text/jn_string.h"

cJNOStream::cJNOStream() = default;

cJNOStream::cJNOStream(bool byteSwap) {
    cJNOStream::Init(byteSwap);
}

cJNOStream::~cJNOStream() = default;

bool cJNOStream::Init(bool byteSwap) {
    mByteSwap = byteSwap;
    return true;
}

bool cJNOStream::Shutdown() {
    return true;
}

bool cJNOStream::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWOStreamIID)
        *out = static_cast<cIKWOStream*>(this);
    else if (iid == kIKWUnknownIID)
        *out = static_cast<cIKWUnknown*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cJNOStream::AddRef() {
    return ++mRefCount;
}

uint32 cJNOStream::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cJNOStream::StoreSint8(int8 value) {
    return SetVoid(&value, 1);
}

bool cJNOStream::StoreUint8(uint8 value) {
    return SetVoid(&value, 1);
}

bool cJNOStream::StoreSint16(int16 value) {
    return SetUint16(static_cast<uint16>(value));
}

bool cJNOStream::StoreUint16(uint16 value) {
    uint8 bytes[2];
    if (mByteSwap)
        store_le16(bytes, value);
    else
        store_be16(bytes, value);
    return SetVoid(bytes, 2);
}

bool cJNOStream::StoreSint32(int32 value) {
    return SetUint32(static_cast<uint32>(value));
}

bool cJNOStream::StoreUint32(uint32 value) {
    uint8 bytes[4];
    if (mByteSwap)
        store_le32(bytes, value);
    else
        store_be32(bytes, value);
    return SetVoid(bytes, 4);
}

bool cJNOStream::StoreSint64(int64 value) {
    return SetUint64(static_cast<uint64>(value));
}

bool cJNOStream::StoreUint64(uint64 value) {
    uint8 bytes[8];
    if (mByteSwap)
        store_le64(bytes, value);
    else
        store_be64(bytes, value);
    return SetVoid(bytes, 8);
}

// Floats travel as their bit patterns; no value is ever converted.
bool cJNOStream::StoreFloat32(float value) {
    return SetUint32(std::bit_cast<uint32>(value));
}

bool cJNOStream::StoreFloat64(double value) {
    return SetUint64(std::bit_cast<uint64>(value));
}

bool cJNOStream::EncodeStringLength(uint32 n) {
    bool ok = true;
    for (;;) {
        const uint8 group = static_cast<uint8>(n & 0x7F);
        n >>= 7;
        if (n == 0)
            return SetUint8(group) && ok;
        ok = SetUint8(static_cast<uint8>(group | 0x80)) && ok;
    }
}

bool cJNOStream::WriteCountedText(const char* text, uint32 length) {
    // A failed count is reported as the failure it is; the text is not written after it, since it
    // could not be read back.
    if (!EncodeStringLength(length))
        return false;
    if (length == 0)
        return true;
    return SetVoid(text, length);
}

bool cJNOStream::SetJNCharStr(const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    if (length > 0xFFFFFFFFu)
        return false;
    return WriteCountedText(text, static_cast<uint32>(length));
}

bool cJNOStream::SetKWStr(const cIKWString& text) {
    return WriteCountedText(text.ToChar(), text.Strlen());
}

bool cJNOStream::SetKWSerializable(const cIKWSerializable& object) {
    return object.Write(*this);
}

bool cJNOStream::SetUserData(cIKWVariant* data) {
    mUserData = data;
    return true;
}
