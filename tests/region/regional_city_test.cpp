// The regional city's stored body: every field comes back as written, and a body that breaks a
// rule (a count past its limit, a connection of no type or on no border cell, a size of no tile, a
// name longer than it may be stored) is refused whole, leaving the city as it was. Names are kept
// in 511 bytes.
#include <gtest/gtest.h>

#include "region/model/vx9_region_settings.h"
#include "region/model/vx9_regional_city.h"
#include "util/io/jn_mem_stream.h"

namespace {

sVX9RegionalCityBody FullBody() {
    sVX9RegionalCityBody b;
    b.serial = 0x12345678;
    b.tileX = 3;
    b.tileZ = 5;
    b.sizeX = b.sizeZ = 2;
    b.name = "Lakeside";
    b.mayor = "Ada";
    b.utilityAdvisor = "Bo";
    b.established = true;
    b.tutorial = 7;
    b.workforce = 61.5f;
    b.populations = {{0x1010, 1200, true, 1500}, {0x3110, 30, false, 0}};
    b.taxes = {{1, 8.5f}, {2, 9.0f}};
    b.imported[0] = 12.5;
    b.exported[2] = 3.25;
    b.connections = {{2, -1, 10, 0}, {4, 128, 0, 77}, {1, 5, -1, 0xFFFFFFFFu}, {12, 127, 128, 3}};
    return b;
}

std::vector<uint8> Written(const sVX9RegionalCityBody& body) {
    cJNMemOStream out;
    EXPECT_TRUE(VX9WriteRegionalCityBody(out, body));
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

bool ReadInto(const std::vector<uint8>& bytes, sVX9RegionalCityBody& body) {
    cJNMemIStream in(bytes.data(), uint32(bytes.size()));
    return VX9ReadRegionalCityBody(in, body);
}

TEST(RegionalCityBody, EveryFieldComesBackAsWritten) {
    const sVX9RegionalCityBody body = FullBody();
    sVX9RegionalCityBody read;
    ASSERT_TRUE(ReadInto(Written(body), read));
    EXPECT_EQ(read, body);
}

TEST(RegionalCityBody, AnEarlierBodyIsReadWithItsConnectionsLeadingToNoKnownCity) {
    // The earlier body is the current one without the connections' serials: with one connection
    // last, its version word says 1 and its last four bytes are not there.
    sVX9RegionalCityBody body = FullBody();
    body.connections = {{2, -1, 3, 44}};
    std::vector<uint8> bytes = Written(body);
    bytes[0] = 1, bytes[1] = 0;
    bytes.resize(bytes.size() - 4);
    sVX9RegionalCityBody read;
    ASSERT_TRUE(ReadInto(bytes, read));
    body.connections[0].citySerial = 0;
    EXPECT_EQ(read, body);
    bytes[0] = 3;
    EXPECT_FALSE(ReadInto(bytes, read)) << "a version past the current one";
}

TEST(RegionalCityBody, ABodyCutShortAnywhereIsRefusedAndChangesNothing) {
    const std::vector<uint8> bytes = Written(FullBody());
    for (size_t length = 0; length < bytes.size(); ++length) {
        sVX9RegionalCityBody kept;
        kept.name = "kept";
        EXPECT_FALSE(ReadInto(std::vector<uint8>(bytes.begin(), bytes.begin() + long(length)), kept))
            << length;
        EXPECT_EQ(kept.name, "kept") << length;
    }
}

// A stored 32-bit word at `at` (from the end when negative).
void Patch(std::vector<uint8>& bytes, long at, uint32 value) {
    const size_t p = at < 0 ? bytes.size() - size_t(-at) : size_t(at);
    for (int i = 0; i < 4; ++i)
        bytes[p + size_t(i)] = uint8(value >> (8 * i));
}

TEST(RegionalCityBody, FieldsThatBreakTheirRuleRefuseTheBodyAndAreNeverWritten) {
    // One connection last: its type, x, z and city serial are the last sixteen bytes.
    sVX9RegionalCityBody body = FullBody();
    body.connections = {{2, -1, 3}};
    const std::vector<uint8> good = Written(body);
    const long type = -16, x = -12, z = -8, sizeX = 2 + 12, tileX = 2 + 4;
    const long workforce = 2 + 20 + (4 + 8) + (4 + 3) + (4 + 2) + 1 + 4;
    const struct {
        const char* what;
        long at;
        uint32 value;
    } cases[] = {
        {"connection type 0", type, 0},
        {"connection type 13", type, 13},
        {"a cell inside the city", x, 0},
        {"the corner at -1, -1", z, 0xFFFFFFFFu},
        {"a cell two off the border", x, 0xFFFFFFFEu},
        {"the corner at CellCount, CellCount", x, 128},
        {"a size of 3 tiles", sizeX, 3},
        {"a tile off every region", tileX, 256},
        {"a workforce that is no number", workforce, 0x7FC00000u},
    };
    for (const auto& c : cases) {
        std::vector<uint8> bytes = good;
        Patch(bytes, c.at, c.value);
        if (c.at == x && c.value == 128)
            Patch(bytes, z, 128);
        sVX9RegionalCityBody kept;
        EXPECT_FALSE(ReadInto(bytes, kept)) << c.what;
        EXPECT_EQ(kept, sVX9RegionalCityBody()) << c.what;
    }
    // The writer refuses the same body rather than store one no reader takes.
    body.connections = {{13, -1, 3}};
    cJNMemOStream out;
    EXPECT_FALSE(VX9WriteRegionalCityBody(out, body));
    // The connection cells at -1 and at CellCount on every side, away from the corners, are good.
    sVX9RegionalCityBody sides = FullBody();
    sides.connections = {{3, -1, 0}, {3, 128, 127}, {3, 0, -1}, {3, 127, 128}};
    sVX9RegionalCityBody read;
    EXPECT_TRUE(ReadInto(Written(sides), read));
    EXPECT_EQ(read, sides);
}

TEST(RegionalCityBody, CountsAndLengthsPastTheirLimitsAreRefusedBeforeAnythingIsMade) {
    // The bytes of a body up to its name, then a length of 4 GiB - 1.
    cJNMemOStream out;
    out.SetUint16(kVX9RegionalCityBodyVersion);
    for (int32 v : {1, 0, 0, 1, 1})
        out.SetSint32(v);
    out.SetUint32(0xFFFFFFFFu);
    sVX9RegionalCityBody kept;
    std::vector<uint8> bytes(out.GetData(), out.GetData() + out.GetSize());
    EXPECT_FALSE(ReadInto(bytes, kept)) << "a name longer than any stored one";

    // A population count past its limit with nothing after it.
    sVX9RegionalCityBody body;
    std::vector<uint8> plain = Written(body);
    // Version, five words, three empty names, established, tutorial, workforce: the count follows.
    const size_t countAt = 2 + 20 + 12 + 1 + 4 + 4;
    plain[countAt] = 0x01, plain[countAt + 1] = 0x01; // 257
    EXPECT_FALSE(ReadInto(plain, kept));
}

TEST(RegionalCity, NamesAreCutOnACharacterBoundaryAndLookUpsAnswerTheirDefaults) {
    cJNAutoRefCount<cVX9RegionalCity> city(new cVX9RegionalCity);
    std::string long_name(600, 'x');
    long_name.replace(509, 3, "\xE2\x82\xAC");
    city->SetCityName(long_name);
    EXPECT_EQ(city->Body().name, long_name.substr(0, 509));
    // A stored name of 600 bytes with a zero byte in it reads back ended there and cut as well.
    sVX9RegionalCityBody shortName;
    shortName.name = "N";
    std::vector<uint8> bytes = Written(shortName);
    const size_t nameAt = 2 + 20;
    std::string stored = long_name;
    std::vector<uint8> spliced(bytes.begin(), bytes.begin() + long(nameAt));
    for (uint32 v = 600, i = 0; i < 4; ++i, v >>= 8)
        spliced.push_back(uint8(v));
    spliced.insert(spliced.end(), stored.begin(), stored.end());
    spliced.insert(spliced.end(), bytes.begin() + long(nameAt + 5), bytes.end());
    sVX9RegionalCityBody read;
    ASSERT_TRUE(ReadInto(spliced, read));
    EXPECT_EQ(read.name, long_name.substr(0, 509));
    spliced[nameAt + 4 + 3] = 0;
    ASSERT_TRUE(ReadInto(spliced, read));
    EXPECT_EQ(read.name, "xxx");

    EXPECT_EQ(city->GetTaxRate(3), kVX9DefaultTaxRate);
    EXPECT_EQ(city->GetPopulation(0x1010), 0u);
    EXPECT_EQ(city->GetExtrapolatedPopulation(0x1010), 0.0f);
    city->ExtrapolateGrowth(0x1010, 10.75f);
    EXPECT_EQ(city->GetExtrapolatedPopulation(0x1010), 10.0f) << "kept truncated";
    EXPECT_EQ(city->GetImported(0), 0.0);
    EXPECT_EQ(city->GetExported(4), 0.0);
    EXPECT_EQ(city->GetTutorialGUID(), kVX9NoTutorial);
}

} // namespace
