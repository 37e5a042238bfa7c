// The console's lines written to a log file of the test's own while memory runs short, and how
// often a warning was told among them. A line made with no memory left is lost and counted, and
// the count told before the next line, in words that say there was no memory: a warning counted by
// words the count's line holds too ("no memory") is told once as its own line or as that count, and
// the walks that hold it to once also hold that no other line was lost.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "os/alerts.h"

namespace allocfail {

class ConsoleToldOnce {
public:
    // False from Started() when the console cannot write to the file.
    explicit ConsoleToldOnce(const char* name) {
        const char* scratch = std::getenv("VELDRANE_TEST_TMP");
        mLog = std::filesystem::path(scratch != nullptr ? scratch : ".") /
               (std::string(name) + "_" + std::to_string(::getpid()) + ".log");
        platform::WriteConsoleLine("before the shortage"); // tells what earlier tests lost, if anything
        std::filesystem::remove(mLog);
        mStarted = platform::SetConsoleLogFile(mLog.string());
    }
    ~ConsoleToldOnce() {
        platform::SetConsoleLogFile("");
        std::filesystem::remove(mLog);
    }
    ConsoleToldOnce(const ConsoleToldOnce&) = delete;
    ConsoleToldOnce& operator=(const ConsoleToldOnce&) = delete;

    bool Started() const { return mStarted; }

    // What the console wrote so far, after a line that tells any line lost before it.
    std::string Text() const {
        platform::WriteConsoleLine("after the shortage");
        std::ifstream in(mLog);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    // Checks, as a test's failure, that the console told `words` exactly once and lost no line.
    void ExpectToldOnce(const char* words) const {
        const std::string text = Text();
        size_t told = 0;
        for (size_t at = text.find(words); at != std::string::npos; at = text.find(words, at + 1))
            ++told;
        EXPECT_EQ(told, 1u) << text;
        EXPECT_EQ(text.find("console lines were lost"), std::string::npos) << text;
    }

private:
    std::filesystem::path mLog;
    bool mStarted = false;
};

} // namespace allocfail
