// The core of the resource command language. It splits lines into arguments, substitutes
// variables, records and expands macros, keeps the block and namespace stacks and dispatches each
// line to a command object. By itself it knows only the built-in commands ("end", "version",
// "set" and its typed forms, "eval", "define" ... "enddef", "create", "arrayCreate", "namespace");
// a concrete parser derives from it and registers its own commands after them.
//
// Input from files is untrusted: macro expansion is bounded in depth and in the number of lines
// it may run per parse, substituted arguments are bounded in length, and the text substitution
// makes and definitions copy shares one budget per parse, so that a file can neither recurse
// forever nor grow a text, or the variables, without end. Every failure is a thrown cParseError.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "props/rules/command_parser_interface.h"
#include "props/rules/commands.h"
#include "util/text/jn_string.h"

namespace nVXRes {

inline constexpr const char kEndBlockToken[] = "end";
inline constexpr const char kVersionToken[] = "version";
inline constexpr const char kListCommandsToken[] = "list";
inline constexpr const char kTraceToken[] = "trace";
inline constexpr const char kSetToken[] = "set";
inline constexpr const char kSetIToken[] = "seti";
inline constexpr const char kSetFToken[] = "setf";
inline constexpr const char kSetCToken[] = "setc";
inline constexpr const char kSetV3Token[] = "setv3";
inline constexpr const char kEvalToken[] = "eval";
inline constexpr const char kDefineToken[] = "define";
inline constexpr const char kEndDefToken[] = "enddef";
inline constexpr const char kCreateToken[] = "create";
inline constexpr const char kArrayCreateToken[] = "arrayCreate";
inline constexpr const char kNamespaceToken[] = "namespace";

// Limits on what one parse may make the parser do.
inline constexpr uint32 kMaxMacroDepth = 32;             // "create" inside a macro body, nested
inline constexpr uint32 kMaxCommandDepth = 96;           // lines run by "eval" and "create", nested
inline constexpr uint32 kMaxMacroLinesPerParse = 100000; // definition runs and body lines in one parse
inline constexpr uint32 kMaxArrayCount = 65536;          // instances of one "arrayCreate"
inline constexpr uint32 kMaxArgumentLength = 1u << 20;   // bytes of one argument after substitution
inline constexpr uint64 kMaxSubstitutedBytesPerParse = 1u << 26; // arguments rewritten or run from a body
inline constexpr uint32 kMaxNamespaceDepth = 64;          // "namespace" blocks open at once
inline constexpr uint32 kMaxNamespacePrefixLength = 4096; // bytes of the open namespace names

class cCommandParser : public virtual cICommandParser {
public:
    struct cMacroDefinition {
        cJNString name;
        std::vector<cJNString> parameters;
        std::vector<std::vector<cJNString>> body;
    };

    cCommandParser();
    cCommandParser(const cCommandParser&) = delete;
    cCommandParser& operator=(const cCommandParser&) = delete;
    virtual ~cCommandParser();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override;
    // Deletes the commands and clears the macros and the block stack (which pointed at commands).
    // Variables remain.
    bool Shutdown() override;
    void ParseBegin() override;
    void ParseEndSuccess() override {}
    void ParseEnd() override;
    void ParseCommand(const char* line) override;
    void SetVariable(const char* name, const char* value) override;
    void PushNamespace(const char* name) override;
    // Ignored when no namespace is open.
    void PopNamespace() override;
    void PurgeNamespace(const char* prefix) override;
    cCommandParser* State() override { return this; }
    bool ReadyToParse() const override { return true; }
    const char* Variable(const char* name) const override;

    // Registers the built-in commands; a derived parser calls this first, then adds its own.
    virtual void RegisterCommands();
    // The parser owns cmd; name must be a static text. A later registration of the same name wins.
    void RegisterCommand(const char* name, cSimpleCommand* cmd);
    // Processes an already split line (from the macro step on).
    void ParseCommandArguments(std::vector<cJNString>& args);

    // Block stack, innermost last.
    void PushBlock(cBlockCommand* block) { mBlockStack.push_back(block); }
    // Calls the innermost block's EndBlock and pops it; raises "Not inside a block!" when none.
    void EndInnermostBlock();
    uint32 BlockDepth() const { return static_cast<uint32>(mBlockStack.size()); }
    uint32 NamespaceDepth() const { return static_cast<uint32>(mNamespaceStack.size()); }
    size_t NamespacePrefixLength() const { return mNamespacePrefix.size(); }

    // The number given by the last "version" line; 0 after ParseBegin.
    int Version() const { return mVersion; }
    void SetVersion(int version) { mVersion = version; }

    // Macro recording and expansion (the "define", "enddef", "create" commands).
    void BeginDefinition(const cJNString& name, std::vector<cJNString> parameters);
    void EndDefinition();
    bool DefinitionInProgress() const { return mDefinition != nullptr; }
    void RunMacro(const cJNString& name, const std::vector<cJNString>& actuals);

private:
    void SubstituteVariables(cJNString& argument) const;
    void SubstituteParameters(cJNString& argument, const cMacroDefinition& macro,
                              const std::vector<cJNString>& actuals);
    void Dispatch(std::vector<cJNString>& args);

    uint32 mRefCount = 0;
    int mVersion = 1;
    std::map<const char*, int, tCStringLess> mCommandIndex;
    std::vector<std::unique_ptr<cSimpleCommand>> mCommands;
    std::vector<cBlockCommand*> mBlockStack; // not owned: the blocks are registered commands
    std::map<std::string, std::string> mVariables;
    std::vector<int> mNamespaceStack;
    std::string mNamespacePrefix;
    std::unique_ptr<cMacroDefinition> mDefinition;
    std::map<std::string, int> mMacroIndex;
    std::vector<std::unique_ptr<cMacroDefinition>> mMacros;
    uint32 mMacroDepth = 0;
    uint32 mMacroLinesRun = 0;
    uint32 mCommandDepth = 0;
    uint64 mSubstitutedBytes = 0; // since ParseBegin
};

} // namespace nVXRes
