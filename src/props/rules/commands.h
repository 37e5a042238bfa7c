// The command objects of the resource command language. A simple command handles one line; a
// block command opens a scope ("end" closes it) in which its own sub-commands are known and hide
// the top-level commands and the sub-commands of outer blocks of the same name.
//
// A concrete parser implements its commands over the two templates, instantiated with its own
// class: their typed Parse (and EndBlock) receive the parser already converted.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "props/rules/command_parser_interface.h"
#include "util/text/jn_string.h"

namespace nVXRes {

// Byte-wise order of C strings, for the command and macro indices.
struct tCStringLess {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

class cSimpleCommand {
public:
    virtual ~cSimpleCommand() = default;
    // Handles one line; args[0] is the command word. A command may change the arguments (it takes
    // a switch by turning its "-" into "+").
    virtual void Parse(std::vector<cJNString>& args, cICommandParser* parser) = 0;
    // A block registers its sub-commands here.
    virtual void RegisterCommands() {}
};

class cBlockCommand : public cSimpleCommand {
public:
    // Pushes the block on the parser's block stack.
    virtual void StartBlock(cICommandParser* parser);
    // Called by "end" just before the block is popped.
    virtual void EndBlock(cICommandParser* parser) {}
    // Stores cmd under name (a static text), then calls its RegisterCommands. The block owns it.
    void RegisterCommand(const char* name, cSimpleCommand* cmd);
    // The sub-command of that name, or null.
    cSimpleCommand* FindCommand(const char* name) const;
    bool HasCommands() const { return !mCommands.empty(); }

private:
    std::map<const char*, std::unique_ptr<cSimpleCommand>, tCStringLess> mCommands;
};

template <typename P> class cSimpleCommandT : public cSimpleCommand {
public:
    void Parse(std::vector<cJNString>& args, cICommandParser* parser) override {
        Parse(args, static_cast<P*>(parser->State()));
    }
    virtual void Parse(std::vector<cJNString>& args, P* parser) = 0;
};

template <typename P> class cBlockCommandT : public cBlockCommand {
public:
    void Parse(std::vector<cJNString>& args, cICommandParser* parser) override {
        Parse(args, static_cast<P*>(parser->State()));
    }
    void EndBlock(cICommandParser* parser) override { EndBlock(static_cast<P*>(parser->State())); }
    virtual void Parse(std::vector<cJNString>& args, P* parser) = 0;
    virtual void EndBlock(P* parser) {}
};

} // namespace nVXRes
