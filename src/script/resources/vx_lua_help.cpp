#include "script/resources/vx_lua_help.h"

#include <cmath>

#include "os/alerts.h"
#include "script/lua/lua5_support.h"
#include "script/vx_lua.h"

namespace VXLuaHelp {
namespace {

tTypeWarningHandler& WarningHandler() {
    static tTypeWarningHandler handler;
    return handler;
}

void Warn(cIVXLua* script, const char* name, int32 index, const char* wanted) {
    cJNString text;
    text.Sprintf("configuration field '%s' holds a %s where %s is expected", name ? name : "?",
                 script->TypeName(script->Type(index)), wanted);
    if (WarningHandler())
        WarningHandler()(text.ToChar());
    else
        MacDebug::MessageToConsole("%s", text.ToChar());
}

bool IsNumeric(cIVXLua* script, int32 index) {
    return script->IsNumber(index);
}

// The value at index as text: strings and numbers; anything else gives empty text and false.
bool ValueText(cIVXLua* script, int32 index, cJNString& out) {
    const int32 type = script->Type(index);
    if (type == kLua5TypeString || type == kLua5TypeNumber) {
        // A copy first: converting a number to text in place would disturb a table walk's key.
        script->PushValue(index);
        const char* text = script->ToString(-1);
        out.FromChar(text ? text : "", text ? static_cast<uint32>(script->Strlen(-1)) : 0);
        script->Pop(1);
        return true;
    }
    out.Resize(0);
    return false;
}

int32 Absolute(cIVXLua* script, int32 index) {
    return index < 0 && index > -10000 ? script->GetTop() + 1 + index : index;
}

// Pushes field `name` of the table at `index`; false, with nothing pushed, when it is nil.
bool PushField(cIVXLua* script, const char* name, int32 index) {
    if (!script->IsTable(index))
        return false;
    script->PushString(name);
    script->GetTable(index);
    if (script->IsNil(-1)) {
        script->Pop(1);
        return false;
    }
    return true;
}

template <typename tNumber, typename tConvert>
bool ReadNumberField(cIVXLua* script, const char* name, tNumber& out, int32 index, tConvert convert) {
    if (!PushField(script, name, index)) {
        out = 0;
        return false;
    }
    if (!IsNumeric(script, -1)) {
        Warn(script, name, -1, "a number");
        out = 0;
    } else {
        out = convert(script->ToNumber(-1));
    }
    script->Pop(1);
    return true;
}

// The most elements an array reader takes; configuration arrays hold a few dozen.
constexpr int32 kMaxArrayElements = 1 << 20;

template <typename tElement, typename tConvert>
bool ReadArray(cIVXLua* script, std::vector<tElement>& out, int32 index, tConvert convert) {
    if (!script->IsTable(index)) {
        out.clear();
        out.push_back(convert(script, index));
        return true;
    }
    const int32 n = script->GetN(index);
    if (n < 1)
        return false;
    if (n > kMaxArrayElements) {
        // The count is the table's "n" field when it has one: a script's number, not the size of
        // anything it built.
        Warn(script, "(array)", index, "an array of at most 1048576 elements");
        return false;
    }
    const int32 table = Absolute(script, index);
    out.resize(static_cast<size_t>(n));
    for (int32 i = 1; i <= n; ++i) {
        script->RawGetI(table, i);
        if (!script->IsNil(-1))
            out[static_cast<size_t>(i - 1)] = convert(script, -1);
        script->Pop(1);
    }
    return true;
}

cJNString TextOf(cIVXLua* script, int32 index) {
    cJNString text;
    if (!ValueText(script, index, text))
        Warn(script, "(array element)", index, "text");
    return text;
}

} // namespace

void SetTypeWarningHandler(tTypeWarningHandler handler) {
    WarningHandler() = std::move(handler);
}

float ToFloat(double value) {
    return static_cast<float>(value);
}

uint32 ToUint32(double value) {
    if (std::isnan(value) || value <= 0.0)
        return 0;
    if (value >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32>(value);
}

int32 ToSint32Truncating(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32>(value);
}

int32 ToSint32Rounding(double value) {
    // Through single precision, then to the nearest integer with halfway cases to even, over the
    // whole range (the old bias trick was exact only up to 2^22).
    const float single = static_cast<float>(value);
    if (std::isnan(single))
        return 0;
    const float rounded = std::nearbyint(single);
    if (rounded >= 2147483647.0f)
        return INT32_MAX;
    if (rounded <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32>(rounded);
}

bool GetField(cIVXLua* script, const char* name, int32 index) {
    return PushField(script, name, index);
}

bool GetGlobal(cIVXLua* script, const char* name) {
    script->GetGlobal(name);
    if (script->IsNil(-1)) {
        script->Pop(1);
        return false;
    }
    return true;
}

bool ReadTableField(cIVXLua* script, const char* name, cJNString& out, int32 index) {
    if (!PushField(script, name, index)) {
        out.Resize(0);
        return false;
    }
    if (!ValueText(script, -1, out))
        Warn(script, name, -1, "text");
    script->Pop(1);
    return true;
}

bool ReadTableField(cIVXLua* script, const char* name, float& out, int32 index) {
    return ReadNumberField(script, name, out, index, &ToFloat);
}

bool ReadTableField(cIVXLua* script, const char* name, uint32& out, int32 index) {
    return ReadNumberField(script, name, out, index, &ToUint32);
}

bool ReadTableField(cIVXLua* script, const char* name, int32& out, int32 index) {
    return ReadNumberField(script, name, out, index, &ToSint32Truncating);
}

bool ReadTableField(cIVXLua* script, const char* name, bool& out, int32 index) {
    out = false;
    if (!PushField(script, name, index))
        return false;
    const bool found = script->IsBoolean(-1);
    if (found)
        out = script->ToBoolean(-1);
    else
        Warn(script, name, -1, "a boolean");
    script->Pop(1);
    return found;
}

bool ReadTableAsArray(cIVXLua* script, std::vector<cJNString>& out, int32 index) {
    return ReadArray(script, out, index, [](cIVXLua* s, int32 i) { return TextOf(s, i); });
}

bool ReadTableAsArray(cIVXLua* script, std::vector<float>& out, int32 index) {
    return ReadArray(script, out, index, [](cIVXLua* s, int32 i) { return ToFloat(s->ToNumber(i)); });
}

bool ReadTableAsArray(cIVXLua* script, std::vector<uint32>& out, int32 index) {
    return ReadArray(script, out, index, [](cIVXLua* s, int32 i) { return ToUint32(s->ToNumber(i)); });
}

bool ReadTableAsArray(cIVXLua* script, std::vector<int32>& out, int32 index) {
    // One value and the elements of a table round alike.
    return ReadArray(script, out, index, [](cIVXLua* s, int32 i) { return ToSint32Rounding(s->ToNumber(i)); });
}

namespace {

template <typename tRange, typename tConvert>
bool ReadRange(cIVXLua* script, const char* name, tRange range[2], int32 index, tConvert convert) {
    if (!GetField(script, name, index))
        return false;
    if (script->IsTable(-1)) {
        std::vector<tRange> values;
        if (ReadTableAsArray(script, values, -1)) {
            range[0] = values[0];
            range[1] = values.size() > 1 ? values[1] : values[0];
        } else {
            // An empty table names no range: both ends stay as they were.
            Warn(script, name, -1, "a number or {minimum, maximum}");
            script->Pop(1);
            return false;
        }
    } else {
        if (!IsNumeric(script, -1))
            Warn(script, name, -1, "a number or {minimum, maximum}");
        range[0] = range[1] = convert(script->ToNumber(-1));
    }
    script->Pop(1);
    return true;
}

template <typename tElement, typename tConvert>
bool ReadList(cIVXLua* script, std::vector<tElement>& out, int32 index, tConvert convert) {
    out.clear();
    if (!script->IsTable(index))
        return false;
    const int32 table = Absolute(script, index);
    script->PushNil();
    while (script->Next(table) != 0) {
        out.push_back(convert(script, -1));
        script->Pop(1);
    }
    return !out.empty();
}

} // namespace

bool ReadTableRange(cIVXLua* script, const char* name, float range[2], int32 index) {
    return ReadRange(script, name, range, index, &ToFloat);
}

bool ReadTableRange(cIVXLua* script, const char* name, int32 range[2], int32 index) {
    return ReadRange(script, name, range, index, &ToSint32Rounding);
}

bool ReadTableAsList(cIVXLua* script, std::vector<cJNString>& out, int32 index) {
    return ReadList(script, out, index, [](cIVXLua* s, int32 i) { return TextOf(s, i); });
}

bool ReadTableAsList(cIVXLua* script, std::vector<uint32>& out, int32 index) {
    return ReadList(script, out, index, [](cIVXLua* s, int32 i) { return ToUint32(s->ToNumber(i)); });
}

bool ReadTableAsMap(cIVXLua* script, std::unordered_map<cJNString, int32>& out, int32 index) {
    if (!script->IsTable(index))
        return false;
    const int32 table = Absolute(script, index);
    script->PushNil();
    while (script->Next(table) != 0) {
        // A key that is neither text nor a number has no text to be read under.
        cJNString key;
        if (ValueText(script, -2, key))
            out.emplace(key, ToSint32Rounding(script->ToNumber(-1)));
        else
            Warn(script, "(map key)", -2, "text or a number");
        script->Pop(1);
    }
    return !out.empty();
}

} // namespace VXLuaHelp

VXLuaTableRef::VXLuaTableRef(cIVXLua* script, int32 index) : mScript(script) {
    if (script->IsTable(index)) {
        mIndex = index < 0 && index > -10000 ? script->GetTop() + 1 + index : index;
        mAtEnd = false;
    }
}

VXLuaTableRef::VXLuaTableRef(cIVXLua* script, const char* name) : mScript(script), mName(name ? name : "") {
    if (mName.empty())
        return;
    script->GetGlobal(mName.ToChar());
    if (script->IsTable(-1)) {
        mIndex = script->GetTop();
        mAtEnd = false;
    } else {
        script->Pop(1);
    }
}

bool VXLuaTableRef::begin() {
    if (mIndex < 0) {
        mAtEnd = true;
        return false;
    }
    mScript->PushNil();
    mAtEnd = mScript->Next(mIndex) == 0;
    return !mAtEnd;
}

bool VXLuaTableRef::next() {
    if (mAtEnd)
        return false;
    mScript->Pop(1);
    mAtEnd = mScript->Next(mIndex) == 0;
    return !mAtEnd;
}

cTablePropertyReader::cTablePropertyReader(cIVXLua* script, const char* tableName, int32 element)
    : mSavedTop(script->GetTop()), mScript(script), mTableName(tableName ? tableName : "") {
    script->GetGlobal(mTableName.ToChar());
    if (!script->IsTable(-1))
        return;
    const int32 n = script->GetN(-1);
    if (element < 0 || element > n)
        return;
    if (element == 0) {
        mValid = true;
        return;
    }
    script->RawGetI(-1, element);
    mValid = script->IsTable(-1);
}

cTablePropertyReader::~cTablePropertyReader() {
    mScript->SetTop(mSavedTop);
}
