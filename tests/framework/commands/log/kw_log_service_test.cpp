#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/commands/log/log_test_support.h"
#include "largest_allocation.h"

namespace {

using namespace nKWLog;
using logtest::LogServiceTest;
using logtest::RecordingStream;

TEST_F(LogServiceTest, LinesReachEachBackEndAtItsOwnLevels) {
    Start();
    RecordingStream* all = Attach("All");
    RecordingStream* quiet = Attach("Quiet");
    ASSERT_TRUE(service->SetOutputLevel("Quiet", nullptr, 0));
    ASSERT_TRUE(service->SetOutputLevel("Quiet", "Render", 3));
    EXPECT_FALSE(service->SetOutputLevel("Missing", nullptr, 0));

    service->OutputLevel("Render", 2, "draw %d\n", 1);
    service->OutputLevel("render", 3, "draw %d\n", 2); // the group's threshold, whatever its case
    service->Output("Sound", "play %s\n", "bell");

    EXPECT_EQ(all->Text(), "Render: draw 1\nrender: draw 2\nSound: play bell\n");
    EXPECT_EQ(quiet->Text(), "Render: draw 1\n");
    // Group names are kept as written.
    EXPECT_EQ(service->GroupList(), (tNameSet{"Render", "Sound", "render"}));
}

// A line that no back end shows is dropped before it is formatted: a long one costs nothing. Its
// group is still listed; a back end whose threshold passes gets it, also with more back ends than
// are asked before formatting.
TEST_F(LogServiceTest, ALineNoBackEndShowsIsNotFormatted) {
    Start();
    RecordingStream* quiet = Attach("Quiet");
    ASSERT_TRUE(service->SetOutputLevel(nullptr, nullptr, 2));
    ASSERT_TRUE(service->SetOutputLevel(nullptr, "Sim", 1));
    service->OutputLevel("Sim", 5, "warm up %d\n", 0); // the group is noted once
    const auto hiddenLine = [&] { service->OutputLevel("SIM", 1, "tick %*d\n", 100000, 7); };
    const int64_t hidden = AllocatedBytes(hiddenLine);
    if (hidden >= 0)
        EXPECT_LT(hidden, 1000) << "nothing was formatted";
    EXPECT_EQ(quiet->Text(), "");
    EXPECT_EQ(service->GroupList(), (tNameSet{"Sim", "SIM"}));

    ASSERT_TRUE(service->SetOutputLevel("Quiet", "sim", 2));
    const int64_t shown = AllocatedBytes(hiddenLine);
    if (shown >= 0)
        EXPECT_GT(shown, 100000) << "a line shown is formatted";
    EXPECT_EQ(quiet->Text().size(), std::string("SIM: ").size() + 1024) << "cut after formatting";

    std::vector<RecordingStream*> more;
    for (int i = 0; i < 9; ++i)
        more.push_back(Attach(("More" + std::to_string(i)).c_str()));
    ASSERT_TRUE(service->SetOutputLevel("More8", nullptr, 9));
    service->OutputLevel("Sim", 8, "late\n");
    EXPECT_EQ(more[8]->Text(), "Sim: late\n");
    EXPECT_EQ(more[0]->Text(), "");
}

TEST_F(LogServiceTest, ServiceThresholdsReachBackEndsAttachedLater) {
    Start();
    service->SetOutputLevel(nullptr, nullptr, 5);
    service->SetOutputLevel(nullptr, "Net", 1);
    RecordingStream* later = Attach("Later");
    cJNAutoRefCount<cIOutputBackEnd> backEnd;
    ASSERT_TRUE(service->GetOutputBackEnd("Later", backEnd.AsPPTypeParam()));
    EXPECT_EQ(backEnd->GetOutputLevel("Other"), 5);
    EXPECT_EQ(backEnd->GetOutputLevel("NET"), 1);
    service->OutputLevel("Net", 1, "hidden\n");
    service->OutputLevel("Net", 0, "shown\n");
    EXPECT_EQ(later->Text(), "Net: shown\n");
}

TEST_F(LogServiceTest, LevelSwitchesFromTheCommandLine) {
    struct Case {
        const char* commandLine;
        int32 defaultThreshold;
        const char* group;
        int32 groupThreshold; // of `group`; the default when the switch set no entry for it
    };
    const Case cases[] = {
        {"game -logLevel:debug", 8, "Render", 8},
        {"game -filterLevel:none", kAllLevels, "Render", kAllLevels},
        {"game -filterLevel:all", 0, "Render", 0},
        {"game -logLevel:none", 0, "Render", 0},
        {"game -logLevel:7", 8, "Render", 8},
        // A later token for all groups removes earlier group entries.
        {"game -logLevel:Render=none:debug", 8, "Render", 8},
        {"game -logLevel:debug:Render=none", 8, "render", 0},
        {"game -logLevel:Render=2::Sound=errors", kAllLevels, "Sound", 2},
        {"game -logLevel:Render=2::Sound=errors", kAllLevels, "Render", 3},
        // filterLevel applies first, logLevel after it.
        {"game -logLevel:info -filterLevel:errors", 6, "Render", 6},
        {"game -filterLevel:Net=warnings -logLevel:Render=warnings", kAllLevels, "Net", 3},
        {"game -filterLevel:Net=warnings -logLevel:Render=warnings", kAllLevels, "Render", 4},
        // An unknown text hides every level of 0 or more.
        {"game -logLevel:loud", -1, "Render", -1},
        {"game", kAllLevels, "Render", kAllLevels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        fw->SetCommandLine(cJNCmdLine(c.commandLine));
        cJNAutoRefCount<cService> log(new cService);
        ASSERT_TRUE(log->Init());
        cJNAutoRefCount<RecordingStream> stream(new RecordingStream);
        cJNAutoRefCount<cIOutputBackEnd> probe;
        ASSERT_TRUE(log->AddOutputStream("Probe", stream, false, probe.AsPPTypeParam()));
        EXPECT_EQ(probe->GetOutputLevel("Unnamed"), c.defaultThreshold);
        EXPECT_EQ(probe->GetOutputLevel(c.group), c.groupThreshold);
        log->Shutdown();
    }
}

TEST_F(LogServiceTest, DebugLevelSwitchShowsLevelsBelowEight) {
    Start("game -logLevel:debug");
    RecordingStream* out = Attach("Out");
    for (int32 level = 0; level < 10; ++level)
        service->OutputLevel("G", level, "%d", level);
    EXPECT_EQ(out->Text(), "G: 0G: 1G: 2G: 3G: 4G: 5G: 6G: 7");
}

TEST_F(LogServiceTest, BackEndNamesAreUniqueUntilRemoved) {
    Start();
    Attach("File");
    cJNAutoRefCount<RecordingStream> stream(new RecordingStream);
    cJNAutoRefCount<cIOutputBackEnd> refused;
    // A second back end under a taken name is neither attached nor handed out.
    EXPECT_FALSE(service->AddOutputStream("File", stream, false, refused.AsPPTypeParam()));
    EXPECT_EQ(refused.get(), nullptr);
    EXPECT_TRUE(service->AddOutputStream("file", stream, false, nullptr)); // names are exact-case

    EXPECT_EQ(service->OutputBackEndList(), (tNameSet{"File", "file"}));
    EXPECT_FALSE(service->RemoveOutputBackEnd("FILE"));
    EXPECT_TRUE(service->RemoveOutputBackEnd("file"));
    service->Output("G", "x\n");
    EXPECT_TRUE(stream->pieces.empty()); // the exact-case one went, not "File"
    EXPECT_FALSE(service->RemoveOutputBackEnd("file"));

    EXPECT_TRUE(service->RemoveAllOutputBackEnds());
    EXPECT_TRUE(service->OutputBackEndList().empty());
    EXPECT_TRUE(service->AddOutputStream("File", stream, false, nullptr));
}

// The standard back end has no name of its own in the service: a back end attached under the name
// it happens to carry ("BackEnd" and a number) is the one that name finds and removes.
TEST_F(LogServiceTest, TheStandardBackEndIsNotFoundUnderItsName) {
    std::string standardName;
    {
        // Default back ends are numbered in the order they are made: the service's comes next.
        cJNAutoRefCount<cDefaultOutputBackEnd> before(new cDefaultOutputBackEnd);
        const std::string name = before->Name();
        standardName = "BackEnd" + std::to_string(std::stoul(name.substr(7)) + 1);
    }
    Start();
    RecordingStream* named = Attach(standardName.c_str());
    cJNAutoRefCount<cIOutputBackEnd> found;
    ASSERT_TRUE(service->GetOutputBackEnd(standardName.c_str(), found.AsPPTypeParam()));
    EXPECT_EQ(found->GetOutputLevel("G"), kAllLevels);
    ASSERT_TRUE(service->SetOutputLevel(standardName.c_str(), "G", 0));
    service->Output("G", "hidden\n");
    service->Output("H", "shown\n");
    EXPECT_EQ(named->Text(), "H: shown\n");

    ASSERT_TRUE(service->RemoveOutputBackEnd(standardName.c_str()));
    service->Output("H", "after\n");
    EXPECT_EQ(named->Text(), "H: shown\n") << "the named back end went";
    RecordingStream dump;
    service->DumpOutputLevels(dump);
    EXPECT_NE(dump.Text().find("Backend " + standardName + ":"), std::string::npos)
        << "the standard one stays";
}

TEST_F(LogServiceTest, MessagesAreCutAfterFormatting) {
    Start();
    RecordingStream* out = Attach("Out");
    const std::string longText(5000, 'a');
    service->Output("G", "%s", longText.c_str());
    EXPECT_EQ(out->Text(), "G: " + std::string(kMaxMessageLength, 'a'));

    // A cut never splits a character.
    out->pieces.clear();
    const std::string accents = std::string(kMaxMessageLength - 1, 'b') + "\xC3\xA9";
    service->Output("G", "%s", accents.c_str());
    EXPECT_EQ(out->Text(), "G: " + std::string(kMaxMessageLength - 1, 'b'));

    // Bytes that are no UTF-8 at all (a binary dump, a wrongly encoded name) are cut at the limit
    // like any other text, not backed off to nothing; and a line of megabytes costs no more.
    out->pieces.clear();
    const std::string stray(5000, '\x80');
    service->Output("G", "%s", stray.c_str());
    EXPECT_EQ(out->Text(), "G: " + std::string(kMaxMessageLength, '\x80'));
    out->pieces.clear();
    const std::string huge(8 << 20, 'c');
    service->Output("G", "%s\x01\x1b[2J\n", huge.c_str());
    EXPECT_EQ(out->Text(), "G: " + std::string(kMaxMessageLength, 'c'));
}

TEST_F(LogServiceTest, OutsideTextThroughPercentSIsNotInterpreted) {
    Start();
    RecordingStream* out = Attach("Out");
    const char* hostile = "%n%s%x%p\n";
    service->Output("Script", "%s", hostile);
    EXPECT_EQ(out->Text(), "Script: %n%s%x%p\n");
}

TEST_F(LogServiceTest, IgnoredBeforeInitAndAfterShutdownAndWithNullArguments) {
    RecordingStream* out = Attach("Out");
    EXPECT_FALSE(service->Output("G", "early\n"));
    Start();
    EXPECT_FALSE(service->Output(nullptr, "x\n"));
    EXPECT_FALSE(service->OutputLevel("G", 0, nullptr));
    EXPECT_TRUE(out->pieces.empty());
    EXPECT_TRUE(service->Shutdown());
    EXPECT_FALSE(service->Output("G", "late\n"));
    EXPECT_TRUE(service->OutputBackEndList().empty());
}

// Writes one line from inside every line it writes.
class ChattyBackEnd : public cDefaultOutputBackEnd {
public:
    ChattyBackEnd(cIService& log, cIKWOStream* stream)
        : cDefaultOutputBackEnd("Chatty", stream, false), log(log) {}
    bool Output(const char* group, int32 level, const char* text) override {
        cDefaultOutputBackEnd::Output(group, level, text);
        log.Output("Nested", "after %s", group);
        return true;
    }
    cIService& log;
};

TEST_F(LogServiceTest, LinesFromInsideABackEndFollowOnceAndChainsEndAtDepthThree) {
    Start();
    cJNAutoRefCount<RecordingStream> stream(new RecordingStream);
    cJNAutoRefCount<ChattyBackEnd> chatty(new ChattyBackEnd(*service, stream));
    ASSERT_TRUE(service->AddOutputBackEnd("Chatty", chatty));
    RecordingStream* plain = Attach("Plain");

    service->Output("Outer", "1|");
    const char* expected = "Outer: 1|Nested: after OuterNested: after Nested";
    EXPECT_EQ(stream->Text(), expected);
    EXPECT_EQ(plain->Text(), expected); // every back end sees the nested lines, after the outer one
}

TEST_F(LogServiceTest, LinesFromOtherThreadsWaitForTheMainThreadsTick) {
    Start();
    RecordingStream* out = Attach("Out");
    std::thread worker([this] {
        for (int i = 0; i < 3; ++i)
            service->Output("Worker", "%d\n", i);
    });
    worker.join();
    EXPECT_TRUE(out->pieces.empty());
    EXPECT_EQ(service->GetQueuedLineCount(), 3u);

    fw->OnIdle(); // the framework's tick drains the queue on this (the main) thread
    EXPECT_EQ(out->Text(), "Worker: 0\nWorker: 1\nWorker: 2\n");
    EXPECT_EQ(service->GetQueuedLineCount(), 0u);
    EXPECT_EQ(service->GroupList(), (tNameSet{"Worker"}));
}

TEST_F(LogServiceTest, FullQueueCountsDroppedLinesAndTheTickReportsThem) {
    Start();
    RecordingStream* out = Attach("Out");
    const uint32 extra = 5;
    std::thread worker([this] {
        for (uint32 i = 0; i < cService::kMaxQueuedLines + extra; ++i)
            service->Output("Worker", "line %u\n", i);
    });
    worker.join();
    EXPECT_EQ(service->GetQueuedLineCount(), cService::kMaxQueuedLines);
    EXPECT_EQ(service->GetDroppedLineCount(), extra);

    service->OnTick(0);
    ASSERT_EQ(out->pieces.size(), cService::kMaxQueuedLines + 1);
    EXPECT_EQ(out->pieces.front(), "Worker: line 0\n");
    EXPECT_EQ(out->pieces[cService::kMaxQueuedLines - 1], "Worker: line 8191\n");
    EXPECT_EQ(out->pieces.back(), "Log: 5 lines from other threads were dropped: the log queue was full\n");

    // Reported once; later lines queue again.
    out->pieces.clear();
    std::thread again([this] { service->Output("Worker", "more\n"); });
    again.join();
    service->OnTick(1);
    EXPECT_EQ(out->Text(), "Worker: more\n");
}

TEST_F(LogServiceTest, ShutdownWritesWhatOtherThreadsQueued) {
    Start();
    cJNAutoRefCount<RecordingStream> stream(new RecordingStream);
    ASSERT_TRUE(service->AddOutputStream("Out", stream, false, nullptr));
    std::thread worker([this] { service->Output("Worker", "last words\n"); });
    worker.join();
    EXPECT_TRUE(service->Shutdown());
    EXPECT_EQ(stream->Text(), "Worker: last words\n");
}

// A thread that goes on writing while the game shuts down cannot hold the shutdown up: only the
// lines that were waiting when it began are written. The back end here makes another thread queue a
// line for every line it writes, the way a busy worker would keep the queue full.
TEST_F(LogServiceTest, ShutdownWritesOnlyTheLinesWaitingWhenItBegan) {
    class RefillingBackEnd : public cOutputBackEnd {
    public:
        explicit RefillingBackEnd(cIService& log) : log(log) {}
        bool Output(const char*, int32, const char* text) override {
            lines.emplace_back(text);
            if (lines.size() < 1000) {
                std::thread worker([this] { log.Output("Worker", "more\n"); });
                worker.join();
            }
            return true;
        }
        cIService& log;
        std::vector<std::string> lines;
    };
    Start();
    service->RemoveAllOutputBackEnds();
    cJNAutoRefCount<RefillingBackEnd> refilling(new RefillingBackEnd(*service));
    ASSERT_TRUE(service->AddOutputBackEnd("Refilling", refilling));
    std::thread worker([this] {
        service->Output("Worker", "first\n");
        service->Output("Worker", "second\n");
    });
    worker.join();
    EXPECT_TRUE(service->Shutdown());
    EXPECT_EQ(refilling->lines, (std::vector<std::string>{"first\n", "second\n"}));
    EXPECT_FALSE(service->IsInitialised());
    EXPECT_EQ(service->GetQueuedLineCount(), 0u);
}

// A thread that is inside Output while the service shuts down has its line written with the last
// ones or not at all: none is left in the queue for the first tick of the service's next run, which
// would write it into that run's back ends. The writer formats long lines, so that it is mostly in
// the middle of a call when the shutdown comes.
TEST_F(LogServiceTest, ALineWrittenDuringTheShutdownIsNotLeftForTheNextRun) {
    const std::string longLine(100000, 'x');
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Start();
        service->RemoveAllOutputBackEnds();
        std::atomic<bool> stop{false};
        std::thread worker([&] {
            while (!stop)
                service->Output("Worker", "%s\n", longLine.c_str());
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(service->Shutdown());
        stop = true;
        worker.join();
        EXPECT_EQ(service->GetQueuedLineCount(), 0u);

        Start();
        service->RemoveAllOutputBackEnds();
        RecordingStream* next = Attach("Next");
        service->OnTick(0);
        EXPECT_EQ(next->Text().find("Worker:"), std::string::npos) << "a line of the run before";
        EXPECT_TRUE(service->Shutdown());
        if (HasFailure())
            break;
    }
}

// A back end may change the list of back ends from inside its own Output: remove itself (the
// service held its only reference) and others, remove them all and attach a new one, or shut the
// service down. Lines go on to the back ends that are left.
TEST_F(LogServiceTest, ABackEndMayChangeTheBackEndsFromInsideItsOutput) {
    class HookBackEnd : public cOutputBackEnd {
    public:
        bool Output(const char*, int32, const char*) override {
            if (onOutput)
                onOutput();
            return true;
        }
        std::function<void()> onOutput;
    };
    Start();
    service->RemoveAllOutputBackEnds();
    auto attachHook = [this](const char* name) {
        auto* hook = new HookBackEnd;
        cJNAutoRefCount<cIOutputBackEnd> held(hook);
        EXPECT_TRUE(service->AddOutputBackEnd(name, hook));
        return hook; // the service holds it from here on
    };

    HookBackEnd* remover = attachHook("remover");
    Attach("removed");
    RecordingStream* kept = Attach("kept");
    remover->onOutput = [this] {
        service->RemoveOutputBackEnd("removed");
        service->RemoveOutputBackEnd("remover");
    };
    service->Output("G", "one\n");
    service->Output("G", "two\n");
    EXPECT_EQ(kept->Text(), "G: one\nG: two\n");
    EXPECT_EQ(service->OutputBackEndList(), (tNameSet{"kept"}));

    service->RemoveAllOutputBackEnds();
    HookBackEnd* replacer = attachHook("replacer");
    RecordingStream* added = nullptr;
    replacer->onOutput = [&] {
        if (added)
            return;
        service->RemoveAllOutputBackEnds();
        added = Attach("added");
        service->Output("H", "inner\n");
    };
    service->Output("G", "one\n");
    service->Output("G", "two\n");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Text(), "H: inner\nG: two\n");

    HookBackEnd* stopper = attachHook("stopper");
    stopper->onOutput = [this] { service->Shutdown(); };
    service->Output("G", "three\n");
    EXPECT_FALSE(service->Output("G", "after\n"));
}

TEST_F(LogServiceTest, DumpShowsTheServiceThenEachBackEnd) {
    Start();
    service->RemoveAllOutputBackEnds(); // without the standard back end
    service->SetOutputLevel(nullptr, nullptr, 8);
    service->SetOutputLevel(nullptr, "Net", 0);
    Attach("File");
    RecordingStream dump;
    EXPECT_TRUE(service->DumpOutputLevels(dump));
    EXPECT_EQ(dump.Text(), "All Backends:\n-------------\n"
                           "All unspecified groups showing >= debug\n"
                           "Group 'Net' showing none\n"
                           "-------------\n"
                           "Backend File:\n-------------\n"
                           "All unspecified groups showing >= debug\n"
                           "Group 'Net' showing none\n"
                           "-------------\n");
}

TEST_F(LogServiceTest, FoundThroughTheFrameworkAndAnswersItsFaces) {
    cJNAutoRefCount<cIService> found;
    ASSERT_TRUE(fw->GetSystemService(kServiceID, kIServiceIID, found.AsPPVoidParam()));
    EXPECT_EQ(found.get(), static_cast<cIService*>(service.get()));
    EXPECT_EQ(service->GetServicePriority(), 8999999);
    EXPECT_EQ(service->LogLevelFromString("3"), 4);
    EXPECT_STREQ(service->StringFromFilterLevel(0), "all");
}

} // namespace
