// Fakes for the command-set tests: a parameter set, the dispatcher's command message, a command
// server that records command texts, and the game services the sets reach.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "framework/commands/command_set_services.h"
#include "framework/commands/kw_command_server.h"
#include "framework/commands/kw_command_set_base.h"
#include "framework/core/jn_system_service.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message.h"
#include "framework/messages/kw_message_server2.h"
#include "ground/auto_ref_count.h"
#include "util/data/jn_variant.h"

namespace cmdtest {

class ParameterSet : public cIKWCommandParameterSet, public cJNUnknown {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWCommandParameterSetIID) {
            *out = static_cast<cIKWCommandParameterSet*>(this);
            AddRef();
            return true;
        }
        return cJNUnknown::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }

    uint32 GetParameterCount() const override { return static_cast<uint32>(values.size()); }
    bool SetParameterCount(uint32) override { return false; }
    cIKWVariant& operator[](uint32 id) override {
        auto it = values.find(id);
        spare = cJNVariant();
        return it == values.end() ? static_cast<cIKWVariant&>(spare) : it->second;
    }
    cIKWVariant* GetParameter(uint32 id) override {
        auto it = values.find(id);
        return it == values.end() ? nullptr : &it->second;
    }
    bool SetParameter(uint32 id, const cIKWVariant& value) override {
        values[id] = value;
        return true;
    }
    bool AppendParameter(const cIKWVariant& value) override {
        return SetParameter(values.empty() ? 0 : values.rbegin()->first + 1, value);
    }
    bool RemoveParameter(uint32 id) override { return values.erase(id) != 0; }
    bool SetStatusParameterValue(int32 status) override {
        values[kKWCommandStatusParameterID] = cJNVariant(status);
        return true;
    }
    bool CompareParameterString(uint32 id, const char* text, bool caseSensitive) const override {
        for (const auto& [key, value] : values) {
            if (id != kKWCommandAnyParameterID && key != id)
                continue;
            cJNString s;
            if (value.GetValString(s) && s.IsEqual(text, 0xFFFFFFFF, caseSensitive))
                return true;
        }
        return false;
    }
    bool ValidateParameter(uint32 id, uint32 type) const override {
        return values.count(id) != 0 && type == kKWCommandAnyParameterType;
    }
    uint32 GetFirstParameterID() const override {
        return values.empty() ? kKWCommandNoParameterID : values.begin()->first;
    }
    uint32 GetNextParameterID(uint32 id) const override {
        auto it = values.find(id);
        if (it == values.end() || ++it == values.end())
            return kKWCommandNoParameterID;
        return it->first;
    }

    // Test helpers.
    bool HasStatus() const { return values.count(kKWCommandStatusParameterID) != 0; }
    int32 Status() const {
        auto it = values.find(kKWCommandStatusParameterID);
        return it == values.end() ? 0 : it->second.GetValSint32();
    }
    std::string Text(uint32 id) const {
        auto it = values.find(id);
        cJNString s;
        if (it != values.end())
            it->second.GetValString(s);
        return s.str();
    }
    uint16 Type(uint32 id) const {
        auto it = values.find(id);
        return it == values.end() ? 0 : it->second.GetType();
    }
    const cJNVariant& At(uint32 id) const { return values.at(id); }
    // Outputs without the status.
    size_t OutputCount() const { return values.size() - (HasStatus() ? 1 : 0); }

    std::map<uint32, cJNVariant> values;
    cJNVariant spare;
};

// Arguments as the text command generator makes them: one text per argument.
inline void FillTexts(ParameterSet& set, const std::vector<const char*>& texts) {
    uint32 id = 0;
    for (const char* t : texts)
        set.values[id++] = cJNVariant(static_cast<const cIKWString&>(cJNString(t)));
}

// The dispatcher's command message.
class CommandMessage : public cJNMessage2Standard {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWCommandDispatcherObjectIID) {
            *out = static_cast<cIKWUnknown*>(static_cast<cIKWMessage2*>(this));
            AddRef();
            return true;
        }
        return cJNMessage2Standard::QueryInterface(iid, out);
    }
};

struct Result {
    int32 status = 0;
    cJNAutoRefCount<ParameterSet> out;
};

// Executes command `id` on the set with the input set, as the dispatcher would.
inline Result Run(cKWCommandSystemSupport& set, uint32 id, ParameterSet* in) {
    Result r;
    r.out = cJNAutoRefCount<ParameterSet>(new ParameterSet);
    cJNAutoRefCount<CommandMessage> message(new CommandMessage);
    message->SetType(id);
    message->SetVoid1(static_cast<cIKWCommandParameterSet*>(in));
    message->SetVoid2(static_cast<cIKWCommandParameterSet*>(r.out.get()));
    EXPECT_TRUE(set.DoMessage(message.get()));
    r.status = r.out->Status();
    return r;
}

// Executes command `id` on the set with text arguments.
inline Result Exec(cKWCommandSystemSupport& set, uint32 id, const std::vector<const char*>& texts) {
    cJNAutoRefCount<ParameterSet> in(new ParameterSet);
    FillTexts(*in, texts);
    return Run(set, id, in.get());
}

// Executes command `id` with arguments as a script gives them: numbers are doubles, words are texts.
struct Argument {
    Argument(double n) : value(n) {}
    Argument(int n) : value(static_cast<double>(n)) {}
    Argument(const char* text) : value(static_cast<const cIKWString&>(cJNString(text))) {}
    cJNVariant value;
};
inline Result ExecScript(cKWCommandSystemSupport& set, uint32 id, const std::vector<Argument>& arguments) {
    cJNAutoRefCount<ParameterSet> in(new ParameterSet);
    uint32 position = 0;
    for (const Argument& a : arguments)
        in->values[position++] = a.value;
    return Run(set, id, in.get());
}

// Numbers a script may give where a 32-bit integer is wanted, none of which names one: not a
// number, the infinities, and numbers whose low 32 bits (or saturated 64) would be another value.
inline const std::vector<double>& NumbersNoInt32Holds() {
    static const std::vector<double> numbers = {std::nan(""), INFINITY, -INFINITY, 4294967296.0 + 5.0, 1e300, -1e300};
    return numbers;
}

// A command server that keeps registrations and records executed texts.
class FakeCommandServer : public cJNSystemService, public cIKWCommandServer {
public:
    FakeCommandServer() : cJNSystemService(kKWCommandServerServiceID, kKWCommandServerPriority) {}

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWCommandServerIID) {
            *out = static_cast<cIKWCommandServer*>(this);
            AddRef();
            return true;
        }
        return cJNSystemService::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }

    bool CreateCommandParameterSet(cIKWCommandParameterSet** out) override {
        *out = new ParameterSet;
        (*out)->AddRef();
        return true;
    }
    bool RegisterCommand(uint32 id, const char* name, const char*) override {
        if (id == 0 || !name || names.count(id))
            return false;
        names[id] = name;
        return true;
    }
    bool RegisterCommands(const cKWCommandInfo*, uint32) override { return true; }
    bool RegisterCommandParameterInfo(uint32, const char*) override { return true; }
    bool UnregisterCommand(uint32 id) override { return names.erase(id) != 0; }
    bool UnregisterCommands(const cKWCommandInfo*, uint32) override { return true; }
    bool GetCommandInfo(uint32 id, cIKWString& name, cIKWString*) const override {
        auto it = names.find(id);
        if (it == names.end())
            return false;
        name.FromChar(it->second.c_str());
        return true;
    }
    uint32 GetCommandID(const cIKWString&) const override { return 0; }
    uint32 GetCommandIDFromCommandString(const char*, uint32) const override { return 0; }
    bool EnumerateCommands(ivector<uint32>& ids) const override {
        for (const auto& [id, name] : names)
            ids.push_back(id);
        return true;
    }
    bool RegisterCommandGenerator(cIKWCommandGenerator*) override { return true; }
    bool UnregisterCommandGenerator(cIKWCommandGenerator*) override { return true; }
    cIKWCommandDispatcher* GetCommandDispatcher() const override { return nullptr; }
    bool SetCommandDispatcher(cIKWCommandDispatcher*) override { return true; }
    int32 ExecuteCommand(uint32, cIKWCommandParameterSet*, cIKWCommandParameterSet*) override { return 2; }
    int32 ExecuteCommand(const char* text, uint32 length, cIKWCommandParameterSet*) override {
        texts.emplace_back(length == kKWCommandTextToNul ? std::string(text) : std::string(text, length));
        return 0;
    }
    int32 ExecuteCommandFormatted(const char* format, cIKWCommandParameterSet* out, ...) override
        __attribute__((format(printf, 2, 4))) {
        char buffer[512];
        va_list args;
        va_start(args, out);
        vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        return ExecuteCommand(buffer, kKWCommandTextToNul, out);
    }
    bool ConvertStringToCommand(const char*, uint32, uint32&, cIKWCommandParameterSet**) override {
        return false;
    }
    bool ConvertCommandToString(uint32, cIKWCommandParameterSet*, cIKWString&) override { return false; }
    bool ConvertCommandOutputToString(cIKWCommandParameterSet*, cIKWString&) override { return false; }

    std::map<uint32, std::string> names;
    std::vector<std::string> texts;
};

// A framework holding a message server 2 and a fake command server; clears the command-set services
// before and after each test.
class CommandSetTest : public ::testing::Test {
protected:
    CommandSetTest() {
        KWClearCommandSetServices();
        fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        ms2 = new cKWMessageServer2;
        ms2->AddRef();
        fw->AddSystemService(ms2);
        server = new FakeCommandServer;
        server->AddRef();
        fw->AddSystemService(server);
    }
    ~CommandSetTest() override {
        KWClearCommandSetServices();
        fw->RemoveSystemService(server);
        fw->RemoveSystemService(ms2);
        cKWFramework::sSetFrameWork(nullptr);
        delete fw;
        server->Release();
        ms2->Release();
    }

    cKWFramework* fw = nullptr;
    cKWMessageServer2* ms2 = nullptr;
    FakeCommandServer* server = nullptr;
};

} // namespace cmdtest
