#include "persist/tokens/qp_token_serial_record_io_text.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "util/text/jn_number_text.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

bool cQPTokenSerialRecordIO_Text::CanHoldValues(const cKWPersistTokenDef& def) const {
    uint64 perValue = def.mType == kQPTokenTypeResKey ? 3 : 1;
    return mConsumed + uint64(def.mCount) * perValue < mSize;
}

bool cQPTokenSerialRecordIO_Text::ReadChar(char& c) {
    if (!Consume(1))
        return false;
    return mRecord.GetFieldVoid(&c, 1);
}

bool cQPTokenSerialRecordIO_Text::GetToken(cJNString& text, char delimiter) {
    std::string token;
    char c = 0;
    for (;;) {
        if (!ReadChar(c))
            return false;
        if (c == delimiter)
            break;
        if (c == ';') {
            // A comment: everything up to and including the next carriage return.
            do {
                if (!ReadChar(c))
                    return false;
            } while (c != '\r');
            continue;
        }
        if (c == '\n')
            continue;
        if (token.size() >= kMaxTokenLength)
            return false;
        token += (c == '\r' || c == '\t') ? ' ' : c;
    }
    text = cJNString(token);
    text.Trim();
    return true;
}

bool cQPTokenSerialRecordIO_Text::ScanUnsigned(const cJNString& text, uint64 max, uint64& value) {
    const char* p = text.ToChar();
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!IsDigit(*p))
        return false;
    uint64 v = 0;
    bool over = false;
    for (; IsDigit(*p); ++p) {
        uint64 digit = static_cast<uint64>(*p - '0');
        if (v > (max - digit) / 10)
            over = true;
        else
            v = v * 10 + digit;
    }
    if (over)
        v = max;
    // A minus sign wraps around within the conversion's width, as "%u" does.
    value = negative ? (0 - v) & max : v;
    return true;
}

bool cQPTokenSerialRecordIO_Text::ScanSigned(const cJNString& text, int64& value) {
    const char* p = text.ToChar();
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    cJNString digits(p);
    uint64 magnitude = 0;
    if (!ScanUnsigned(digits, negative ? uint64(INT64_MAX) + 1 : uint64(INT64_MAX), magnitude) || *p == '+' ||
        *p == '-')
        return false;
    value = negative ? static_cast<int64>(0 - magnitude) : static_cast<int64>(magnitude);
    return true;
}

bool cQPTokenSerialRecordIO_Text::ScanDouble(const cJNString& text, double& value) {
    char* end = nullptr;
    double v = JNStrtodEnglishA(text.ToChar(), &end);
    const char* p = text.ToChar();
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // The writer spells an infinite float "inf" and a NaN "nan"; like "%lf", any letter case.
    auto startsWith = [&](const char* word) {
        for (size_t i = 0; word[i] != '\0'; ++i)
            if (p[i] == '\0' || (p[i] | 0x20) != word[i])
                return false;
        return true;
    };
    if (startsWith("inf") || startsWith("nan")) {
        const double special = startsWith("inf") ? std::numeric_limits<double>::infinity()
                                                 : std::numeric_limits<double>::quiet_NaN();
        value = negative ? -special : special;
        return true;
    }
    if (*p == '.')
        ++p;
    if (!IsDigit(*p))
        return false;
    value = v;
    return true;
}

bool cQPTokenSerialRecordIO_Text::ReadUnsigned32(uint32& value, uint64 max) {
    cJNString token;
    uint64 v = 0;
    if (!GetToken(token, ',') || !ScanUnsigned(token, 0xFFFFFFFFu, v)) {
        value = 0;
        return false;
    }
    value = static_cast<uint32>(v & max);
    return true;
}

bool cQPTokenSerialRecordIO_Text::ReadTokenDef(cKWPersistTokenDef& def) {
    cJNString token;
    uint64 id = 0, type = 0, count = 0;
    if (!GetToken(token, '['))
        return false;
    if (!GetToken(token, ',') || !ScanUnsigned(token, 0xFFFFFFFFu, id))
        return false;
    // Type and count are 16-bit: a larger number is refused rather than cut to its low bits,
    // which would read another type, or fewer values than the text holds.
    if (!GetToken(token, ',') || !ScanUnsigned(token, 0xFFFFFFFFu, type) || type > 0xFFFF)
        return false;
    if (!GetToken(token, ']') || !ScanUnsigned(token, 0xFFFFFFFFu, count) || count > 0xFFFF)
        return false;
    if (!GetToken(token, '='))
        return false;
    def.mId = static_cast<uint32>(id);
    def.mType = static_cast<uint16>(type);
    def.mCount = static_cast<uint16>(count);
    return true;
}

bool cQPTokenSerialRecordIO_Text::Read(uint8& value) {
    uint32 v = 0;
    bool ok = ReadUnsigned32(v, 0xFF);
    value = static_cast<uint8>(v);
    return ok;
}
bool cQPTokenSerialRecordIO_Text::Read(int8& value) {
    uint32 v = 0;
    bool ok = ReadUnsigned32(v, 0xFF);
    value = static_cast<int8>(static_cast<uint8>(v));
    return ok;
}
bool cQPTokenSerialRecordIO_Text::Read(uint16& value) {
    uint32 v = 0;
    bool ok = ReadUnsigned32(v, 0xFFFF);
    value = static_cast<uint16>(v);
    return ok;
}
bool cQPTokenSerialRecordIO_Text::Read(int16& value) {
    uint32 v = 0;
    bool ok = ReadUnsigned32(v, 0xFFFF);
    value = static_cast<int16>(static_cast<uint16>(v));
    return ok;
}
bool cQPTokenSerialRecordIO_Text::Read(uint32& value) {
    return ReadUnsigned32(value, 0xFFFFFFFFu);
}
bool cQPTokenSerialRecordIO_Text::Read(int32& value) {
    cJNString token;
    int64 v = 0;
    bool ok = GetToken(token, ',') && ScanSigned(token, v);
    // "%d" of a number beyond the int range: its low 32 bits.
    value = ok ? static_cast<int32>(static_cast<uint32>(static_cast<uint64>(v))) : 0;
    return ok;
}
bool cQPTokenSerialRecordIO_Text::Read(uint64& value) {
    cJNString token;
    uint64 v = 0;
    bool ok = GetToken(token, ',') && ScanUnsigned(token, UINT64_MAX, v);
    value = ok ? v : 0;
    return ok;
}
bool cQPTokenSerialRecordIO_Text::Read(int64& value) {
    cJNString token;
    int64 v = 0;
    bool ok = GetToken(token, ',') && ScanSigned(token, v);
    value = ok ? v : 0;
    return ok;
}
bool cQPTokenSerialRecordIO_Text::Read(float& value) {
    double v = 0;
    bool ok = Read(v);
    value = static_cast<float>(v);
    return ok;
}
bool cQPTokenSerialRecordIO_Text::Read(double& value) {
    cJNString token;
    double v = 0;
    bool ok = GetToken(token, ',') && ScanDouble(token, v);
    value = ok ? v : 0;
    return ok;
}
bool cQPTokenSerialRecordIO_Text::Read(cJNString& value) {
    return GetToken(value, ',');
}
bool cQPTokenSerialRecordIO_Text::Read(cKWPersistResourceKey& value) {
    return Read(value.mType) && Read(value.mGroup) && Read(value.mInstance);
}

bool cQPTokenSerialRecordIO_Text::WriteText(const char* text, uint32 length) {
    return mRecord.SetFieldVoid(text, length);
}

bool cQPTokenSerialRecordIO_Text::WriteTokenDef(const cJNString& name, const cKWPersistTokenDef& def) {
    cJNString line;
    line.Sprintf("%c%c%s[ %d, %d, %d ]= ", '\r', '\n', name.ToChar(), static_cast<int32>(def.mId),
                 static_cast<int32>(def.mType), static_cast<int32>(def.mCount));
    return WriteText(line.Data(), line.Strlen());
}

#define VX_TOKEN_WRITE(type, format, expression)                                                             \
    bool cQPTokenSerialRecordIO_Text::Write(const type& value) {                                             \
        char buffer[64];                                                                                     \
        int n = std::snprintf(buffer, sizeof buffer, format, expression);                                    \
        return n > 0 && n < static_cast<int>(sizeof buffer) && WriteText(buffer, static_cast<uint32>(n));    \
    }

VX_TOKEN_WRITE(uint8, "%u, ", static_cast<unsigned>(value))
VX_TOKEN_WRITE(int8, "%d, ", static_cast<int>(value))
VX_TOKEN_WRITE(uint16, "%u, ", static_cast<unsigned>(value))
VX_TOKEN_WRITE(int16, "%d, ", static_cast<int>(value))
VX_TOKEN_WRITE(uint32, "%u, ", value)
VX_TOKEN_WRITE(int32, "%d, ", value)
VX_TOKEN_WRITE(uint64, "%" PRIu64 ", ", value)
VX_TOKEN_WRITE(int64, "%" PRId64 ", ", value)

#undef VX_TOKEN_WRITE

// Floats as "%f" and doubles as "%g" write them in the C locale, whatever locale a library or a
// script has set: a decimal comma would split the value into two of the text form's fields.
bool cQPTokenSerialRecordIO_Text::Write(const float& value) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer - 2, static_cast<double>(value),
                                 std::chars_format::fixed, 6);
    if (r.ec != std::errc())
        return false;
    std::memcpy(r.ptr, ", ", 2);
    return WriteText(buffer, static_cast<uint32>(r.ptr + 2 - buffer));
}

bool cQPTokenSerialRecordIO_Text::Write(const double& value) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer - 2, value, std::chars_format::general, 6);
    if (r.ec != std::errc())
        return false;
    std::memcpy(r.ptr, ", ", 2);
    return WriteText(buffer, static_cast<uint32>(r.ptr + 2 - buffer));
}

bool cQPTokenSerialRecordIO_Text::Write(const cJNString& value) {
    return WriteText(value.Data(), value.Strlen()) && WriteText(", ", 2);
}

bool cQPTokenSerialRecordIO_Text::Write(const cKWPersistResourceKey& value) {
    return Write(value.mType) && Write(value.mGroup) && Write(value.mInstance);
}
