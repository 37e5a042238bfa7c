#include "framework/commands/command_text.h"

#include <cstring>
#include <string>

#include "util/text/jn_string.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

void StoreField(const char* begin, size_t size, cJNString& out) {
    if (size == 0 || begin[0] != '"' || begin[size - 1] != '"') {
        out.FromChar(begin, static_cast<uint32>(size));
        return;
    }
    // Outer quotes go; inside them a doubled quote stands for one. A field of a single quote is empty.
    std::string field;
    const size_t end = size >= 2 ? size - 1 : 1;
    for (size_t i = 1; i < end; ++i) {
        field += begin[i];
        if (begin[i] == '"' && i + 1 < end && begin[i + 1] == '"')
            ++i;
    }
    out.FromChar(field.data(), static_cast<uint32>(field.size()));
}

} // namespace

const char* CommandTextErrorString(eCommandTextError error) {
    switch (error) {
    case eCommandTextError::kNone:
        return "no error";
    case eCommandTextError::kEmpty:
        return "the command text is empty";
    case eCommandTextError::kTooLong:
        return "the command text is too long";
    case eCommandTextError::kTooManyFields:
        return "the command text has too many arguments";
    case eCommandTextError::kEmbeddedNul:
        return "the command text holds a NUL character";
    case eCommandTextError::kUnknownCommand:
        return "no command of that name is registered";
    case eCommandTextError::kNoServer:
        return "there is no command server";
    }
    return "unknown error";
}

eCommandTextError SplitCommandText(const char* text, uint32 length, ivector<cJNString>& fields) {
    fields.clear();
    if (!text)
        return eCommandTextError::kEmpty;
    size_t size = 0;
    if (length == kJNStringNPos) {
        // Look no further than one byte past the limit.
        size = strnlen(text, kMaxCommandTextLength + 1);
    } else {
        size = length;
        if (size <= kMaxCommandTextLength && std::memchr(text, 0, size) != nullptr)
            return eCommandTextError::kEmbeddedNul;
    }
    if (size > kMaxCommandTextLength)
        return eCommandTextError::kTooLong;

    size_t i = 0;
    while (true) {
        while (i < size && IsBlank(text[i]))
            ++i;
        if (i >= size)
            break;
        if (fields.size() >= kMaxCommandTextFields) {
            fields.clear();
            return eCommandTextError::kTooManyFields;
        }
        const size_t start = i;
        bool quoting = false;
        while (i < size && (quoting || !IsBlank(text[i]))) {
            if (text[i] == '"')
                quoting = !quoting;
            ++i;
        }
        fields.emplace_back();
        StoreField(text + start, i - start, fields.back());
    }
    return fields.empty() ? eCommandTextError::kEmpty : eCommandTextError::kNone;
}

void QuoteCommandArgument(const cIKWString& value, cIKWString& out) {
    const char* data = value.Data();
    const uint32 size = value.Strlen();
    bool quote = size == 0;
    for (uint32 i = 0; i < size && !quote; ++i)
        quote = IsBlank(data[i]) || data[i] == '"';
    if (!quote) {
        if (&out != &value)
            out.FromChar(data, size);
        return;
    }
    std::string quoted = "\"";
    for (uint32 i = 0; i < size; ++i) {
        quoted += data[i];
        if (data[i] == '"')
            quoted += '"';
    }
    quoted += '"';
    out.FromChar(quoted.data(), static_cast<uint32>(quoted.size()));
}
