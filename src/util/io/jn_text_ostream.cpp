#include "util/io/jn_text_ostream.h"

#include <charconv>
#include <cstdio>

#include "util/text/jn_string.h"

namespace {

// Enough for any 64-bit integer and for a float or double in the float format ("-1.79769e+308").
constexpr size_t kNumberTextSize = 32;

} // namespace

bool cJNTextOStream::WriteSigned(int64 value) {
    char text[kNumberTextSize];
    *std::to_chars(text, text + sizeof text - 1, value).ptr = '\0';
    return SetJNCharStr(text);
}

bool cJNTextOStream::WriteUnsigned(uint64 value) {
    char text[kNumberTextSize];
    *std::to_chars(text, text + sizeof text - 1, value).ptr = '\0';
    return SetJNCharStr(text);
}

bool cJNTextOStream::StoreSint8(int8 value) {
    return WriteSigned(value);
}

bool cJNTextOStream::StoreUint8(uint8 value) {
    return WriteUnsigned(value);
}

bool cJNTextOStream::StoreSint16(int16 value) {
    return WriteSigned(value);
}

bool cJNTextOStream::StoreUint16(uint16 value) {
    return WriteUnsigned(value);
}

bool cJNTextOStream::StoreSint32(int32 value) {
    return WriteSigned(value);
}

bool cJNTextOStream::StoreUint32(uint32 value) {
    return WriteUnsigned(value);
}

bool cJNTextOStream::StoreSint64(int64 value) {
    return WriteSigned(value);
}

bool cJNTextOStream::StoreUint64(uint64 value) {
    return WriteUnsigned(value);
}

// std::to_chars in general form with precision 6 is the float format as the C locale prints it,
// whatever locale the process runs in.
bool cJNTextOStream::StoreFloat32(float value) {
    char text[kNumberTextSize];
    *std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 6).ptr = '\0';
    return SetJNCharStr(text);
}

bool cJNTextOStream::StoreFloat64(double value) {
    char text[kNumberTextSize];
    *std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 6).ptr = '\0';
    return SetJNCharStr(text);
}

bool cJNTextOStream::SetKWStr(const cIKWString& text) {
    return SetJNCharStr(text.ToChar());
}

bool cJNTextOStream::SetVoid(const void* data, uint32 count) {
    const auto* bytes = static_cast<const uint8*>(data);
    bool ok = SetJNCharStr("\nHEXDUMP:\n");
    for (uint32 i = 0; i < count && ok; ++i) {
        char group[4];
        std::snprintf(group, sizeof group, "%02x ", static_cast<unsigned>(bytes[i]));
        ok = SetJNCharStr(group);
        if (ok && (i + 1) % 25 == 0)
            ok = SetJNCharStr("\n");
    }
    return ok ? SetJNCharStr("\n") : false;
}
