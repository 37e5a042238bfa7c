#include "framework/commands/kw_command_server_service.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>

#include "framework/commands/command_text.h"
#include "framework/commands/kw_command_parameter_set.h"
#include "framework/commands/kw_message2_command_dispatcher.h"
#include "framework/commands/kw_string_command_generator.h"
#include "framework/messages/message_target_array.h"

namespace {

// Generators told of an unregistration without taking memory; the game has two or three.
constexpr std::size_t kGeneratorsToldInPlace = 16;

} // namespace

cKWCommandServer::cKWCommandServer()
    : cJNSystemService(kKWCommandServerServiceID, kKWCommandServerPriority, kKWCommandServerPriority) {}

cKWCommandServer::~cKWCommandServer() {
    Shutdown();
}

bool cKWCommandServer::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWCommandServerIID || iid == kIKWCommandServerIID2 || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWCommandServer*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

bool cKWCommandServer::Init() {
    if (!mDispatcher) {
        mOwnDispatcher = new cKWMessage2CommandDispatcher;
        mOwnDispatcher->Init();
        SetCommandDispatcher(mOwnDispatcher);
    }
    if (!mStringGenerator) {
        mStringGenerator = new cKWStringCommandGenerator;
        mStringGenerator->SetCommandServer(this);
        mStringGenerator->Init();
        RegisterCommandGenerator(mStringGenerator);
    }
    return true;
}

bool cKWCommandServer::Shutdown() {
    // An entry whose unregistration is being told goes at the end of its round.
    std::erase_if(mCommands, [](const auto& entry) { return !entry.second.going; });
    SetCommandDispatcher(nullptr);
    if (mOwnDispatcher) {
        mOwnDispatcher->Shutdown();
        mOwnDispatcher = nullptr;
    }
    if (mStringGenerator) {
        mStringGenerator->Shutdown();
        mStringGenerator = nullptr;
    }
    // Moved out first: a generator's Release may call back into the server.
    ivector<cJNAutoRefCount<cIKWCommandGenerator>> generators;
    generators.swap(mGenerators);
    generators.clear();
    return true;
}

bool cKWCommandServer::CreateCommandParameterSet(cIKWCommandParameterSet** out) {
    if (!out)
        return false;
    *out = new cKWCommandParameterSet;
    (*out)->AddRef();
    return true;
}

bool cKWCommandServer::RegisterCommand(uint32 id, const char* name, const char* parameterInfo) {
    if (id == 0 || !name || mCommands.count(id) != 0)
        return false;
    mCommands.emplace(id, CommandInfo{id, cJNString(name), cJNString(), false});
    RegisterCommandParameterInfo(id, parameterInfo);
    const CommandInfo& info = mCommands.at(id);
    // A copy of the list and of the entry: a generator may register or unregister while told.
    const cJNString nameCopy = info.name;
    const cJNString infoCopy = info.parameterInfo;
    const auto generators = mGenerators;
    for (const auto& generator : generators)
        generator->CommandRegistered(id, nameCopy, infoCopy);
    return true;
}

bool cKWCommandServer::RegisterCommands(const cKWCommandInfo* rows, uint32 count) {
    for (uint32 i = 0; rows && i < count; ++i) {
        if (rows[i].id == 0 || !rows[i].name || rows[i].name[0] == '\0')
            break;
        RegisterCommand(rows[i].id, rows[i].name, rows[i].parameterInfo);
    }
    return true;
}

bool cKWCommandServer::RegisterCommandParameterInfo(uint32 id, const char* info) {
    auto it = mCommands.find(id);
    if (it == mCommands.end())
        return false;
    if (info && info[0] != '\0')
        it->second.parameterInfo.FromChar(info);
    return true;
}

bool cKWCommandServer::UnregisterCommand(uint32 id) {
    auto it = mCommands.find(id);
    if (it == mCommands.end() || it->second.going)
        return false;
    // The entry stays in the table while the generators are told, so that each can still look the
    // command up; marked as going, a second unregistration of it while they are told (by one of
    // them) is refused and tells nobody again. Needs no memory (a city unregisters its commands as
    // it closes, out of memory too): the texts are the entry's own, which nothing else takes out of
    // the table meanwhile (a shutdown leaves a going entry to its round), and the generators told
    // are pinned in fixed room, so that one unregistering others (or itself) while told changes
    // nothing of this round.
    CommandInfo& info = it->second;
    info.going = true;
    tKWMessageTargetArray<cIKWCommandGenerator, kGeneratorsToldInPlace> told;
    size_t pinned = 0;
    try {
        for (; pinned < mGenerators.size(); ++pinned)
            told.Append(mGenerators[pinned].get());
    } catch (const std::bad_alloc&) {
        // More generators than the fixed room, and no memory for the rest: those are told from
        // the list itself, each pinned while it is told.
    }
    for (size_t i = 0; i < told.Size(); ++i)
        told[i]->CommandUnregistered(id, info.name, info.parameterInfo);
    for (size_t i = pinned; i < mGenerators.size(); ++i) {
        const cJNAutoRefCount<cIKWCommandGenerator> generator(mGenerators[i].get());
        generator->CommandUnregistered(id, info.name, info.parameterInfo);
    }
    // Other entries may have come and gone meanwhile; this one's place in the map has not moved.
    mCommands.erase(it);
    return true;
}

bool cKWCommandServer::UnregisterCommands(const cKWCommandInfo* rows, uint32 count) {
    for (uint32 i = 0; rows && i < count; ++i) {
        if (rows[i].id == 0)
            break;
        UnregisterCommand(rows[i].id);
    }
    return true;
}

bool cKWCommandServer::GetCommandInfo(uint32 id, cIKWString& name, cIKWString* parameterInfo) const {
    auto it = mCommands.find(id);
    if (it == mCommands.end())
        return false;
    name.Copy(it->second.name);
    if (parameterInfo)
        parameterInfo->Copy(it->second.parameterInfo);
    return true;
}

uint32 cKWCommandServer::GetCommandID(const cIKWString& name) const {
    for (const auto& [id, info] : mCommands) {
        if (info.name.IsEqual(name, false))
            return id;
    }
    return 0;
}

uint32 cKWCommandServer::GetCommandIDFromCommandString(const char* text, uint32 length) const {
    if (!text)
        return 0;
    ivector<cJNString> fields;
    if (SplitCommandText(text, length, fields) != eCommandTextError::kNone || fields.size() != 1)
        return 0;
    return GetCommandID(fields[0]);
}

bool cKWCommandServer::EnumerateCommands(ivector<uint32>& ids) const {
    for (const auto& entry : mCommands)
        ids.push_back(entry.first);
    return true;
}

bool cKWCommandServer::RegisterCommandGenerator(cIKWCommandGenerator* generator) {
    if (!generator)
        return true;
    for (const auto& held : mGenerators) {
        if (held.get() == generator)
            return true;
    }
    mGenerators.emplace_back(generator);
    cJNAutoRefCount<cIKWCommandGenerator> pin(generator);
    const auto commands = mCommands;
    for (const auto& [id, info] : commands)
        generator->CommandRegistered(id, info.name, info.parameterInfo);
    return true;
}

bool cKWCommandServer::UnregisterCommandGenerator(cIKWCommandGenerator* generator) {
    auto it = std::find_if(mGenerators.begin(), mGenerators.end(),
                           [generator](const auto& held) { return held.get() == generator; });
    if (it != mGenerators.end()) {
        cJNAutoRefCount<cIKWCommandGenerator> released = std::move(*it);
        mGenerators.erase(it);
    }
    return true;
}

bool cKWCommandServer::SetCommandDispatcher(cIKWCommandDispatcher* dispatcher) {
    mDispatcher = dispatcher; // takes the new reference before releasing the old one
    return true;
}

int32 cKWCommandServer::ExecuteCommand(uint32 id, cIKWCommandParameterSet* input, cIKWCommandParameterSet* output) {
    cJNAutoRefCount<cIKWCommandDispatcher> dispatcher(mDispatcher.get());
    // Not sent: the caller's output set is left as it was.
    if (!dispatcher)
        return kKWCommandStatusFailed;
    return dispatcher->ExecuteCommand(id, input, output);
}

int32 cKWCommandServer::ExecuteCommand(const char* text, uint32 length, cIKWCommandParameterSet* output) {
    cJNAutoRefCount<cKWStringCommandGenerator> generator(mStringGenerator.get());
    if (!generator)
        return kKWCommandStatusFailed;
    return generator->ExecuteCommand(text, length, output);
}

int32 cKWCommandServer::ExecuteCommandFormatted(const char* format, cIKWCommandParameterSet* output, ...) {
    std::string text(512, '\0');
    va_list args;
    va_start(args, output);
    va_list again;
    va_copy(again, args);
    int n = format ? std::vsnprintf(text.data(), text.size(), format, args) : -1;
    if (n >= static_cast<int>(text.size()) && n <= static_cast<int>(kMaxCommandTextLength)) {
        text.assign(static_cast<size_t>(n) + 1, '\0');
        n = std::vsnprintf(text.data(), text.size(), format, again);
    }
    va_end(again);
    va_end(args);
    // Never run a cut command text: a longer one fails whole.
    if (n < 1 || n > static_cast<int>(kMaxCommandTextLength))
        return kKWCommandStatusFailed;
    return ExecuteCommand(text.data(), static_cast<uint32>(n), output);
}

bool cKWCommandServer::ConvertStringToCommand(const char* text, uint32 length, uint32& id,
                                              cIKWCommandParameterSet** parameters) {
    id = 0;
    return mStringGenerator && mStringGenerator->ConvertStringToCommand(text, length, id, parameters);
}

bool cKWCommandServer::ConvertCommandToString(uint32 id, cIKWCommandParameterSet* parameters, cIKWString& out) {
    return mStringGenerator && mStringGenerator->ConvertCommandToString(id, parameters, out);
}

bool cKWCommandServer::ConvertCommandOutputToString(cIKWCommandParameterSet* parameters, cIKWString& out) {
    return mStringGenerator && mStringGenerator->ConvertCommandOutputToString(parameters, out);
}
