// The files the game only adds to (the console's log, a log file of the command logs): their
// writers never rewrite what the file held, so every state a power cut leaves starts with the old
// lines, whole; what was added may be lost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "at_scope_end.h"
#include "durable_io/call_log.h"
#include "durable_io/cut_states.h"
#include "framework/commands/log/kw_log_file_stream.h"
#include "os/alerts.h"
#include "util/io/io_test_folder.h"

namespace {

namespace fs = std::filesystem;

class AppendedFiles : public ::testing::Test {
protected:
    AppendedFiles() {
        path = folder + "/game.log";
        std::ofstream(path) << kOld;
    }

    // Runs `append` on the log and checks every cut state: the old lines come first, whole, and
    // the file is never replaced or cut short.
    void ExpectOldLinesKept(const std::function<void()>& append) {
        const durable::Files before = durable::FilesUnder(folder);
        std::vector<durable::Call> calls;
        {
            const durable::CallLog log(folder);
            append();
            calls = log.Calls();
        }
        ASSERT_FALSE(calls.empty()) << "the log's calls were not seen";
        const std::string now = durable::FileIn(durable::FilesUnder(folder), path).value_or("");
        ASSERT_GT(now.size(), std::string(kOld).size()) << "nothing was added";
        for (const durable::Call& call : calls) {
            EXPECT_NE(call.op, durable::Op::kRename) << durable::Describe(call);
            EXPECT_NE(call.op, durable::Op::kTruncate) << durable::Describe(call);
            if (call.op == durable::Op::kWrite)
                EXPECT_GE(call.offset, std::string(kOld).size())
                    << "an old line is written over: " << durable::Describe(call);
        }
        for (const durable::CutState& state : durable::CutStates(before, calls)) {
            const std::string text = durable::FileIn(state.files, path).value_or("");
            EXPECT_EQ(text.compare(0, std::string(kOld).size(), kOld), 0)
                << "a cut after " << state.after << " calls (" << state.how << ") leaves \"" << text << "\"";
        }
    }

    static constexpr const char* kOld = "the first session\nits second line\n";
    const TestFolder scratch{"appended_files"};
    std::string folder = scratch.Canonical();
    std::string path;
};

TEST_F(AppendedFiles, TheConsoleLogOnlyGrows) {
    const AtScopeEnd closed([] { platform::SetConsoleLogFile(""); });
    ExpectOldLinesKept([&] {
        ASSERT_TRUE(platform::SetConsoleLogFile(path));
        for (int i = 0; i < 3; ++i)
            MacDebug::MessageToConsole("line %d of the next session", i);
        platform::SetConsoleLogFile("");
    });
}

TEST_F(AppendedFiles, ALogFileStreamThatAppendsOnlyGrows) {
    for (const bool flushEach : {true, false}) {
        SCOPED_TRACE(flushEach ? "flushed after each string" : "buffered");
        std::ofstream(path, std::ios::trunc) << kOld;
        ExpectOldLinesKept([&] {
            nKWLog::cFileStream stream(path, flushEach, true);
            const std::string line = "a command ran\n";
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(stream.SetVoid(line.data(), uint32(line.size())));
        });
    }
}

} // namespace
