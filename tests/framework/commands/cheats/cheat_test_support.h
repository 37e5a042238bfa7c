// Shared pieces of the cheat-code tests: a fixture with a fixed date and fixed salts, and helpers
// that build save blocks word by word.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/commands/cheats/cheat_lock_hash.h"
#include "framework/commands/cheats/kw_cheat_code_manager.h"
#include "ground/auto_ref_count.h"
#include "util/data/jn_compressed_block.h"
#include "util/system/time/jn_date.h"

namespace cheattest {

inline bool FixedToday(uint32& month, uint32& day, uint32& year) {
    month = 2;
    day = 24;
    year = 2023;
    return true;
}

inline uint32 Today() {
    return cJNDate(2, 24, 2023).DayNumber();
}

// Salts 0x00, 0x01, 0x02 … from a counter, so blobs are predictable.
inline uint8 gNextSaltByte = 0;
inline bool CountingSalt(uint8* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = gNextSaltByte++;
    return true;
}
inline bool NoRandom(uint8*, std::size_t) {
    return false;
}

class CheatTest : public ::testing::Test {
protected:
    void SetUp() override {
        JNSetDateTodaySource(&FixedToday);
        gNextSaltByte = 0;
        cCheatLockHash::SetRandomSource(&CountingSalt);
        manager = new cKWCheatCodeManager;
    }
    void TearDown() override {
        manager = nullptr;
        cCheatLockHash::SetRandomSource(nullptr);
        JNSetDateTodaySource(nullptr);
    }

    std::vector<char> SaveData(cKWCheatCodeManager& m) {
        uint32 size = 0;
        EXPECT_TRUE(m.GetCheatCodeSaveData(nullptr, size));
        std::vector<char> block(size);
        EXPECT_TRUE(m.GetCheatCodeSaveData(block.data(), size));
        return block;
    }

    cJNAutoRefCount<cKWCheatCodeManager> manager;
};

// Builds a byte block little-endian word by word.
struct Block {
    std::vector<char> bytes;
    Block& Word(uint32 v) {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        store_le32(bytes.data() + at, v);
        return *this;
    }
    Block& Bytes(const std::vector<uint8>& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
};

inline uint32 Word(const std::vector<char>& block, size_t offset) {
    return load_le32(block.data() + offset);
}

// The lock blob of older saved cities: a length word and the password as a REF stream.
inline std::vector<uint8> LegacyBlob(const std::string& password) {
    std::vector<uint8> block(JNGetMaxCompressedBlockLength(static_cast<uint32>(password.size())));
    uint32 length = 0;
    EXPECT_TRUE(
        JNCompressBlock(password.data(), static_cast<uint32>(password.size()), block.data(), false, length));
    block.resize(length);
    return block;
}

// A save block around the given lock blob, with no history and no states.
inline std::vector<char> BlockWithLock(const std::vector<uint8>& blob) {
    const auto b = static_cast<uint32>(blob.size());
    const uint32 p = (b + 3) & ~3u;
    std::vector<uint8> padded = blob;
    padded.resize(p, 0);
    return Block().Word(20 + p).Word(p).Word(b).Bytes(padded).Word(0).Word(0).bytes;
}

} // namespace cheattest
