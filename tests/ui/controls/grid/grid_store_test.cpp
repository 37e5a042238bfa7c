// The grid's cell store: how formats resolve, the make-room shifts of the content setters in every
// mode and direction, append places, clearing, copies and moves of cells, extra data, and cells
// outside the grid's limits.
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx2d/buffer/kw_buffer.h"
#include "grid_world.h"

namespace {

using namespace gridtest;

class GridStore : public GridWorld {};

// Counts its references; the grid must release what it adopted exactly once.
class Counted : public cIKWUnknown {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != 0x1234)
            return false;
        *out = this;
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++count; }
    uint32 Release() override { return --count; }
    uint32 count = 1;
};

TEST_F(GridStore, FormatsResolveDefaultThenRowThenColumnThenCell) {
    cKWWinGrid* g = Make();
    Grid::CellFormat f;
    g->GetCellFormat(4, 4, f);
    EXPECT_EQ(f.colors[0], g->MakeFillColor(0, 0, 0));
    EXPECT_EQ(f.colors[1], g->MakeFillColor(255, 255, 255));
    EXPECT_EQ(f.colors[4], g->MakeFillColor(255, 255, 255));
    EXPECT_EQ(f.colors[5], g->MakeFillColor(0, 0, 0));
    EXPECT_EQ(f.hAlign, Grid::kAlignLeft);
    EXPECT_EQ(f.vAlign, Grid::kAlignTop);
    EXPECT_EQ(f.font, font.get());

    Grid::CellFormat row, column, cell;
    row.colors[0] = 0xff000001u;
    row.hAlign = Grid::kAlignRight;
    column.colors[0] = 0xff000002u;
    g->SetCellFormat(-1, 1, row);
    g->SetCellFormat(1, -1, column);
    g->GetCellFormat(1, 1, f);
    EXPECT_EQ(f.colors[0], 0xff000002u) << "the column wins over the row";
    EXPECT_EQ(f.hAlign, Grid::kAlignRight) << "what the column leaves unset shows the row's";
    cell.colors[0] = 0xff000003u;
    g->SetCellFormat(1, 1, cell);
    g->GetCellFormat(1, 1, f);
    EXPECT_EQ(f.colors[0], 0xff000003u) << "the cell's own wins over both";
    cell.colors[0] = Grid::kColorUnset;
    g->SetCellFormat(1, 1, cell);
    g->GetCellFormat(1, 1, f);
    EXPECT_EQ(f.colors[0], 0xff000002u) << "an unset colour lets the column's show";

    // A row format set again is replaced whole, sizes included.
    g->SetRowHeight(3, 1, 40);
    Grid::CellFormat second;
    second.colors[2] = 0xff000009u;
    g->SetCellFormat(-1, 3, row);
    g->SetCellFormat(-1, 3, second);
    Grid::CellFormatExtra* stored = nullptr;
    ASSERT_TRUE(g->GetRowCellFormatExtra(3, stored));
    EXPECT_EQ(stored->colors[0], Grid::kColorUnset);
    EXPECT_EQ(stored->colors[2], 0xff000009u);
    EXPECT_EQ(stored->sizeSet, -1);
    EXPECT_EQ(stored->sizeCachedActual, -1);
}

struct ShiftCase {
    const char* name;
    bool vertical;
    const char* before;
    int32 at;
    int32 mode;
    int32 limit; // column or row limit, -1 none
    const char* after;
};

// Each case puts "X" at `at` with the shift mode; the line is a row (or a column) from index 0.
TEST_F(GridStore, ContentSettersMakeRoomByShiftMode) {
    const ShiftCase cases[] = {
        {"none replaces", false, "ABCD", 1, Grid::kShiftNone, -1, "AXCD"},
        {"mode 0 is none", false, "ABCD", 2, 0, -1, "ABXD"},
        {"left at the end drops the first", false, "ABCD", 3, Grid::kShiftLeft, -1, "BCDX"},
        {"left in the middle", false, "ABCD", 1, Grid::kShiftLeft, -1, "BXCD"},
        {"left before the first cell moves nothing", false, "..AB", 1, Grid::kShiftLeft, -1, ".XAB"},
        {"right opens room", false, "ABC", 1, Grid::kShiftRight, -1, "AXBC"},
        {"right carries gaps along", false, "A.C", 0, Grid::kShiftRight, -1, "XA.C"},
        {"right past the limit loses the last", false, "ABCD", 0, Grid::kShiftRight, 4, "XABC"},
        {"up at the end", true, "ABCD", 3, Grid::kShiftUp, -1, "BCDX"},
        {"down opens room", true, "ABC", 1, Grid::kShiftDown, -1, "AXBC"},
        {"down past the limit loses the last", true, "ABC", 0, Grid::kShiftDown, 3, "XAB"},
        {"a horizontal shift leaves other rows", false, "AB", 0, Grid::kShiftRight, -1, "XAB"},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.name);
        cKWWinGrid* g = Make();
        if (c.limit != -1)
            g->SetCellLimits(c.vertical ? -1 : c.limit, c.vertical ? c.limit : -1);
        Fill(g, c.vertical, c.before);
        Fill(g, c.vertical, "pq", 1); // a neighbouring line that no shift may touch
        EXPECT_TRUE(c.vertical ? g->SetCellTextValue(0, c.at, "X", 1, c.mode, false)
                               : g->SetCellTextValue(c.at, 0, "X", 1, c.mode, false));
        EXPECT_EQ(Line(g, c.vertical), c.after);
        EXPECT_EQ(Line(g, c.vertical, 1), "pq");
        int32 column = -1, row = -1;
        EXPECT_TRUE(g->GetMostRecentlyAddedCell(column, row));
        EXPECT_EQ(c.vertical ? row : column, c.at);
        Main()->ChildDelete(g);
    }
}

// Negative counts close a gap: the deletes of whole rows and columns are built on these.
TEST_F(GridStore, MakeRoomWithNegativeCountsClosesGaps) {
    const ShiftCase cases[] = {
        {"left closes from the right", false, "ABCD", 1, Grid::kShiftLeft, -1, "ACD"},
        {"right closes from the left", false, "ABCD", 2, Grid::kShiftRight, -1, ".ABD"},
        {"up closes from below", true, "ABCD", 1, Grid::kShiftUp, -1, "ACD"},
        {"down closes from above", true, "ABCD", 2, Grid::kShiftDown, -1, ".ABD"},
        {"none does nothing", false, "ABCD", 1, Grid::kShiftNone, -1, "ABCD"},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.name);
        cKWWinGrid* g = Make();
        Fill(g, c.vertical, c.before);
        EXPECT_TRUE(c.vertical ? g->MakeRoom(0, c.at, -1, c.mode) : g->MakeRoom(c.at, 0, -1, c.mode));
        EXPECT_EQ(Line(g, c.vertical), c.after);
        Main()->ChildDelete(g);
    }
    cKWWinGrid* g = Make();
    EXPECT_FALSE(g->MakeRoom(0, 0, 1, 6)) << "no such mode";
}

// A shift at a place far from the cells moves the cells it reaches and no more: the places
// between, that hold nothing, are not walked one by one (two billion of them would hang the grid).
TEST_F(GridStore, ShiftsFarFromTheCellsMoveOnlyTheCells) {
    constexpr int32 kFar = 2000000000;
    cKWWinGrid* g = Make();
    Fill(g, true, "ab");
    ASSERT_TRUE(g->SetCellTextValue(0, kFar, "c", 1, Grid::kShiftUp, false));
    EXPECT_EQ(Line(g, true), "b") << "every cell above the new one moved up by one";
    EXPECT_EQ(Text(g, 0, kFar), "c");
    EXPECT_TRUE(g->DeleteRows(kFar, 1, Grid::kShiftDown));
    EXPECT_EQ(Line(g, true), ".b") << "the cells above the deleted row moved down";
    EXPECT_EQ(Text(g, 0, kFar), ".");

    Fill(g, false, "ABC", 3);
    ASSERT_TRUE(g->SetCellTextValue(-kFar, 3, "X", 1, Grid::kShiftRight, false));
    EXPECT_EQ(Line(g, false, 3), ".ABC");
    EXPECT_EQ(Text(g, -kFar, 3), "X");
    EXPECT_TRUE(g->MakeRoom(-kFar, 3, -1, Grid::kShiftLeft));
    EXPECT_EQ(Line(g, false, 3), "ABC") << "the cells right of the gap closed it";
}

TEST_F(GridStore, AppendPlacesFollowTheLastCells) {
    cKWWinGrid* g = Make();
    for (const char* t : {"a", "b", "c"})
        g->SetCellTextValue(0, Grid::kCellAppend, t, 0, 0, false);
    EXPECT_EQ(Line(g, true), "abc");
    int32 column = -1, row = -1;
    g->GetMostRecentlyAddedCell(column, row);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 2);
    g->SetCellTextValue(Grid::kCellAppend, 5, "z", 0, 0, false);
    EXPECT_EQ(Text(g, 0, 5), "z") << "an empty row appends at column 0";
    g->SetCellTextValue(Grid::kCellAppend, 5, "y", 0, 0, false);
    EXPECT_EQ(Text(g, 1, 5), "y");
    g->SetCellTextValue(Grid::kCellAppend, Grid::kCellAppend, "w", 0, 0, false);
    EXPECT_EQ(Text(g, 1, 6), "w") << "both: the last used column, one past its last row";
}

TEST_F(GridStore, ClearingCellsAndFormats) {
    cKWWinGrid* g = Make();
    Fill(g, false, "AB");
    int32 type = -1;
    g->SetCellTextValue(0, 0, nullptr, 0, 0, false);
    EXPECT_FALSE(g->GetCellType(0, 0, type)) << "a null text clears the cell";

    EXPECT_TRUE(g->SetCellColors(3, 3, 2, 0xff123456u));
    ASSERT_TRUE(g->GetCellType(3, 3, type));
    EXPECT_EQ(type, Grid::kCellTypeNone);
    Grid::CellFormat f;
    g->GetCellFormat(3, 3, f);
    EXPECT_EQ(f.colors[2], 0xff123456u);
    g->ClearCellFormat(3, 3);
    EXPECT_FALSE(g->GetCellType(3, 3, type)) << "a record with only a format goes with it";

    EXPECT_FALSE(g->SetCellColors(1, 0, 6, 0)) << "six colour slots";
    EXPECT_FALSE(g->SetCellColors(1, 0, -1, 0));

    cKWWinGrid* h = Make();
    Fill(h, false, ".....XY");
    h->ClearCellRect(0, 0, 2, 2);
    EXPECT_EQ(Line(h, false), ".....XY") << "nothing of the used range lies in the rectangle";
    h->ClearCellRect(4, 0, 2, 1);
    EXPECT_EQ(Line(h, false), "......Y");
    h->ClearAllCells();
    cJNRect used;
    EXPECT_FALSE(h->GetCellUsedRange(used));
}

TEST_F(GridStore, MovesAndCopiesOwnTheirContent) {
    cKWWinGrid* g = Make();
    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    image->Init(4, 4, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    g->SetCellTextValue(0, 0, "text", 0, 0, false);
    g->SetCellBitmap(1, 0, image.get(), 0);
    EXPECT_EQ(image->AddRef(), 3u) << "the test, the grid, this call";
    image->Release();

    g->CopyColumns(0, 2, 1, false);
    EXPECT_EQ(Text(g, 0, 0), "text");
    EXPECT_EQ(Text(g, 2, 0), "text");
    g->SetCellTextValue(2, 0, "changed", 0, 0, false);
    EXPECT_EQ(Text(g, 0, 0), "text") << "the copy has its own string";

    g->CopyColumns(0, 1, 1, true);
    EXPECT_EQ(Text(g, 1, 0), "text");
    EXPECT_EQ(Text(g, 0, 0), ".");
    EXPECT_EQ(image->AddRef(), 2u) << "the bitmap written over was released";
    image->Release();
}

// The font, wrap and border fields of a cell's own format, like its colours and alignments, are
// stored, let the row's or column's show through when unset, and go with a copy; each stored
// format holds one reference on its font, and so does a copied bitmap.
TEST_F(GridStore, FontWrapAndBorderAreStoredInheritedAndCopied) {
    cKWWinGrid* g = Make();
    cJNAutoRefCount<uitest::FixedFont> other(new uitest::FixedFont(6, 10, 8, "Other"));
    auto refs = [](cIKWUnknown* o) {
        const uint32 n = o->AddRef();
        o->Release();
        return n - 1;
    };
    const uint32 fontRefs = refs(other.get());
    g->SetCellTextValue(0, 0, "a", 0, 0, false);
    EXPECT_TRUE(g->SetCellFont(0, 0, other));
    EXPECT_TRUE(g->SetCellWrapping(0, 0, 0));
    EXPECT_TRUE(g->SetCellBorder(0, 0, 3, int32(0xff00ff00u)));
    Grid::CellFormat f;
    g->GetCellFormat(0, 0, f);
    EXPECT_EQ(f.font, other.get());
    EXPECT_EQ(f.wrapping, 0);
    EXPECT_EQ(f.borderStyle, 3);
    EXPECT_EQ(f.borderColor, 0xff00ff00u);
    EXPECT_EQ(refs(other.get()), fontRefs + 1);

    Grid::CellFormat row;
    row.font = other;
    row.wrapping = 0;
    row.borderStyle = 2;
    row.borderColor = 0xff0000ffu;
    g->SetCellFormat(-1, 5, row);
    g->SetCellColors(3, 5, 0, 0xff111111u); // a cell format that sets none of the row's fields
    g->GetCellFormat(3, 5, f);
    EXPECT_EQ(f.font, other.get());
    EXPECT_EQ(f.wrapping, 0);
    EXPECT_EQ(f.borderStyle, 2);
    EXPECT_EQ(f.borderColor, 0xff0000ffu);
    EXPECT_EQ(refs(other.get()), fontRefs + 2) << "the row's format holds one";

    Grid::CellFormat column;
    column.hAlign = Grid::kAlignRight;
    g->SetCellFormat(4, -1, column);
    Grid::CellFormatExtra* stored = nullptr;
    ASSERT_TRUE(g->GetColRowCellFormatExtra(4, 5, stored));
    EXPECT_EQ(stored->hAlign, Grid::kAlignRight) << "the column's entry first";
    ASSERT_TRUE(g->GetColRowCellFormatExtra(3, 5, stored));
    EXPECT_EQ(stored->borderStyle, 2) << "else the row's";
    EXPECT_FALSE(g->GetColRowCellFormatExtra(3, 6, stored));
    EXPECT_FALSE(g->GetColCellFormatExtra(3, stored));

    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    image->Init(2, 2, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    g->SetCellBitmap(0, 1, image.get(), 0);
    const uint32 imageRefs = refs(static_cast<cIKWBuffer*>(image.get()));
    g->CopyColumns(0, 1, 1, false);
    g->GetCellFormat(1, 0, f);
    EXPECT_EQ(f.font, other.get());
    EXPECT_EQ(f.borderStyle, 3);
    EXPECT_EQ(refs(other.get()), fontRefs + 3) << "the copy's own format";
    cIKWBuffer* copied = nullptr;
    ASSERT_TRUE(g->GetCellBitmap(1, 1, copied));
    EXPECT_EQ(copied, image.get());
    EXPECT_EQ(refs(static_cast<cIKWBuffer*>(image.get())), imageRefs + 1);

    g->ClearCell(1, 0);
    g->ClearCell(1, 1);
    EXPECT_EQ(refs(other.get()), fontRefs + 2);
    EXPECT_EQ(refs(static_cast<cIKWBuffer*>(image.get())), imageRefs);
    EXPECT_TRUE(g->SetCellFont(0, 0, nullptr));
    EXPECT_EQ(refs(other.get()), fontRefs + 1);
    Main()->ChildDelete(g);
    EXPECT_EQ(refs(other.get()), fontRefs) << "the row's reference went with the grid";
}

// Colours and alignment given to runs of columns or rows are stored in their formats, one per
// line of the run; a run that would pass the end of the int32 range stops there.
TEST_F(GridStore, RunsOfColumnsAndRowsTakeColoursAndAlignment) {
    cKWWinGrid* g = Make();
    EXPECT_TRUE(g->SetDefaultFontColorByColumns(0xff000001u, 0, 2, 2));
    EXPECT_TRUE(g->SetDefaultFontColorByRows(0xff000002u, 1, 5, 1));
    EXPECT_TRUE(g->SetDefaultTextAlignmentByRows(5, 1, Grid::kAlignRight));
    EXPECT_FALSE(g->SetDefaultFontColorByColumns(0, 6, 0, 1)) << "six colour slots";
    EXPECT_FALSE(g->SetDefaultFontColorByRows(0, -1, 0, 1));
    struct Case {
        int32 column, row;
        uint32 colour0, colour1;
        uint8 hAlign;
    } cases[] = {
        {2, 0, 0xff000001u, 0, Grid::kAlignLeft},
        {3, 9, 0xff000001u, 0, Grid::kAlignLeft},
        {4, 0, 0, 0, Grid::kAlignLeft},
        {0, 5, 0, 0xff000002u, Grid::kAlignRight},
        {3, 5, 0xff000001u, 0xff000002u, Grid::kAlignRight},
    };
    Grid::CellFormat defaults;
    g->GetCellFormat(9, 9, defaults);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
        Grid::CellFormat f;
        g->GetCellFormat(c.column, c.row, f);
        EXPECT_EQ(f.colors[0], c.colour0 != 0 ? c.colour0 : defaults.colors[0]);
        EXPECT_EQ(f.colors[1], c.colour1 != 0 ? c.colour1 : defaults.colors[1]);
        EXPECT_EQ(f.hAlign, c.hAlign);
    }
    EXPECT_TRUE(g->SetDefaultFontColorByColumns(0xff000003u, 0, 0x7ffffffe, 100));
    Grid::CellFormatExtra* stored = nullptr;
    ASSERT_TRUE(g->GetColCellFormatExtra(0x7fffffff, stored));
    EXPECT_EQ(stored->colors[0], 0xff000003u) << "the last column of the range, and no further";
}

TEST_F(GridStore, WindowCellsAreNotCopied) {
    cKWWinGrid* g = Make();
    auto* window = new ctltest::ProbeWin(journal, "cell");
    ASSERT_TRUE(g->SetCellWindow(0, 0, window, false, false, 0));
    g->CopyColumns(0, 1, 1, false);
    int32 type = -1;
    ASSERT_TRUE(g->GetCellType(1, 0, type));
    EXPECT_EQ(type, Grid::kCellTypeNone) << "the destination is left empty";
    cIKWWin* found = nullptr;
    EXPECT_TRUE(g->GetCellWindow(0, 0, found));
    EXPECT_EQ(found, window);
}

TEST_F(GridStore, EditableTextLivesInATextEditInTheCell) {
    cKWWinGrid* g = Make();
    ASSERT_TRUE(g->SetCellTextValue(1, 1, "edit me", 0, 0, true));
    int32 type = -1;
    ASSERT_TRUE(g->GetCellType(1, 1, type));
    EXPECT_EQ(type, Grid::kCellTypeWindow);
    cIKWWin* window = nullptr;
    ASSERT_TRUE(g->GetCellWindow(1, 1, window));
    EXPECT_EQ(Text(g, 1, 1), "edit me") << "read through the text edit";
    g->SetCellTextValue(1, 1, "again", 0, 0, true);
    cIKWWin* same = nullptr;
    g->GetCellWindow(1, 1, same);
    EXPECT_EQ(same, window) << "the same text edit takes the new text";
    EXPECT_EQ(Text(g, 1, 1), "again");
    g->SetCellTextValue(1, 1, "plain", 0, 0, false);
    ASSERT_TRUE(g->GetCellType(1, 1, type));
    EXPECT_EQ(type, Grid::kCellTypeText) << "plain text replaces the window";
    EXPECT_FALSE(g->IsWindowACellWindow(window, 0, nullptr, nullptr));
}

TEST_F(GridStore, ExtraDataObjectsAreReleasedOnce) {
    Counted object;
    {
        cKWWinGrid* g = Make();
        EXPECT_TRUE(g->SetCellExtraDataObject(2, 2, &object));
        EXPECT_EQ(object.count, 2u);
        void* face = nullptr;
        EXPECT_TRUE(g->GetCellExtraDataObject(2, 2, 0x1234, &face));
        object.Release();
        g->ClearCell(2, 2);
        EXPECT_EQ(object.count, 1u);
        g->SetExtraDataObject(&object);
        g->SetCellExtraDataObject(0, 0, &object);
        EXPECT_EQ(object.count, 3u);
        Main()->ChildDelete(g);
    }
    EXPECT_EQ(object.count, 1u) << "the grid's shutdown gave back both";

    cKWWinGrid* g = Make();
    int marker = 0;
    EXPECT_TRUE(g->SetCellExtraData(1, 1, &marker));
    EXPECT_EQ(g->GetCellExtraData(1, 1), &marker);
    EXPECT_TRUE(g->SetColumnExtraData(3, &marker));
    EXPECT_EQ(g->GetColumnExtraData(3), &marker);
    EXPECT_EQ(g->GetRowExtraData(3), nullptr);
}

TEST_F(GridStore, CellsOutsideTheLimitsAreRefused) {
    cKWWinGrid* g = Make();
    g->SetCellLimits(2, 2);
    int32 type = -1;
    EXPECT_FALSE(g->SetCellTextValue(2, 0, "x", 0, 0, false)) << "nothing was stored";
    EXPECT_FALSE(g->GetCellType(2, 0, type));
    EXPECT_FALSE(g->SetCellBitmap(0, 5, nullptr, 0));
    EXPECT_FALSE(g->SetCellColors(3, 0, 0, 0));
    EXPECT_FALSE(g->SetCellExtraData(0, 2, &type));
    EXPECT_FALSE(g->SetColumnExtraData(2, &type));
    EXPECT_TRUE(g->SetCellTextValue(1, 1, "in", 0, 0, false));
    EXPECT_FALSE(g->DeleteCell(1, 1, 1, 0));
}

// The store holds no cell in column or row INT32_MIN: every setter that would put one there says
// so, and a window offered for such a cell is left to its owner.
TEST_F(GridStore, PlacesTheStoreCannotHoldAreRefused) {
    constexpr int32 kNoPlace = INT32_MIN;
    cKWWinGrid* g = Make();
    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    image->Init(2, 2, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    cJNAutoRefCount<ctltest::ProbeWin> window(new ctltest::ProbeWin(journal, "cell"));
    auto refs = [](cIKWUnknown* o) {
        const uint32 n = o->AddRef();
        o->Release();
        return n - 1;
    };
    const uint32 imageRefs = refs(static_cast<cIKWBuffer*>(image.get())), windowRefs = refs(window.get());
    Grid::CellFormat format;
    format.colors[0] = 0xff000001u;
    const uint32 children = g->GetChildCount();
    EXPECT_FALSE(g->SetCellTextValue(kNoPlace, 0, "x", 1, 0, false));
    EXPECT_FALSE(g->SetCellTextValue(0, kNoPlace, "x", 1, 0, true)) << "nor as an editable text";
    EXPECT_FALSE(g->SetCellBitmap(kNoPlace, 1, image.get(), 0));
    EXPECT_FALSE(g->SetCellFormat(kNoPlace, 2, format));
    EXPECT_FALSE(g->SetCellWindow(3, kNoPlace, window.get(), false, false, 0));
    EXPECT_EQ(refs(static_cast<cIKWBuffer*>(image.get())), imageRefs);
    EXPECT_EQ(refs(window.get()), windowRefs) << "the window is still its owner's alone";
    EXPECT_EQ(window->GetParentWin(), nullptr);
    cJNRect used;
    EXPECT_FALSE(g->GetCellUsedRange(used)) << "nothing was stored";
    EXPECT_EQ(g->GetChildCount(), children) << "no text edit was left behind";

    // A window nobody holds yet is not let go under its owner either.
    auto* loose = new ctltest::ProbeWin(journal, "loose");
    EXPECT_FALSE(g->SetCellWindow(kNoPlace, 4, loose, false, false, 0));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "loose dies"), 0);
    loose->AddRef();
    loose->Release();
}

// Records at negative places are disposed of with the grid (the leak checker would see them).
TEST_F(GridStore, NegativePlacesAreDisposedOf) {
    cKWWinGrid* g = Make();
    g->SetCellTextValue(-3, -2, "far", 0, 0, false);
    EXPECT_EQ(Text(g, -3, -2), "far");
    cJNRect used;
    ASSERT_TRUE(g->GetCellUsedRange(used));
    EXPECT_EQ(used, cJNRect(-3, -2, -3, -2));
    Main()->ChildDelete(g);
}

} // namespace
