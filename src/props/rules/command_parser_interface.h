// The interface of a command parser of the resource command language: the parse hooks that the
// file parser drives, one line at a time, and the variables and namespaces that commands use.
#pragma once

#include "ground/kw_unknown.h"

namespace nVXRes {

inline constexpr uint32 kICommandParserIID = 0x095035F4;

class cCommandParser;

class cICommandParser : public virtual cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Prepares a parse: version 0, namespaces and macros cleared, no block open.
    virtual void ParseBegin() = 0;
    // Called after every line of a run parsed without error.
    virtual void ParseEndSuccess() = 0;
    // Called at the end of every run, failed or not.
    virtual void ParseEnd() = 0;
    // Processes one line; errors are thrown as nVXRes::cParseError.
    virtual void ParseCommand(const char* line) = 0;
    virtual void SetVariable(const char* name, const char* value) = 0;
    virtual void PushNamespace(const char* name) = 0;
    virtual void PopNamespace() = 0;
    // Erases every variable whose full name begins with `prefix`.
    virtual void PurgeNamespace(const char* prefix) = 0;
    // The parser object itself; the typed command templates convert it to their parser class.
    virtual cCommandParser* State() = 0;
    virtual bool ReadyToParse() const = 0;
    // The value text, or null. The pointer stays valid until the variable changes.
    virtual const char* Variable(const char* name) const = 0;

protected:
    ~cICommandParser() = default;
};

} // namespace nVXRes
