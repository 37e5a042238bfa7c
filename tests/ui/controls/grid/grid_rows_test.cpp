// Whole rows and columns of the grid: deletes with their shifts, block copies and moves, the stable
// sort in both directions (keys equal but for case keep their order), rows without a key staying
// whole, the selection following its cells, and text search.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx2d/buffer/kw_buffer.h"
#include "grid_world.h"

namespace {

using namespace gridtest;

class GridRows : public GridWorld {};

TEST_F(GridRows, DeletesShiftTheRest) {
    struct Case {
        const char* name;
        bool rows;
        int32 first, count, mode;
        const char* after;
        bool answer;
    } cases[] = {
        {"columns, mode 0 shifts left", false, 2, 1, 0, "ABD", true},
        {"columns shifted right", false, 2, 1, Grid::kShiftRight, ".ABD", true},
        {"columns left empty", false, 1, 2, Grid::kShiftNone, "A..D", true},
        {"an unknown mode is none", false, 1, 1, Grid::kShiftUp, "A.CD", true},
        {"rows, mode 0 shifts up", true, 0, 2, 0, "CD", true},
        {"rows shifted down", true, 1, 1, Grid::kShiftDown, ".ACD", true},
        {"a count of 0 changes nothing", true, 0, 0, 0, "ABCD", true},
        {"a negative count is refused", true, 0, -1, 0, "ABCD", false},
        {"columns from before the first: the rest moves on past 0", false, -1, 2, 0, "CD", true},
        {"rows from before the first likewise", true, -1, 2, 0, "CD", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKWWinGrid* g = Make();
        Fill(g, c.rows, "ABCD");
        EXPECT_EQ(c.rows ? g->DeleteRows(c.first, c.count, c.mode) : g->DeleteColumns(c.first, c.count, c.mode),
                  c.answer);
        EXPECT_EQ(Line(g, c.rows), c.after);
        Main()->ChildDelete(g);
    }
}

// Deleting the very last column (or row) towards the start: everything before it moves up to it.
TEST_F(GridRows, DeletingTheLastPlaceTowardsTheStart) {
    constexpr int32 kLast = 0x7fffffff; // as a place to store at, it means "append"
    cKWWinGrid* g = Make();
    g->SetCellTextValue(0, 0, "a", 1, 0, false);
    g->SetCellTextValue(kLast - 1, 0, "z", 1, 0, false);
    g->SetCellTextValue(0, kLast - 1, "y", 1, 0, false);
    EXPECT_TRUE(g->DeleteColumns(kLast, 1, Grid::kShiftRight));
    EXPECT_EQ(Text(g, 1, 0) + Text(g, kLast, 0) + Text(g, 1, kLast - 1), "azy") << "one column right";
    EXPECT_TRUE(g->DeleteRows(kLast, 1, Grid::kShiftDown));
    EXPECT_EQ(Text(g, 1, 1) + Text(g, kLast, 1) + Text(g, 1, kLast), "azy") << "one row down";
}

TEST_F(GridRows, ColumnFormatsStayWithTheirIndex) {
    cKWWinGrid* g = Make();
    Fill(g, false, "ABC");
    g->SetColumnWidth(1, 1, 33);
    g->DeleteColumns(1, 1, Grid::kShiftLeft);
    EXPECT_EQ(Line(g, false), "AC");
    EXPECT_EQ(g->GetColumnWidth(1, 1), 33) << "the width belongs to the place, now holding C";
}

TEST_F(GridRows, OverlappingBlocksMoveWithoutLoss) {
    cKWWinGrid* g = Make();
    Fill(g, false, "ABC");
    Fill(g, false, "abc", 1);
    g->SetColumnHeading(0, cJNString("first"));
    int marker = 0;
    g->SetColumnExtraData(0, &marker);
    g->CopyColumns(0, 1, 3, true);
    EXPECT_EQ(Line(g, false, 0), ".ABC");
    EXPECT_EQ(Line(g, false, 1), ".abc");
    cJNString heading;
    g->GetColumnHeading(1, heading);
    EXPECT_EQ(heading.str(), "first");
    EXPECT_EQ(g->GetColumnExtraData(1), &marker);
    EXPECT_EQ(g->GetColumnExtraData(0), nullptr);
    g->GetColumnHeading(0, heading);
    EXPECT_EQ(heading.str(), "") << "a move takes the heading away";

    g->CopyRows(0, 2, 2, false);
    EXPECT_EQ(Line(g, false, 2), ".ABC");
    EXPECT_EQ(Line(g, false, 3), ".abc");
    EXPECT_EQ(Line(g, false, 0), ".ABC") << "a copy keeps the source";

    // Rows carry their extra data and headings as columns do.
    g->SetRowHeading(0, cJNString("top"));
    EXPECT_TRUE(g->SetRowExtraData(0, &marker));
    g->CopyRows(0, 5, 1, false);
    EXPECT_EQ(g->GetRowExtraData(5), &marker);
    EXPECT_EQ(g->GetRowExtraData(0), &marker) << "a copy keeps the source's";
    g->CopyRows(5, 6, 1, true);
    EXPECT_EQ(g->GetRowExtraData(6), &marker);
    EXPECT_EQ(g->GetRowExtraData(5), nullptr) << "a move takes it away";
    g->GetRowHeading(6, heading);
    EXPECT_EQ(heading.str(), "top");
    g->GetRowHeading(5, heading);
    EXPECT_EQ(heading.str(), "");
    g->GetRowHeading(0, heading);
    EXPECT_EQ(heading.str(), "top");
    g->ClearAllRowHeadings();
    g->GetRowHeading(6, heading);
    EXPECT_EQ(heading.str(), "");
}

// A column (or row) whose cells lie far apart is copied cell by cell, not place by place: the two
// billion empty places between would hang the grid. What lies between in the destination goes.
TEST_F(GridRows, BlocksWithCellsFarApartCopyOnlyTheirCells) {
    constexpr int32 kFar = 2000000000;
    cKWWinGrid* g = Make();
    g->SetCellTextValue(0, 0, "a", 1, 0, false);
    g->SetCellTextValue(0, kFar, "z", 1, 0, false);
    g->SetCellTextValue(1, 5, "gone", 4, 0, false);
    g->SetCellTextValue(1, kFar + 1, "kept", 4, 0, false);
    EXPECT_TRUE(g->CopyColumns(0, 1, 1, true));
    EXPECT_EQ(Text(g, 1, 0), "a");
    EXPECT_EQ(Text(g, 1, kFar), "z");
    EXPECT_EQ(Text(g, 1, 5), ".") << "inside the source's span, so cleared";
    EXPECT_EQ(Text(g, 1, kFar + 1), "kept") << "past the span, so left";
    EXPECT_EQ(Text(g, 0, 0) + Text(g, 0, kFar), "..") << "moved";

    g->SetCellTextValue(kFar, 1, "y", 1, 0, false);
    g->SetCellTextValue(5, 2, "q", 1, 0, false);
    g->SetCellTextValue(1, 1, "x", 1, 0, false);
    EXPECT_TRUE(g->CopyRows(1, 2, 1, false));
    EXPECT_EQ(Text(g, 1, 2) + Text(g, kFar, 2) + Text(g, 5, 2), "xy.");
    EXPECT_EQ(Text(g, 1, 1) + Text(g, kFar, 1), "xy") << "copied";
}

// Sorts the column "b A c" style: rows hold the texts; the answer is the column read down.
TEST_F(GridRows, SortIsStableInBothDirections) {
    struct Case {
        const char* name;
        const char* column;
        int32 direction;
        const char* sorted;
    } cases[] = {
        {"ascending ignores case", "bAc", 0, "Abc"},
        {"descending", "bAc", 1, "cbA"},
        {"equal but for case keep order ascending", "xXax", 0, "axXx"},
        {"equal but for case keep order descending", "xXax", 1, "xXxa"},
        {"gaps close up", "c.a.b", 0, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKWWinGrid* g = Make();
        Fill(g, true, c.column);
        g->SortColumn(0, c.direction, false, nullptr);
        EXPECT_EQ(Line(g, true), c.sorted);
        Main()->ChildDelete(g);
    }
}

// Stability is about the records, not the texts: tag each record with its old row.
TEST_F(GridRows, EqualKeysKeepTheirRecordsInOrder) {
    cKWWinGrid* g = Make();
    const char* keys[] = {"b", "a", "B", "a", "A", "b", "c", "a"};
    for (int32 r = 0; r < 8; ++r) {
        g->SetCellTextValue(0, r, keys[r], 0, 0, false);
        g->SetCellTextValue(1, r, std::to_string(r).c_str(), 0, 0, false);
    }
    g->SortColumn(0, 0, true, nullptr);
    EXPECT_EQ(Line(g, true, 0), "aaAabBbc");
    EXPECT_EQ(Line(g, true, 1), "13470256");
    g->SortColumn(0, 1, true, nullptr);
    EXPECT_EQ(Line(g, true, 0), "cbBbaaAa");
    EXPECT_EQ(Line(g, true, 1), "60251347");
}

// Many rows whose keys mostly equal others (words in mixed case), some rows without a key: every
// row, whole, ends where std::stable_sort of its key record by the grid's comparison puts it, in
// both directions. Also with long texts that share their first letters (only the comparison tells
// them apart), with signs between the two cases and bytes past ASCII (which the comparison folds
// no more than A to Z), with pictures among the keys (which the comparison calls equal to
// anything), and when a key record does not name its own row.
TEST_F(GridRows, ALargeSortPutsEveryRowWhereStableSortPutsItsKey) {
    struct Case {
        const char* name;
        std::vector<const char*> words; // "" stands for a picture
        bool strayRecord;
    } cases[] = {
        {"short words, some beginning others",
         {"elm", "Elm", "elms", "EL", "oak", "Oak Row", "ash", "aSh"},
         false},
        {"long texts alike at first",
         {"Veldrane Street", "veldrane street", "Veldrane St", "VELDRANE", "veldrane", "Veldranes",
          "Veldrane Avenue", "veldrane\x01"},
         false},
        {"signs between the cases and bytes past ASCII",
         {"_elm", "[Oak", "\xC9lan", "\xE9LAN", "zed", "Zed", "`ash", "\x7F"},
         false},
        {"pictures among the texts", {"elm", "Oak", "", "ash", "", "fir", "ELM", "oak"}, false},
        {"a record naming another row", {"elm", "Elm", "ELM", "oak", "Oak", "ash", "aSh", "fir"}, true},
    };
    constexpr int32 kRows = 3000;
    cJNAutoRefCount<cKWBuffer> picture(new cKWBuffer);
    ASSERT_TRUE(picture->Init(2, 2, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    for (const Case& c : cases)
        for (const int32 direction : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (direction ? ", descending" : ", ascending"));
            cKWWinGrid* g = Make();
            uint32 seed = 20261231;
            std::vector<int32> keyless;
            for (int32 r = 0; r < kRows; ++r) {
                seed = seed * 1103515245u + 12345u;
                const uint32 pick = (seed >> 16) % 9;
                if (pick == 8)
                    keyless.push_back(r);
                else if (*c.words[pick] == 0)
                    g->SetCellBitmap(0, r, picture.get(), 0);
                else
                    g->SetCellTextValue(0, r, c.words[pick], 0, 0, false);
                g->SetCellTextValue(1, r, std::to_string(r).c_str(), 0, 0, false);
                if (r % 3 == 0)
                    g->SetCellTextValue(2, r, ("x" + std::to_string(r)).c_str(), 0, 0, false);
            }
            const cJNSparseMatrix<Grid::CellData*>* matrix = nullptr;
            g->GetMatrixData(matrix);
            std::vector<Grid::CellData*> keys;
            for (auto it = matrix->begin(); it != matrix->end(); ++it)
                if (it.Column() == 0)
                    keys.push_back(it.Value());
            ASSERT_EQ(keys.size() + keyless.size(), size_t(kRows));
            std::vector<Grid::CellData*> sorted = keys;
            std::stable_sort(sorted.begin(), sorted.end(),
                             [&](const Grid::CellData* a, const Grid::CellData* b) {
                                 return (direction ? cKWWinGrid::DefaultSortFunction(b, a)
                                                   : cKWWinGrid::DefaultSortFunction(a, b)) < 0;
                             });
            std::vector<int32> expected;
            for (const Grid::CellData* key : sorted)
                expected.push_back(key->row);
            expected.insert(expected.end(), keyless.begin(), keyless.end());
            if (c.strayRecord)
                keys[keys.size() / 2]->row = -5;

            g->SortColumn(0, direction, true, nullptr);
            int32 wrong = 0;
            for (int32 r = 0; r < kRows; ++r) {
                const int32 from = expected[size_t(r)];
                wrong += Text(g, 1, r) != std::to_string(from) ||
                         Text(g, 2, r) != (from % 3 == 0 ? "x" + std::to_string(from) : ".");
                if (const auto* record = matrix->Get(r, 1))
                    wrong += (*record)->row != r;
            }
            EXPECT_EQ(wrong, 0) << "rows out of place, broken up or not knowing their row";
            Main()->ChildDelete(g);
        }
}

TEST_F(GridRows, OneColumnOrAllColumns) {
    cKWWinGrid* g = Make();
    Fill(g, true, "cab", 0);
    Fill(g, true, "CAB", 1);
    g->SortColumn(0, 0, false, nullptr);
    EXPECT_EQ(Line(g, true, 0), "abc");
    EXPECT_EQ(Line(g, true, 1), "CAB") << "the other columns stay";
    g->SortColumn(1, 0, true, nullptr);
    EXPECT_EQ(Line(g, true, 0), "bca") << "every row moves as a whole";
    EXPECT_EQ(Line(g, true, 1), "ABC");
}

// Rows with no key cell go after the sorted rows in their old order, and each stays one row, also
// when its cells lie in different columns.
TEST_F(GridRows, RowsWithoutAKeyStayWhole) {
    cKWWinGrid* g = Make();
    // Row 0: key b; row 1: no key, cells in column 1; row 2: no key, cells in columns 1 and 2;
    // row 3: key a; row 4: no key, a cell in column 2 only.
    g->SetCellTextValue(0, 0, "b", 0, 0, false);
    g->SetCellTextValue(1, 1, "p", 0, 0, false);
    g->SetCellTextValue(1, 2, "q", 0, 0, false);
    g->SetCellTextValue(2, 2, "Q", 0, 0, false);
    g->SetCellTextValue(0, 3, "a", 0, 0, false);
    g->SetCellTextValue(2, 4, "R", 0, 0, false);
    g->SortColumn(0, 0, true, nullptr);
    EXPECT_EQ(Line(g, true, 0), "ab");
    EXPECT_EQ(Line(g, true, 1), "..pq");
    EXPECT_EQ(Line(g, true, 2), "...QR") << "q and Q share row 3, R follows in row 4";
}

TEST_F(GridRows, TheSelectionFollowsItsCells) {
    cKWWinGrid* g = Make();
    Fill(g, true, "cab");
    Fill(g, false, "cxy");
    g->SetSelectionRules(2, 10);
    g->AddCellToSelection(0, 1, true); // "a"
    g->AddCellToSelection(2, 0, true); // "y", in a column that the sort leaves alone
    g->SortColumn(0, 0, false, nullptr);
    Grid::CellCoordinates selected[2];
    int32 n = 2;
    g->GetSelection(selected, n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(selected[0], (Grid::CellCoordinates{0, 0}));
    EXPECT_EQ(selected[1], (Grid::CellCoordinates{2, 0}));

    // Sorting by a row moves columns, and the selection's column with them.
    cKWWinGrid* h = Make();
    Fill(h, false, "cab");
    h->SetSelectionRules(2, 10);
    h->AddCellToSelection(0, 0, true); // "c"
    h->SortRow(0, 0, true, nullptr);
    EXPECT_EQ(Line(h, false), "abc");
    int32 column = -1, row = -1;
    h->GetSelection(column, row);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(Text(h, column, row), "c");
}

// The owner's comparison orders the keys (here by text length, which the default comparison would
// not), and a sort by a row over all rows moves whole columns: columns without a key go after the
// sorted ones in their old order, and cells of the other rows go with their columns.
TEST_F(GridRows, ARowSortWithTheOwnersComparisonMovesWholeColumns) {
    const Grid::tCompare byLength = [](const Grid::CellData* a, const Grid::CellData* b) {
        const auto length = [](const Grid::CellData* c) {
            return c->type == Grid::kCellTypeText && c->data
                       ? int(static_cast<const cJNString*>(c->data)->Strlen())
                       : 0;
        };
        return length(a) - length(b);
    };
    cKWWinGrid* g = Make();
    // Row 0: keys "aaa" (column 0) and "b" (column 3), "cc" (column 5); columns 1, 2 and 4 hold no
    // key but cells in the rows below.
    g->SetCellTextValue(0, 0, "aaa", 0, 0, false);
    g->SetCellTextValue(3, 0, "b", 0, 0, false);
    g->SetCellTextValue(5, 0, "cc", 0, 0, false);
    g->SetCellTextValue(1, 1, "p", 0, 0, false);
    g->SetCellTextValue(3, 1, "q", 0, 0, false);
    g->SetCellTextValue(2, 2, "r", 0, 0, false);
    g->SetCellTextValue(4, 2, "s", 0, 0, false);
    g->SetCellTextValue(5, 2, "t", 0, 0, false);
    g->SortRow(0, 0, true, byLength);
    const auto row = [&](int32 r) {
        std::string out;
        for (int32 c = 0; c < 6; ++c)
            out += Text(g, c, r) + "|";
        return out;
    };
    EXPECT_EQ(row(0), "b|cc|aaa|.|.|.|");
    EXPECT_EQ(row(1), "q|.|.|p|.|.|") << "q went with b's column, p with column 1 after the keys";
    EXPECT_EQ(row(2), ".|t|.|.|r|s|");
    // The search answers from the records themselves: each knows its new place.
    for (const char* text : {"b", "q", "p", "t", "s"}) {
        int32 column = -1, r = -1;
        ASSERT_TRUE(g->FindCellText(text, 0, 0, 0x7fffffff, 0, 0x7fffffff, column, r, true)) << text;
        EXPECT_EQ(Text(g, column, r), text);
    }

    g->SortRow(0, 1, true, byLength);
    EXPECT_EQ(row(0), "aaa|cc|b|.|.|.|") << "descending by the same comparison";
    EXPECT_EQ(row(1), ".|.|q|p|.|.|");
}

TEST_F(GridRows, FindCellText) {
    cKWWinGrid* g = Make();
    EXPECT_FALSE(([&] {
        int32 c = -1, r = -1;
        return g->FindCellText("x", 0, 0, 0x7fffffff, 0, 0x7fffffff, c, r, false);
    })()) << "an empty store";
    g->SetCellTextValue(1, 2, "Hello", 0, 0, false);
    g->SetCellTextValue(3, 4, "ell", 0, 0, false);
    struct Case {
        const char* text;
        int32 firstColumn, columnCount;
        bool whole;
        bool found;
        int32 column, row;
    } cases[] = {
        {"ell", 0, 0x7fffffff, false, true, 1, 2},
        {"ell", 0, 0x7fffffff, true, true, 3, 4},
        {"hello", 0, 0x7fffffff, false, false, 0, 0},
        {"ell", 2, 2, false, true, 3, 4},
        {"ell", 0, 1, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.whole ? " whole" : ""));
        int32 column = -1, row = -1;
        EXPECT_EQ(g->FindCellText(c.text, 0, c.firstColumn, c.columnCount, 0, 0x7fffffff, column, row, c.whole),
                  c.found);
        if (c.found) {
            EXPECT_EQ(column, c.column);
            EXPECT_EQ(row, c.row);
        }
    }
    int32 column = -1, row = -1;
    EXPECT_FALSE(g->FindCellText(nullptr, 0, 0, 9, 0, 9, column, row, false));
}

// Counts and places near the ends of the integers: nothing runs for ever or past the store, and
// what a block does not reach keeps its cells.
TEST_F(GridRows, HugeCountsAndRangesStayInside) {
    cKWWinGrid* g = Make();
    Fill(g, false, "ABCD");
    int32 column = -1, row = -1;
    EXPECT_TRUE(g->FindCellText("D", 0, 2, 0x7ffffff0, 0, 0x7ffffff0, column, row, true))
        << "a range whose end passes the integers still holds column 3";
    EXPECT_EQ(column, 3);
    EXPECT_FALSE(g->FindCellText("A", 0, 0x7ffffff0, 0x7ffffff0, 0, 9, column, row, true));
    EXPECT_TRUE(g->CopyColumns(1, 3, 0, false));
    EXPECT_EQ(Line(g, false), "ABCD") << "a count of 0 copies nothing";
    g->CopyColumns(1, 3, -4, false);
    EXPECT_EQ(Line(g, false), "ABCD") << "nor does a negative count";
    EXPECT_TRUE(g->DeleteColumns(2, 0x7fffffff, 0));
    EXPECT_EQ(Line(g, false), "AB") << "a count past the end deletes to the end";
    EXPECT_TRUE(g->DeleteRows(0x7ffffff0, 0x7fffffff, 0));
    EXPECT_EQ(Line(g, false), "AB");
}

} // namespace
