#include "framework/commands/kw_string_command_generator.h"

#include "framework/commands/kw_command_parameter_set.h"
#include "framework/core/kw_framework_interface.h"
#include "util/data/jn_variant.h"

bool cKWStringCommandGenerator::QueryInterface(uint32 iid, void** out) {
    if (iid == kKWStringCommandGeneratorIID || iid == kIKWCommandGeneratorIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWCommandGenerator*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cKWStringCommandGenerator::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cKWStringCommandGenerator::SetCommandServer(cIKWCommandServer* server) {
    mServer = server;
}

bool cKWStringCommandGenerator::Init() {
    if (!Server()) {
        if (cIKWFrameWork* fw = JNGetFramework())
            fw->GetSystemService(kKWCommandServerServiceID, kIKWCommandServerIID, mServerRef.AsPPVoidParam());
    }
    return true;
}

bool cKWStringCommandGenerator::Shutdown() {
    mServerRef = nullptr;
    mServer = nullptr;
    mFields.clear();
    return true;
}

bool cKWStringCommandGenerator::ConvertStringToCommand(const char* text, uint32 length, uint32& id,
                                                       cIKWCommandParameterSet** parameters) {
    id = 0;
    cIKWCommandServer* server = Server();
    if (!server) {
        mLastError = eCommandTextError::kNoServer;
        return false;
    }
    mLastError = SplitCommandText(text, length, mFields);
    if (mLastError != eCommandTextError::kNone)
        return false;
    const uint32 found = server->GetCommandID(mFields[0]);
    if (found == 0) {
        mLastError = eCommandTextError::kUnknownCommand;
        return false;
    }
    cJNAutoRefCount<cIKWCommandParameterSet> set(new cKWCommandParameterSet);
    for (size_t i = 1; i < mFields.size(); ++i) {
        cJNVariant value;
        value.SetValString(mFields[i]);
        set->SetParameter(static_cast<uint32>(i - 1), value);
    }
    id = found;
    if (parameters)
        *parameters = set.Detach();
    return true;
}

int32 cKWStringCommandGenerator::ExecuteCommand(const char* text, uint32 length, cIKWCommandParameterSet* output) {
    uint32 id = 0;
    cJNAutoRefCount<cIKWCommandParameterSet> input;
    cIKWCommandServer* server = Server();
    // Text that is not a command is not sent, and the caller's output set is left as it was.
    if (!ConvertStringToCommand(text, length, id, input.AsPPTypeParam()))
        return kKWCommandStatusFailed;
    return server->ExecuteCommand(id, input, output);
}

void cKWStringCommandGenerator::ConvertStringToArgumentString(const cIKWString& source, cIKWString& destination) {
    QuoteCommandArgument(source, destination);
}

void cKWStringCommandGenerator::AppendValues(cIKWCommandParameterSet* parameters, cIKWString& out) {
    if (!parameters)
        return;
    for (uint32 id = parameters->GetFirstParameterID(); id != kKWCommandNoParameterID;
         id = parameters->GetNextParameterID(id)) {
        cJNString value;
        (*parameters)[id].GetValString(value); // non-text values give their text form
        ConvertStringToArgumentString(value, value);
        // Every argument is at least one character (empty text is written ""), so a non-empty
        // text means something came before.
        if (out.Strlen() != 0)
            out.Append(" ", 1);
        out.Append(value);
    }
}

bool cKWStringCommandGenerator::ConvertCommandToString(uint32 id, cIKWCommandParameterSet* parameters,
                                                       cIKWString& out) {
    out.FromChar("");
    cIKWCommandServer* server = Server();
    cJNString name;
    if (!server || !server->GetCommandInfo(id, name, nullptr))
        return false;
    ConvertStringToArgumentString(name, out);
    AppendValues(parameters, out);
    return true;
}

bool cKWStringCommandGenerator::ConvertCommandOutputToString(cIKWCommandParameterSet* parameters, cIKWString& out) {
    out.FromChar("");
    AppendValues(parameters, out);
    return true;
}
