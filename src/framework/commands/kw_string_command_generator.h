// The string command generator: turns a line of command text into a command id and a parameter
// set and back, and runs such lines. Arguments become string variants under ids 0, 1, 2 … in
// order; the command sets convert them when they read them. See command_text.h for the syntax.
#pragma once

#include "framework/commands/command_text.h"
#include "framework/commands/kw_command_server.h"
#include "ground/auto_ref_count.h"
#include "util/text/jn_string.h"

inline constexpr uint32 kKWStringCommandGeneratorIID = 0x0B90251E;

class cKWStringCommandGenerator : public cIKWCommandGenerator {
public:
    cKWStringCommandGenerator() = default;
    virtual ~cKWStringCommandGenerator() = default;
    cKWStringCommandGenerator(const cKWStringCommandGenerator&) = delete;
    cKWStringCommandGenerator& operator=(const cKWStringCommandGenerator&) = delete;

    // Answers kKWStringCommandGeneratorIID, kIKWCommandGeneratorIID and 1.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    // Fetches the command server from the framework unless one was given with SetCommandServer.
    bool Init() override;
    bool Shutdown() override;
    // Commands are looked up by name when text arrives; nothing to do here.
    bool CommandRegistered(uint32, const cIKWString&, const cIKWString&) override { return true; }
    bool CommandUnregistered(uint32, const cIKWString&, const cIKWString&) override { return true; }

    // The server that owns this generator hands itself over before Init. It is not referenced:
    // the owner shuts the generator down before it goes, so the two do not keep each other alive.
    void SetCommandServer(cIKWCommandServer* server);

    // Runs a line of text. Returns 2 for text that is not a command (GetLastError tells why), and
    // then writes nothing into `output`; otherwise the command's status.
    virtual int32 ExecuteCommand(const char* text, uint32 length, cIKWCommandParameterSet* output);
    // On success `parameters` receives a new set with one reference for the caller. On failure id is 0,
    // no set is made and GetLastError tells why.
    virtual bool ConvertStringToCommand(const char* text, uint32 length, uint32& id,
                                        cIKWCommandParameterSet** parameters);
    // The command's name and the set's values in ascending id order, each as one argument.
    virtual bool ConvertCommandToString(uint32 id, cIKWCommandParameterSet* parameters, cIKWString& out);
    // The set's values in ascending id order (status included), each as one argument, no name.
    virtual bool ConvertCommandOutputToString(cIKWCommandParameterSet* parameters, cIKWString& out);

    // Writes `source` as one argument of command text (see QuoteCommandArgument).
    static void ConvertStringToArgumentString(const cIKWString& source, cIKWString& destination);

    // Why the last conversion from text failed (kNone after a success).
    eCommandTextError GetLastError() const { return mLastError; }
    const char* GetLastErrorText() const { return CommandTextErrorString(mLastError); }

private:
    cIKWCommandServer* Server() const { return mServerRef ? mServerRef.get() : mServer; }
    static void AppendValues(cIKWCommandParameterSet* parameters, cIKWString& out);

    uint32 mRefCount = 0;
    cIKWCommandServer* mServer = nullptr;            // given by the owner, not referenced
    cJNAutoRefCount<cIKWCommandServer> mServerRef;   // fetched from the framework
    ivector<cJNString> mFields;
    eCommandTextError mLastError = eCommandTextError::kNone;
};
