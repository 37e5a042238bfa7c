// The grid read from and written to UI scripts: the script service makes the real grid from its
// window tag and sets it up by its words (defaults, headings, selection rules, flags, cells, column
// widths and row heights), and what the writer writes of it reads back into a grid that writes the
// same text again.
#include <gtest/gtest.h>

#include "../scripted_windows.h"
#include "grid_world.h"
#include "ui/script/legacy/script_classes.h"
#include "ui/script/vocabularies/grid_vocabulary.h"

namespace {

using namespace gridtest;
using ctltest::ScriptedWindows;

class GridScript : public GridWorld {
protected:
    cIKWWin* Run(const std::string& script) { return scripts.Run(script); }
    std::string Write(cIKWWin* window) { return scripts.Write(window); }
    ScriptedWindows scripts{fw};
};

TEST_F(GridScript, ScriptsMakeTheRealGridAndItWritesBackTheSame) {
    const std::string script =
        "<LEGACY clsid=KWWinGrid area=(0,0,200,150) dcolwidth=50 drowheight=18 selrule=2 maxselcount=3 "
        "enablehdr=1 colhdrsz=22 rowhdrsz=30 fdpastlastrow=no fhlcelldata=yes "
        "wingridcell=\"0,0,00040000,Alpha\" wingridcell=\"1,2,00040000,Beta\" "
        "wingridcol=\"1,1,70\" wingridrow=\"0,2,25\">";
    cIKWWin* window = Run(script);
    ASSERT_NE(window, nullptr);
    auto* grid = dynamic_cast<cKWWinGrid*>(window);
    ASSERT_NE(grid, nullptr) << "the class made by id is the grid";
    EXPECT_EQ(Text(grid, 0, 0), "Alpha");
    EXPECT_EQ(Text(grid, 1, 2), "Beta");
    EXPECT_EQ(grid->GetDefaultColumnWidth(), 50);
    EXPECT_EQ(grid->GetDefaultRowHeight(), 18);
    int32 rule = 0, most = 0;
    grid->GetSelectionRules(rule, most);
    EXPECT_EQ(rule, 2);
    EXPECT_EQ(most, 3);
    EXPECT_TRUE(grid->IsFlagSet(Grid::kFlagColumnHeading));
    EXPECT_FALSE(grid->IsFlagSet(Grid::kFlagRowHeading));
    EXPECT_FALSE(grid->IsFlagSet(Grid::kFlagPastLastRow));
    EXPECT_TRUE(grid->IsFlagSet(Grid::kFlagHighlightCellData));
    int32 columnHeader = 0, rowHeader = 0;
    grid->GetHeaderSizes(columnHeader, rowHeader);
    EXPECT_EQ(columnHeader, 22);
    EXPECT_EQ(rowHeader, 30);
    EXPECT_EQ(grid->GetColumnWidth(1, 1), 70);
    EXPECT_EQ(grid->GetRowHeight(0, 3), 3 * 25);

    const std::string written = Write(window);
    EXPECT_NE(written.find("wingridcell=\"1,2,00040000,Beta\""), std::string::npos) << written;
    EXPECT_NE(written.find("fhlcelldata=yes"), std::string::npos) << written;
    cIKWWin* again = Run(written);
    ASSERT_NE(again, nullptr) << written;
    EXPECT_EQ(Write(again), written);
}

TEST_F(GridScript, NegativeDefaultSizesCountAsNoneAndTheGridStillLaysOut) {
    // -1 and -2147483648: a walk that adds such sizes until the area is full would never fill it.
    cIKWWin* window = Run("<LEGACY clsid=KWWinGrid area=(0,0,200,150) dcolwidth=0xffffffff drowheight=0x80000000>");
    auto* grid = dynamic_cast<cKWWinGrid*>(window);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetDefaultColumnWidth(), 0);
    EXPECT_EQ(grid->GetDefaultRowHeight(), 0);
    grid->SetDefaultColumnWidth(100000);
    EXPECT_EQ(grid->GetDefaultColumnWidth(), 32767) << "held to the range of a column's own width";
}

TEST_F(GridScript, GuttersAtTheTopOfTheRangeLeaveASaneGridArea) {
    // The heading below the top gutter and the far edges are held to the range: no room is left.
    auto* grid = dynamic_cast<cKWWinGrid*>(
        Run("<LEGACY clsid=KWWinGrid area=(0,0,200,150) enablehdr=1 wingridcell=\"0,0,00040000,A\" "
            "gutters=(2147483647,2147483647,2147483647,2147483647)>"));
    ASSERT_NE(grid, nullptr);
    manager->Plot();
    cJNRect area;
    ASSERT_TRUE(grid->GetGridArea(area));
    EXPECT_EQ(area, cJNRect(INT32_MAX, INT32_MAX, 200 - INT32_MAX, 150 - INT32_MAX));
    ASSERT_TRUE(grid->GetColumnHeaderArea(-1, area));
    EXPECT_EQ(area.bottom, INT32_MAX);
    EXPECT_TRUE(grid->GetCellArea(area));
    EXPECT_EQ(area.top, INT32_MAX);
}

TEST_F(GridScript, ACellInTheLastRowLeavesNoRowToAppendTo) {
    // The first append lands in the last row; the one after it has no row left and is refused.
    auto* grid = dynamic_cast<cKWWinGrid*>(
        Run("<LEGACY clsid=KWWinGrid area=(0,0,200,150) fdpastlastrow=no wingridcell=\"0,2147483646,00040000,A\" "
            "wingridcell=\"0,2147483647,00040000,B\" wingridcell=\"0,2147483647,00040000,C\">"));
    ASSERT_NE(grid, nullptr);
    manager->Plot();
    EXPECT_EQ(Text(grid, 0, 2147483646), "A");
    EXPECT_EQ(Text(grid, 0, 2147483647), "B");
    EXPECT_FALSE(grid->SetCellTextValue(0, cKWWinGrid::kCellAppend, "D", uint32(-1), 0, false));
    EXPECT_EQ(Text(grid, 0, 2147483647), "B");
}

TEST_F(GridScript, RowRunsOfOneRunShareABoundedAllowance) {
    // Each entry below gives 65536 rows a height, and the grid keeps one record per row: a script of
    // a few hundred bytes would otherwise make millions. The entries after the run's allowance is
    // spent are refused; the next run has an allowance of its own.
    std::string script = "<LEGACY clsid=KWWinGrid area=(0,0,200,150) drowheight=20 ";
    const int32 runs = int32(nKWScriptClasses::kRunRowAllowance / nKWGridWords::kMaxRowRun) + 2;
    for (int32 i = 0; i < runs; ++i)
        script +=
            "wingridrow=\"" + std::to_string(i * 65536) + "," + std::to_string(i * 65536 + 65535) + ",5\" ";
    script += "wingridrow=\"2000000000,2000000001,7\">";
    for (int pass = 0; pass < 2; ++pass) {
        auto* grid = dynamic_cast<cKWWinGrid*>(Run(script));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetRowHeight(0, 1), 5);
        EXPECT_EQ(grid->GetRowHeight(int32(nKWScriptClasses::kRunRowAllowance) - 1, 1), 5)
            << "the last row allowed";
        EXPECT_EQ(grid->GetRowHeight(int32(nKWScriptClasses::kRunRowAllowance), 1), 20)
            << "past the allowance";
        EXPECT_EQ(grid->GetRowHeight((runs - 1) * 65536, 1), 20);
        EXPECT_EQ(grid->GetRowHeight(2000000000, 1), 20) << "even a short entry once it is spent";
    }
}

} // namespace

namespace {

// Cells, columns and rows recorded from odd entries (texts with commas, formats, fonts by name or
// number, indexes at the ends of the range, an entry given twice) write text that reads back the
// same.
TEST_F(GridScript, OddCellColumnAndRowEntriesReadBackTheSame) {
    const char* cases[] = {
        "<LEGACY clsid=KWWinGrid area=(0,0,100,100) wingridcell=\"0,0,00040000,a,b,c\">",
        "<LEGACY clsid=KWWinGrid area=(0,0,100,100) wingridcell=\"0,0,00041000,a,main9,1,2,3,4,5\">",
        "<LEGACY clsid=KWWinGrid area=(0,0,100,100) wingridcell=\"0,0,00041000,x,nosuchfont,1\">",
        "<LEGACY clsid=KWWinGrid area=(0,0,100,100) wingridcell=\"2,1,00000000,00000001,00000002\" "
        "wingridcell=\"2,1,00040000,Twice\">",
        "<LEGACY clsid=KWWinGrid area=(0,0,100,100) wingridcell=\"-1,-1,00040000,neg\" "
        "wingridcell=\"99999,3,00040000,far\">",
        "<LEGACY clsid=KWWinGrid area=(0,0,100,100) wingridcell=\"0,0,00040000,\" wingridcell=\"\" "
        "wingridcell=\"1\">",
        "<LEGACY clsid=KWWinGrid area=(0,0,100,100) wingridcol=\"0,5,-20\" wingridcol=\"0,5,30\" "
        "wingridrow=\"4294967295,1,10\" wingridrow=\"x\">",
    };
    for (const char* script : cases) {
        cIKWWin* first = Run(script);
        ASSERT_NE(first, nullptr) << script;
        const std::string written = Write(first);
        cIKWWin* second = Run(written);
        ASSERT_NE(second, nullptr) << written;
        EXPECT_EQ(Write(second), written) << script;
    }
}

} // namespace
