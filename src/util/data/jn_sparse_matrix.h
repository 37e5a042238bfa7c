// A sparse two-level matrix: an ordered map of rows, each an ordered map of cells. Besides the
// cells it counts how many cells each column holds, so that the span of used columns is known at
// once however many rows there are. Index 0x80000000 lies outside the bounds and is never stored.
#pragma once

#include <cstdint>
#include <map>

#include "ground/types.h"

template <typename T>
class cJNSparseMatrix {
public:
    struct MatrixCell {
        int32 column = 0;
        T value{};
    };
    struct MatrixRow {
        int32 row = 0;
        std::map<int32, MatrixCell> cells;
    };
    using RowMap = std::map<int32, MatrixRow>;

    // Visits the cells row by row, columns in order within a row.
    class cJNSparseMatrixIterator {
    public:
        cJNSparseMatrixIterator(const cJNSparseMatrix& m, typename RowMap::const_iterator row)
            : mMatrix(&m), mRow(row) {
            SkipEmptyRows();
        }
        cJNSparseMatrixIterator(const cJNSparseMatrix& m, typename RowMap::const_iterator row,
                                typename std::map<int32, MatrixCell>::const_iterator cell)
            : mMatrix(&m), mRow(row), mCell(cell) {}

        bool operator==(const cJNSparseMatrixIterator& o) const {
            if (mRow != o.mRow)
                return false;
            return mRow == mMatrix->mRows.end() || mCell == o.mCell;
        }
        cJNSparseMatrixIterator& operator++() {
            if (++mCell == mRow->second.cells.end()) {
                ++mRow;
                SkipEmptyRows();
            }
            return *this;
        }
        int32 Row() const { return mRow->first; }
        int32 Column() const { return mCell->first; }
        const T& Value() const { return mCell->second.value; }

    private:
        void SkipEmptyRows() {
            while (mRow != mMatrix->mRows.end() && mRow->second.cells.empty())
                ++mRow;
            if (mRow != mMatrix->mRows.end())
                mCell = mRow->second.cells.begin();
        }

        const cJNSparseMatrix* mMatrix;
        typename RowMap::const_iterator mRow;
        typename std::map<int32, MatrixCell>::const_iterator mCell{};
    };

    static bool InBounds(int32 row, int32 column) { return row != INT32_MIN && column != INT32_MIN; }

    // False (nothing stored) outside the bounds.
    bool Set(int32 row, int32 column, const T& value) {
        if (!InBounds(row, column))
            return false;
        MatrixRow& r = mRows[row];
        r.row = row;
        auto [it, inserted] = r.cells.try_emplace(column, MatrixCell{column, value});
        if (inserted) {
            ++mCount;
            ++mColumnCounts[column];
        } else {
            it->second.value = value;
        }
        return true;
    }
    T* Find(int32 row, int32 column) {
        auto r = mRows.find(row);
        if (r == mRows.end())
            return nullptr;
        auto c = r->second.cells.find(column);
        return c == r->second.cells.end() ? nullptr : &c->second.value;
    }
    const T* Get(int32 row, int32 column) const {
        auto r = mRows.find(row);
        if (r == mRows.end())
            return nullptr;
        auto c = r->second.cells.find(column);
        return c == r->second.cells.end() ? nullptr : &c->second.value;
    }
    bool Erase(int32 row, int32 column) {
        auto r = mRows.find(row);
        if (r == mRows.end() || r->second.cells.erase(column) == 0)
            return false;
        if (r->second.cells.empty())
            mRows.erase(r);
        --mCount;
        auto counted = mColumnCounts.find(column);
        if (--counted->second == 0)
            mColumnCounts.erase(counted);
        return true;
    }
    void Clear() {
        mRows.clear();
        mColumnCounts.clear();
        mCount = 0;
    }
    const RowMap& Rows() const { return mRows; }
    // The cells of one row, or null when the row holds none.
    const std::map<int32, MatrixCell>* RowCells(int32 row) const {
        auto r = mRows.find(row);
        return r == mRows.end() ? nullptr : &r->second.cells;
    }
    // The first and last row and column that hold a cell; false when the matrix is empty.
    bool UsedSpan(int32& firstColumn, int32& firstRow, int32& lastColumn, int32& lastRow) const {
        if (mCount == 0)
            return false;
        firstRow = mRows.begin()->first;
        lastRow = mRows.rbegin()->first;
        firstColumn = mColumnCounts.begin()->first;
        lastColumn = mColumnCounts.rbegin()->first;
        return true;
    }
    // Whether any row holds a cell in the column.
    bool ColumnUsed(int32 column) const { return mColumnCounts.count(column) != 0; }
    // The used columns with the number of cells in each, in order.
    const std::map<int32, uint32>& ColumnCounts() const { return mColumnCounts; }
    uint32 Count() const { return mCount; }

    cJNSparseMatrixIterator begin() const { return cJNSparseMatrixIterator(*this, mRows.begin()); }
    cJNSparseMatrixIterator end() const { return cJNSparseMatrixIterator(*this, mRows.end()); }

private:
    RowMap mRows;
    std::map<int32, uint32> mColumnCounts;
    uint32 mCount = 0;
};
