// Reading configuration out of Lua tables: field, array, list, map and range readers over the
// script object's stack, a cursor over one table's pairs (VXLuaTableRef) and a stack guard for one
// element of a global array of tables (cTablePropertyReader).
//
// Conversions of a Lua number: float rounds to single precision; unsigned truncates and clamps to
// 0 … 4,294,967,295; signed truncates and saturates; "rounding" signed goes through single
// precision and rounds halfway cases to even. A value that is not a number converts as 0.
//
// A field that holds a value of the wrong kind (a table where a number is wanted, a boolean where
// text is wanted …) keeps the reader's documented result and is also reported through the
// type-warning handler, so that a broken configuration table is visible.
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "util/text/jn_string.h"

class cIVXLua;

namespace VXLuaHelp {

// Where wrong-kind warnings go; the default writes a console line. Null restores the default.
using tTypeWarningHandler = std::function<void(const char* text)>;
void SetTypeWarningHandler(tTypeWarningHandler handler);

// The numeric conversions.
float ToFloat(double value);
uint32 ToUint32(double value);
int32 ToSint32Truncating(double value);
int32 ToSint32Rounding(double value);

// Field readers: the table at the absolute stack index `index`. True when the field is present
// (booleans: when it is a boolean); the stack is left as found.
bool ReadTableField(cIVXLua* script, const char* name, cJNString& out, int32 index);
bool ReadTableField(cIVXLua* script, const char* name, float& out, int32 index);
bool ReadTableField(cIVXLua* script, const char* name, uint32& out, int32 index);
bool ReadTableField(cIVXLua* script, const char* name, int32& out, int32 index);
bool ReadTableField(cIVXLua* script, const char* name, bool& out, int32 index);

// Pushes the field (or global) and answers true, or pushes nothing and answers false for nil.
bool GetField(cIVXLua* script, const char* name, int32 index);
bool GetGlobal(cIVXLua* script, const char* name);

// A field holding one number or a table {min [, max]}.
bool ReadTableRange(cIVXLua* script, const char* name, float range[2], int32 index);
bool ReadTableRange(cIVXLua* script, const char* name, int32 range[2], int32 index);

// Arrays (the value at index may be a table or one value); a relative index is allowed.
bool ReadTableAsArray(cIVXLua* script, std::vector<cJNString>& out, int32 index);
bool ReadTableAsArray(cIVXLua* script, std::vector<float>& out, int32 index);
bool ReadTableAsArray(cIVXLua* script, std::vector<uint32>& out, int32 index);
bool ReadTableAsArray(cIVXLua* script, std::vector<int32>& out, int32 index);

// Every value of a table in the order of the table walk. False, and an empty list, when the value
// at index is not a table.
bool ReadTableAsList(cIVXLua* script, std::vector<cJNString>& out, int32 index);
bool ReadTableAsList(cIVXLua* script, std::vector<uint32>& out, int32 index);
// Key text to rounded value; the map is not emptied and a key already present keeps its value.
// False when the value at index is not a table or the map is empty afterwards.
bool ReadTableAsMap(cIVXLua* script, std::unordered_map<cJNString, int32>& out, int32 index);

} // namespace VXLuaHelp

template <> struct std::hash<cJNString> {
    size_t operator()(const cJNString& s) const noexcept { return std::hash<std::string>()(s.str()); }
};

// A cursor over the pairs of one table; key and value are at -2 and -1 while a pair is current.
class VXLuaTableRef {
public:
    VXLuaTableRef(cIVXLua* script, int32 index);
    VXLuaTableRef(cIVXLua* script, const char* name);

    bool begin();
    bool next();
    bool AtEnd() const { return mAtEnd; }
    int32 Index() const { return mIndex; }

private:
    cIVXLua* mScript;
    cJNString mName;
    int32 mIndex = -1;
    bool mAtEnd = true;
};

// Pushes element `element` (1-based; 0 for the table itself) of the global array `tableName` and
// restores the stack top when it goes.
class cTablePropertyReader {
public:
    cTablePropertyReader(cIVXLua* script, const char* tableName, int32 element);
    ~cTablePropertyReader();
    cTablePropertyReader(const cTablePropertyReader&) = delete;
    cTablePropertyReader& operator=(const cTablePropertyReader&) = delete;

    bool IsValid() const { return mValid; }

private:
    int32 mSavedTop;
    cIVXLua* mScript;
    bool mValid = false;
    cJNString mTableName;
};
