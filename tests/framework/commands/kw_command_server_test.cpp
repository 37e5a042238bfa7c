// The command registry and generator notification.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "util/text/jn_string.h"

namespace {

using cmdtest::CommandServerTest;

class RecordingGenerator : public cIKWCommandGenerator {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return refs > 0 ? --refs : 0; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool CommandRegistered(uint32 id, const cIKWString& name, const cIKWString&) override {
        log.push_back("+" + std::to_string(id) + " " + name.ToChar());
        return true;
    }
    bool CommandUnregistered(uint32 id, const cIKWString& name, const cIKWString&) override {
        log.push_back("-" + std::to_string(id) + " " + name.ToChar());
        return true;
    }
    uint32 refs = 0;
    std::vector<std::string> log;
};

TEST_F(CommandServerTest, RegistrationRulesAndLookupByName) {
    EXPECT_FALSE(server->RegisterCommand(0, "Zero", nullptr));
    EXPECT_FALSE(server->RegisterCommand(5, nullptr, nullptr));
    EXPECT_TRUE(server->RegisterCommand(20, "SetSpeed", "speed"));
    EXPECT_FALSE(server->RegisterCommand(20, "Other", nullptr)); // the first registration stays
    EXPECT_TRUE(server->RegisterCommand(10, "setspeed", nullptr)); // names need not be unique

    cJNString name, info;
    ASSERT_TRUE(server->GetCommandInfo(20, name, &info));
    EXPECT_STREQ(name.ToChar(), "SetSpeed");
    EXPECT_STREQ(info.ToChar(), "speed");
    EXPECT_FALSE(server->GetCommandInfo(21, name, nullptr));

    EXPECT_EQ(server->GetCommandID(cJNString("SETSPEED")), 10u); // lowest id, case ignored
    EXPECT_EQ(server->GetCommandID(cJNString("SetSpee")), 0u);
    EXPECT_EQ(server->GetCommandIDFromCommandString("  setSpeed \t", kKWCommandTextToNul), 10u);
    EXPECT_EQ(server->GetCommandIDFromCommandString("SetSpeed 3", kKWCommandTextToNul), 0u);
    EXPECT_EQ(server->GetCommandIDFromCommandString(nullptr, 0), 0u);

    EXPECT_TRUE(server->RegisterCommandParameterInfo(20, ""));
    server->GetCommandInfo(20, name, &info);
    EXPECT_STREQ(info.ToChar(), "speed"); // empty info leaves it
    EXPECT_FALSE(server->RegisterCommandParameterInfo(99, "x"));

    ivector<uint32> ids{7};
    server->EnumerateCommands(ids);
    EXPECT_EQ(ids, (ivector<uint32>{7, 10, 20}));
}

TEST_F(CommandServerTest, TablesStopAtTheFirstBlankRow) {
    const cIKWCommandServer::cKWCommandInfo rows[] = {
        {101, "One", nullptr}, {102, "Two", "x"}, {103, "", nullptr}, {104, "Four", nullptr}};
    server->RegisterCommands(rows, 4);
    ivector<uint32> ids;
    server->EnumerateCommands(ids);
    EXPECT_EQ(ids, (ivector<uint32>{101, 102}));

    const cIKWCommandServer::cKWCommandInfo gone[] = {{102, nullptr, nullptr}, {0, "End", nullptr}, {101, "One", nullptr}};
    server->UnregisterCommands(gone, 3);
    ids.clear();
    server->EnumerateCommands(ids);
    EXPECT_EQ(ids, (ivector<uint32>{101}));
}

TEST_F(CommandServerTest, GeneratorsHearOfCommandsInIdOrder) {
    for (uint32 id = 10; id >= 1; --id)
        server->RegisterCommand(id, ("C" + std::to_string(id)).c_str(), nullptr);
    RecordingGenerator generator;
    server->RegisterCommandGenerator(&generator);
    ASSERT_EQ(generator.log.size(), 10u);
    EXPECT_EQ(generator.log.front(), "+1 C1");
    EXPECT_EQ(generator.log.back(), "+10 C10");
    EXPECT_EQ(generator.refs, 1u);

    server->RegisterCommandGenerator(&generator); // once only
    EXPECT_EQ(generator.log.size(), 10u);

    generator.log.clear();
    server->RegisterCommand(11, "C11", nullptr);
    EXPECT_TRUE(server->UnregisterCommand(3));
    EXPECT_FALSE(server->UnregisterCommand(3));
    EXPECT_EQ(generator.log, (std::vector<std::string>{"+11 C11", "-3 C3"}));

    server->UnregisterCommandGenerator(&generator);
    EXPECT_EQ(generator.refs, 0u);
    server->RegisterCommand(12, "C12", nullptr);
    EXPECT_EQ(generator.log.size(), 2u);
}

// Generators are told from a copy of the set: one may leave, or change the table, while it is
// being told, and the others still hear of every command once.
TEST_F(CommandServerTest, GeneratorsMayLeaveOrChangeTheTableWhileTold) {
    struct HookGenerator : RecordingGenerator {
        bool CommandRegistered(uint32 id, const cIKWString& name, const cIKWString& info) override {
            RecordingGenerator::CommandRegistered(id, name, info);
            if (onRegistered)
                onRegistered(id);
            return true;
        }
        std::function<void(uint32)> onRegistered;
    };
    HookGenerator leaving, staying;
    leaving.onRegistered = [&](uint32) { server->UnregisterCommandGenerator(&leaving); };
    ASSERT_TRUE(server->RegisterCommandGenerator(&leaving));
    ASSERT_TRUE(server->RegisterCommandGenerator(&staying));
    ASSERT_TRUE(server->RegisterCommand(10, "Ten", nullptr));
    ASSERT_TRUE(server->RegisterCommand(11, "Eleven", nullptr));
    EXPECT_EQ(leaving.log, (std::vector<std::string>{"+10 Ten"}));
    EXPECT_EQ(leaving.refs, 0u);
    EXPECT_EQ(staying.log, (std::vector<std::string>{"+10 Ten", "+11 Eleven"}));
    server->UnregisterCommandGenerator(&staying);

    // A late generator that registers and unregisters commands while it catches up.
    HookGenerator late;
    late.onRegistered = [&](uint32 id) {
        if (id < 100)
            server->RegisterCommand(id + 1000, "More", nullptr);
        if (id == 10)
            server->UnregisterCommand(11);
    };
    ASSERT_TRUE(server->RegisterCommandGenerator(&late));
    ASSERT_FALSE(late.log.empty());
    EXPECT_EQ(late.log.front(), "+10 Ten");
    ivector<uint32> ids;
    server->EnumerateCommands(ids);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 11u), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1010u), 1);
    server->UnregisterCommandGenerator(&late);
    EXPECT_EQ(late.refs, 0u);
}

// An unregistration reaches every generator registered when it began, once, with the command's
// name, whatever the generators do while told: leave, unregister the command again or another one.
// More generators than the server tells in fixed room are told as well.
TEST_F(CommandServerTest, AnUnregistrationReachesEveryGeneratorOnceWhateverTheyDoWhileTold) {
    struct HookGenerator final : RecordingGenerator {
        bool CommandUnregistered(uint32 id, const cIKWString& name, const cIKWString& info) override {
            RecordingGenerator::CommandUnregistered(id, name, info);
            if (onUnregistered)
                onUnregistered(id);
            return true;
        }
        std::function<void(uint32)> onUnregistered;
    };
    std::vector<HookGenerator> generators(20);
    HookGenerator& leaving = generators[0];  // takes the next one with it
    HookGenerator& again = generators[2];    // unregisters the command being unregistered
    HookGenerator& another = generators[19]; // unregisters command 11 while told of 10
    leaving.onUnregistered = [&](uint32) {
        server->UnregisterCommandGenerator(&generators[0]);
        server->UnregisterCommandGenerator(&generators[1]);
    };
    again.onUnregistered = [&](uint32 id) { EXPECT_FALSE(server->UnregisterCommand(id)); };
    another.onUnregistered = [&](uint32 id) {
        if (id == 10)
            server->UnregisterCommand(11);
    };
    ASSERT_TRUE(server->RegisterCommand(10, "Ten", "x"));
    ASSERT_TRUE(server->RegisterCommand(11, "Eleven", nullptr));
    for (HookGenerator& generator : generators) {
        ASSERT_TRUE(server->RegisterCommandGenerator(&generator));
        generator.log.clear();
    }

    EXPECT_TRUE(server->UnregisterCommand(10));
    for (size_t i = 0; i < generators.size(); ++i) {
        SCOPED_TRACE(i);
        // Told of 10 in its round (the second one too, though the first took it out of the set);
        // of 11 in the round the last one started, which the two that left no longer hear of.
        const std::vector<std::string> expected =
            i < 2 ? std::vector<std::string>{"-10 Ten"} : std::vector<std::string>{"-10 Ten", "-11 Eleven"};
        EXPECT_EQ(generators[i].log, expected);
    }
    EXPECT_EQ(generators[0].refs, 0u);
    EXPECT_EQ(generators[1].refs, 0u);
    ivector<uint32> ids;
    server->EnumerateCommands(ids);
    EXPECT_TRUE(ids.empty());
    for (size_t i = 2; i < generators.size(); ++i) {
        server->UnregisterCommandGenerator(&generators[i]);
        EXPECT_EQ(generators[i].refs, 0u);
    }
}

// A generator told that a command goes can still look it up: the entry leaves the table only once
// every generator has heard. One that shuts the server down while told does not take the entry from
// under the generators told after it; it goes at the end of its round.
TEST_F(CommandServerTest, AGeneratorToldOfAnUnregistrationStillFindsTheCommand) {
    struct LookingGenerator final : RecordingGenerator {
        bool CommandUnregistered(uint32 id, const cIKWString& name, const cIKWString& info) override {
            RecordingGenerator::CommandUnregistered(id, name, info);
            cJNString found, foundInfo;
            if (server->GetCommandInfo(id, found, &foundInfo))
                seen.push_back(std::string(found.ToChar()) + "/" + foundInfo.ToChar());
            else
                seen.push_back("missing");
            seenId = server->GetCommandID(cJNString(name.ToChar()));
            ivector<uint32> ids;
            server->EnumerateCommands(ids);
            listed = ids.size();
            if (shutsDown)
                server->Shutdown();
            return true;
        }
        cKWCommandServer* server = nullptr;
        bool shutsDown = false;
        std::vector<std::string> seen;
        uint32 seenId = 0;
        size_t listed = 0;
    };
    std::vector<LookingGenerator> generators(3);
    for (LookingGenerator& generator : generators)
        generator.server = server;
    ASSERT_TRUE(server->RegisterCommand(30, "Thirty", "n"));
    ASSERT_TRUE(server->RegisterCommand(31, "ThirtyOne", nullptr));
    for (LookingGenerator& generator : generators)
        ASSERT_TRUE(server->RegisterCommandGenerator(&generator));

    EXPECT_TRUE(server->UnregisterCommand(30));
    for (const LookingGenerator& generator : generators) {
        EXPECT_EQ(generator.seen, std::vector<std::string>{"Thirty/n"});
        EXPECT_EQ(generator.seenId, 30u);
        EXPECT_EQ(generator.listed, 2u);
    }
    cJNString name;
    EXPECT_FALSE(server->GetCommandInfo(30, name, nullptr)) << "gone once all were told";
    EXPECT_FALSE(server->UnregisterCommand(30));

    generators[0].shutsDown = true;
    EXPECT_TRUE(server->UnregisterCommand(31));
    for (const LookingGenerator& generator : generators) {
        SCOPED_TRACE(&generator - generators.data());
        EXPECT_EQ(generator.log.back(), "-31 ThirtyOne");
        EXPECT_EQ(generator.refs, 0u) << "the shutdown let go of every generator";
    }
    ivector<uint32> ids;
    server->EnumerateCommands(ids);
    EXPECT_TRUE(ids.empty());
}

TEST_F(CommandServerTest, AnswersItsInterfaceIds) {
    for (uint32 iid : {kIKWCommandServerIID, kIKWCommandServerIID2}) {
        cJNAutoRefCount<cIKWCommandServer> face;
        ASSERT_TRUE(server->QueryInterface(iid, face.AsPPVoidParam()));
        EXPECT_EQ(face.get(), static_cast<cIKWCommandServer*>(server));
    }
    cJNAutoRefCount<cIKWCommandServer> viaFramework;
    ASSERT_TRUE(fw->GetSystemService(kKWCommandServerServiceID, kIKWCommandServerIID, viaFramework.AsPPVoidParam()));
    EXPECT_EQ(viaFramework.get(), static_cast<cIKWCommandServer*>(server));
}

} // namespace
