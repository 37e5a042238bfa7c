#include "props/exemplar_text_form.h"

#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ground/auto_ref_count.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "props/exemplar_resource.h"
#include "props/own_property_batch.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "props/vx_res_property.h"
#include "util/text/jn_integer_text.h"
#include "util/text/jn_string.h"

namespace {

using T = tagJNVariant;

// ---------------------------------------------------------------------------------------------
// Writing

void AppendF(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendF(std::string& out, const char* format, ...) {
    char buffer[96];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0)
        out.append(buffer, std::min<size_t>(size_t(n), sizeof buffer - 1));
}

void AppendQuoted(std::string& out, const char* text, uint32 n) {
    out += '"';
    for (uint32 i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        default:
            if (c < 0x20 || c == 0x7F)
                AppendF(out, "\\x%02x", c);
            else
                out += static_cast<char>(c);
        }
    }
    out += '"';
}

template <typename tFloat> void AppendShortest(std::string& out, tFloat value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendHex64(std::string& out, uint64 v, bool prefix) {
    AppendF(out, prefix ? "0x%08x%08x" : "%08x%08x", uint32(v >> 32), uint32(v));
}

// The type word, the count and the elements of a value; false for a value without a text form.
bool AppendValue(std::string& out, const cIKWVariant& v) {
    const uint16 type = v.GetType();
    const bool array = (type & T::Array) != 0;
    const uint16 element = type & ~T::Array;
    const uint32 count = array ? v.GetCount() : 0;

    if (type == T::Empty) {
        out += "Empty:0:{";
        return true;
    }
    if (type == T::Array) {
        // A raw byte block.
        const auto* bytes = static_cast<const uint8*>(v.RefVoid());
        if (count > 0 && !bytes)
            return false;
        AppendF(out, "Void:%u:{", count);
        for (uint32 i = 0; i < count; ++i)
            AppendF(out, i + 1 < count ? "0x%02x," : "0x%02x", bytes[i]);
        return true;
    }
    if (type == T::Text) {
        if (count > 0 && !v.RefJNChar())
            return false;
        out += "String:0:{";
        AppendQuoted(out, v.RefJNChar(), count);
        return true;
    }

    // Writes "<word>:<count>:{" and the elements; `one(i, last)` writes element i (the scalar for
    // i == kScalar) without its separator.
    constexpr uint32 kScalar = 0xFFFFFFFF;
    auto list = [&](const char* word, const void* buffer, auto one) {
        if (array && count > 0 && !buffer)
            return false;
        AppendF(out, "%s:%u:{", word, count);
        if (!array) {
            one(kScalar, true);
            return true;
        }
        for (uint32 i = 0; i < count; ++i) {
            one(i, i + 1 == count);
            if (i + 1 < count)
                out += ',';
        }
        return true;
    };
    auto hex = [&](const char* format, uint32 value) { AppendF(out, format, value); };

    switch (element) {
    case T::Bool:
        return list("Bool", v.RefBool(), [&](uint32 i, bool) {
            out += (i == kScalar ? v.AsBool() : v.RefBool()[i]) ? "True" : "False";
        });
    case T::Uint8:
        return list("Uint8", v.RefUint8(),
                    [&](uint32 i, bool) { hex("0x%02x", i == kScalar ? v.AsUint8() : v.RefUint8()[i]); });
    case T::Sint8:
        // Signed values print from their sign-extended 32-bit form.
        return list("Sint8", v.RefSint8(), [&](uint32 i, bool) {
            hex("0x%02x", uint32(int32(i == kScalar ? v.AsSint8() : v.RefSint8()[i])));
        });
    case T::Uint16:
        return list("Uint16", v.RefUint16(),
                    [&](uint32 i, bool) { hex("0x%04x", i == kScalar ? v.AsUint16() : v.RefUint16()[i]); });
    case T::Sint16:
        return list("Sint16", v.RefSint16(), [&](uint32 i, bool) {
            hex("0x%04x", uint32(int32(i == kScalar ? v.AsSint16() : v.RefSint16()[i])));
        });
    case T::Uint32:
        return list("Uint32", v.RefUint32(),
                    [&](uint32 i, bool) { hex("0x%08x", i == kScalar ? v.AsUint32() : v.RefUint32()[i]); });
    case T::Sint32:
        return list("Sint32", v.RefSint32(), [&](uint32 i, bool) {
            hex("0x%08x", uint32(i == kScalar ? v.AsSint32() : v.RefSint32()[i]));
        });
    case T::Uint64:
        // Array elements but the last go without the 0x prefix; the reader takes both.
        return list("Uint64", v.RefUint64(), [&](uint32 i, bool last) {
            AppendHex64(out, i == kScalar ? v.AsUint64() : v.RefUint64()[i], last);
        });
    case T::Sint64:
        return list("Sint64", v.RefSint64(), [&](uint32 i, bool last) {
            AppendHex64(out, uint64(i == kScalar ? v.AsSint64() : v.RefSint64()[i]), last);
        });
    case T::Float32:
        return list("Float32", v.RefFloat32(), [&](uint32 i, bool) {
            AppendShortest(out, i == kScalar ? v.AsFloat32() : v.RefFloat32()[i]);
        });
    case T::Float64:
        return list("Float64", v.RefFloat64(), [&](uint32 i, bool) {
            AppendShortest(out, i == kScalar ? v.AsFloat64() : v.RefFloat64()[i]);
        });
    case T::Char:
        return list("Char", v.RefChar(), [&](uint32 i, bool) {
            hex("0x%02x", uint8(i == kScalar ? v.AsChar() : v.RefChar()[i]));
        });
    case T::JNChar:
        // A JNChar array is text and handled above.
        return !array && list("JNChar", nullptr, [&](uint32, bool) { hex("0x%02x", uint8(v.AsJNChar())); });
    case T::JNUnicodeChar:
        return list("JNUnicodeChar", v.RefJNUnicodeChar(), [&](uint32 i, bool) {
            hex("0x%04x", uint16(i == kScalar ? v.AsJNUnicodeChar() : v.RefJNUnicodeChar()[i]));
        });
    default:
        // Pointers and objects have no stored form.
        return false;
    }
}

bool AppendProperty(std::string& out, cIVXProperty& property, tVXPropertyNameLookup names, void* context) {
    const uint32 id = property.GetPropertyID();
    const char* name = nullptr;
    if (!names || !names(id, &name, context) || !name)
        name = "unknown";
    AppendF(out, "0x%08x:{", id);
    AppendQuoted(out, name, static_cast<uint32>(std::char_traits<char>::length(name)));
    out += "}=";
    cJNAutoRefCount<cIVXResProperty> keyed;
    if (property.QueryInterface(kIVXResPropertyIID, keyed.AsPPVoidParam()) && keyed) {
        const cKWPersistResourceKey key = keyed->GetPropertyKey();
        AppendF(out, "Key:0:{0x%08x,0x%08x,0x%08x", key.mGroup, key.mInstance, key.mType);
    } else {
        const cIVXProperty& constant = property;
        if (!AppendValue(out, *constant.GetPropertyValue()))
            return false;
    }
    out += "}\r\n";
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (JNTolowerWImp(static_cast<unsigned char>(a[i])) != JNTolowerWImp(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

uint32 ToUint32(std::string_view s) {
    return JNConvertToUint32A(std::string(Trim(s)).c_str());
}

uint64 ToUint64(std::string_view s) {
    return JNAtoUint64HexA(std::string(Trim(s)).c_str());
}

template <typename tFloat> bool ToFloat(std::string_view s, tFloat& out) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto result = std::from_chars(s.data(), s.data() + s.size(), out);
    return result.ec == std::errc() && result.ptr == s.data() + s.size();
}

bool ToBool(std::string_view s) {
    s = Trim(s);
    return s.size() >= 4 && EqualNoCase(s.substr(0, 4), "true");
}

// A quoted text with the writer's escapes; `s` begins at the opening quote. On success `s` is left
// just after the closing quote.
bool ParseQuoted(std::string_view& s, std::string& text) {
    if (s.empty() || s.front() != '"')
        return false;
    size_t i = 1;
    for (; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            text += s[i];
            continue;
        }
        const char e = s[++i];
        switch (e) {
        case '\\':
        case '"':
            text += e;
            break;
        case 'x':
            // The writer escapes control bytes only; \x and two digits naming any other byte is a
            // raw path's backslash before a name (Plugins\x64) and stands as written.
            if (i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
                const uint32 byte = JNAtoUint32HexA(std::string(s.substr(i + 1, 2)).c_str());
                if (byte < 0x20 || byte == 0x7F) {
                    text += static_cast<char>(byte);
                    i += 2;
                    break;
                }
            }
            [[fallthrough]];
        default:
            // Any other backslash stands as written: texts from other tools are raw, and their paths
            // ("Sounds\new.wav", "Models\tree.x") must not turn into line feeds or tabs.
            text += '\\';
            text += e;
        }
    }
    if (i >= s.size())
        return false;
    s.remove_prefix(i + 1);
    return true;
}

// The elements between the opening brace (already dropped) and the first closing brace.
bool SplitElements(std::string_view body, std::vector<std::string_view>& elements) {
    const size_t close = body.find('}');
    if (close == std::string_view::npos)
        return false;
    body = body.substr(0, close);
    if (Trim(body).empty())
        return true;
    while (true) {
        const size_t comma = body.find(',');
        elements.push_back(Trim(body.substr(0, comma)));
        if (comma == std::string_view::npos)
            return true;
        body.remove_prefix(comma + 1);
    }
}

// Fills a scalar (count 0 with an element), an empty array (count 0 without one) or an array of
// `count` elements (at least that many must be there).
template <typename tElem, typename tParse, typename tSetScalar, typename tRef>
bool FillValue(const std::vector<std::string_view>& elements, uint32 count, tParse parse,
               tSetScalar setScalar, tRef ref) {
    if (count == 0) {
        if (elements.empty()) {
            ref(0);
            return true;
        }
        tElem value{};
        return parse(elements[0], value) && setScalar(value);
    }
    if (elements.size() < count)
        return false;
    // Bounded by the elements present in the text.
    std::unique_ptr<tElem[]> values(new tElem[count]());
    for (uint32 i = 0; i < count; ++i)
        if (!parse(elements[i], values[i]))
            return false;
    return ref(count, values.get()) != nullptr;
}

// A value into the property; for a resource-key value `keyed` is set and `key` filled instead.
bool ParseValue(std::string_view text, cIVXProperty& property, bool& keyed, cKWPersistResourceKey& key) {
    const size_t colon1 = text.find(':');
    if (colon1 == std::string_view::npos)
        return false;
    const size_t colon2 = text.find(':', colon1 + 1);
    if (colon2 == std::string_view::npos)
        return false;
    const std::string_view word = text.substr(0, colon1);
    const uint32 count = ToUint32(text.substr(colon1 + 1, colon2 - colon1 - 1));
    std::string_view rest = text.substr(colon2 + 1);
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
        rest.remove_prefix(1);
    if (rest.empty() || rest.front() != '{')
        return false;
    rest.remove_prefix(1);
    cIKWVariant& v = *property.GetPropertyValue();

    if (word == "String") {
        std::string_view s = Trim(rest);
        std::string value;
        std::string_view quoted = s;
        if (quoted.empty() || quoted.front() != '"' || !ParseQuoted(quoted, value) || Trim(quoted).empty() ||
            Trim(quoted).front() != '}') {
            // Not in the writer's escaped form: a hand-written text runs to the first "}" and loses
            // one quote at each end, so inner quotes are kept as they stand.
            const size_t close = s.find('}');
            if (close == std::string_view::npos)
                return false;
            std::string_view bare = Trim(s.substr(0, close));
            if (!bare.empty() && bare.front() == '"')
                bare.remove_prefix(1);
            if (!bare.empty() && bare.back() == '"')
                bare.remove_suffix(1);
            value = std::string(bare);
        }
        // A text that finds no memory fails the line, rather than read as empty.
        return v.RefJNChar(value.data(), static_cast<uint32>(value.size())) != nullptr || value.empty();
    }

    std::vector<std::string_view> elements;
    if (!SplitElements(rest, elements))
        return false;

    if (word == "Key") {
        if (count != 0 || elements.size() != 3)
            return false;
        keyed = true;
        key = cKWPersistResourceKey(ToUint32(elements[2]), ToUint32(elements[0]), ToUint32(elements[1]));
        return true;
    }

    auto integer = [](auto& value, std::string_view s) {
        value = static_cast<std::remove_reference_t<decltype(value)>>(ToUint32(s));
        return true;
    };
    auto parseInt = [&](std::string_view s, auto& value) { return integer(value, s); };
    auto parseWide = [](std::string_view s, auto& value) {
        value = static_cast<std::remove_reference_t<decltype(value)>>(ToUint64(s));
        return true;
    };
    auto parseFloat = [](std::string_view s, auto& value) { return ToFloat(s, value); };
    auto parseBool = [](std::string_view s, bool& value) {
        value = ToBool(s);
        return true;
    };

#define VX_TEXT_TYPE(WORD, ELEM, PARSE, SETTER, REF)                                                         \
    if (word == WORD)                                                                                        \
        return FillValue<ELEM>(                                                                              \
            elements, count, PARSE, [&](ELEM value) { return v.SETTER(value); },                             \
            [&](uint32 n, const ELEM* data = nullptr) { return v.REF(data, n); });
    VX_TEXT_TYPE("Bool", bool, parseBool, SetValBool, RefBool)
    VX_TEXT_TYPE("Uint8", uint8, parseInt, SetValUint8, RefUint8)
    VX_TEXT_TYPE("Sint8", int8, parseInt, SetValSint8, RefSint8)
    VX_TEXT_TYPE("Uint16", uint16, parseInt, SetValUint16, RefUint16)
    VX_TEXT_TYPE("Sint16", int16, parseInt, SetValSint16, RefSint16)
    VX_TEXT_TYPE("Uint32", uint32, parseInt, SetValUint32, RefUint32)
    VX_TEXT_TYPE("Sint32", int32, parseInt, SetValSint32, RefSint32)
    VX_TEXT_TYPE("Uint64", uint64, parseWide, SetValUint64, RefUint64)
    VX_TEXT_TYPE("Sint64", int64, parseWide, SetValSint64, RefSint64)
    VX_TEXT_TYPE("Float32", float, parseFloat, SetValFloat32, RefFloat32)
    VX_TEXT_TYPE("Float64", double, parseFloat, SetValFloat64, RefFloat64)
    VX_TEXT_TYPE("Char", char, parseInt, SetValChar, RefChar)
    VX_TEXT_TYPE("JNUnicodeChar", char16_t, parseInt, SetValJNUnicodeChar, RefJNUnicodeChar)
#undef VX_TEXT_TYPE
    if (word == "Empty")
        return elements.empty() && v.Erase();
    if (word == "Void") {
        if (count == 0)
            return elements.empty() && v.RefVoid(nullptr, 0) == nullptr;
        return FillValue<uint8>(
            elements, count, parseInt, [](uint8) { return false; },
            [&](uint32 n, const uint8* data = nullptr) { return v.RefVoid(data, n); });
    }
    if (word == "JNChar" && count == 0 && !elements.empty())
        return v.SetValJNChar(static_cast<char>(ToUint32(elements[0])));
    return false;
}

// One "name=value" entry. The name of a property line holds a quoted readable name that may itself
// contain "=", so the split is at the first "=" outside quotes when the quotes pair up.
bool SplitEntry(std::string_view line, std::string_view& name, std::string_view& value) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '\\') {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '=' && !quoted) {
            name = Trim(line.substr(0, i));
            value = Trim(line.substr(i + 1));
            return true;
        }
    }
    // Quotes that do not pair up (a name written raw with a quote or a final backslash in it): the
    // first "=" is the split.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    name = Trim(line.substr(0, equals));
    value = Trim(line.substr(equals + 1));
    return true;
}

class cLineReader {
public:
    explicit cLineReader(std::string_view text) : mText(text) {}
    // The next non-blank line, without its CR LF.
    bool Next(std::string_view& line) {
        while (mPos < mText.size()) {
            size_t end = mText.find('\n', mPos);
            if (end == std::string_view::npos)
                end = mText.size();
            std::string_view l = mText.substr(mPos, end - mPos);
            mPos = end + 1;
            if (!l.empty() && l.back() == '\r')
                l.remove_suffix(1);
            if (!Trim(l).empty()) {
                line = l;
                return true;
            }
        }
        return false;
    }
    bool NextEntry(std::string_view& name, std::string_view& value) {
        std::string_view line;
        return Next(line) && SplitEntry(line, name, value);
    }

private:
    std::string_view mText;
    size_t mPos = 0;
};

bool ParseKeyLine(std::string_view value, cKWPersistResourceKey& key) {
    if (value.substr(0, 5) != "Key:{" || value.empty() || value.back() != '}')
        return false;
    value = value.substr(5, value.size() - 6);
    std::vector<std::string_view> parts;
    for (size_t comma; (comma = value.find(',')) != std::string_view::npos; value.remove_prefix(comma + 1))
        parts.push_back(value.substr(0, comma));
    parts.push_back(value);
    if (parts.size() != 3)
        return false;
    key.mGroup = ToUint32(parts[0]);
    key.mInstance = ToUint32(parts[1]);
    key.mType = ToUint32(parts[2]);
    return true;
}

bool ReadProperty(std::string_view name, std::string_view value, cVXOwnPropertyBatch& batch) {
    const size_t colon = name.find(':');
    const uint32 id = ToUint32(name.substr(0, colon));
    cJNAutoRefCount<cIVXProperty> property(new cVXProperty(id));
    bool keyed = false;
    cKWPersistResourceKey key;
    if (!ParseValue(value, *property, keyed, key))
        return false;
    if (keyed) {
        cJNAutoRefCount<cIKWPersistResource> target;
        if (!VXFetchReferencedResource(key, target.AsPPVoidParam()))
            return false;
        auto* keyedProperty = new cVXResProperty(id, key);
        property = static_cast<cIVXProperty*>(keyedProperty);
        keyedProperty->SetPropertyValue(target.get());
    }
    batch.Add(property.get());
    return true;
}

} // namespace

bool VXReadExemplarTextBody(cVXExemplarResource& resource, cIKWPersistDBSerialRecord& record) {
    const uint32 size = record.GetSize(), position = record.GetPosition();
    if (position > size)
        return false;
    std::string text(size - position, '\0');
    if (!text.empty() && !record.GetFieldVoid(text.data(), static_cast<uint32>(text.size())))
        return false;
    cLineReader lines(text);

    std::string_view name, value;
    cKWPersistResourceKey parentKey;
    if (!lines.NextEntry(name, value) || !EqualNoCase(name, "ParentCohort") ||
        !ParseKeyLine(value, parentKey))
        return false;
    cJNAutoRefCount<cIVXResExemplarCohort> parent;
    if (parentKey != cKWPersistResourceKey() && !VXFetchParentCohort(parentKey, parent.AsPPTypeParam()))
        return false;
    if (!resource.SetParentCohort(parent, false))
        return false;
    resource.RemoveAllProperties(false);

    if (!lines.NextEntry(name, value) || !EqualNoCase(name, "PropCount"))
        return false;
    // Little room is reserved from the count (at most 1,024 entries): each property must be there
    // to be read.
    const uint32 count = ToUint32(value);
    // The own properties go to the own table only; the view is built once after them, whatever the
    // read left.
    bool read = true;
    {
        cVXOwnPropertyBatch batch(resource);
        for (uint32 i = 0; i < count && read; ++i)
            read = lines.NextEntry(name, value) && ReadProperty(name, value, batch);
    }
    resource.GenerateCachedMap(nullptr);
    if (!read)
        return false;
    resource.CompactProperties();
    return true;
}

bool VXWriteExemplarTextRecord(cVXExemplarResource& resource, cIKWPersistDBSerialRecord& record,
                               tVXPropertyNameLookup names, void* context) {
    std::string out = resource.IsCohort() ? "CQZT1###\r\n" : "EQZT1###\r\n";
    cKWPersistResourceKey parentKey;
    if (cIVXResExemplarCohort* parent = resource.Parent())
        parent->GetKey(parentKey);
    AppendF(out, "ParentCohort=Key:{0x%08x,0x%08x,0x%08x}\r\n", parentKey.mGroup, parentKey.mInstance,
            parentKey.mType);
    AppendF(out, "PropCount=0x%08x\r\n", resource.OwnCount());
    for (const cVXPropertyHolder::PropertyData& e : resource.OwnTable())
        if (!AppendProperty(out, *e.property, names, context))
            return false;
    return record.SetFieldVoid(out.data(), static_cast<uint32>(out.size()));
}
