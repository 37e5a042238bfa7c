#include "props/rules/command_parser.h"

#include <algorithm>

#include "props/rules/argument_splitting.h"
#include "props/rules/builtin_commands.h"
#include "props/rules/parse_error.h"
#include "props/rules/switch_helpers.h"

namespace nVXRes {

namespace {

bool IsNameChar(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == ':'; }

// Replaces every reference (the marker, an optional "{", a name of letters, digits, "_" and ":")
// in the argument by what `lookup` gives for the name. A reference that is not the whole argument
// and stands between white space or the argument's ends is wrapped in parentheses, so that a value
// of several words stays one operand or one argument when the text is split again; the "{" form
// is never wrapped. A "}" right after the name is dropped. Inserted text is not scanned again.
// Every rewritten argument counts against the parse's budget, so that lines that copy a large value
// again and again (in a file or through a macro) end in an error instead of running on.
template <typename tLookup>
void Substitute(cJNString& argument, char marker, uint64& substituted, tLookup&& lookup) {
    const std::string& in = argument.str();
    if (in.find(marker) == std::string::npos)
        return;
    std::string out;
    size_t n = in.size();
    size_t i = 0;
    while (i < n) {
        size_t at = in.find(marker, i);
        if (at == std::string::npos) {
            out.append(in, i, std::string::npos);
            break;
        }
        out.append(in, i, at - i);
        size_t p = at + 1;
        bool braced = p < n && in[p] == '{';
        if (braced)
            ++p;
        size_t nameStart = p;
        while (p < n && IsNameChar(in[p]))
            ++p;
        std::string name(in, nameStart, p - nameStart);
        size_t afterName = p;
        if (p < n && in[p] == '}')
            ++p;
        const char* value = lookup(name);
        bool whole = at == 0 && p == n;
        bool boundedBefore = at == 0 || IsCharIn(in[at - 1], kWhiteSpace);
        bool boundedAfter = afterName == n || IsCharIn(in[afterName], kWhiteSpace);
        bool wrap = !braced && !whole && boundedBefore && boundedAfter;
        if (wrap)
            out += '(';
        out += value;
        if (wrap)
            out += ')';
        if (out.size() > kMaxArgumentLength)
            throw cParseError("Argument longer than %u bytes after substitution", kMaxArgumentLength);
        i = p;
    }
    substituted += out.size();
    if (substituted > kMaxSubstitutedBytesPerParse)
        throw cParseError("More than %llu bytes substituted in one parse",
                          static_cast<unsigned long long>(kMaxSubstitutedBytesPerParse));
    argument = cJNString(out);
}

} // namespace

cCommandParser::cCommandParser() = default;

cCommandParser::~cCommandParser() { cCommandParser::Shutdown(); }

bool cCommandParser::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr)
        return false;
    if (iid == kICommandParserIID) {
        *out = static_cast<cICommandParser*>(this);
    } else if (iid == kIKWUnknownIID) {
        *out = static_cast<cIKWUnknown*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32 cCommandParser::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cCommandParser::Init() {
    RegisterCommands();
    return true;
}

bool cCommandParser::Shutdown() {
    mDefinition.reset();
    mMacroIndex.clear();
    mMacros.clear();
    mBlockStack.clear();
    mCommandIndex.clear();
    mCommands.clear();
    return true;
}

void cCommandParser::ParseBegin() {
    mVersion = 0;
    mNamespacePrefix.clear();
    mNamespaceStack.clear();
    mBlockStack.clear();
    mDefinition.reset();
    mMacroIndex.clear();
    mMacros.clear();
    mMacroDepth = 0;
    mMacroLinesRun = 0;
    mSubstitutedBytes = 0;
}

void cCommandParser::ParseEnd() {
    // A "define" without "enddef" is dropped, and a block left open does not reach the next parse.
    mDefinition.reset();
    mBlockStack.clear();
}

void cCommandParser::RegisterCommands() { RegisterBuiltInCommands(*this); }

void cCommandParser::RegisterCommand(const char* name, cSimpleCommand* cmd) {
    mCommandIndex[name] = static_cast<int>(mCommands.size());
    mCommands.emplace_back(cmd);
    cmd->RegisterCommands();
}

void cCommandParser::SetVariable(const char* name, const char* value) {
    mVariables[mNamespacePrefix + name] = value;
}

const char* cCommandParser::Variable(const char* name) const {
    auto find = [this, name](size_t prefixLength) -> const char* {
        auto it = mVariables.find(mNamespacePrefix.substr(0, prefixLength) + name);
        return it == mVariables.end() ? nullptr : it->second.c_str();
    };
    if (const char* value = find(mNamespacePrefix.size()))
        return value;
    for (auto it = mNamespaceStack.rbegin(); it != mNamespaceStack.rend(); ++it) {
        if (const char* value = find(static_cast<size_t>(*it)))
            return value;
    }
    return nullptr;
}

void cCommandParser::PushNamespace(const char* name) {
    mNamespaceStack.push_back(static_cast<int>(mNamespacePrefix.size()));
    mNamespacePrefix += name;
    mNamespacePrefix += ':';
}

void cCommandParser::PopNamespace() {
    if (mNamespaceStack.empty())
        return;
    mNamespacePrefix.resize(static_cast<size_t>(mNamespaceStack.back()));
    mNamespaceStack.pop_back();
}

void cCommandParser::PurgeNamespace(const char* prefix) {
    std::string start(prefix);
    for (auto it = mVariables.lower_bound(start); it != mVariables.end() && it->first.starts_with(start);)
        it = mVariables.erase(it);
}

void cCommandParser::EndInnermostBlock() {
    if (mBlockStack.empty())
        throw cParseError("Not inside a block!");
    mBlockStack.back()->EndBlock(this);
    // EndBlock may not pop; the block is popped here whatever it did to the stack.
    if (!mBlockStack.empty())
        mBlockStack.pop_back();
}

void cCommandParser::ParseCommand(const char* line) {
    std::vector<cJNString> args;
    if (SplitIntoArguments(&args, cJNString(line)) == 0)
        return;
    ParseCommandArguments(args);
}

void cCommandParser::ParseCommandArguments(std::vector<cJNString>& args) {
    if (args.empty())
        return;
    // "eval" and "create" come back here for the lines they run.
    if (mCommandDepth >= kMaxCommandDepth)
        throw cParseError("Commands nested deeper than %u levels", kMaxCommandDepth);
    struct tDepth {
        uint32& depth;
        explicit tDepth(uint32& d) : depth(d) { ++depth; }
        ~tDepth() { --depth; }
    } depth(mCommandDepth);
    if (mDefinition != nullptr && !args[0].IsEqual(kEndDefToken, kJNStringNPos, true)) {
        if (args[0].IsEqual(kDefineToken, kJNStringNPos, true))
            throw cParseError("Nested definitions not allowed");
        mDefinition->body.push_back(args);
        return;
    }
    for (cJNString& argument : args) {
        Substitute(argument, kVariableStart[0], mSubstitutedBytes, [this](const std::string& name) {
            const char* value = Variable(name.c_str());
            if (value == nullptr)
                throw cParseError("Unknown variable: '%s'", name.c_str());
            return value;
        });
    }
    Dispatch(args);
}

void cCommandParser::Dispatch(std::vector<cJNString>& args) {
    const char* word = args[0].ToChar();
    for (auto it = mBlockStack.rbegin(); it != mBlockStack.rend(); ++it) {
        cBlockCommand* block = *it;
        if (!block->HasCommands())
            continue;
        cSimpleCommand* command = block->FindCommand(word);
        if (command == nullptr)
            continue;
        command->Parse(args, this);
        std::vector<int> unhandled;
        if (FindUnhandledSwitchIndices(&unhandled, args))
            throw cParseError("Unexpected switch: %s", args[static_cast<size_t>(unhandled[0])].ToChar());
        return;
    }
    auto found = mCommandIndex.find(word);
    if (found == mCommandIndex.end())
        throw cParseError("Unknown command '%s'", word);
    mCommands[static_cast<size_t>(found->second)]->Parse(args, this);
}

void cCommandParser::BeginDefinition(const cJNString& name, std::vector<cJNString> parameters) {
    if (mDefinition != nullptr)
        throw cParseError("Can't nest definitions!");
    mDefinition = std::make_unique<cMacroDefinition>();
    mDefinition->name = name;
    mDefinition->parameters = std::move(parameters);
}

void cCommandParser::EndDefinition() {
    if (mDefinition == nullptr)
        throw cParseError("Found enddef without matching define");
    mMacroIndex[mDefinition->name.str()] = static_cast<int>(mMacros.size());
    mMacros.push_back(std::move(mDefinition));
}

void cCommandParser::SubstituteParameters(cJNString& argument, const cMacroDefinition& macro,
                                          const std::vector<cJNString>& actuals) {
    Substitute(argument, kParamStart[0], mSubstitutedBytes, [&](const std::string& name) {
        for (size_t i = 0; i < macro.parameters.size(); ++i) {
            if (macro.parameters[i].str() == name)
                return actuals[i].ToChar();
        }
        throw cParseError("Unknown parameter: '%s'", name.c_str());
    });
}

void cCommandParser::RunMacro(const cJNString& name, const std::vector<cJNString>& actuals) {
    auto found = mMacroIndex.find(name.str());
    if (found == mMacroIndex.end())
        throw cParseError("Unknown definition: '%s'", name.ToChar());
    // Hold the definition: a body line may redefine the macro, which must not free the lines
    // being run.
    const cMacroDefinition& macro = *mMacros[static_cast<size_t>(found->second)];
    if (actuals.size() != macro.parameters.size())
        throw cParseError("Wrong number of arguments");
    if (mMacroDepth >= kMaxMacroDepth)
        throw cParseError("Definitions nested deeper than %u levels", kMaxMacroDepth);
    // Every expansion counts against the parse's budget, so that nested arrays of empty
    // definitions cannot run without end either.
    if (++mMacroLinesRun > kMaxMacroLinesPerParse)
        throw cParseError("More than %u definition lines run in one parse", kMaxMacroLinesPerParse);
    struct tDepth {
        uint32& depth;
        explicit tDepth(uint32& d) : depth(d) { ++depth; }
        ~tDepth() { --depth; }
    } depth(mMacroDepth);
    for (size_t k = 0; k < macro.body.size(); ++k) {
        try {
            if (++mMacroLinesRun > kMaxMacroLinesPerParse)
                throw cParseError("More than %u definition lines run in one parse", kMaxMacroLinesPerParse);
            std::vector<cJNString> line = macro.body[k];
            for (cJNString& argument : line) {
                // Each run copies the body's own text as well: an argument without a parameter
                // counts against the budget like one rewritten, so that a definition that holds a
                // large value cannot store it under a new name at every run.
                if (argument.str().find(kParamStart[0]) == std::string::npos) {
                    mSubstitutedBytes += argument.Strlen();
                    if (mSubstitutedBytes > kMaxSubstitutedBytesPerParse)
                        throw cParseError("More than %llu bytes substituted in one parse",
                                          static_cast<unsigned long long>(kMaxSubstitutedBytesPerParse));
                }
                SubstituteParameters(argument, macro, actuals);
            }
            ParseCommandArguments(line);
        } catch (const cParseError& error) {
            throw cParseError("%s in definition %s:%d", error.What(), macro.name.ToChar(),
                              static_cast<int>(k + 1));
        }
    }
}

} // namespace nVXRes
