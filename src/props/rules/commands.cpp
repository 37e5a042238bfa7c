#include "props/rules/commands.h"

#include "props/rules/command_parser.h"

namespace nVXRes {

void cBlockCommand::StartBlock(cICommandParser* parser) { parser->State()->PushBlock(this); }

void cBlockCommand::RegisterCommand(const char* name, cSimpleCommand* cmd) {
    mCommands[name].reset(cmd);
    cmd->RegisterCommands();
}

cSimpleCommand* cBlockCommand::FindCommand(const char* name) const {
    auto it = mCommands.find(name);
    return it == mCommands.end() ? nullptr : it->second.get();
}

} // namespace nVXRes
