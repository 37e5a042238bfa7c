// The cheat-code block kept in saved cities: the lock blob, the history and the enabled states.
//
// Every word little-endian. H history records, S enabled states, B the lock blob's length (0
// without a lock), P = B rounded up to a multiple of 4:
//
//   0             4      total size in bytes: 20 + P + 16*H + 4*S
//   4             4      P
//   8             4      B
//   12            P      the lock blob, then zero bytes up to P
//   12+P          4      16*H
//   16+P          16*H   the history, oldest first: cheat id, day number, kind, extra
//   16+P+16*H     4      4*S
//   20+P+16*H     4*S    the ids with an enabled state, ascending
#pragma once

#include <vector>

#include "ground/types.h"

struct cCheatCodeSaveData {
    // Kinds of history records.
    static constexpr uint32 kCodeEntered = 0;
    static constexpr uint32 kStateOn = 1;
    static constexpr uint32 kStateOff = 2;
    static constexpr uint32 kHeaderBytes = 20;
    static constexpr uint32 kRecordBytes = 16;

    struct HistoryRecord {
        uint32 id = 0;
        uint32 dayNumber = 0;
        uint32 kind = 0;
        uint32 extra = 0;
        friend bool operator==(const HistoryRecord&, const HistoryRecord&) = default;
    };

    std::vector<uint8> lockBlob;
    std::vector<HistoryRecord> history;
    std::vector<uint32> states;

    // The size of the block, or kJNInvalidSize when it would not fit in 32 bits.
    uint32 Size() const;
    // Writes the block into `out`, which holds `capacity` bytes; false (nothing written) when it
    // does not fit.
    bool Write(uint8* out, uint32 capacity) const;

    // Reads a block from the `size` bytes at data (the block may be followed by other bytes).
    // Every length word is checked against the bytes that are there and against the others: the
    // total size must match the parts exactly, P must be B rounded up, the history and state
    // lengths must be whole records. Any mismatch fails the read and leaves `out` alone. The lock
    // blob is returned as stored; its form is the lock's business.
    static bool Read(const uint8* data, uint32 size, cCheatCodeSaveData& out);
};
