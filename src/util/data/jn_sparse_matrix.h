// A sparse two-level matrix: an ordered map of rows, each an ordered map of cells.
#pragma once

#include <map>

#include "util/base/types.h"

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

    void Set(int32 row, int32 column, const T& value) {
        MatrixRow& r = mRows[row];
        r.row = row;
        auto [it, inserted] = r.cells.try_emplace(column, MatrixCell{column, value});
        if (inserted)
            ++mCount;
        else
            it->second.value = value;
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
        return true;
    }
    void Clear() {
        mRows.clear();
        mCount = 0;
    }
    uint32 Count() const { return mCount; }

    cJNSparseMatrixIterator begin() const { return cJNSparseMatrixIterator(*this, mRows.begin()); }
    cJNSparseMatrixIterator end() const { return cJNSparseMatrixIterator(*this, mRows.end()); }

private:
    RowMap mRows;
    uint32 mCount = 0;
};
