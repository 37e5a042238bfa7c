// The help the program prints is read in a terminal: it fits the common 80 columns, so that no
// line wraps into the column of switch names below it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/platform/command_line_help.h"

TEST(CommandLineHelp, EveryLineFitsAnEightyColumnTerminal) {
    std::istringstream text(CommandLineHelpText());
    std::string line;
    int lines = 0;
    while (std::getline(text, line)) {
        ++lines;
        EXPECT_LE(line.size(), 80u) << "line " << lines << ": " << line;
        EXPECT_EQ(line.find('\t'), std::string::npos) << "a tab's width depends on the terminal: " << line;
    }
    EXPECT_GT(lines, 10) << "the switches are listed";
}
