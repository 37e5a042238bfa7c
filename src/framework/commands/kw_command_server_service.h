// The command server: the system service that keeps the registry of commands, tells every
// registered command generator when a command comes or goes, and hands each execution to the
// current command dispatcher (by default a cKWMessage2CommandDispatcher). Executions by text go to
// its own cKWStringCommandGenerator.
//
// Generators are told of changes in the order in which they were registered.
#pragma once

#include <map>

#include "framework/commands/kw_command_server.h"
#include "framework/core/jn_system_service.h"
#include "ground/auto_ref_count.h"
#include "util/text/jn_string.h"

class cKWMessage2CommandDispatcher;
class cKWStringCommandGenerator;

class cKWCommandServer : public cIKWCommandServer, public cJNSystemService {
public:
    cKWCommandServer();
    ~cKWCommandServer() override;
    cKWCommandServer(const cKWCommandServer&) = delete;
    cKWCommandServer& operator=(const cKWCommandServer&) = delete;

    // Answers kIKWCommandServerIID, kIKWCommandServerIID2 and 1 with the command-server face;
    // other ids as the system-service base.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    // Installs the default dispatcher (unless one is set) and the string generator.
    bool Init() override;
    // Forgets every command without telling the generators and lets go of dispatcher and generators.
    bool Shutdown() override;

    bool CreateCommandParameterSet(cIKWCommandParameterSet** out) override;
    bool RegisterCommand(uint32 id, const char* name, const char* parameterInfo) override;
    bool RegisterCommands(const cKWCommandInfo* rows, uint32 count) override;
    bool RegisterCommandParameterInfo(uint32 id, const char* info) override;
    bool UnregisterCommand(uint32 id) override;
    bool UnregisterCommands(const cKWCommandInfo* rows, uint32 count) override;
    bool GetCommandInfo(uint32 id, cIKWString& name, cIKWString* parameterInfo) const override;
    uint32 GetCommandID(const cIKWString& name) const override;
    uint32 GetCommandIDFromCommandString(const char* text, uint32 length) const override;
    bool EnumerateCommands(ivector<uint32>& ids) const override;
    bool RegisterCommandGenerator(cIKWCommandGenerator* generator) override;
    bool UnregisterCommandGenerator(cIKWCommandGenerator* generator) override;
    cIKWCommandDispatcher* GetCommandDispatcher() const override { return mDispatcher.get(); }
    bool SetCommandDispatcher(cIKWCommandDispatcher* dispatcher) override;
    int32 ExecuteCommand(uint32 id, cIKWCommandParameterSet* input, cIKWCommandParameterSet* output) override;
    int32 ExecuteCommand(const char* text, uint32 length, cIKWCommandParameterSet* output) override;
    // The formatted text runs whole; a text that comes out empty or longer than the command text
    // limit fails with 2 and is not run.
    int32 ExecuteCommandFormatted(const char* format, cIKWCommandParameterSet* output, ...) override
        __attribute__((format(printf, 2, 4)));
    bool ConvertStringToCommand(const char* text, uint32 length, uint32& id,
                                cIKWCommandParameterSet** parameters) override;
    bool ConvertCommandToString(uint32 id, cIKWCommandParameterSet* parameters, cIKWString& out) override;
    bool ConvertCommandOutputToString(cIKWCommandParameterSet* parameters, cIKWString& out) override;

    // The own string generator (null before Init and after Shutdown), e.g. for its last error.
    cKWStringCommandGenerator* GetStringCommandGenerator() const { return mStringGenerator.get(); }

private:
    struct CommandInfo {
        uint32 id;
        cJNString name;
        cJNString parameterInfo;
        // Its unregistration is being told to the generators: still registered until they have heard.
        bool going = false;
    };

    std::map<uint32, CommandInfo> mCommands;
    cJNAutoRefCount<cIKWCommandDispatcher> mDispatcher;
    cJNAutoRefCount<cKWMessage2CommandDispatcher> mOwnDispatcher;
    cJNAutoRefCount<cKWStringCommandGenerator> mStringGenerator;
    ivector<cJNAutoRefCount<cIKWCommandGenerator>> mGenerators;
};
