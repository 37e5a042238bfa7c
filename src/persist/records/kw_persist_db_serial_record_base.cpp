#include "persist/records/kw_persist_db_serial_record_base.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "ground/auto_ref_count.h"
#include "persist/records/kw_persist_db_variant_type.h"
#include "util/data/jn_variant.h"
#include "util/text/jn_encoding.h"
#include "util/text/jn_string.h"

namespace {

// Elements encoded on the stack per raw write when the stored order differs from the host's.
constexpr uint32 kChunkElements = 256;
// Strings up to this many bytes are read without the heap.
constexpr uint32 kStackTextBytes = 1024;

template <std::size_t N> struct UnsignedOf;
template <> struct UnsignedOf<1> { using Type = uint8; };
template <> struct UnsignedOf<2> { using Type = uint16; };
template <> struct UnsignedOf<4> { using Type = uint32; };
template <> struct UnsignedOf<8> { using Type = uint64; };

// The stored bytes of a value: least significant first when `littleEndian`.
template <typename T> void Encode(uint8* p, T value, bool littleEndian) {
    using U = typename UnsignedOf<sizeof(T)>::Type;
    const U bits = std::bit_cast<U>(value);
    if constexpr (sizeof(T) == 1) {
        p[0] = bits;
    } else if constexpr (sizeof(T) == 2) {
        littleEndian ? store_le16(p, bits) : store_be16(p, bits);
    } else if constexpr (sizeof(T) == 4) {
        littleEndian ? store_le32(p, bits) : store_be32(p, bits);
    } else {
        littleEndian ? store_le64(p, bits) : store_be64(p, bits);
    }
}

template <typename T> T Decode(const uint8* p, bool littleEndian) {
    using U = typename UnsignedOf<sizeof(T)>::Type;
    U bits;
    if constexpr (sizeof(T) == 1) {
        bits = p[0];
    } else if constexpr (sizeof(T) == 2) {
        bits = littleEndian ? load_le16(p) : load_be16(p);
    } else if constexpr (sizeof(T) == 4) {
        bits = littleEndian ? load_le32(p) : load_be32(p);
    } else {
        bits = littleEndian ? load_le64(p) : load_be64(p);
    }
    return std::bit_cast<T>(bits);
}

// True when values of T lie in memory exactly as they are stored.
template <typename T> bool StoredAsInMemory(bool littleEndian) {
    if constexpr (sizeof(T) == 1)
        return true;
    return littleEndian == (std::endian::native == std::endian::little);
}

// count × size in 32 bits, or false when it does not fit.
bool ByteCount(uint32 count, uint32 size, uint32& bytes) {
    const uint64 total = uint64(count) * size;
    if (total > std::numeric_limits<uint32>::max())
        return false;
    bytes = static_cast<uint32>(total);
    return true;
}

} // namespace

cKWPersistDBSerialRecord::cKWPersistDBSerialRecord(cIKWPersistDBSegment* segment, bool byteSwap)
    : cKWPersistDBRecord(segment), cJNOStream(byteSwap), cJNIStream(byteSwap) {}

cKWPersistDBSerialRecord::cKWPersistDBSerialRecord(const cKWPersistResourceKey& key,
                                                   cIKWPersistDBSegment* segment, bool byteSwap)
    : cKWPersistDBRecord(key, segment), cJNOStream(byteSwap), cJNIStream(byteSwap) {}

cKWPersistDBSerialRecord::~cKWPersistDBSerialRecord() = default;

bool cKWPersistDBSerialRecord::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWPersistDBSerialRecordIID || iid == kIKWUnknownIID)
        *out = static_cast<cIKWPersistDBSerialRecord*>(this);
    else if (iid == kIKWOStreamIID)
        *out = static_cast<cIKWOStream*>(this);
    else if (iid == kIKWIStreamIID)
        *out = static_cast<cIKWIStream*>(this);
    else if (iid == kIKWPersistDBRecordIID)
        *out = static_cast<cIKWPersistDBRecord*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cKWPersistDBSerialRecord::AddRef() {
    return cKWPersistDBRecord::AddRef();
}

uint32 cKWPersistDBSerialRecord::Release() {
    return cKWPersistDBRecord::Release();
}

// ---------------------------------------------------------------------------------------------
// Raw access

bool cKWPersistDBSerialRecord::ReadRaw(void* buffer, uint32 n) {
    if (n == 0)
        return true;
    if (GetFieldVoid(buffer, n))
        return true;
    SetError();
    return false;
}

bool cKWPersistDBSerialRecord::WriteRaw(const void* buffer, uint32 n) {
    if (n == 0)
        return true;
    if (SetFieldVoid(buffer, n))
        return true;
    SetError();
    return false;
}

uint32 cKWPersistDBSerialRecord::Remaining() {
    const uint32 size = GetSize();
    const uint32 position = GetPosition();
    if (size == kJNInvalidSize || position == kJNInvalidSize || position >= size)
        return 0;
    return size - position;
}

uint32 cKWPersistDBSerialRecord::GetAvailable() const {
    return const_cast<cKWPersistDBSerialRecord*>(this)->Remaining();
}

bool cKWPersistDBSerialRecord::SeekAbsolute(uint32) {
    return false;
}

bool cKWPersistDBSerialRecord::SeekRelative(int32) {
    return false;
}

bool cKWPersistDBSerialRecord::GetFieldVoid(void* buffer, uint32 size, uint32 count) {
    uint32 bytes = 0;
    if (!ByteCount(count, size, bytes)) {
        SetError();
        return false;
    }
    return ReadRaw(buffer, bytes);
}

bool cKWPersistDBSerialRecord::SetFieldVoid(const void* buffer, uint32 size, uint32 count) {
    uint32 bytes = 0;
    if (!ByteCount(count, size, bytes)) {
        SetError();
        return false;
    }
    return WriteRaw(buffer, bytes);
}

bool cKWPersistDBSerialRecord::GetVoid(void* data, uint32 count) {
    return ReadRaw(data, count);
}

bool cKWPersistDBSerialRecord::SetVoid(const void* data, uint32 count) {
    return WriteRaw(data, count);
}

bool cKWPersistDBSerialRecord::Skip(uint32 count) {
    if (count == 0)
        return true;
    if (count > Remaining()) {
        SetError();
        return false;
    }
    // A seek moves at most 2^31 - 1 bytes; a longer skip, within a record of more than 2 GiB, takes
    // two (the count cast to int32 would seek backwards). A refused second step is undone.
    const uint32 first = std::min<uint32>(count, std::numeric_limits<int32>::max());
    if (!SeekRelative(static_cast<int32>(first))) {
        SetError();
        return false;
    }
    if (count > first && !SeekRelative(static_cast<int32>(count - first))) {
        SeekRelative(-static_cast<int32>(first));
        SetError();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Typed values

template <typename T> bool cKWPersistDBSerialRecord::ReadScalar(T& value) {
    uint8 bytes[sizeof(T)];
    if (!ReadRaw(bytes, sizeof(T)))
        return false;
    value = Decode<T>(bytes, cJNOStream::IsByteSwap());
    return true;
}

template <typename T> bool cKWPersistDBSerialRecord::WriteScalar(T value) {
    uint8 bytes[sizeof(T)];
    Encode(bytes, value, cJNOStream::IsByteSwap());
    return WriteRaw(bytes, sizeof(T));
}

template <typename T> bool cKWPersistDBSerialRecord::ReadArray(T* values, uint32 count) {
    if (count == 0)
        return true;
    uint32 bytes = 0;
    if (!values || !ByteCount(count, sizeof(T), bytes)) {
        SetError();
        return false;
    }
    if (!ReadRaw(values, bytes))
        return false;
    const bool littleEndian = cJNOStream::IsByteSwap();
    if (!StoredAsInMemory<T>(littleEndian)) {
        auto* p = reinterpret_cast<uint8*>(values);
        for (uint32 i = 0; i < count; ++i)
            values[i] = Decode<T>(p + std::size_t(i) * sizeof(T), littleEndian);
    }
    return true;
}

template <typename T> bool cKWPersistDBSerialRecord::WriteArray(const T* values, uint32 count) {
    if (count == 0)
        return true;
    uint32 bytes = 0;
    if (!values || !ByteCount(count, sizeof(T), bytes)) {
        SetError();
        return false;
    }
    const bool littleEndian = cJNOStream::IsByteSwap();
    if (StoredAsInMemory<T>(littleEndian))
        return WriteRaw(values, bytes);
    // The stored form is built beside the caller's array, a chunk at a time.
    uint8 chunk[kChunkElements * sizeof(T)];
    for (uint32 done = 0; done < count;) {
        const uint32 n = std::min(count - done, kChunkElements);
        for (uint32 i = 0; i < n; ++i)
            Encode(chunk + std::size_t(i) * sizeof(T), values[done + i], littleEndian);
        if (!WriteRaw(chunk, n * uint32(sizeof(T))))
            return false;
        done += n;
    }
    return true;
}

#define KW_SERIAL_FIELD_PAIR(Name, T)                                                                        \
    bool cKWPersistDBSerialRecord::GetField##Name(T& value) {                                                \
        return ReadScalar(value);                                                                            \
    }                                                                                                        \
    bool cKWPersistDBSerialRecord::GetField##Name(T* values, uint32 count) {                                 \
        return ReadArray(values, count);                                                                     \
    }                                                                                                        \
    bool cKWPersistDBSerialRecord::SetField##Name(T value) {                                                 \
        return WriteScalar(value);                                                                           \
    }                                                                                                        \
    bool cKWPersistDBSerialRecord::SetField##Name(const T* values, uint32 count) {                           \
        return WriteArray(values, count);                                                                    \
    }

KW_SERIAL_FIELD_PAIR(Uint8, uint8)
KW_SERIAL_FIELD_PAIR(Sint8, int8)
KW_SERIAL_FIELD_PAIR(Uint16, uint16)
KW_SERIAL_FIELD_PAIR(Sint16, int16)
KW_SERIAL_FIELD_PAIR(Uint32, uint32)
KW_SERIAL_FIELD_PAIR(Sint32, int32)
KW_SERIAL_FIELD_PAIR(Uint64, uint64)
KW_SERIAL_FIELD_PAIR(Sint64, int64)
KW_SERIAL_FIELD_PAIR(Float32, float)
KW_SERIAL_FIELD_PAIR(Float64, double)

#undef KW_SERIAL_FIELD_PAIR

bool cKWPersistDBSerialRecord::GetFieldResKey(cKWPersistResourceKey& key) {
    return GetFieldUint32(key.mType) && GetFieldUint32(key.mGroup) && GetFieldUint32(key.mInstance);
}

bool cKWPersistDBSerialRecord::SetFieldResKey(const cKWPersistResourceKey& key) {
    return SetFieldUint32(key.mType) && SetFieldUint32(key.mGroup) && SetFieldUint32(key.mInstance);
}

// ---------------------------------------------------------------------------------------------
// Strings

bool cKWPersistDBSerialRecord::WriteStringField(const char* text, uint32 length) {
    if (length > kKWPersistStringLengthMask || (length > 0 && !text)) {
        SetError();
        return false;
    }
    if (!SetFieldUint32(length | (kKWPersistStringMark8Bit << 24)))
        return false;
    return WriteRaw(text, length);
}

bool cKWPersistDBSerialRecord::SetFieldString(const cIKWString& text) {
    return WriteStringField(text.Data(), text.Strlen());
}

bool cKWPersistDBSerialRecord::ReadBareText(cIKWString& text) {
    // Text stored without a header runs to the end of the record.
    cJNString result;
    char chunk[kStackTextBytes];
    for (uint32 left = Remaining(); left > 0;) {
        const uint32 n = std::min<uint32>(left, sizeof(chunk));
        if (!ReadRaw(chunk, n))
            return false;
        result.Append(chunk, n);
        left -= n;
    }
    text.FromChar(result.Data(), result.Strlen());
    return true;
}

bool cKWPersistDBSerialRecord::GetFieldString(cIKWString& text) {
    const uint32 available = Remaining();
    if (available == 0) {
        // Nothing left to read: a failure, not an empty text.
        SetError();
        return false;
    }
    if (available < 4)
        return ReadBareText(text);

    uint32 header = 0;
    if (!GetFieldUint32(header))
        return false;
    const uint32 mark = header >> 24;
    if (mark != kKWPersistStringMark8Bit && mark != kKWPersistStringMarkUTF16) {
        // No header: bare text from before string fields existed, starting where the header was read.
        if (!SeekRelative(-4)) {
            SetError();
            return false;
        }
        return ReadBareText(text);
    }

    const uint32 length = header & kKWPersistStringLengthMask;
    const uint32 unitSize = mark == kKWPersistStringMarkUTF16 ? 2 : 1;
    const uint32 bytes = length * unitSize;
    // The header took 4 of the bytes that were left (not asked for again: each question of a
    // segment's record takes the segment's lock).
    if (length > kKWPersistMaxStringFieldLength || bytes > available - 4) {
        SetError();
        return false;
    }
    if (length == 0) {
        text.FromChar("", 0);
        return true;
    }

    uint8 stackBuffer[kStackTextBytes];
    std::unique_ptr<uint8[]> heapBuffer;
    uint8* buffer = stackBuffer;
    if (bytes > sizeof(stackBuffer)) {
        heapBuffer.reset(new uint8[bytes]);
        buffer = heapBuffer.get();
    }
    if (!ReadRaw(buffer, bytes))
        return false;

    if (mark == kKWPersistStringMark8Bit) {
        // Embedded zero bytes are kept.
        text.FromChar(reinterpret_cast<const char*>(buffer), length);
        return true;
    }

    // UTF-16 code units into host order, then into the framework code page, a character past
    // U+FFFF (a surrogate pair) as its one UTF-8 sequence.
    std::vector<uint16> units(length);
    const bool littleEndian = cJNOStream::IsByteSwap();
    for (uint32 i = 0; i < length; ++i)
        units[i] = Decode<uint16>(buffer + std::size_t(i) * 2, littleEndian);
    std::vector<uint8> converted(std::size_t(length) * 3);
    const uint32 written = UTF16ToUTF8JoiningPairs(units.data(), length, converted.data());
    text.FromChar(reinterpret_cast<const char*>(converted.data()), written);
    return true;
}

bool cKWPersistDBSerialRecord::SetJNCharStr(const char* text) {
    if (!text) {
        SetError();
        return false;
    }
    const std::size_t length = std::strlen(text);
    if (length > kKWPersistStringLengthMask) {
        SetError();
        return false;
    }
    return WriteStringField(text, static_cast<uint32>(length));
}

bool cKWPersistDBSerialRecord::SetKWStr(const cIKWString& text) {
    return SetFieldString(text);
}

cIKWOStream& cKWPersistDBSerialRecord::operator<<(const char* text) {
    SetJNCharStr(text);
    return *this;
}

cIKWOStream& cKWPersistDBSerialRecord::operator<<(const cIKWString& text) {
    SetFieldString(text);
    return *this;
}

bool cKWPersistDBSerialRecord::GetJNCharStr(char* buffer, uint32 size) {
    if (!buffer) {
        SetError();
        return false;
    }
    buffer[0] = '\0';
    cJNString text;
    if (!GetFieldString(text))
        return false;
    const uint32 taken = std::min(text.Strlen(), size);
    std::memcpy(buffer, text.Data(), taken);
    buffer[taken] = '\0';
    return true;
}

bool cKWPersistDBSerialRecord::GetKWStr(cIKWString& text) {
    return GetFieldString(text);
}

cIKWIStream& cKWPersistDBSerialRecord::operator>>(cIKWString& text) {
    GetFieldString(text);
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Variants

bool cKWPersistDBSerialRecord::SetFieldVariant(const cIKWVariant* value) {
    if (!value) {
        SetError();
        return false;
    }
    using C = tagKWPersistDBVariantType;
    const uint32 code = JNVariantTypeToDBPersistVariantType(value->GetType());
    if (!SetFieldUint32(code))
        return false;

    const uint32 count = value->GetCount();
    // Arrays: the element count, then the elements; a missing buffer with a non-zero count fails.
    auto writeArray = [&](const auto* values) {
        if (count > 0 && !values) {
            SetError();
            return false;
        }
        return SetFieldUint32(count) && WriteArray(values, count);
    };

    switch (code) {
    case C::None:
        return true;
    case C::Uint8:
        return SetFieldUint8(value->AsUint8());
    case C::Sint8:
        return SetFieldSint8(value->AsSint8());
    case C::Uint16:
        return SetFieldUint16(value->AsUint16());
    case C::Sint16:
        return SetFieldSint16(value->AsSint16());
    case C::Uint32:
        return SetFieldUint32(value->AsUint32());
    case C::Sint32:
        return SetFieldSint32(value->AsSint32());
    case C::Uint64:
        return SetFieldUint64(value->AsUint64());
    case C::Sint64:
        return SetFieldSint64(value->AsSint64());
    case C::Float32:
        return SetFieldFloat32(value->AsFloat32());
    case C::Float64:
        return SetFieldFloat64(value->AsFloat64());
    case C::Bool:
        return SetFieldUint8(value->AsBool() ? 1 : 0);
    case C::JNChar:
    case C::Char:
        return SetFieldUint8(static_cast<uint8>(value->AsJNChar()));
    case C::JNUnicodeChar:
        return SetFieldUint16(static_cast<uint16>(value->AsJNUnicodeChar()));
    case C::Array | C::Uint8:
        return writeArray(value->RefUint8());
    case C::Array | C::Uint16:
        return writeArray(value->RefUint16());
    case C::Array | C::Uint32:
        return writeArray(value->RefUint32());
    case C::Array | C::Uint64:
        return writeArray(value->RefUint64());
    case C::Array | C::Sint8:
        return writeArray(value->RefSint8());
    case C::Array | C::Sint16:
        return writeArray(value->RefSint16());
    case C::Array | C::Sint32:
        return writeArray(value->RefSint32());
    case C::Array | C::Sint64:
        return writeArray(value->RefSint64());
    case C::Array | C::Float32:
        return writeArray(value->RefFloat32());
    case C::Array | C::Float64:
        return writeArray(value->RefFloat64());
    case C::Array | C::Bool: {
        const bool* values = value->RefBool();
        if (count > 0 && !values) {
            SetError();
            return false;
        }
        if (!SetFieldUint32(count))
            return false;
        uint8 chunk[kChunkElements];
        for (uint32 done = 0; done < count;) {
            const uint32 n = std::min(count - done, kChunkElements);
            for (uint32 i = 0; i < n; ++i)
                chunk[i] = values[done + i] ? 1 : 0;
            if (!WriteRaw(chunk, n))
                return false;
            done += n;
        }
        return true;
    }
    case C::Text: {
        const char* text = value->RefJNChar();
        if (count > 0 && !text) {
            SetError();
            return false;
        }
        return WriteStringField(text, count);
    }
    case C::Array | C::JNUnicodeChar:
        return writeArray(value->RefJNUnicodeChar());
    case C::Array | C::Char:
        return writeArray(reinterpret_cast<const uint8*>(value->RefChar()));
    case C::Array:
        return writeArray(static_cast<const uint8*>(value->RefVoid()));
    default:
        // Objects, pointers and codes without a stored form.
        SetError();
        return false;
    }
}

template <typename T, typename Store>
bool cKWPersistDBSerialRecord::ReadVariantArray(cIKWVariant& variant, Store store) {
    uint32 count = 0;
    if (!GetFieldUint32(count))
        return false;
    // The count must fit in what the record still holds before anything is allocated.
    if (uint64(count) * sizeof(T) > Remaining()) {
        SetError();
        return false;
    }
    T* buffer = store(variant, count);
    if (count > 0 && !buffer) {
        SetError();
        return false;
    }
    return ReadArray(buffer, count);
}

bool cKWPersistDBSerialRecord::GetFieldVariant(cIKWVariant** out) {
    if (!out) {
        SetError();
        return false;
    }
    uint32 code = 0;
    if (!GetFieldUint32(code))
        return false;

    using C = tagKWPersistDBVariantType;
    // Held, so that a value that runs out of memory while it is read is let go of.
    const cJNAutoRefCount<cJNVariant> held(new cJNVariant());
    cJNVariant* variant = held.get();
    bool ok = false;
    switch (code) {
    case C::None:
        ok = true;
        break;
    case C::Uint8: {
        uint8 v;
        ok = GetFieldUint8(v) && variant->SetValUint8(v);
        break;
    }
    case C::Sint8: {
        int8 v;
        ok = GetFieldSint8(v) && variant->SetValSint8(v);
        break;
    }
    case C::Uint16: {
        uint16 v;
        ok = GetFieldUint16(v) && variant->SetValUint16(v);
        break;
    }
    case C::Sint16: {
        int16 v;
        ok = GetFieldSint16(v) && variant->SetValSint16(v);
        break;
    }
    case C::Uint32: {
        uint32 v;
        ok = GetFieldUint32(v) && variant->SetValUint32(v);
        break;
    }
    case C::Sint32: {
        int32 v;
        ok = GetFieldSint32(v) && variant->SetValSint32(v);
        break;
    }
    case C::Uint64: {
        uint64 v;
        ok = GetFieldUint64(v) && variant->SetValUint64(v);
        break;
    }
    case C::Sint64: {
        int64 v;
        ok = GetFieldSint64(v) && variant->SetValSint64(v);
        break;
    }
    case C::Float32: {
        float v;
        ok = GetFieldFloat32(v) && variant->SetValFloat32(v);
        break;
    }
    case C::Float64: {
        double v;
        ok = GetFieldFloat64(v) && variant->SetValFloat64(v);
        break;
    }
    case C::Bool: {
        uint8 v;
        ok = GetFieldUint8(v) && variant->SetValBool(v != 0);
        break;
    }
    case C::JNChar: {
        uint8 v;
        ok = GetFieldUint8(v) && variant->SetValJNChar(static_cast<char>(v));
        break;
    }
    case C::Char: {
        uint8 v;
        ok = GetFieldUint8(v) && variant->SetValChar(static_cast<char>(v));
        break;
    }
    case C::JNUnicodeChar: {
        uint16 v;
        ok = GetFieldUint16(v) && variant->SetValJNUnicodeChar(static_cast<char16_t>(v));
        break;
    }
    case C::Array | C::Uint8:
        ok = ReadVariantArray<uint8>(*variant,
                                     [](cIKWVariant& v, uint32 n) { return v.RefUint8(nullptr, n); });
        break;
    case C::Array | C::Uint16:
        ok = ReadVariantArray<uint16>(*variant,
                                      [](cIKWVariant& v, uint32 n) { return v.RefUint16(nullptr, n); });
        break;
    case C::Array | C::Uint32:
        ok = ReadVariantArray<uint32>(*variant,
                                      [](cIKWVariant& v, uint32 n) { return v.RefUint32(nullptr, n); });
        break;
    case C::Array | C::Uint64:
        ok = ReadVariantArray<uint64>(*variant,
                                      [](cIKWVariant& v, uint32 n) { return v.RefUint64(nullptr, n); });
        break;
    case C::Array | C::Sint8:
        ok =
            ReadVariantArray<int8>(*variant, [](cIKWVariant& v, uint32 n) { return v.RefSint8(nullptr, n); });
        break;
    case C::Array | C::Sint16:
        ok = ReadVariantArray<int16>(*variant,
                                     [](cIKWVariant& v, uint32 n) { return v.RefSint16(nullptr, n); });
        break;
    case C::Array | C::Sint32:
        ok = ReadVariantArray<int32>(*variant,
                                     [](cIKWVariant& v, uint32 n) { return v.RefSint32(nullptr, n); });
        break;
    case C::Array | C::Sint64:
        ok = ReadVariantArray<int64>(*variant,
                                     [](cIKWVariant& v, uint32 n) { return v.RefSint64(nullptr, n); });
        break;
    case C::Array | C::Float32:
        ok = ReadVariantArray<float>(*variant,
                                     [](cIKWVariant& v, uint32 n) { return v.RefFloat32(nullptr, n); });
        break;
    case C::Array | C::Float64:
        ok = ReadVariantArray<double>(*variant,
                                      [](cIKWVariant& v, uint32 n) { return v.RefFloat64(nullptr, n); });
        break;
    case C::Array | C::JNUnicodeChar:
        ok = ReadVariantArray<char16_t>(
            *variant, [](cIKWVariant& v, uint32 n) { return v.RefJNUnicodeChar(nullptr, n); });
        break;
    case C::Array | C::Char:
        ok = ReadVariantArray<char>(*variant, [](cIKWVariant& v, uint32 n) { return v.RefChar(nullptr, n); });
        break;
    case C::Array:
        ok = ReadVariantArray<uint8>(
            *variant, [](cIKWVariant& v, uint32 n) { return static_cast<uint8*>(v.RefVoid(nullptr, n)); });
        break;
    case C::Array | C::Bool: {
        // Stored bytes become true for any non-zero value.
        uint32 count = 0;
        if (!GetFieldUint32(count))
            break;
        if (count > Remaining()) {
            SetError();
            break;
        }
        bool* values = variant->RefBool(nullptr, count);
        if (count > 0 && !values) {
            SetError();
            break;
        }
        uint8 chunk[kChunkElements];
        ok = true;
        for (uint32 done = 0; ok && done < count;) {
            const uint32 n = std::min(count - done, kChunkElements);
            ok = ReadRaw(chunk, n);
            for (uint32 i = 0; ok && i < n; ++i)
                values[done + i] = chunk[i] != 0;
            done += n;
        }
        break;
    }
    case C::Text: {
        cJNString text;
        ok = GetFieldString(text) && (variant->RefJNChar(text.Data(), text.Strlen()) || text.Strlen() == 0);
        break;
    }
    default:
        // Objects, pointers and unknown codes have no stored form.
        SetError();
        break;
    }

    if (!ok)
        return false;
    variant->AddRef();
    *out = variant;
    return true;
}
