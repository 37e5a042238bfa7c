// Arbitrary bytes as command text (from players, scripts and the text-command port) and as
// delimited text: splitting must stay within its bounds, every accepted line must survive the way
// back (the string command generator writes a command as text that reads as the same command), and
// the delimited splitter never fills more fields than it was given.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/commands/command_text.h"
#include "framework/commands/kw_command_server_service.h"
#include "framework/commands/kw_string_command_generator.h"
#include "framework/core/kw_app.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/kw_message_server2.h"
#include "util/data/jn_variant.h"
#include "util/text/jn_delimited_text.h"
#include "util/text/jn_string.h"

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

struct FuzzApp final : cKWApp {
    FuzzApp() : cKWApp("fuzz") {}
};

// A framework with a command server that knows a few commands, one of them with a name that needs
// quoting, made once.
cKWCommandServer* Server() {
    static cKWCommandServer* server = [] {
        static FuzzApp app;
        auto* fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        cKWFramework::sSetApplication(&app);
        fw->AddSystemService(new cKWMessageServer2);
        auto* made = new cKWCommandServer;
        fw->AddSystemService(made);
        made->Init();
        made->RegisterCommand(0x7C000001, "Run", nullptr);
        made->RegisterCommand(0x7C000002, "SetCityName", nullptr);
        made->RegisterCommand(0x7C000003, "Say \"it\" twice", nullptr);
        return made;
    }();
    return server;
}

std::string Text(const cIKWString& text) {
    return std::string(text.Data(), text.Strlen());
}

void SplitAndQuote(const char* text, uint32 length) {
    ivector<cJNString> fields;
    const eCommandTextError error = SplitCommandText(text, length, fields);
    if (error != eCommandTextError::kNone) {
        Require(fields.empty());
        Require(CommandTextErrorString(error) != nullptr);
        return;
    }
    Require(!fields.empty() && fields.size() <= kMaxCommandTextFields);
    // Quoting each field and joining them gives the same fields back.
    cJNString joined;
    for (size_t i = 0; i < fields.size(); ++i) {
        cJNString quoted;
        QuoteCommandArgument(fields[i], quoted);
        if (i > 0)
            joined.Append(" ", 1);
        joined.Append(quoted);
    }
    ivector<cJNString> again;
    if (SplitCommandText(joined.Data(), joined.Strlen(), again) != eCommandTextError::kNone)
        return; // quoting may make a line too long
    Require(again.size() == fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        Require(Text(again[i]) == Text(fields[i]));
}

void ThroughTheGenerator(const char* text, uint32 length) {
    cKWStringCommandGenerator generator;
    generator.AddRef();
    generator.SetCommandServer(Server());
    generator.Init();
    uint32 id = 0;
    cJNAutoRefCount<cIKWCommandParameterSet> parameters;
    if (!generator.ConvertStringToCommand(text, length, id, parameters.AsPPTypeParam())) {
        Require(id == 0 && !parameters);
        generator.Shutdown();
        return;
    }
    cJNString line;
    Require(generator.ConvertCommandToString(id, parameters, line));
    uint32 again = 0;
    cJNAutoRefCount<cIKWCommandParameterSet> reread;
    if (generator.ConvertStringToCommand(line.Data(), line.Strlen(), again, reread.AsPPTypeParam())) {
        Require(again == id);
        Require(reread->GetParameterCount() == parameters->GetParameterCount());
        for (uint32 p = parameters->GetFirstParameterID(); p != kKWCommandNoParameterID;
             p = parameters->GetNextParameterID(p)) {
            cJNString a, b;
            (*parameters)[p].GetValString(a);
            (*reread)[p].GetValString(b);
            Require(Text(a) == Text(b));
        }
    } else {
        Require(generator.GetLastError() == eCommandTextError::kTooLong);
    }
    cJNString output;
    generator.ConvertCommandOutputToString(parameters, output);
    generator.Shutdown();
}

void Delimited(const char* text, uint32 length, char separator, uint32 capacity) {
    cJNString fields[8];
    uint32 count = capacity;
    const bool whole = JNParseDelimitedText(text, length, separator, fields, count);
    Require(count <= capacity);
    if (!whole)
        Require(count == capacity);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8 options = data[0];
    const char* text = reinterpret_cast<const char*>(data + 1);
    const uint32 length = static_cast<uint32>(size - 1);
    SplitAndQuote(text, length);
    ThroughTheGenerator(text, length);
    static constexpr char kSeparators[] = {',', ' ', ';', '\t', '"', '|', '\0', '#'};
    Delimited(text, length, kSeparators[options & 7], 1 + ((options >> 3) & 7));
    return 0;
}
