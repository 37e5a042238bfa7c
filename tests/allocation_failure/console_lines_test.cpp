// Console lines written with no memory left: the game says what failed as memory runs out, so the
// saying must not throw into the code that was handling the failure. A line that cannot be made is
// lost and told, in the console log file too, before the next line that can be.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "allocation_failure/failing_allocations.h"
#include "at_scope_end.h"
#include "platform/desktop/alerts.h"

using namespace allocfail;

namespace {

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(ConsoleLinesUnderFailingAllocations, ALineWithNoMemoryIsLostAndToldWithoutThrowing) {
    const auto log =
        std::filesystem::temp_directory_path() / ("console_lines_" + std::to_string(::getpid()) + ".log");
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
