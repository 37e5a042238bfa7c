// Debugging queries over a script thread: call depth, the current chunk and line, the call stack
// and the locals and upvalues of a level. Stateless; every query takes the thread. The line of a
// script thread the script server stepped is the line it is held at, which the server notes.
#pragma once

#include <vector>

#include "script/lua/kw_lua5.h"
#include "util/data/jn_variant.h"
#include "util/text/jn_string.h"

class cKWLua5DebugInfo {
public:
    struct CallStackEntry {
        cJNString source;
        int32 currentLine = -1;
        cJNString functionName;
        int32 lineDefined = -1;
    };

    // Variable classes.
    enum : int32 { kLocal = 1, kGlobal = 2, kUpvalue = 4 };

    struct VariableData {
        int32 varClass = 0;
        int32 type = 0;
        cJNString name;
        cJNVariant value;
    };

    int32 GetCallStackDepth(cIKWLua5Thread* thread) const;
    // The chunk's source without a leading '@' and the current line at `level`.
    bool GetCurrentScriptNameAndLine(cIKWLua5Thread* thread, int32 level, cJNString& name, int32& line) const;
    bool GetCallStackEntryList(cIKWLua5Thread* thread, std::vector<CallStackEntry>& out) const;
    // Locals (class bit 1) and upvalues (bit 4) of the level; globals are never listed.
    void GetVariableDataList(cIKWLua5Thread* thread, int32 classes, int32 level, std::vector<VariableData>& out,
                             bool withValues) const;

    static void ConvertClassToString(int32 varClass, cJNString& out);
    static void ConvertTypeToString(int32 type, cJNString& out);
    static bool IsScriptNameLocal(const cJNString& name) { return !name.IsEqual("=[C]", 4, true); }
};
