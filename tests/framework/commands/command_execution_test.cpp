// Running commands from text and by id through the message-to-command dispatcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_support.h"
#include "framework/commands/kw_message2_command_dispatcher.h"
#include "framework/commands/kw_string_command_generator.h"
#include "util/text/jn_string.h"

namespace {

using cmdtest::CommandServerTest;

constexpr uint32 kEcho = 0x1001;
constexpr uint32 kSilent = 0x1002;
constexpr uint32 kUnhandled = 0x1003;
constexpr uint32 kInner = 0x1004;

std::string TextOf(cIKWVariant& value) {
    cJNString s;
    value.GetValString(s);
    return std::string(s.ToChar(), s.Strlen());
}

class CommandExecutionTest : public CommandServerTest {
protected:
    CommandExecutionTest() {
        AddCommand(kEcho, "Echo");
        AddCommand(kSilent, "Silent");
        AddCommand(kInner, "Inner");
        server->RegisterCommand(kUnhandled, "Nobody", nullptr);
    }
};

TEST_F(CommandExecutionTest, TextBecomesStringArgumentsAndOutputsComeBack) {
    std::vector<std::string> seen;
    std::vector<uint16> types;
    handler.onCommand = [&](uint32 id, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out) {
        ASSERT_EQ(id, kEcho);
        for (uint32 p = in->GetFirstParameterID(); p != kKWCommandNoParameterID; p = in->GetNextParameterID(p)) {
            seen.push_back(std::to_string(p) + "=" + TextOf((*in)[p]));
            types.push_back((*in)[p].GetType());
        }
        out->SetParameter(0, cJNVariant(int32(5)));
        out->SetParameter(1, cJNVariant(0.5));
        cJNVariant phrase;
        phrase.SetValString(cJNString("a b"));
        out->SetParameter(2, phrase);
        out->SetStatusParameterValue(kKWCommandStatusNotYet);
    };
    auto out = NewSet();
    EXPECT_EQ(server->ExecuteCommand("  eCHO 42 \"two words\" 0x1F ", kKWCommandTextToNul, out), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"0=42", "1=two words", "2=0x1F"}));
    for (uint16 t : types)
        EXPECT_EQ(t, tagJNVariant::Text); // quoting alone never changes a value's type

    cJNString text;
    server->ConvertCommandOutputToString(out, text);
    EXPECT_STREQ(text.ToChar(), "5 0.5 \"a b\" 1");
}

TEST_F(CommandExecutionTest, ByIdWithSetsOfSeveralTypes) {
    handler.onCommand = [&](uint32, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out) {
        const int32 sum = (*in)[0].GetValSint32() + static_cast<int32>((*in)[1].GetValFloat64());
        out->SetParameter(0, cJNVariant(sum));
        out->SetParameter(1, cJNVariant(!(*in)[2].GetValBool()));
        out->SetStatusParameterValue(in->CompareParameterString(kKWCommandAnyParameterID, "yes", false) ? 0 : 1);
    };
    auto in = NewSet();
    in->AppendParameter(cJNVariant(uint32(40)));
    in->AppendParameter(cJNVariant(2.75));
    in->AppendParameter(cJNVariant(true));
    cJNVariant word;
    word.SetValString(cJNString("YES"));
    in->AppendParameter(word);
    auto out = NewSet();
    EXPECT_EQ(server->ExecuteCommand(kEcho, in, out), 0);
    EXPECT_EQ((*out)[0].GetValSint32(), 42);
    EXPECT_EQ((*out)[0].GetType(), tagJNVariant::Sint32);
    EXPECT_FALSE((*out)[1].GetValBool());
    EXPECT_EQ((*out)[kKWCommandStatusParameterID].GetValSint32(), 0);
}

TEST_F(CommandExecutionTest, StatusOfHandledUnhandledAndMissingCommands) {
    // Handled without setting a status: done.
    auto out = NewSet();
    EXPECT_EQ(server->ExecuteCommand(kSilent, nullptr, out), kKWCommandStatusDone);
    EXPECT_EQ((*out)[kKWCommandStatusParameterID].GetValSint32(), kKWCommandStatusDone);

    // Registered, but no handler takes it up: failed, in the result and in the output set.
    out = NewSet();
    EXPECT_EQ(server->ExecuteCommand("Nobody now", kKWCommandTextToNul, out), kKWCommandStatusFailed);
    EXPECT_EQ((*out)[kKWCommandStatusParameterID].GetValSint32(), kKWCommandStatusFailed);
    EXPECT_EQ(server->ExecuteCommand(kUnhandled, nullptr, nullptr), kKWCommandStatusFailed);
    EXPECT_EQ(handler.calls, 1);

    // A spectator that receives every message does not count as a handler.
    cmdtest::Handler spectator;
    spectator.spectator = true;
    ms2->AddNotification(&spectator, 0);
    EXPECT_EQ(server->ExecuteCommand(kUnhandled, nullptr, nullptr), kKWCommandStatusFailed);
    EXPECT_EQ(spectator.seen, 1);
    ms2->RemoveNotification(&spectator, 0);
}

TEST_F(CommandExecutionTest, NullSetsGetEmptyStandIns) {
    int32 inputCount = -1, outputCount = -1;
    handler.onCommand = [&](uint32, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out) {
        ASSERT_NE(in, nullptr);
        ASSERT_NE(out, nullptr);
        inputCount = static_cast<int32>(in->GetParameterCount());
        outputCount = static_cast<int32>(out->GetParameterCount());
        out->SetStatusParameterValue(kKWCommandStatusNotYet);
    };
    EXPECT_EQ(server->ExecuteCommand(kEcho, nullptr, nullptr), kKWCommandStatusNotYet);
    EXPECT_EQ(server->ExecuteCommand(kEcho, nullptr, nullptr), kKWCommandStatusNotYet);
    EXPECT_EQ(inputCount, 0); // nothing left over from the previous execution
    EXPECT_EQ(outputCount, 0);
}

TEST_F(CommandExecutionTest, NestedExecutionKeepsTheOuterSets) {
    int32 innerResult = -1;
    std::string outerArgAfter;
    uint32 outerIdAfter = 0;
    handler.onCommand = [&](uint32 id, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out) {
        if (id == kInner) {
            out->SetParameter(0, cJNVariant(int32(99)));
            out->SetStatusParameterValue(kKWCommandStatusFailed);
            return;
        }
        out->SetStatusParameterValue(kKWCommandStatusNotYet);
        out->SetParameter(0, cJNVariant(int32(7)));
        // Both with null sets (the dispatcher's stand-ins) and with text.
        innerResult = server->ExecuteCommand(kInner, nullptr, nullptr);
        server->ExecuteCommand("Inner x y", kKWCommandTextToNul, nullptr);
        outerIdAfter = id;
        outerArgAfter = TextOf((*in)[0]);
    };
    // Outer with null sets too: its stand-in output must survive the nested commands.
    cKWMessage2CommandDispatcher* dispatcher = nullptr;
    ASSERT_NE(server->GetCommandDispatcher(), nullptr);
    dispatcher = static_cast<cKWMessage2CommandDispatcher*>(server->GetCommandDispatcher());
    EXPECT_EQ(dispatcher->ExecuteCommand(kEcho, nullptr, nullptr), kKWCommandStatusNotYet);

    auto out = NewSet();
    EXPECT_EQ(server->ExecuteCommand("Echo outer", kKWCommandTextToNul, out), kKWCommandStatusNotYet);
    EXPECT_EQ(innerResult, kKWCommandStatusFailed);
    EXPECT_EQ(outerIdAfter, kEcho);
    EXPECT_EQ(outerArgAfter, "outer");
    EXPECT_EQ((*out)[0].GetValSint32(), 7);
    EXPECT_EQ((*out)[kKWCommandStatusParameterID].GetValSint32(), kKWCommandStatusNotYet);
}

// A second target of the same command, called after the first has run a nested command by text,
// still reads the outer command's id and arguments.
TEST_F(CommandExecutionTest, LaterTargetsOfACommandSeeItsSetsAfterANestedCommand) {
    cmdtest::Handler second;
    ms2->AddNotification(&second, kEcho);
    uint32 secondId = 0;
    std::string secondArg;
    second.onCommand = [&](uint32 id, cIKWCommandParameterSet* in, cIKWCommandParameterSet*) {
        secondId = id;
        secondArg = TextOf((*in)[0]);
    };
    handler.onCommand = [&](uint32 id, cIKWCommandParameterSet*, cIKWCommandParameterSet* out) {
        if (id != kEcho)
            return;
        ms2->RemoveNotification(&second, kEcho); // still called for this execution
        server->ExecuteCommand("Inner nested", kKWCommandTextToNul, nullptr);
        out->SetStatusParameterValue(kKWCommandStatusNotYet);
    };
    auto out = NewSet();
    EXPECT_EQ(server->ExecuteCommand("Echo outer", kKWCommandTextToNul, out), kKWCommandStatusNotYet);
    EXPECT_EQ(secondId, kEcho);
    EXPECT_EQ(secondArg, "outer");
    EXPECT_EQ(second.calls, 1);
}

// A command that shuts the command server down, or takes its dispatcher away, while it runs: its
// status still comes back, its arguments stay readable, and later executions fail cleanly.
TEST_F(CommandExecutionTest, ACommandMayStopTheServerOrItsDispatcherWhileItRuns) {
    std::string argAfter;
    handler.onCommand = [&](uint32 id, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out) {
        if (id == kEcho) {
            server->UnregisterCommand(kEcho);
            server->Shutdown();
            argAfter = TextOf((*in)[0]);
        } else {
            server->SetCommandDispatcher(nullptr);
        }
        out->SetStatusParameterValue(kKWCommandStatusNotYet);
    };
    EXPECT_EQ(server->ExecuteCommand(kSilent, nullptr, nullptr), kKWCommandStatusNotYet);
    EXPECT_EQ(server->ExecuteCommand(kSilent, nullptr, nullptr), kKWCommandStatusFailed);
    server->Shutdown();
    server->Init();
    ASSERT_TRUE(server->RegisterCommand(kEcho, "Echo", nullptr));
    ASSERT_TRUE(server->RegisterCommand(kSilent, "Silent", nullptr));

    EXPECT_EQ(server->ExecuteCommand("Echo arg", kKWCommandTextToNul, nullptr), kKWCommandStatusNotYet);
    EXPECT_EQ(argAfter, "arg");
    EXPECT_EQ(server->ExecuteCommand("Silent", kKWCommandTextToNul, nullptr), kKWCommandStatusFailed);
    EXPECT_EQ(server->ExecuteCommand(kSilent, nullptr, nullptr), kKWCommandStatusFailed);
    EXPECT_EQ(handler.calls, 2);
}

TEST_F(CommandExecutionTest, EndlessRecursionEndsInFailure) {
    int depth = 0;
    handler.onCommand = [&](uint32, cIKWCommandParameterSet*, cIKWCommandParameterSet* out) {
        ++depth;
        out->SetStatusParameterValue(server->ExecuteCommand(kEcho, nullptr, nullptr));
    };
    EXPECT_EQ(server->ExecuteCommand(kEcho, nullptr, nullptr), kKWCommandStatusFailed);
    EXPECT_EQ(depth, static_cast<int>(cKWMessage2CommandDispatcher::kMaxNestingDepth));
}

TEST_F(CommandExecutionTest, BadTextFailsWithAReason) {
    auto* generator = server->GetStringCommandGenerator();
    ASSERT_NE(generator, nullptr);
    struct Case {
        std::string text;
        eCommandTextError error;
    };
    const Case cases[] = {
        {"", eCommandTextError::kEmpty},
        {" \t ", eCommandTextError::kEmpty},
        {"NoSuchCommand 1 2", eCommandTextError::kUnknownCommand},
        {"Echo " + std::string(kMaxCommandTextLength, 'z'), eCommandTextError::kTooLong},
        {std::string("Echo a\0b", 8), eCommandTextError::kEmbeddedNul},
    };
    for (const auto& c : cases) {
        auto out = NewSet();
        EXPECT_EQ(server->ExecuteCommand(c.text.data(), static_cast<uint32>(c.text.size()), out),
                  kKWCommandStatusFailed);
        EXPECT_EQ(generator->GetLastError(), c.error) << generator->GetLastErrorText();
        EXPECT_EQ(out->GetParameter(kKWCommandStatusParameterID), nullptr) << "not sent: output untouched";
        uint32 id = 123;
        cIKWCommandParameterSet* set = nullptr;
        EXPECT_FALSE(server->ConvertStringToCommand(c.text.data(), static_cast<uint32>(c.text.size()), id, &set));
        EXPECT_EQ(id, 0u);
        EXPECT_EQ(set, nullptr);
    }
    EXPECT_EQ(handler.calls, 0);
}

// Text with a length comes from buffers that need not end in a NUL (a network read, a slice of a
// script's text): nothing past the length is read, and what the length cuts off is not part of it.
TEST_F(CommandExecutionTest, TextWithALengthIsReadOnlyUpToIt) {
    struct Case {
        std::string text;
        uint32 length;
        int32 status;
        uint32 arguments;
    };
    const Case cases[] = {
        {"Echo", 4, kKWCommandStatusDone, 0},
        {"Echo a b", 8, kKWCommandStatusDone, 2},
        {"Echo a b", 6, kKWCommandStatusDone, 1},
        {"Echo \"a b\" c", 9, kKWCommandStatusDone, 1}, // cut inside the quotes
        {"Echo \"", 6, kKWCommandStatusDone, 1},
        {"Echoes", 4, kKWCommandStatusDone, 0},
        {"   \t", 4, kKWCommandStatusFailed, 0},
        {"Echo", 0, kKWCommandStatusFailed, 0},
    };
    uint32 arguments = 0;
    handler.onCommand = [&](uint32, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out) {
        arguments = in->GetParameterCount();
        out->SetStatusParameterValue(kKWCommandStatusDone);
    };
    for (const Case& c : cases) {
        // Exactly `length` bytes on the heap, no terminator after them.
        std::vector<char> exact(c.text.begin(), c.text.begin() + c.length);
        const char* data = exact.empty() ? c.text.data() : exact.data();
        arguments = 0;
        EXPECT_EQ(server->ExecuteCommand(data, c.length, nullptr), c.status) << c.text << " / " << c.length;
        EXPECT_EQ(arguments, c.arguments) << c.text << " / " << c.length;
        const uint32 id = server->GetCommandIDFromCommandString(data, c.length);
        EXPECT_EQ(id, c.status == kKWCommandStatusDone && c.arguments == 0 ? kEcho : 0u) << c.text;
    }
}

TEST_F(CommandExecutionTest, CommandsConvertToTextAndBack) {
    auto in = NewSet();
    for (const char* v : {"12", "two words", "", "say \"hi\"", "\t"}) {
        cJNVariant value;
        value.SetValString(cJNString(v));
        in->AppendParameter(value);
    }
    in->AppendParameter(cJNVariant(int32(-3)));
    cJNString text;
    ASSERT_TRUE(server->ConvertCommandToString(kEcho, in, text));
    EXPECT_STREQ(text.ToChar(), "Echo 12 \"two words\" \"\" \"say \"\"hi\"\"\" \"\t\" -3");

    uint32 id = 0;
    cJNAutoRefCount<cIKWCommandParameterSet> back;
    ASSERT_TRUE(server->ConvertStringToCommand(text.ToChar(), text.Strlen(), id, back.AsPPTypeParam()));
    EXPECT_EQ(id, kEcho);
    ASSERT_EQ(back->GetParameterCount(), in->GetParameterCount());
    for (uint32 p = 0; p < in->GetParameterCount(); ++p)
        EXPECT_EQ(TextOf((*back)[p]), TextOf((*in)[p])) << p;

    EXPECT_FALSE(server->ConvertCommandToString(0x7777, in, text));
    EXPECT_STREQ(text.ToChar(), "");
    ASSERT_TRUE(server->ConvertCommandToString(kEcho, nullptr, text));
    EXPECT_STREQ(text.ToChar(), "Echo");
    server->ConvertCommandOutputToString(nullptr, text);
    EXPECT_STREQ(text.ToChar(), "");
}

TEST_F(CommandExecutionTest, FormattedTextTreatsArgumentsAsData) {
    std::vector<std::string> seen;
    handler.onCommand = [&](uint32, cIKWCommandParameterSet* in, cIKWCommandParameterSet*) {
        seen.clear();
        for (uint32 p = 0; p < in->GetParameterCount(); ++p)
            seen.push_back(TextOf((*in)[p]));
    };
    // Outside text goes in as an argument: its % signs are not formatting.
    EXPECT_EQ(server->ExecuteCommandFormatted("Echo %d %s", nullptr, 7, "%s%n%x"), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"7", "%s%n%x"}));

    // A long text runs whole instead of being cut at a buffer size.
    const std::string longArg(600, 'q');
    EXPECT_EQ(server->ExecuteCommandFormatted("Echo %s end", nullptr, longArg.c_str()), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{longArg, "end"}));

    const std::string tooLong(kMaxCommandTextLength, 'q');
    EXPECT_EQ(server->ExecuteCommandFormatted("Echo %s", nullptr, tooLong.c_str()), kKWCommandStatusFailed);
    EXPECT_EQ(server->ExecuteCommandFormatted("%s", nullptr, ""), kKWCommandStatusFailed);
}

TEST_F(CommandExecutionTest, NothingRunsWithoutDispatcherOrAfterShutdown) {
    handler.onCommand = [](uint32, cIKWCommandParameterSet*, cIKWCommandParameterSet* out) {
        out->SetStatusParameterValue(0);
    };
    cJNAutoRefCount<cIKWCommandDispatcher> saved(server->GetCommandDispatcher());
    server->SetCommandDispatcher(nullptr);
    auto out = NewSet();
    out->SetParameter(7, cJNVariant(int32(70)));
    EXPECT_EQ(server->ExecuteCommand(kEcho, nullptr, out), kKWCommandStatusFailed);
    EXPECT_EQ(server->ExecuteCommand("Echo", kKWCommandTextToNul, out), kKWCommandStatusFailed);
    // Not sent: nothing is written into the caller's set.
    EXPECT_EQ(out->GetParameter(kKWCommandStatusParameterID), nullptr);
    EXPECT_EQ(out->GetParameterCount(), 1u);
    server->SetCommandDispatcher(saved);
    EXPECT_EQ(server->ExecuteCommand(kEcho, nullptr, nullptr), kKWCommandStatusDone);

    server->Shutdown();
    EXPECT_EQ(server->ExecuteCommand(kEcho, nullptr, out), kKWCommandStatusFailed);
    EXPECT_EQ(server->ExecuteCommand("Echo", kKWCommandTextToNul, out), kKWCommandStatusFailed);
    EXPECT_EQ(server->ExecuteCommandFormatted("Echo %d", out, 1), kKWCommandStatusFailed);
    EXPECT_EQ(out->GetParameter(kKWCommandStatusParameterID), nullptr);

    EXPECT_EQ(server->GetCommandID(cJNString("Echo")), 0u);
    EXPECT_EQ(handler.calls, 1);
}

TEST(CommandDispatcher, WithoutAMessageServerNothingIsSentOrWritten) {
    ASSERT_EQ(JNGetFramework(), nullptr);
    cJNAutoRefCount<cKWMessage2CommandDispatcher> lone(new cKWMessage2CommandDispatcher);
    cJNAutoRefCount<cIKWCommandParameterSet> out(new cKWCommandParameterSet);
    EXPECT_EQ(lone->ExecuteCommand(kEcho, nullptr, out), kKWCommandStatusFailed);
    EXPECT_EQ(out->GetParameter(kKWCommandStatusParameterID), nullptr);
    EXPECT_EQ(out->GetParameterCount(), 0u);
}

} // namespace
