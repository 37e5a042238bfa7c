// Console lines written with no memory left: the game says what failed as memory runs out, so the
// saying must not throw into the code that was handling the failure. A line that cannot be made is
// lost and told, in the console log file too, before the next line that can be.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "allocation_failure/failing_allocations.h"
#include "at_scope_end.h"
#include "os/alerts.h"
#include "standard_error_pipe.h"

using namespace allocfail;

namespace {

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::filesystem::path ScratchLog(const char* name) {
    const char* scratch = std::getenv("VELDRANE_TEST_TMP");
    return std::filesystem::path(scratch != nullptr ? scratch : ".") /
           (name + std::to_string(::getpid()) + ".log");
}

// Lines lost before the test (the last run of an earlier test's walk may lose the last line it
// writes) are told before the next line that goes through: told here, into a pipe of the test's
// own, so that the test counts what it loses from none, whichever tests ran before it.
void TellEarlierLosses() {
    StandardErrorPipe pipe;
    EXPECT_TRUE(platform::WriteConsoleLine("lines lost before the test told"));
    pipe.Taken();
}

// A line lost for want of memory while standard error takes nothing is told to standard error too
// once it takes lines again, beside the count of those it did not take; the log file is told once.
TEST(ConsoleLinesUnderFailingAllocations, ALineLostToMemoryWhileStandardErrorIsStuckIsToldToBoth) {
    TellEarlierLosses();
    const auto log = ScratchLog("console_stuck_");
    std::filesystem::remove(log);
    ASSERT_TRUE(platform::SetConsoleLogFile(log.string()));
    const AtScopeEnd cleanUp([&] {
        platform::SetConsoleLogFile("");
        std::filesystem::remove(log);
    });
    std::string taken;
    {
        StandardErrorPipe stuck;
        stuck.Fill();
        EXPECT_FALSE(platform::WriteConsoleLine("nobody takes this")); // waits its second, once
        stuck.Taken();
        {
            StandardErrorPipe again;
            again.Fill();
            {
                const FailingAllocation failing(1, true);
                EXPECT_FALSE(platform::WriteConsoleLine("no memory for this"));
            }
            EXPECT_FALSE(platform::WriteConsoleLine("nor is this taken"));
            again.Taken();
            EXPECT_TRUE(platform::WriteConsoleLine("taken again"));
            taken = again.Taken();
        }
    }
    EXPECT_EQ(taken, "2 console lines were lost: standard error took nothing for a while\n"
                     "1 console line was lost: there was no memory left to write it\n"
                     "taken again\n");
    EXPECT_EQ(Contents(log), "nobody takes this\n"
                             "1 console line was lost: there was no memory left to write it\n"
                             "nor is this taken\n"
                             "taken again\n");
}

TEST(ConsoleLinesUnderFailingAllocations, ALineWithNoMemoryIsLostAndToldWithoutThrowing) {
    TellEarlierLosses();
    const auto log = ScratchLog("console_lines_");
    std::filesystem::remove(log);
    ASSERT_TRUE(platform::SetConsoleLogFile(log.string()));
    const AtScopeEnd cleanUp([&] {
        platform::SetConsoleLogFile("");
        std::filesystem::remove(log);
    });

    // Each way of writing a line, with its first allocation failing and with none left at all.
    for (const bool onwards : {false, true}) {
        SCOPED_TRACE(onwards ? "no memory left" : "its first allocation fails");
        bool written[3] = {true, true, true};
        {
            const FailingAllocation failing(1, onwards);
            EXPECT_NO_THROW(written[0] =
                                MacDebug::MessageToConsole("The city was not saved: %s.", "whatever"));
        }
        {
            const FailingAllocation failing(1, onwards);
            EXPECT_NO_THROW(written[1] = platform::WriteConsoleLine("a line"));
        }
        {
            const FailingAllocation failing(1, onwards);
            EXPECT_NO_THROW(written[2] = platform::WriteConsoleText("some text\n"));
        }
        EXPECT_FALSE(written[0]);
        EXPECT_FALSE(written[1]);
        EXPECT_FALSE(written[2]);
    }
    ASSERT_TRUE(MacDebug::MessageToConsole("The next line, with memory again."));
    ASSERT_TRUE(MacDebug::MessageToConsole("And the one after."));

    EXPECT_EQ(Contents(log), "6 console lines were lost: there was no memory left to write them\n"
                             "The next line, with memory again.\n"
                             "And the one after.\n");
}

} // namespace
