// The grid's cell store: records in a sparse matrix keyed (row, column), the four levels of formats
// (default, row, column, the cell's own) and how a cell's effective format is resolved, the content
// setters with their make-room shifts, single-cell moves and copies, clearing and extra data.
//
// A record owns its content (a string, one reference on a picture, a child window) and its own
// format. Content is only replaced through MakeRoom, which frees the slot a setter then fills.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/base/controls/control_faces.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/grid/grid.h"
#include "ui/controls/text/text_edit.h"
#include "ui/interfaces/kw_font_interface.h"

namespace {

void Overlay(cIKWWinGrid::CellFormat& out, const cIKWWinGrid::CellFormat& f) {
    if (f.font != nullptr)
        out.font = f.font;
    for (int i = 0; i < 6; ++i)
        if (f.colors[i] != cIKWWinGrid::kColorUnset)
            out.colors[i] = f.colors[i];
    if (f.borderColor != cIKWWinGrid::kColorUnset)
        out.borderColor = f.borderColor;
    if (f.wrapping != -1)
        out.wrapping = f.wrapping;
    if (f.hAlign != 0)
        out.hAlign = f.hAlign;
    if (f.vAlign != 0)
        out.vAlign = f.vAlign;
    if (f.borderStyle != 0)
        out.borderStyle = f.borderStyle;
}

uint32 TextLength(const char* text, uint32 length) {
    if (text == nullptr)
        return 0;
    return (length == 0 || length == 0xffffffffu) ? uint32(std::strlen(text)) : length;
}

} // namespace

// ---- Records ----

cIKWWinGrid::CellData* cKWWinGrid::FindCell(int32 column, int32 row) const {
    CellData* const* slot = mCells.Get(row, column);
    return slot != nullptr ? *slot : nullptr;
}

cIKWWinGrid::CellData* cKWWinGrid::NewRecord(int32 type, int32 column, int32 row, void* data) {
    auto* record = new CellData;
    record->type = type;
    record->column = column;
    record->row = row;
    record->data = data;
    return record;
}

bool cKWWinGrid::StoreRecord(CellData* record) {
    if (mCells.Set(record->row, record->column, record))
        return true;
    DisposeOfCellData(record->column, record->row, record, true);
    return false;
}

cIKWWinGrid::CellData* cKWWinGrid::TakeCell(int32 column, int32 row) {
    CellData* record = FindCell(column, row);
    mCells.Erase(row, column);
    return record;
}

bool cKWWinGrid::DisposeOfCellData(int32 column, int32 row, CellData* record, bool freeRecord) {
    if (record == nullptr)
        record = FindCell(column, row);
    if (record == nullptr)
        return false;
    if (record->data != nullptr) {
        switch (record->type) {
        case kCellTypeText:
            delete static_cast<cJNString*>(record->data);
            break;
        case kCellTypeBitmap:
            static_cast<cIKWBuffer*>(record->data)->Release();
            break;
        case kCellTypeWindow:
            DoWindowRemoval(record->column, record->row, static_cast<cIKWWin*>(record->data));
            break;
        default:
            break;
        }
    }
    record->data = nullptr;
    if (record->format != nullptr) {
        if (record->format->font != nullptr)
            record->format->font->Release();
        delete record->format;
        record->format = nullptr;
    }
    if (mExtraDataMode == 2 && record->extraData != nullptr)
        static_cast<cIKWUnknown*>(record->extraData)->Release();
    record->extraData = nullptr;
    if (freeRecord)
        delete record;
    return true;
}

void cKWWinGrid::DisposeOfAllCellData() {
    // Every record, wherever it lies (negative places included), so that nothing outlives the grid.
    std::vector<CellData*> records;
    records.reserve(mCells.Count());
    for (auto it = mCells.begin(); it != mCells.end(); ++it)
        if (it.Value() != nullptr)
            records.push_back(it.Value());
    mCells.Clear();
    for (CellData* record : records)
        DisposeOfCellData(record->column, record->row, record, true);
}

bool cKWWinGrid::GetMatrixData(const cJNSparseMatrix<CellData*>*& matrix) {
    matrix = &mCells;
    return true;
}

// ---- Formats ----

bool cKWWinGrid::GetCellFormat(int32 column, int32 row, CellFormat& out) {
    out = mDefaultFormat;
    if (const CellFormatExtra* f = mRowFormats.Get(row, 0))
        Overlay(out, *f);
    if (const CellFormatExtra* f = mColumnFormats.Get(0, column))
        Overlay(out, *f);
    if (const CellData* record = FindCell(column, row); record != nullptr && record->format != nullptr)
        Overlay(out, *record->format);
    return true;
}

bool cKWWinGrid::SetCellFormat(int32 column, int32 row, const CellFormat& format) {
    if (column == -1 && row == -1) {
        cIKWFont* old = mDefaultFormat.font;
        mDefaultFormat = format;
        mDefaultFormat.font = old;
        nKWControls::ExchangeRef(mDefaultFormat.font, format.font);
        return true;
    }
    if (column == -1 || row == -1) {
        CellFormatExtra* entry = column == -1 ? FindRowFormat(row, true) : FindColumnFormat(column, true);
        if (entry == nullptr)
            return true;
        cIKWFont* old = entry->font;
        *entry = CellFormatExtra(format);
        entry->font = old;
        nKWControls::ExchangeRef(entry->font, format.font);
        return true;
    }
    if (!IsCellWithinBounds(column, row) || !mCells.InBounds(row, column))
        return false;
    bool recalc = format.font != nullptr;
    CellData* record = FindCell(column, row);
    if (record != nullptr) {
        if (record->format == nullptr)
            record->format = new CellFormat;
        recalc = recalc || record->format->font != nullptr;
        cIKWFont* old = record->format->font;
        *record->format = format;
        record->format->font = old;
        nKWControls::ExchangeRef(record->format->font, format.font);
    } else {
        record = NewRecord(kCellTypeNone, column, row, nullptr);
        record->format = new CellFormat(format);
        if (format.font != nullptr)
            format.font->AddRef();
        StoreRecord(record);
        recalc = true;
    }
    if (recalc)
        mRecalcNeeded = true;
    Invalidate();
    return true;
}

bool cKWWinGrid::ClearCellFormat(int32 column, int32 row) {
    bool recalc = false;
    CellData* record = FindCell(column, row);
    if (record != nullptr && record->format != nullptr) {
        if (record->format->font != nullptr) {
            record->format->font->Release();
            recalc = true;
        }
        delete record->format;
        record->format = nullptr;
        if (record->data == nullptr) {
            TakeCell(column, row);
            DisposeOfCellData(column, row, record, true);
            recalc = true;
        }
    }
    if (recalc)
        mRecalcNeeded = true;
    Invalidate();
    return true;
}

bool cKWWinGrid::GetColCellFormatExtra(int32 column, CellFormatExtra*& out) {
    out = mColumnFormats.Find(0, column);
    return out != nullptr;
}

bool cKWWinGrid::GetRowCellFormatExtra(int32 row, CellFormatExtra*& out) {
    out = mRowFormats.Find(row, 0);
    return out != nullptr;
}

bool cKWWinGrid::GetColRowCellFormatExtra(int32 column, int32 row, CellFormatExtra*& out) {
    return GetColCellFormatExtra(column, out) || GetRowCellFormatExtra(row, out);
}

cIKWWinGrid::CellFormat* cKWWinGrid::OwnFormat(int32 column, int32 row, bool& created) {
    created = false;
    CellData* record = FindCell(column, row);
    if (record == nullptr) {
        record = NewRecord(kCellTypeNone, column, row, nullptr);
        record->format = new CellFormat;
        if (!StoreRecord(record))
            return nullptr;
        created = true;
        return record->format;
    }
    if (record->format == nullptr)
        record->format = new CellFormat;
    return record->format;
}

bool cKWWinGrid::SetCellFont(int32 column, int32 row, cIKWFont* font) {
    if (!IsCellWithinBounds(column, row))
        return false;
    bool created = false;
    CellFormat* f = OwnFormat(column, row, created);
    if (f == nullptr)
        return false;
    if (font != nullptr || f->font != nullptr) {
        nKWControls::ExchangeRef(f->font, font);
        Recalculate();
    }
    return true;
}

template <class F> bool cKWWinGrid::EditCellFormat(int32 column, int32 row, F&& edit) {
    if (!IsCellWithinBounds(column, row))
        return false;
    bool created = false;
    CellFormat* f = OwnFormat(column, row, created);
    if (f == nullptr)
        return false;
    edit(*f);
    Invalidate();
    return true;
}

bool cKWWinGrid::SetCellColors(int32 column, int32 row, int32 index, uint32 color) {
    // Six colour slots: any other index is refused rather than written past them.
    if (index < 0 || index >= 6)
        return false;
    return EditCellFormat(column, row, [&](CellFormat& f) { f.colors[index] = color; });
}

bool cKWWinGrid::SetCellWrapping(int32 column, int32 row, int32 wrap) {
    return EditCellFormat(column, row, [&](CellFormat& f) { f.wrapping = int8(wrap); });
}

bool cKWWinGrid::SetCellAlignment(int32 column, int32 row, int32 horizontal, int32 vertical) {
    return EditCellFormat(column, row, [&](CellFormat& f) {
        f.hAlign = uint8(horizontal);
        f.vAlign = uint8(vertical);
    });
}

bool cKWWinGrid::SetCellBorder(int32 column, int32 row, int32 border, int32 borderColor) {
    return EditCellFormat(column, row, [&](CellFormat& f) {
        f.borderStyle = uint8(border);
        f.borderColor = uint32(borderColor);
    });
}

// ---- Contents ----

bool cKWWinGrid::GetCellType(int32 column, int32 row, int32& type) {
    const CellData* record = FindCell(column, row);
    if (record == nullptr)
        return false;
    type = record->type;
    return true;
}

// False when the place one past the last cell lies past the end of the 32-bit range: a cell in the
// last row (or column) leaves nowhere to append to.
bool cKWWinGrid::ResolveAppend(int32& column, int32& row) {
    auto lastInRow = [&](int32 r) {
        const auto* cells = mCells.RowCells(r);
        return cells == nullptr ? 0 : int64(cells->rbegin()->first) + 1;
    };
    auto lastInColumn = [&](int32 c) {
        for (auto it = mCells.Rows().rbegin(); it != mCells.Rows().rend(); ++it)
            if (it->second.cells.count(c) != 0)
                return int64(it->first) + 1;
        return int64(0);
    };
    int64 c = column, r = row;
    if (column == kCellAppend && row == kCellAppend) {
        cJNRect used;
        GetCellUsedRange(used);
        c = used.right;
        r = lastInColumn(used.right);
    } else if (column == kCellAppend) {
        c = lastInRow(row);
    } else if (row == kCellAppend) {
        r = lastInColumn(column);
    }
    if (c > INT32_MAX || r > INT32_MAX)
        return false;
    column = int32(c);
    row = int32(r);
    return true;
}

template <class Hold, class Drop>
bool cKWWinGrid::StoreValueRecord(int32 column, int32 row, int32 type, int32 shiftMode, bool empty,
                                  Hold&& hold, Drop&& drop) {
    if (!ResolveAppend(column, row))
        return false;
    if (!IsCellWithinBounds(column, row) || !mCells.InBounds(row, column)) {
        // Nothing can be stored there: the caller hears of it.
        ClearCell(column, row);
        return false;
    }
    if (empty) {
        ClearCell(column, row);
        mMostRecentCell = {column, row};
        return true;
    }
    void* data = hold();
    if (!MakeRoom(column, row, 1, shiftMode)) {
        drop(data);
        return false;
    }
    if (CellData* left = TakeCell(column, row))
        DisposeOfCellData(column, row, left, true);
    StoreRecord(NewRecord(type, column, row, data));
    Recalculate();
    mMostRecentCell = {column, row};
    return true;
}

bool cKWWinGrid::SetCellTextValue(int32 column, int32 row, const char* text, uint32 length, int32 shiftMode,
                                  bool editable) {
    length = TextLength(text, length);
    if (shiftMode == 0)
        shiftMode = kShiftNone;
    const bool appending = column == kCellAppend || row == kCellAppend;
    cIKWWin* window = nullptr;
    if (!appending)
        GetCellWindow(column, row, window);
    if (editable && text != nullptr) {
        if (window != nullptr) {
            cJNAutoRefCount<cIKWWinTextEditControl> edit;
            if (window->QueryInterface(nKWControlIDs::kITextEdit, edit.AsPPVoidParam()))
                return edit->SetText(text, length, false);
            ClearCell(column, row);
        }
        auto* edit = new cKWWinTextEdit(0x11ff);
        edit->AddRef();
        edit->SetText(text, length, false);
        const bool placed = SetCellWindow(column, row, edit, true, true, kShiftNone);
        edit->Release();
        return placed;
    }
    if (window != nullptr)
        ClearCell(column, row);
    return StoreValueRecord(
        column, row, kCellTypeText, shiftMode, text == nullptr,
        [&]() -> void* { return new cJNString(text, length); },
        [](void* data) { delete static_cast<cJNString*>(data); });
}

bool cKWWinGrid::GetCellTextValue(int32 column, int32 row, cIKWString& out) {
    const CellData* record = FindCell(column, row);
    if (record == nullptr)
        return false;
    if (record->type == kCellTypeText && record->data != nullptr) {
        out.Copy(*static_cast<const cJNString*>(record->data));
        return true;
    }
    if (record->type == kCellTypeWindow && record->data != nullptr) {
        cJNAutoRefCount<cIKWWinTextEditControl> edit;
        if (static_cast<cIKWWin*>(record->data)->QueryInterface(nKWControlIDs::kITextEdit, edit.AsPPVoidParam()))
            return edit->GetText(out);
    }
    return false;
}

bool cKWWinGrid::SetCellBitmap(int32 column, int32 row, cIKWBuffer* bitmap, int32 shiftMode) {
    if (shiftMode == 0)
        shiftMode = kShiftNone;
    if (column != kCellAppend && row != kCellAppend) {
        cIKWWin* window = nullptr;
        if (GetCellWindow(column, row, window))
            ClearCell(column, row);
    }
    return StoreValueRecord(
        column, row, kCellTypeBitmap, shiftMode, bitmap == nullptr,
        [&]() -> void* {
            bitmap->AddRef();
            return bitmap;
        },
        [&](void*) { bitmap->Release(); });
}

bool cKWWinGrid::GetCellBitmap(int32 column, int32 row, cIKWBuffer*& out) {
    const CellData* record = FindCell(column, row);
    if (record == nullptr || record->type != kCellTypeBitmap || record->data == nullptr)
        return false;
    out = static_cast<cIKWBuffer*>(record->data);
    return true;
}

// ---- Moving and copying single cells ----

bool cKWWinGrid::CopyRecord(CellData* from, CellData* to) {
    DisposeOfCellData(to->column, to->row, to, false);
    if (from->type == kCellTypeWindow) {
        to->type = kCellTypeNone;
        return false;
    }
    to->type = from->type;
    to->windowFlags = from->windowFlags;
    if (from->type == kCellTypeText)
        to->data = from->data != nullptr ? new cJNString(*static_cast<const cJNString*>(from->data))
                                         : new cJNString();
    else if (from->type == kCellTypeBitmap && from->data != nullptr) {
        static_cast<cIKWBuffer*>(from->data)->AddRef();
        to->data = from->data;
    }
    if (from->format != nullptr) {
        to->format = new CellFormat(*from->format);
        if (to->format->font != nullptr)
            to->format->font->AddRef();
    }
    return true;
}

bool cKWWinGrid::CopyCellData(int32 fromColumn, int32 fromRow, int32 toColumn, int32 toRow, bool copy) {
    if (!IsCellWithinBounds(fromColumn, fromRow))
        return false;
    if (fromColumn == toColumn && fromRow == toRow)
        return true;
    if (!IsCellWithinBounds(toColumn, toRow)) {
        if (!copy)
            if (CellData* source = TakeCell(fromColumn, fromRow))
                DisposeOfCellData(fromColumn, fromRow, source, true);
        return true;
    }
    CellData* source = copy ? FindCell(fromColumn, fromRow) : TakeCell(fromColumn, fromRow);
    if (source == nullptr) {
        if (CellData* gone = TakeCell(toColumn, toRow))
            DisposeOfCellData(toColumn, toRow, gone, true);
        return true;
    }
    CellData* target = FindCell(toColumn, toRow);
    if (target == nullptr) {
        target = NewRecord(kCellTypeNone, toColumn, toRow, nullptr);
        if (!StoreRecord(target)) {
            if (!copy)
                DisposeOfCellData(fromColumn, fromRow, source, true);
            return false;
        }
    }
    if (copy)
        return CopyRecord(source, target);
    DisposeOfCellData(toColumn, toRow, target, false);
    *target = *source;
    target->column = toColumn;
    target->row = toRow;
    if (target->type == kCellTypeWindow)
        DoCellWindowMove(target);
    delete source;
    return true;
}

void cKWWinGrid::MoveCell(int32 fromColumn, int32 fromRow, int32 toColumn, int32 toRow) {
    CopyCellData(fromColumn, fromRow, toColumn, toRow, false);
}

bool cKWWinGrid::MakeRoom(int32 column, int32 row, int32 count, int32 shiftMode) {
    if (shiftMode == 0)
        shiftMode = kShiftNone;
    if (shiftMode < kShiftNone || shiftMode > kShiftDown)
        return false;
    ResetCachedSizeOfRow(row);
    const bool horizontal = shiftMode == kShiftLeft || shiftMode == kShiftRight;
    // The indexes holding a cell along the line the shift runs in, ascending.
    std::vector<int32> occupied;
    if (horizontal) {
        if (const auto* cells = mCells.RowCells(row))
            for (const auto& [c, cell] : *cells)
                occupied.push_back(c);
    } else if (shiftMode != kShiftNone) {
        for (const auto& [r, cells] : mCells.Rows())
            if (cells.cells.count(column) != 0)
                occupied.push_back(r);
    }
    const bool any = !occupied.empty();
    const int32 first = any ? occupied.front() : 0;
    const int32 last = any ? occupied.back() : -1;
    auto move = [&](int64 from, int64 to) {
        if (horizontal) {
            MoveCell(int32(from), row, int32(to), row);
            ResetCachedSizeOfColumn(int32(to));
        } else {
            MoveCell(column, int32(from), column, int32(to));
            ResetCachedSizeOfRow(int32(to));
        }
    };
    const int32 limit = horizontal ? mColumnLimit : mRowLimit;
    const bool limited = limit != -1 && limit != 0;
    const int32 at = horizontal ? column : row;
    // Every place `to` of lo..hi takes the cell of `to + offset`, in the given order. A place whose
    // source and destination both hold no cell would only clear an empty slot, so only the places
    // that hold a cell or receive one are visited: a shift far from the cells costs nothing.
    auto shift = [&](int64 lo, int64 hi, int64 offset, bool ascending) {
        std::vector<int64> places;
        for (const int32 p : occupied) {
            if (p >= lo && p <= hi)
                places.push_back(p);
            if (const int64 to = int64(p) - offset; to >= lo && to <= hi)
                places.push_back(to);
        }
        std::sort(places.begin(), places.end());
        places.erase(std::unique(places.begin(), places.end()), places.end());
        if (!ascending)
            std::reverse(places.begin(), places.end());
        for (const int64 to : places)
            move(to + offset, to);
    };
    if (shiftMode == kShiftNone) {
        if (count > 0)
            if (CellData* record = TakeCell(column, row))
                DisposeOfCellData(column, row, record, true);
    } else if (any && (shiftMode == kShiftLeft || shiftMode == kShiftUp)) {
        if (count > 0)
            shift(std::max<int64>(int64(first) - count, 0), int64(at) - 1, count, true);
        else
            shift(at, int64(last) + count, -int64(count), true);
    } else if (any) {
        if (count > 0) {
            int64 top = int64(last) + count;
            if (limited)
                top = std::min<int64>(top, limit);
            shift(int64(at) + count, top, -int64(count), false);
        } else {
            shift(int64(first) - count, int64(at) - 1 - count, count, false);
        }
    }
    mRecalcNeeded = true;
    return true;
}

// ---- Clearing ----

bool cKWWinGrid::ClearCell(int32 column, int32 row) {
    const bool deselected = AddCellToSelection(column, row, false);
    if (drop_cell(column, row) || deselected)
        Invalidate();
    return true;
}

bool cKWWinGrid::drop_cell(int32 column, int32 row) {
    CellData* record = TakeCell(column, row);
    if (record == nullptr)
        return false;
    DisposeOfCellData(column, row, record, true);
    mRecalcNeeded = true;
    return true;
}

bool cKWWinGrid::ClearCellRect(int32 column, int32 row, int32 columnCount, int32 rowCount) {
    if (columnCount < 1 || rowCount < 1)
        return true;
    cJNRect used;
    GetCellUsedRange(used);
    int64 left = column, top = row;
    int64 right = int64(column) + columnCount - 1, bottom = int64(row) + rowCount - 1;
    left = std::max<int64>(left, used.left);
    top = std::max<int64>(top, used.top);
    right = std::min<int64>(right, used.right);
    bottom = std::min<int64>(bottom, used.bottom);
    if (right >= left && bottom >= top) {
        // Every cell of the rectangle leaves the selection, as ClearCell would take it out, in one
        // pass over the list: cell by cell, a selection of a few hundred thousand entries would be
        // walked once for each cleared cell.
        std::erase_if(mSelection, [&](const CellCoordinates& e) {
            const bool inColumns = e.column >= left && e.column <= right;
            const bool inRows = e.row >= top && e.row <= bottom;
            return mSelectionRule == 0 ? inColumns : mSelectionRule == 1 ? inRows : inColumns && inRows;
        });
        std::vector<CellCoordinates> doomed;
        const auto& rows = mCells.Rows();
        for (auto r = rows.lower_bound(int32(top)); r != rows.end() && r->first <= bottom; ++r)
            for (auto c = r->second.cells.lower_bound(int32(left)); c != r->second.cells.end() && c->first <= right; ++c)
                doomed.push_back({c->first, r->first});
        for (const CellCoordinates& cell : doomed)
            drop_cell(cell.column, cell.row);
    }
    Invalidate();
    return true;
}

bool cKWWinGrid::ClearAllCells() {
    if (mCells.Count() != 0) {
        DisposeOfAllCellData();
        mSelection.clear();
        mRecalcNeeded = true;
    }
    Invalidate();
    return true;
}

// ---- Extra data ----

bool cKWWinGrid::SetCellExtraData(int32 column, int32 row, void* data) {
    mExtraDataMode = 1;
    if (!IsCellWithinBounds(column, row))
        return false;
    if (CellData* const* slot = mCells.Get(row, column)) {
        if (*slot == nullptr)
            return false;
        (*slot)->extraData = data;
        return true;
    }
    if (data == nullptr)
        return true;
    CellData* record = NewRecord(kCellTypeNone, column, row, nullptr);
    record->extraData = data;
    return StoreRecord(record);
}

void* cKWWinGrid::GetCellExtraData(int32 column, int32 row) {
    const CellData* record = FindCell(column, row);
    return record != nullptr ? record->extraData : nullptr;
}

bool cKWWinGrid::SetCellExtraDataObject(int32 column, int32 row, cIKWUnknown* object) {
    if (!IsCellWithinBounds(column, row))
        return false;
    CellData* record = FindCell(column, row);
    if (record == nullptr) {
        if (object == nullptr) {
            mExtraDataMode = 2;
            return true;
        }
        record = NewRecord(kCellTypeNone, column, row, nullptr);
        if (!StoreRecord(record))
            return false;
    }
    if (object != nullptr)
        object->AddRef();
    // A plain pointer left by the other mode is no object: only an object is released.
    if (mExtraDataMode == 2 && record->extraData != nullptr)
        static_cast<cIKWUnknown*>(record->extraData)->Release();
    record->extraData = object;
    mExtraDataMode = 2;
    return true;
}

bool cKWWinGrid::GetCellExtraDataObject(int32 column, int32 row, uint32 iid, void** out) {
    mExtraDataMode = 2;
    const CellData* record = FindCell(column, row);
    if (record == nullptr || record->extraData == nullptr)
        return false;
    return static_cast<cIKWUnknown*>(record->extraData)->QueryInterface(iid, out);
}

bool cKWWinGrid::SetColumnExtraData(int32 column, void* data) {
    mExtraDataMode = 1;
    if (!IsColumnWithinBounds(column))
        return false;
    mColumnExtraData[column] = data;
    return true;
}

void* cKWWinGrid::GetColumnExtraData(int32 column) {
    auto it = mColumnExtraData.find(column);
    return it != mColumnExtraData.end() ? it->second : nullptr;
}

bool cKWWinGrid::SetRowExtraData(int32 row, void* data) {
    mExtraDataMode = 1;
    if (!IsRowWithinBounds(row))
        return false;
    mRowExtraData[row] = data;
    return true;
}

void* cKWWinGrid::GetRowExtraData(int32 row) {
    auto it = mRowExtraData.find(row);
    return it != mRowExtraData.end() ? it->second : nullptr;
}

bool cKWWinGrid::SetExtraData(void* data) {
    if (mExtraDataMode == 2 && mExtraData != nullptr)
        static_cast<cIKWUnknown*>(mExtraData)->Release();
    mExtraData = data;
    mExtraDataMode = 1;
    return true;
}

bool cKWWinGrid::SetExtraDataObject(cIKWUnknown* object) {
    if (object != nullptr)
        object->AddRef();
    if (mExtraDataMode == 2 && mExtraData != nullptr)
        static_cast<cIKWUnknown*>(mExtraData)->Release();
    mExtraData = object;
    mExtraDataMode = 2;
    return true;
}

bool cKWWinGrid::GetExtraDataObject(uint32 iid, void** out) {
    mExtraDataMode = 2;
    if (mExtraData == nullptr)
        return false;
    return static_cast<cIKWUnknown*>(mExtraData)->QueryInterface(iid, out);
}
