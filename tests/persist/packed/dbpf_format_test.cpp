// The on-disk pieces of a packed database file: header, index, holes, compressed set, compression
// and the embedded-database search, each checked against exact bytes and hostile values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "persist/dbpf_test_image.h"
#include "persist/packed/dbpf_compressed_set.h"
#include "persist/packed/dbpf_compression.h"
#include "persist/packed/dbpf_format.h"
#include "persist/packed/dbpf_holes.h"
#include "persist/packed/dbpf_index.h"
#include "persist/persist_test_folder.h"
#include "util/data/jn_compressed_block.h"
#include "util/io/jn_file.h"

namespace {

cKWDBPFHeaderRecord ValidHeader() {
    return DBPFMakeEmptyHeader(0, 0, 0);
}

} // namespace

TEST(DBPFFormat, HeaderRoundTripsByteForByte) {
    cKWDBPFHeaderRecord header = DBPFMakeEmptyHeader(3, 7, 0x5F000000);
    header.flags = 0x11223344;
    header.indexCount = 2;
    header.indexOffset = 196;
    header.indexSize = 40;
    header.holeCount = 1;
    header.holeOffset = 236;
    header.holeSize = 8;
    for (uint32 i = 0; i < kDBPFReservedSize; ++i)
        header.reserved[i] = uint8(0xA0 + i);

    uint8 bytes[kDBPFHeaderSize];
    DBPFEncodeHeader(header, bytes);
    const uint32 words[15] = {0x46504244, 1, 0,   3,  7, 0x11223344, 0x5F000000, 0x5F000000,
                              7,          2, 196, 40, 1, 236,        8};
    EXPECT_EQ(0, std::memcmp(bytes, "DBPF", 4));
    for (uint32 i = 0; i < 15; ++i)
        EXPECT_EQ(words[i], load_le32(bytes + 4 * i)) << "word " << i;
    for (uint32 i = 0; i < kDBPFReservedSize; ++i)
        EXPECT_EQ(uint8(0xA0 + i), bytes[60 + i]);

    cKWDBPFHeaderRecord back;
    DBPFDecodeHeader(bytes, back);
    uint8 again[kDBPFHeaderSize];
    DBPFEncodeHeader(back, again);
    EXPECT_EQ(0, std::memcmp(bytes, again, kDBPFHeaderSize));
}

TEST(DBPFFormat, HeaderChecks) {
    struct Case {
        const char* name;
        void (*change)(cKWDBPFHeaderRecord&);
        uint64 length;
        eDBPFError expected;
    };
    const Case cases[] = {
        {"empty database of 96 bytes", [](cKWDBPFHeaderRecord&) {}, 96, eDBPFError::kNone},
        {"other identifier", [](cKWDBPFHeaderRecord& h) { h.identifier = load_le32("DBPX"); }, 96,
         eDBPFError::kNotADatabase},
        {"major version 2", [](cKWDBPFHeaderRecord& h) { h.majorVersion = 2; }, 96,
         eDBPFError::kBadMajorVersion},
        {"any minor version, flags, index version",
         [](cKWDBPFHeaderRecord& h) {
             h.minorVersion = 99;
             h.flags = 0xFFFFFFFF;
             h.indexVersion = 3;
         },
         96, eDBPFError::kNone},
        {"index count one below the limit", [](cKWDBPFHeaderRecord& h) { h.indexCount = 0x7FFFFFE; }, 96,
         eDBPFError::kNone},
        {"index count at the limit", [](cKWDBPFHeaderRecord& h) { h.indexCount = 0x7FFFFFF; }, 96,
         eDBPFError::kIndexCountTooLarge},
        {"index offset at the file end", [](cKWDBPFHeaderRecord& h) { h.indexOffset = 96; }, 96,
         eDBPFError::kIndexOutsideFile},
        {"index size one past the end",
         [](cKWDBPFHeaderRecord& h) {
             h.indexOffset = 96;
             h.indexSize = 21;
         },
         116, eDBPFError::kIndexOutsideFile},
        {"index size that wraps 32 bits",
         [](cKWDBPFHeaderRecord& h) {
             h.indexOffset = 96;
             h.indexSize = 0xFFFFFFF0;
         },
         200, eDBPFError::kIndexOutsideFile},
        {"hole count at the limit", [](cKWDBPFHeaderRecord& h) { h.holeCount = 0x7FFFFFF; }, 96,
         eDBPFError::kHoleCountTooLarge},
        {"hole offset at the file end", [](cKWDBPFHeaderRecord& h) { h.holeOffset = 96; }, 96,
         eDBPFError::kHoleRecordOutsideFile},
        {"hole record that ends at the file end",
         [](cKWDBPFHeaderRecord& h) {
             h.holeOffset = 96;
             h.holeSize = 20;
         },
         116, eDBPFError::kNone},
        {"hole size one past the end",
         [](cKWDBPFHeaderRecord& h) {
             h.holeOffset = 96;
             h.holeSize = 21;
         },
         116, eDBPFError::kHoleRecordOutsideFile},
        {"hole size that wraps 32 bits",
         [](cKWDBPFHeaderRecord& h) {
             h.holeOffset = 100;
             h.holeSize = 0xFFFFFFA0;
         },
         200, eDBPFError::kHoleRecordOutsideFile},
    };
    for (const Case& c : cases) {
        cKWDBPFHeaderRecord header = ValidHeader();
        c.change(header);
        EXPECT_EQ(c.expected, DBPFValidateHeader(header, 0, c.length)) << c.name;
    }
    EXPECT_STRNE("", DBPFErrorText(eDBPFError::kIndexEntriesOverlap));
}

TEST(DBPFFormat, IndexEntryChecks) {
    struct Case {
        const char* name;
        std::vector<DBPFTestEntry> entries;
        eDBPFError expected;
    };
    const uint64 length = 1000;
    const std::vector<Case> cases = {
        {"offset 95", {{1, 1, 1, 95, 10}}, eDBPFError::kIndexEntryOutsideFile},
        {"offset 96, ends at the file end", {{1, 1, 1, 96, 904}}, eDBPFError::kNone},
        {"one byte past the end", {{1, 1, 1, 96, 905}}, eDBPFError::kIndexEntryOutsideFile},
        {"offset at the end", {{1, 1, 1, 1000, 1}}, eDBPFError::kIndexEntryOutsideFile},
        {"size that wraps back inside",
         {{1, 1, 1, 500, 0xFFFFFFFF - 400}},
         eDBPFError::kIndexEntryOutsideFile},
        {"zero-length record anywhere", {{1, 1, 1, 0, 0}, {1, 1, 2, 5000, 0}}, eDBPFError::kNone},
        {"overlapping records", {{1, 1, 1, 100, 50}, {1, 1, 2, 149, 10}}, eDBPFError::kIndexEntriesOverlap},
        {"adjacent records", {{1, 1, 1, 100, 50}, {1, 1, 2, 150, 10}}, eDBPFError::kNone},
        {"same key twice, the second one bad", {{1, 1, 1, 100, 50}, {1, 1, 1, 0, 10}}, eDBPFError::kNone},
    };
    for (const Case& c : cases) {
        DBPFTestImage image;
        const uint32 at = image.AppendIndex(c.entries);
        cKWDBPFIndexMap index;
        DBPFDecodeIndex(image.Bytes().data() + at, uint32(c.entries.size()), index);
        EXPECT_EQ(c.expected, DBPFValidateIndex(index, 0, length)) << c.name;
    }

    // A record may not share bytes with the index record itself.
    cKWDBPFIndexMap index;
    index[{1, 1, 1}] = {100, 50};
    EXPECT_EQ(eDBPFError::kIndexEntriesOverlap, DBPFValidateIndex(index, 0, length, {{120, 20}}));
    EXPECT_EQ(eDBPFError::kNone, DBPFValidateIndex(index, 0, length, {{150, 20}}));
}

TEST(DBPFFormat, IndexRecordIsWrittenInKeyOrder) {
    cKWDBPFIndexMap index;
    index[{2, 0, 0}] = {300, 4};
    index[{1, 0x80000000, 0}] = {200, 5};
    index[{1, 2, 3}] = {96, 100};
    const std::vector<uint8> bytes = DBPFEncodeIndex(index);
    const uint32 expected[15] = {1, 2, 3, 96, 100, 1, 0x80000000, 0, 200, 5, 2, 0, 0, 300, 4};
    ASSERT_EQ(60u, bytes.size());
    for (uint32 i = 0; i < 15; ++i)
        EXPECT_EQ(expected[i], load_le32(bytes.data() + 4 * i)) << "word " << i;
    EXPECT_EQ(kJNInvalidSize, DBPFIndexBytes(0xCCCCCCD)) << "count x 20 does not fit 32 bits";
    EXPECT_EQ(2684354520u, DBPFIndexBytes(0x7FFFFFE));
}

TEST(DBPFFormat, HoleListKeepsOneHolePerSizeAndFitsBest) {
    cKWDBPFHoleList holes;
    EXPECT_TRUE(holes.Insert(1000, 64));
    EXPECT_FALSE(holes.Insert(2000, 64)) << "a second hole of 64 bytes is not tracked";
    EXPECT_FALSE(holes.Insert(3000, 0));
    EXPECT_TRUE(holes.Insert(500, 10));
    EXPECT_TRUE(holes.Insert(700, 200));
    EXPECT_EQ(3u, holes.Count());
    EXPECT_EQ(274u, holes.TotalSize());

    uint32 offset = 0;
    ASSERT_TRUE(holes.TakeBestFit(40, offset));
    EXPECT_EQ(1000u, offset) << "the smallest hole that fits";
    ASSERT_TRUE(holes.TakeBestFit(24, offset));
    EXPECT_EQ(1040u, offset) << "the rest of the split hole";
    EXPECT_FALSE(holes.TakeBestFit(201, offset));
    // A hole one byte larger than asked for keeps its last byte as a hole.
    ASSERT_TRUE(holes.TakeBestFit(9, offset));
    EXPECT_EQ(500u, offset);
    ASSERT_TRUE(holes.TakeBestFit(1, offset));
    EXPECT_EQ(509u, offset);
    ASSERT_TRUE(holes.Insert(500, 10));

    // Hole record bytes: offset and size, smallest first.
    const std::vector<uint8> bytes = DBPFEncodeHoles(holes);
    ASSERT_EQ(16u, bytes.size());
    EXPECT_EQ(500u, load_le32(bytes.data()));
    EXPECT_EQ(10u, load_le32(bytes.data() + 4));
    EXPECT_EQ(700u, load_le32(bytes.data() + 8));
    EXPECT_EQ(200u, load_le32(bytes.data() + 12));

    cKWDBPFHoleList back;
    DBPFDecodeHoles(bytes.data(), 2, back);
    EXPECT_EQ(DBPFEncodeHoles(back), bytes);
}

TEST(DBPFFormat, HoleRecordChecks) {
    EXPECT_TRUE(DBPFValidateHoleRecord(3, 100, 25, 0, 200)) << "25 / 8 is 3";
    EXPECT_FALSE(DBPFValidateHoleRecord(3, 100, 32, 0, 200));
    EXPECT_TRUE(DBPFValidateHoleRecord(0, 0, 0, 0, 96));
    EXPECT_FALSE(DBPFValidateHoleRecord(1, 95, 8, 0, 200));
    EXPECT_FALSE(DBPFValidateHoleRecord(1, 200, 8, 0, 200));
}

TEST(DBPFFormat, UnsafeHolesAreDropped) {
    cKWDBPFIndexMap index;
    index[{1, 1, 1}] = {100, 100}; // 100..200
    cKWDBPFHoleList holes;
    holes.Insert(10, 20);          // inside the header
    holes.Insert(150, 30);         // inside the record
    holes.Insert(200, 40);         // free: 200..240
    holes.Insert(230, 50);         // overlaps the hole before
    holes.Insert(300, 60);         // the index record lies at 300
    holes.Insert(900, 200);        // past the end of a 1000-byte file
    holes.Insert(400, 0xFFFFFFF0); // wraps
    holes.Insert(500, 70);         // free
    holes.Insert(96, 4);           // free: from the header's end to the record's start
    holes.Insert(961, 39);         // free: up to the file's end
    EXPECT_EQ(6u, DBPFDropUnsafeHoles(holes, index, {{300, 20}}, 0, 1000));
    std::vector<cKWDBPFHoleRecord> kept = holes.Holes();
    std::sort(kept.begin(), kept.end(),
              [](const cKWDBPFHoleRecord& a, const cKWDBPFHoleRecord& b) { return a.offset < b.offset; });
    ASSERT_EQ(4u, kept.size());
    EXPECT_EQ(96u, kept[0].offset);
    EXPECT_EQ(200u, kept[1].offset);
    EXPECT_EQ(500u, kept[2].offset);
    EXPECT_EQ(961u, kept[3].offset);
}

TEST(DBPFFormat, CompressedSetRoundTripsAndBoundsSizes) {
    cKWDBPFCompressedSet set;
    set[{5, 6, 7}] = 1000;
    set[{1, 2, 3}] = 60;
    const std::vector<uint8> bytes = DBPFEncodeCompressedSet(set);
    ASSERT_EQ(32u, bytes.size());
    EXPECT_EQ(1u, load_le32(bytes.data()));
    EXPECT_EQ(60u, load_le32(bytes.data() + 12));
    EXPECT_EQ(5u, load_le32(bytes.data() + 16));

    // A remainder is ignored; a key that occurs again keeps its first size.
    std::vector<uint8> twice = bytes;
    twice.insert(twice.end(), bytes.begin(), bytes.begin() + 16);
    store_le32(twice.data() + 32 + 12, 99);
    twice.push_back(0xEE);
    cKWDBPFCompressedSet back;
    DBPFDecodeCompressedSet(twice.data(), uint32(twice.size()), back);
    EXPECT_EQ(set, back);

    cKWDBPFCompressedSet empty;
    DBPFDecodeCompressedSet(nullptr, 0, empty);
    EXPECT_TRUE(empty.empty());

    cKWDBPFIndexMap index;
    index[{1, 2, 3}] = {96, 40};
    set[{1, 2, 3}] = 0x1000000;
    EXPECT_EQ(eDBPFError::kCompressedSetInvalid, DBPFValidateCompressedSet(set, index));
    // Forty stored bytes decode to at most 10 x 1028; a size past that is a hostile number.
    set[{1, 2, 3}] = 10 * 1028;
    EXPECT_EQ(eDBPFError::kNone, DBPFValidateCompressedSet(set, index));
    set[{1, 2, 3}] = 10 * 1028 + 1;
    EXPECT_EQ(eDBPFError::kCompressedSetInvalid, DBPFValidateCompressedSet(set, index));
    index[{1, 2, 3}] = {96, 43};
    EXPECT_EQ(eDBPFError::kNone, DBPFValidateCompressedSet(set, index));
    index[{1, 2, 3}] = {96, 0};
    set[{1, 2, 3}] = 0;
    EXPECT_EQ(eDBPFError::kNone, DBPFValidateCompressedSet(set, index)) << "an empty record listed empty";
    set[{1, 2, 3}] = 0x1000000;
    index.clear();
    EXPECT_EQ(eDBPFError::kNone, DBPFValidateCompressedSet(set, index)) << "only listed records count";
}

TEST(DBPFFormat, CompressionPolicy) {
    EXPECT_FALSE(DBPFIsCompressionCandidate(1, 49));
    EXPECT_TRUE(DBPFIsCompressionCandidate(1, 50));
    EXPECT_TRUE(DBPFIsCompressionCandidate(1, 16000000));
    EXPECT_FALSE(DBPFIsCompressionCandidate(1, 16000001));
    EXPECT_FALSE(DBPFIsCompressionCandidate(kDBPFCompressedSetType, 1000));

    std::vector<uint8> block;
    const std::vector<uint8> text = CompressibleBytes(5000, 1);
    ASSERT_TRUE(DBPFCompressRecord(text.data(), 5000, block));
    EXPECT_LT(block.size(), 4000u);
    EXPECT_EQ(block.size(), load_le32(block.data()));
    EXPECT_EQ(0x10FB, load_be16(block.data() + 4)) << "the writer's signature";
    EXPECT_EQ(5000u, load_be24(block.data() + 6));

    const std::vector<uint8> noise = PatternBytes(5000, 2);
    EXPECT_FALSE(DBPFCompressRecord(noise.data(), 5000, block)) << "noise does not shrink below 0.8";
    EXPECT_TRUE(block.empty());

    // The ratio must be below 0.8: find the exact boundary with the compressor's own output.
    const std::vector<uint8> mixed = [] {
        std::vector<uint8> bytes = PatternBytes(1000, 3);
        for (uint32 i = 0; i < 300; ++i)
            bytes[i] = 'x';
        return bytes;
    }();
    std::vector<uint8> raw(JNGetMaxCompressedBlockLength(1000));
    uint32 length = 0;
    ASSERT_TRUE(JNCompressBlock(mixed.data(), 1000, raw.data(), false, length));
    EXPECT_EQ(float(length) / 1000.0f < 0.8f, DBPFCompressRecord(mixed.data(), 1000, block));
}

TEST(DBPFFormat, DecompressionRefusesBadBlocks) {
    const std::vector<uint8> text = CompressibleBytes(3000, 4);
    std::vector<uint8> block;
    ASSERT_TRUE(DBPFCompressRecord(text.data(), 3000, block));
    const uint32 size = uint32(block.size());
    std::vector<uint8> out(3000);
    uint32 got = 0;
    ASSERT_EQ(eDBPFError::kNone, DBPFDecompressRecord(block.data(), size, 3000, out.data(), 3000, got));
    EXPECT_EQ(3000u, got);
    EXPECT_EQ(text, out);

    struct Case {
        const char* name;
        std::vector<uint8> bytes;
        uint32 stored;
        uint32 listed;
        uint32 capacity;
    };
    std::vector<uint8> badSignature = block;
    badSignature[4] = 0x12;
    std::vector<uint8> corrupt = block;
    for (size_t i = 12; i < corrupt.size(); ++i)
        corrupt[i] = 0xFF;
    std::vector<uint8> hugeLength = block;
    store_le32(hugeLength.data(), 0xFFFFFFF0);
    const std::vector<Case> cases = {
        {"shorter than 7 bytes", block, 6, 3000, 3000},
        {"signature neither 0x10FB nor 0x11FB", badSignature, size, 3000, 3000},
        {"stream of garbage", corrupt, size, 3000, 3000},
        {"length word beyond the stored bytes", hugeLength, size, 3000, 3000},
        {"listed size differs from the block's", block, size, 2999, 3000},
        {"output too small", block, size, 3000, 2999},
        {"stored bytes cut short", block, size - 5, 3000, 3000},
    };
    for (const Case& c : cases) {
        got = 123;
        EXPECT_EQ(eDBPFError::kCompressedDataInvalid,
                  DBPFDecompressRecord(c.bytes.data(), c.stored, c.listed, out.data(), c.capacity, got))
            << c.name;
        EXPECT_EQ(0u, got) << c.name;
    }
}

TEST(DBPFFormat, LongSignatureBlocksTakeTheirSizeFromBytesNineToEleven) {
    const std::vector<uint8> text = CompressibleBytes(400, 5);
    std::vector<uint8> block;
    ASSERT_TRUE(DBPFCompressRecord(text.data(), 400, block));
    // Rewrite the 5-byte stream header 0x10FB + size as the 8-byte form 0x11FB + field + size.
    std::vector<uint8> longer(block.begin(), block.begin() + 4);
    longer.insert(longer.end(), {0x11, 0xFB, 0, 0, 0, 0, 0, 0});
    store_be24(longer.data() + 9, 400);
    longer.insert(longer.end(), block.begin() + 9, block.end());
    store_le32(longer.data(), uint32(longer.size()));
    std::vector<uint8> out(400);
    uint32 got = 0;
    ASSERT_EQ(eDBPFError::kNone,
              DBPFDecompressRecord(longer.data(), uint32(longer.size()), 400, out.data(), 400, got));
    EXPECT_EQ(text, out);
}

TEST(DBPFFormat, EmbeddedDatabaseSearch) {
    PersistTestFolder folder;
    const uint8* marker = DBPFEmbeddedMarker();
    auto makeFile = [&](const std::string& name, const std::vector<std::pair<uint32, bool>>& markers,
                        uint32 length) {
        std::vector<uint8> bytes(length, 0x20);
        for (const auto& [at, followedByDatabase] : markers) {
            std::memcpy(bytes.data() + at, marker, kDBPFEmbeddedMarkerSize);
            if (followedByDatabase)
                std::memcpy(bytes.data() + at + 16, "DBPF", 4);
        }
        WriteFileBytes(folder / name, bytes);
        return cJNString((folder / name).c_str());
    };

    // A marker across the boundary of the first two 512-byte blocks (they overlap by 16 bytes).
    EXPECT_EQ(508u + 16, DBPFIsDatabaseFile(makeFile("across", {{508, true}}, 2000), true));
    // A marker at the very start of the file, and one that ends exactly where the first block ends.
    EXPECT_EQ(16u, DBPFIsDatabaseFile(makeFile("first", {{0, true}}, 600), true));
    EXPECT_EQ(512u, DBPFIsDatabaseFile(makeFile("blockend", {{496, true}}, 2000), true));
    // A marker not followed by "DBPF" is passed over, also within the same block.
    EXPECT_EQ(216u, DBPFIsDatabaseFile(makeFile("second", {{40, false}, {200, true}}, 600), true));
    EXPECT_EQ(kJNInvalidSize, DBPFIsDatabaseFile(makeFile("none", {{40, false}}, 3000), true));
    EXPECT_EQ(kJNInvalidSize, DBPFIsDatabaseFile(makeFile("nosearch", {{40, true}}, 600), false));
    EXPECT_EQ(kJNInvalidSize, DBPFIsDatabaseFile(makeFile("tiny", {}, 16), true));
    // A file that starts with "DBPF" is a database at 0 without any search.
    WriteFileBytes(folder / "plain", {'D', 'B', 'P', 'F'});
    EXPECT_EQ(0u, DBPFIsDatabaseFile(cJNString((folder / "plain").c_str()), false));
    EXPECT_EQ(kJNInvalidSize, DBPFIsDatabaseFile(cJNString((folder / "missing").c_str()), true));
}
