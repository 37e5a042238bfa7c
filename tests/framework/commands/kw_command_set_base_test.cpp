#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_set_test_support.h"
#include "framework/commands/kw_command_server_service.h"
#include "framework/commands/kw_misc_command_set.h"
#include "framework/commands/kw_tool_command_set.h"
#include "framework/commands/kw_window_command_set.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_delimited_text.h"

using namespace cmdtest;

namespace {

std::vector<std::string> Split(const cJNString& text) {
    cJNString fields[32];
    uint32 count = 32;
    EXPECT_TRUE(JNParseDelimitedText(text.ToChar(), text.Strlen(), ' ', fields, count));
    std::vector<std::string> out;
    for (uint32 i = 0; i < count; ++i)
        out.push_back(fields[i].str());
    return out;
}

std::vector<cJNString> Strings(std::initializer_list<const char*> texts) {
    std::vector<cJNString> out;
    for (const char* t : texts)
        out.emplace_back(t);
    return out;
}

} // namespace

TEST(CommandSetBase, QueryInterfaceAndReleaseFollowTheObjectModel) {
    auto* set = new cKWToolCommandSystemSupport;
    void* out = nullptr;
    EXPECT_FALSE(set->QueryInterface(1, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(set->QueryInterface(kIKWMessageTarget2IID, &out));
    EXPECT_EQ(out, static_cast<cIKWMessageTarget2*>(set));
    EXPECT_EQ(set->AddRef(), 2u);
    EXPECT_EQ(set->Release(), 1u);
    EXPECT_EQ(set->Release(), 0u); // destroyed; ASan reports a leak otherwise
}

TEST(CommandSetBase, ArgumentStringQuotesSoThatTheSplitterGivesTheElementsBack) {
    struct Case {
        std::vector<cJNString> in;
        const char* text;
        std::vector<std::string> split;
    } cases[] = {
        {Strings({"a", "", "b c"}), "a \"\" \"b c\"", {"a", "", "b c"}},
        {Strings({"", "x"}), "\"\" x", {"", "x"}},
        {Strings({"tab\there"}), "\"tab\there\"", {"tab\there"}},
        {Strings({"say \"hi\" now"}), "\"say \"hi\" now\"", {"say \"hi\" now"}},
        {Strings({"a\"b\"c", "d"}), "a\"b\"c d", {"a\"b\"c", "d"}},
        // Quoted by the caller: written as it is, and split back without its quotes.
        {Strings({"\"already quoted\""}), "\"already quoted\"", {"already quoted"}},
    };
    for (const Case& c : cases) {
        cJNString out("keep:");
        ASSERT_TRUE(ConvertStringArrayToArgumentString(c.in, out)) << c.text;
        EXPECT_EQ(out.str(), std::string("keep:") + c.text);
        cJNString text(c.text);
        EXPECT_EQ(Split(text), c.split) << c.text;
    }
}

TEST(CommandSetBase, ArgumentStringRefusesElementsThatWouldSplitDifferently) {
    for (const char* bad : {"odd \" quote", "x\"y", "\"hi there\" you", "a \"b c\" d"}) {
        cJNString out("unchanged");
        uint32 index = 99;
        EXPECT_FALSE(ConvertStringArrayToArgumentString(Strings({"fine", bad}), out, &index)) << bad;
        EXPECT_EQ(index, 1u);
        EXPECT_EQ(out.str(), "unchanged");
    }
}

TEST(CommandSetBase, ArgumentStringKeepsAnElementWithALineFeedWholeForTheScriptSplitter) {
    // A script's argument text is split as a command line, which ends an argument at a line feed as
    // at a blank or tab.
    const std::vector<cJNString> elements = Strings({"first", "two\nlines", "last"});
    cJNString text;
    ASSERT_TRUE(ConvertStringArrayToArgumentString(elements, text));
    EXPECT_EQ(text.str(), "first \"two\nlines\" last");
    cJNCmdLine words(text.ToChar());
    ASSERT_EQ(words.argc(), 3);
    EXPECT_STREQ(words.argv(1), "two\nlines");
    EXPECT_STREQ(words.argv(2), "last");
}

TEST(CommandSetBase, ParametersToStringsAppendsFromTheFirstIdAndLeavesTheStatusOut) {
    cJNAutoRefCount<ParameterSet> set(new ParameterSet);
    FillTexts(*set, {"p0", "p1", "p2", "p3", "p4", "p5"});
    set->values[4] = cJNVariant(int32(-7));
    set->SetStatusParameterValue(1);
    std::vector<cJNString> out = Strings({"before"});
    ConvertCommandParametersToStringArray(*set, 3, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].str(), "before");
    EXPECT_EQ(out[1].str(), "p3");
    EXPECT_EQ(out[2].str(), "-7");
    EXPECT_EQ(out[3].str(), "p5");
}

TEST(CommandSetBase, OnlyTheDispatchersMessagesAreTakenAsCommands) {
    cJNAutoRefCount<ParameterSet> in(new ParameterSet);
    cJNAutoRefCount<ParameterSet> out(new ParameterSet);
    // A standard message of a command's type, as a script's "SendMessage" makes it: its words are
    // numbers and must not be read as parameter sets.
    cJNAutoRefCount<cJNMessage2Standard> plain(new cJNMessage2Standard);
    plain->SetType(kKWMiscCommandGetAppState);
    plain->SetData1(0x1234);
    plain->SetData2(0x5678);
    cIKWCommandParameterSet* a = nullptr;
    cIKWCommandParameterSet* b = nullptr;
    EXPECT_FALSE(cKWCommandSystemSupport::GetCommandParameterSets(plain, a, b));
    cJNAutoRefCount<cKWMiscCommandSystemSupport> misc(new cKWMiscCommandSystemSupport);
    EXPECT_TRUE(misc->DoMessage(plain)); // nothing happens, and nothing crashes

    cJNAutoRefCount<CommandMessage> command(new CommandMessage);
    command->SetType(kKWMiscCommandGetAppState);
    command->SetVoid1(static_cast<cIKWCommandParameterSet*>(in.get()));
    command->SetVoid2(static_cast<cIKWCommandParameterSet*>(out.get()));
    ASSERT_TRUE(cKWCommandSystemSupport::GetCommandParameterSets(command, a, b));
    EXPECT_EQ(a, in.get());
    EXPECT_EQ(b, out.get());
}

class CommandSetRegistrationTest : public CommandSetTest {};

TEST_F(CommandSetRegistrationTest, EachSetRegistersItsCommandsOnceAndUnregistersThem) {
    struct SetCase {
        cKWCommandSystemSupport* set;
        uint32 count;
        uint32 id;
        const char* name;
    } sets[] = {
        {new cKWWinCommandSystemSupport, 14, kKWWinCommandSelectListboxItem, "KWWinSelectListboxItem"},
        {new cKWToolCommandSystemSupport, 7, kKWToolCommandPlaceNetworkIntersection,
         "PlaceNetworkIntersection"},
        {new cKWMiscCommandSystemSupport, 35, kKWMiscCommandGetPopupModalDialogsEnabled,
         "GetPopupModalDialogsEnabled"},
    };
    for (SetCase& c : sets) {
        c.set->AddRef();
        ASSERT_TRUE(c.set->Init());
        EXPECT_EQ(server->names.size(), c.count);
        EXPECT_EQ(server->names[c.id], c.name);
        EXPECT_EQ(ms2->GetNotificationCount(c.id), 1u);
        EXPECT_TRUE(c.set->Init()); // a second Init changes nothing
        EXPECT_EQ(ms2->GetNotificationCount(c.id), 1u);
        EXPECT_TRUE(c.set->IsInitialised());
        ASSERT_TRUE(c.set->Shutdown());
        EXPECT_TRUE(server->names.empty());
        EXPECT_EQ(ms2->GetNotificationCount(c.id), 0u);
        EXPECT_TRUE(c.set->Shutdown());
        EXPECT_FALSE(c.set->IsInitialised());
        c.set->Release();
    }
}

TEST_F(CommandSetRegistrationTest, ASecondInstanceLeavesTheFirstsCommandsRegistered) {
    // The second set finds every id taken; shutting it down must not take the first set's commands
    // away, and the first still unregisters them at its own shutdown.
    cJNAutoRefCount<cKWCommandSystemSupport> sets[][2] = {
        {new cKWToolCommandSystemSupport, new cKWToolCommandSystemSupport},
        {new cKWMiscCommandSystemSupport, new cKWMiscCommandSystemSupport},
    };
    for (auto& pair : sets) {
        ASSERT_TRUE(pair[0]->Init());
        const size_t count = server->names.size();
        ASSERT_GT(count, 0u);
        ASSERT_TRUE(pair[1]->Init());
        ASSERT_TRUE(pair[1]->Shutdown());
        EXPECT_EQ(server->names.size(), count);
        ASSERT_TRUE(pair[0]->Shutdown());
        EXPECT_TRUE(server->names.empty());
    }
}

TEST_F(CommandSetRegistrationTest, CommandsReachTheSetThroughMessageServer2) {
    cJNAutoRefCount<cKWMiscCommandSystemSupport> misc(new cKWMiscCommandSystemSupport);
    misc->Init();
    cJNAutoRefCount<ParameterSet> in(new ParameterSet);
    cJNAutoRefCount<ParameterSet> out(new ParameterSet);
    FillTexts(*in, {"3", "3"});
    cJNAutoRefCount<CommandMessage> command(new CommandMessage);
    command->SetType(kKWMiscCommandGetRandomInteger);
    command->SetVoid1(static_cast<cIKWCommandParameterSet*>(in.get()));
    command->SetVoid2(static_cast<cIKWCommandParameterSet*>(out.get()));
    ms2->MessageSend(command);
    EXPECT_EQ(out->Text(0), "3");
    misc->Shutdown();
}

TEST_F(CommandSetRegistrationTest, VX9GetIsInCityFollowsTheInstalledCity) {
    EXPECT_FALSE(VX9GetIsInCity());
    struct NoCity : cIKWCommandCity {
        int32 GetCellCountX() const override { return 1; }
        int32 GetCellCountZ() const override { return 1; }
        cIKWCommandNetworkTool* GetNetworkTool(int32) override { return nullptr; }
        bool HasLotConfiguration(uint32) const override { return false; }
        bool PlaceLot(uint32, float, float, float, int32, bool, VX9Rect<int32>&) override { return false; }
    } city;
    cKWCommandSetServices services;
    services.city = &city;
    KWSetCommandSetServices(services);
    EXPECT_TRUE(VX9GetIsInCity());
}

// The sets behind the real command server, its string generator and its dispatcher.
TEST(CommandSetsWithTheCommandServer, CommandTextReachesTheSetsAndStatusesComeBack) {
    KWClearCommandSetServices();
    auto* fw = new cKWFramework;
    cKWFramework::sSetFrameWork(fw);
    cJNAutoRefCount<cKWMessageServer2> ms2(new cKWMessageServer2);
    fw->AddSystemService(ms2);
    cJNAutoRefCount<cKWCommandServer> server(new cKWCommandServer);
    fw->AddSystemService(server);
    server->Init();
    {
        cJNAutoRefCount<cKWMiscCommandSystemSupport> misc(new cKWMiscCommandSystemSupport);
        cJNAutoRefCount<cKWToolCommandSystemSupport> tool(new cKWToolCommandSystemSupport);
        misc->Init();
        tool->Init();
        cIKWCommandParameterSet* out = nullptr;
        ASSERT_TRUE(server->CreateCommandParameterSet(&out));
        EXPECT_EQ(server->ExecuteCommand("GetRandomInteger 4 4", kKWCommandTextToNul, out), 0);
        EXPECT_EQ((*out)[0].GetValSint32(), 4);
        EXPECT_EQ(server->ExecuteCommand("getdirectory Attic", kKWCommandTextToNul, out), 1);
        EXPECT_EQ(server->ExecuteCommand("Demolish 0 0 3 3", kKWCommandTextToNul, out), 2); // no city
        EXPECT_EQ(server->ExecuteCommand("WaitForMessage2 0x4444 me", kKWCommandTextToNul, out), 1);
        // A script sending a message of a command's type is refused.
        EXPECT_EQ(server->ExecuteCommand("SendMessage 0x2BB48D41 send 1 2", kKWCommandTextToNul, out), 2);
        out->Release();
        tool->Shutdown();
        misc->Shutdown();
    }
    server->Shutdown();
    fw->RemoveSystemService(server);
    fw->RemoveSystemService(ms2);
    cKWFramework::sSetFrameWork(nullptr);
    delete fw;
}
