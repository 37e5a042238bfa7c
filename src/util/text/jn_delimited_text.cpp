#include "util/text/jn_delimited_text.h"

#include <string>

#include "util/text/jn_string.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

void StoreField(std::string field, char separator, cJNString& out) {
    if (separator != ' ') {
        while (!field.empty() && IsBlank(field.back()))
            field.pop_back();
    }
    if (!field.empty() && field.front() == '"' && field.back() == '"') {
        field.pop_back();
        if (!field.empty())
            field.erase(0, 1);
    }
    out.FromChar(field.data(), static_cast<uint32>(field.size()));
}

} // namespace

bool JNParseDelimitedText(const char* text, uint32 length, char separator, cJNString* fields, uint32& count) {
    const uint32 capacity = fields ? count : 0;
    count = 0;

    uint32 begin = 0;
    uint32 end = text ? length : 0;
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    if (begin == end)
        return true;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    const std::string t(text + begin, end - begin);

    auto isSeparator = [separator](char c) { return c == separator || (separator == ' ' && c == '\t'); };

    size_t s = 0;
    uint32 quotes = 0;
    size_t i = 0;
    while (i < t.size() && count < capacity) {
        const char c = t[i];
        if (!isSeparator(c)) {
            if (c == '"')
                ++quotes;
            ++i;
            continue;
        }
        if (quotes % 2 != 0) {
            ++i; // a separator inside quotes belongs to the field
            continue;
        }
        StoreField(t.substr(s, i - s), separator, fields[count++]);
        ++i;
        while (i < t.size() && IsBlank(t[i]))
            ++i;
        s = i;
        quotes = 0;
    }
    if (count < capacity && s < t.size()) {
        StoreField(t.substr(s), separator, fields[count++]);
        s = t.size();
    }
    return s >= t.size();
}
