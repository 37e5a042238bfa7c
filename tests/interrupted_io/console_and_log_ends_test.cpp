// The ends of the game's text output that nobody checks: the console on a standard error left
// non-blocking (a pipe that answers EAGAIN now and then gets every line whole; one that takes nothing
// for long drops lines and later says how many), a log file whose last write or close fails as it
// is let go of, and one whose disk fills up while the game runs (the console says so, there being
// no caller left to tell).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "framework/commands/log/kw_log_file_stream.h"
#include "interrupted_io/io_faults.h"
#include "os/alerts.h"
#include "standard_error_pipe.h"
#include "util/io/file_size_limit.h"
#include "util/io/io_test_folder.h"

namespace {

namespace fs = std::filesystem;
using iofaults::Fault;
using iofaults::IoFaults;

TEST(ConsoleOnANonBlockingStandardError, LinesTheSystemTakesOnlyAfterEagainArriveWhole) {
    std::string expected;
    bool all = true;
    const uint64_t made = IoFaults::Made();
    StandardErrorPipe pipe;
    {
        const IoFaults faults(Fault::kWouldBlock);
        for (int i = 0; i < 5; ++i) {
            const std::string line = "line " + std::to_string(i) + " of the console";
            all = platform::WriteConsoleLine(line) && all;
            expected += line + "\n";
        }
    }
    const std::string taken = pipe.Taken();
    pipe.Restore();
    EXPECT_GT(IoFaults::Made(), made) << "no write answered EAGAIN";
    EXPECT_TRUE(all) << "a line was reported as not written";
    EXPECT_EQ(taken, expected);
}

TEST(ConsoleOnANonBlockingStandardError, AConsoleThatTakesNothingDropsLinesAndLaterSaysHowMany) {
    StandardErrorPipe pipe;
    pipe.Fill();
    const bool first = platform::WriteConsoleLine("a line nobody takes");
    const bool second = platform::WriteConsoleLine("another");
    pipe.Taken(); // the reader is back
    const bool third = platform::WriteConsoleLine("a line after them");
    const std::string taken = pipe.Taken();
    pipe.Restore();
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_TRUE(third);
    EXPECT_EQ(taken,
              "2 console lines were lost: standard error took nothing for a while\na line after them\n");
}

// A buffered log file let go of with lines in its buffer: the write of them, or the close, fails.
TEST(LogFileLetGoOf, AFailedLastWriteOrCloseIsToldOnTheConsole) {
    const TestFolder scratch("log_file_let_go_of");
    const fs::path folder = scratch.Canonical();
    const std::string path = (folder / "game.log").string();
    for (const Fault fault : {Fault::kNothingWritten, Fault::kCloseFails}) {
        SCOPED_TRACE(iofaults::NameOf(fault));
        std::string said;
        {
            StandardErrorPipe pipe;
            const uint64_t made = IoFaults::Made();
            {
                std::optional<IoFaults> faults; // on while the log goes, after it
                nKWLog::cFileStream log(path, false, false);
                ASSERT_TRUE(log.SetJNCharStr("the last line of the session\n"));
                faults.emplace(fault);
            }
            EXPECT_GT(IoFaults::Made(), made) << "the fault was not reached";
            said = pipe.Taken();
        }
        EXPECT_NE(said.find("The log file " + path + " may have lost its last lines"), std::string::npos)
            << said;
    }
    // Without a fault nothing is said.
    std::string said;
    {
        StandardErrorPipe pipe;
        {
            nKWLog::cFileStream log(path, false, false);
            ASSERT_TRUE(log.SetJNCharStr("a line\n"));
        }
        said = pipe.Taken();
    }
    EXPECT_EQ(said, "");
}

// A log written line by line (as the game's is unless asked to buffer) on a disk that fills up: the
// lines from then on are lost, and the console says so once, as it happens, not only (or never) at
// the end of the game.
TEST(LogFileOnAFullDisk, TheFirstLostLineIsToldOnTheConsoleOnce) {
    const TestFolder scratch("log_file_on_a_full_disk");
    const fs::path folder = scratch.Canonical();
    const std::string path = (folder / "game.log").string();
    const std::string line = "a line of the session\n";
    const std::string told = "The log file " + path + " may have lost its last lines";
    std::string whileRunning;
    std::string atTheEnd;
    {
        StandardErrorPipe pipe;
        {
            nKWLog::cFileStream log(path, true, false);
            {
                FileSizeLimit full(rlim_t(line.size() * 2));
                EXPECT_TRUE(log.SetJNCharStr(line.c_str()));
                EXPECT_TRUE(log.SetJNCharStr(line.c_str()));
                EXPECT_FALSE(log.SetJNCharStr(line.c_str())) << "a write past the disk's end took";
                EXPECT_FALSE(log.SetJNCharStr(line.c_str()));
                EXPECT_TRUE(log.GetError());
            }
            whileRunning = pipe.Taken();
        }
        atTheEnd = pipe.Taken();
    }
    EXPECT_NE(whileRunning.find(told), std::string::npos) << whileRunning;
    EXPECT_NE(whileRunning.find(std::strerror(EFBIG)), std::string::npos) << whileRunning;
    EXPECT_EQ(whileRunning.find(told), whileRunning.rfind(told)) << "told more than once: " << whileRunning;
    EXPECT_EQ(atTheEnd, "") << "told again as the log was let go of";
    std::error_code error;
    EXPECT_EQ(fs::file_size(path, error), line.size() * 2)
        << "the lines before the disk filled were not kept";
}

} // namespace
