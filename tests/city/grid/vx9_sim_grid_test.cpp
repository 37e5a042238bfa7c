#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "city/grid/city_extent_support.h"
#include "city/grid/sim_grid_classes.h"
#include "city/grid/vx9_sim_grid.h"
#include "framework/core/framework_fixture.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "ground/auto_ref_count.h"
#include "util/io/jn_mem_stream.h"

using citytest::ScopedCityExtent;

namespace {

template <typename T> std::vector<uint8> Bytes(const cVX9SimGrid<T>& grid) {
    cJNMemOStream out;
    EXPECT_TRUE(grid.Write(out));
    return {out.GetData(), out.GetData() + out.GetSize()};
}

// A grid on the stand-in city, its tract size set.
template <typename T> cVX9SimGrid<T> Sized(uint32 tag, int32 size) {
    cVX9SimGrid<T> grid(tag);
    grid.SetTractSize(size);
    return grid;
}

} // namespace

TEST(SimGrid, TractSizeTakesTheGeometryFromTheCity) {
    ScopedCityExtent city(256, 256);
    const struct {
        int32 size, shift, count;
        float width;
    } rows[] = {
        {1, 0, 256, 16}, {2, 1, 128, 32}, {4, 2, 64, 64},
        {8, 3, 32, 128}, {3, 1, 128, 48}, // counts from a tract of two cells, widths from three
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.size);
        cVX9SimGrid<uint8> grid(kVX9SimGridUint8CLSID);
        grid.SetTractSize(r.size);
        EXPECT_EQ(grid.GetTractSize(), r.size);
        EXPECT_EQ(grid.GetTractShift(), r.shift);
        EXPECT_EQ(grid.GetTractCountX(), r.count);
        EXPECT_EQ(grid.GetTractCountZ(), r.count);
        EXPECT_FLOAT_EQ(grid.GetTractWidthX(), r.width);
        EXPECT_FLOAT_EQ(grid.GetOneOverTractWidthZ(), 1.0f / r.width);
        ASSERT_EQ(grid.GetGridData()->size(), static_cast<size_t>(r.count));
        EXPECT_EQ(grid.GetGridData()->back().size(), static_cast<size_t>(r.count));
    }

    cVX9SimGrid<uint8> grid(kVX9SimGridUint8CLSID);
    grid.SetTractSize(0);
    EXPECT_EQ(grid.GetTractSize(), 0);
    EXPECT_TRUE(grid.GetGridData()->empty());
    grid.SetTractSize(4);
    EXPECT_EQ(grid.GetOneOverTractWidthX(), 0.015625f);
    grid.SetTractValue(1, 2, 77);
    EXPECT_EQ(grid.GetCellValue(7, 9), 77) << "cell (7, 9) lies in tract (1, 2)";
    EXPECT_EQ(grid.GetCellValue(4, 8), 77);
    EXPECT_EQ(grid.GetCellValue(8, 9), 0);

    city.Set(128, 128);
    grid.SetTractSize(4);
    EXPECT_EQ(grid.GetTractCountX(), 64) << "the same size changes nothing, even in a smaller city";
}

TEST(SimGrid, ChangingTheTractSizeKeepsSurvivingValuesAndZeroFillsTheRest) {
    ScopedCityExtent city(64, 64);
    auto grid = Sized<int16>(kVX9SimGridSint16CLSID, 1);
    for (int32 x = 0; x < 64; ++x)
        for (int32 z = 0; z < 64; ++z)
            grid.SetTractValue(x, z, static_cast<int16>(x * 100 + z));
    grid.SetTractSize(2);
    ASSERT_EQ(grid.GetTractCountX(), 32);
    EXPECT_EQ(grid.GetTractValue(31, 31), 3131);
    EXPECT_EQ(grid.GetTractValue(5, 7), 507) << "values are not resampled";
    grid.SetTractSize(1);
    ASSERT_EQ(grid.GetTractCountZ(), 64);
    EXPECT_EQ(grid.GetTractValue(31, 30), 3130);
    EXPECT_EQ(grid.GetTractValue(32, 0), 0);
    EXPECT_EQ(grid.GetTractValue(0, 63), 0);
}

TEST(SimGrid, EveryCoordinateIsCheckedOutsideReadsZeroAndWritesNothing) {
    ScopedCityExtent city(64, 48);
    auto grid = Sized<float>(kVX9SimGridFloat32CLSID, 4); // 16 x 12 tracts
    grid.SetTractValues(2.5f);
    const std::pair<int32, int32> outside[] = {{-1, 0}, {0, -1},        {16, 0},
                                               {0, 12}, {INT32_MIN, 3}, {3, INT32_MAX}};
    for (auto [tx, tz] : outside) {
        SCOPED_TRACE(testing::Message() << tx << ", " << tz);
        EXPECT_FALSE(grid.TractIsInBounds(tx, tz));
        EXPECT_EQ(grid.GetTractValue(tx, tz), 0.0f);
        grid.SetTractValue(tx, tz, 9.0f);
    }
    EXPECT_EQ(grid.GetCellValue(-1, 5), 0.0f);
    EXPECT_EQ(grid.GetCellValue(64, 5), 0.0f);
    EXPECT_EQ(grid.GetCellValue(63, 47), 2.5f);
    for (const auto& row : *grid.GetGridData())
        for (float v : row)
            ASSERT_EQ(v, 2.5f) << "no write outside the grid landed inside it";
}

TEST(SimGrid, PositionsMapToTractsByTheReciprocals) {
    ScopedCityExtent city(256, 256);
    auto grid = Sized<uint8>(kVX9SimGridUint8CLSID, 4); // 64-unit tracts
    int32 tx = 99, tz = 99;
    grid.PositionToTract(-32.0f, 100.0f, tx, tz);
    EXPECT_EQ(tx, 0) << "truncation toward zero";
    EXPECT_EQ(tz, 1);
    grid.PositionToTract(64.0f * 64, 1e30f, tx, tz);
    EXPECT_EQ(tx, 64);
    EXPECT_EQ(tz, INT32_MAX) << "a position far off the map saturates";
    EXPECT_FALSE(grid.TractIsInBounds(tx, 0));
    float x = 0, z = 0;
    grid.TractCenterToPosition(0, 0, x, z);
    EXPECT_EQ(x, 32.0f);
    EXPECT_EQ(z, 32.0f);
    grid.TractCornerToPosition(2, 3, x, z);
    EXPECT_EQ(x, 128.0f);
    EXPECT_EQ(z, 192.0f);
}

TEST(SimGrid, OutsideACityTheGridHasNoTractsAndNothingFails) {
    cVX9SimGrid<double> grid(kVX9SimGridFloat64CLSID);
    grid.SetTractSize(4);
    EXPECT_EQ(grid.GetTractSize(), 4);
    EXPECT_EQ(grid.GetTractCountX(), 0);
    EXPECT_FLOAT_EQ(grid.GetTractWidthX(), 64.0f) << "the standard cell width";
    EXPECT_EQ(grid.GetCellValue(0, 0), 0.0);
    EXPECT_EQ(grid.GetAverageValueInCellRect(0, 0, 8, 8), 0.0);
    grid.SetTractValue(0, 0, 1.0);

    tVX9CityCellExtent extent{32, 16, 10.0f, 20.0f};
    grid.SetTractSize(4, extent);
    EXPECT_EQ(grid.GetTractCountX(), 8);
    EXPECT_EQ(grid.GetTractCountZ(), 4);
    EXPECT_FLOAT_EQ(grid.GetTractWidthZ(), 80.0f);
}

TEST(SimGrid, AveragesTruncateAsTheElementTypeDoes) {
    ScopedCityExtent city(16, 16);
    {
        auto grid = Sized<float>(kVX9SimGridFloat32CLSID, 1);
        grid.SetTractValue(0, 0, 0.5f);
        grid.SetTractValue(1, 0, 1.5f);
        EXPECT_EQ(grid.GetAverageValueInCellRect(0, 0, 2, 1), 0.5f) << "each value truncated before summing";
        EXPECT_EQ(grid.GetAverageValueInCellRect(1, 0, 1, 1), 1.5f) << "one tract is returned unchanged";
        EXPECT_EQ(grid.GetAverageValueInTractRect(1, 0, 1, 1), 1.0f);
    }
    {
        auto grid = Sized<float>(kVX9SimGridFloat32CLSID, 4);
        grid.SetTractValue(1, 1, 7.25f);
        EXPECT_EQ(grid.GetAverageValueInCellRect(4, 5, 4, 3), 7.25f) << "inside one tract";
        // Cells 2..5 by 4..7: two cells each in tracts (0,1) and (1,1) per row.
        EXPECT_EQ(grid.GetAverageValueInCellRect(2, 4, 4, 4), 3.5f);
    }
    {
        auto grid = Sized<uint8>(kVX9SimGridUint8CLSID, 1);
        grid.SetTractValue(0, 0, 255);
        grid.SetTractValue(0, 1, 254);
        EXPECT_EQ(grid.GetAverageValueInTractRect(0, 0, 1, 2), 254);
        // Off the grid counts as 0 in the sum and still in the divisor.
        EXPECT_EQ(grid.GetAverageValueInTractRect(-1, 0, 2, 2), 127);
        EXPECT_EQ(grid.GetAverageValueInCellRect(0, 0, 0, 5), 0) << "an empty rectangle";
    }
    {
        auto grid = Sized<int8>(kVX9SimGridSint8CLSID, 1);
        grid.SetTractValue(0, 0, -128);
        grid.SetTractValue(1, 0, -127);
        EXPECT_EQ(grid.GetAverageValueInTractRect(0, 0, 2, 1), -127) << "toward zero";
    }
    {
        auto grid = Sized<uint64>(kVX9SimGridUint64CLSID, 1);
        grid.SetTractValues(1'000'000'000'000ull);
        EXPECT_EQ(grid.GetAverageValueInTractRect(0, 0, 16, 16), 1'000'000'000'000ull);
    }
}

// Writing a grid and reading it into a fresh grid of its class gives back every field and cell,
// bit for bit, for every element type.
template <typename T> class SimGridRoundTrip : public testing::Test {};
using tElementTypes = testing::Types<uint8, int8, uint16, int16, uint32, int32, uint64, int64, float, double>;
TYPED_TEST_SUITE(SimGridRoundTrip, tElementTypes);

TYPED_TEST(SimGridRoundTrip, WrittenAndReadBitForBit) {
    using T = TypeParam;
    ScopedCityExtent city(64, 32);
    constexpr uint32 kTag = 0x49B9E6F0;
    cVX9SimGrid<T> grid(kTag);
    grid.Init();
    grid.SetInstanceID(0xDEADBEEF);
    grid.SetTractSize(2);
    const T specials[] = {std::numeric_limits<T>::lowest(), std::numeric_limits<T>::max(), T{}, T(1),
                          std::numeric_limits<T>::has_quiet_NaN ? std::numeric_limits<T>::quiet_NaN() : T(3)};
    uint32 n = 0;
    for (int32 x = 0; x < grid.GetTractCountX(); ++x)
        for (int32 z = 0; z < grid.GetTractCountZ(); ++z, ++n)
            grid.SetTractValue(x, z, n % 7 < 5 ? specials[n % 7] : static_cast<T>(n * 37));

    const std::vector<uint8> bytes = Bytes(grid);
    ASSERT_EQ(bytes.size(), 43 + 32 * 16 * sizeof(T));
    uint32 stored = 0;
    std::memcpy(&stored, &bytes[7], 4);
    EXPECT_EQ(stored, 0xDEADBEEFu) << "instance id at offset 7";

    cVX9SimGrid<T> back(kTag);
    cJNMemIStream in(bytes.data(), static_cast<uint32>(bytes.size()));
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(in.GetAvailable(), 0u);
    EXPECT_TRUE(back.IsInitialised());
    EXPECT_EQ(back.GetInstanceID(), 0xDEADBEEFu);
    EXPECT_EQ(back.GetTractShift(), 1);
    EXPECT_EQ(back.GetTractCountX(), 32);
    EXPECT_EQ(back.GetTractWidthZ(), 32.0f);
    EXPECT_EQ(Bytes(back), bytes);
}

TEST(SimGrid, HeaderHasTheStoredLayout) {
    ScopedCityExtent city(8, 4);
    auto grid = Sized<uint16>(kVX9SimGridUint16CLSID, 2);
    grid.SetInstanceID(5);
    grid.SetTractValue(3, 1, 0xABCD);
    const std::vector<uint8> expected = {
        1,    0,                                           // version
        0,                                                 // not initialised
        0x04, 0xE6, 0xB9, 0x49,                            // type tag
        5,    0,    0,    0,                               // instance id
        2,    0,    0,    0,    1, 0, 0, 0,                // tract size, shift
        4,    0,    0,    0,    2, 0, 0, 0,                // counts
        0,    0,    0,    0x42, 0, 0, 0, 0x42,             // widths 32
        0,    0,    0,    0x3D, 0, 0, 0, 0x3D,             // reciprocals 1/32
        0,    0,    0,    0,    0, 0, 0, 0,    0, 0, 0, 0, // rows 0, 1, 2
        0,    0,    0xCD, 0xAB,                            // row 3: (3, 0), (3, 1)
    };
    EXPECT_EQ(Bytes(grid), expected);
}

TEST(SimGrid, DamagedRecordsAreRefusedAndLeaveTheGridAsItWas) {
    ScopedCityExtent city(64, 64);
    auto good = Sized<uint32>(kVX9SimGridUint32CLSID, 4);
    good.SetTractValues(12345);
    const std::vector<uint8> bytes = Bytes(good);

    auto patched = [&](size_t offset, std::vector<uint8> with) {
        std::vector<uint8> b = bytes;
        std::memcpy(&b[offset], with.data(), with.size());
        return b;
    };
    const struct {
        const char* what;
        std::vector<uint8> body;
    } cases[] = {
        {"version 2", patched(0, {2, 0})},
        {"another element type's tag", patched(3, {0x05, 0xE6, 0xB9, 0x49})},
        {"negative tract size", patched(11, {0xFC, 0xFF, 0xFF, 0xFF})},
        {"shift that the size does not give", patched(15, {3, 0, 0, 0})},
        {"negative count", patched(19, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"more rows than the city has", patched(19, {17, 0, 0, 0})},
        {"a huge count", patched(23, {0, 0, 0, 0x40})},
        {"NaN width", patched(27, {0, 0, 0xC0, 0x7F})},
        {"cells cut short", std::vector<uint8>(bytes.begin(), bytes.end() - 1)},
        {"header cut short", std::vector<uint8>(bytes.begin(), bytes.begin() + 20)},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cVX9SimGrid<uint32> grid(kVX9SimGridUint32CLSID);
        grid.SetInstanceID(3);
        grid.SetTractSize(8);
        grid.SetTractValue(1, 1, 42);
        const std::vector<uint8> before = Bytes(grid);
        cJNMemIStream in(c.body.data(), static_cast<uint32>(c.body.size()));
        EXPECT_FALSE(grid.Read(in));
        EXPECT_EQ(Bytes(grid), before);
    }

    // Without a city the counts are held to the largest city.
    VX9SetCityCellExtentSource(nullptr);
    cVX9SimGrid<uint32> grid(kVX9SimGridUint32CLSID);
    cJNMemIStream in(bytes.data(), static_cast<uint32>(bytes.size()));
    EXPECT_TRUE(grid.Read(in)) << "a 16 x 16 grid of 4-cell tracts fits the largest city";
    const auto tooBig = patched(19, {0x01, 0x04, 0, 0}); // 1025 rows of 4 cells
    cJNMemIStream in2(tooBig.data(), static_cast<uint32>(tooBig.size()));
    EXPECT_FALSE(grid.Read(in2));
}

// Asks the grid for its sim-grid face of element type T and sizes it through that face.
template <typename T> bool SizeThroughFace(cIKWSerializable* grid) {
    cJNAutoRefCount<cIVX9SimGrid<T>> face;
    if (!grid->QueryInterface(kIVX9SimGridIID, face.AsPPVoidParam()))
        return false;
    face->SetTractSize(1);
    return face->GetTractCountX() == 8;
}

class SimGridClassesTest : public fwtest::FrameworkTest {
protected:
    SimGridClassesTest() { JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector()); }
};

TEST_F(SimGridClassesTest, ObjectModelMakesEveryElementTypeTaggedWithItsClassId) {
    ASSERT_TRUE(VX9RegisterSimGridClasses());
    const struct {
        uint32 clsid, tag, cellBytes;
        bool (*size)(cIKWSerializable*);
    } rows[] = {
        {kVX9SimGridBool8CLSID, kVX9SimGridUint8CLSID, 1, &SizeThroughFace<uint8>},
        {kVX9SimGridUint8CLSID, kVX9SimGridUint8CLSID, 1, &SizeThroughFace<uint8>},
        {kVX9SimGridSint8CLSID, kVX9SimGridSint8CLSID, 1, &SizeThroughFace<int8>},
        {kVX9SimGridUint16CLSID, kVX9SimGridUint16CLSID, 2, &SizeThroughFace<uint16>},
        {kVX9SimGridSint16CLSID, kVX9SimGridSint16CLSID, 2, &SizeThroughFace<int16>},
        {kVX9SimGridUint32CLSID, kVX9SimGridUint32CLSID, 4, &SizeThroughFace<uint32>},
        {kVX9SimGridSint32CLSID, kVX9SimGridSint32CLSID, 4, &SizeThroughFace<int32>},
        {kVX9SimGridUint64CLSID, kVX9SimGridUint64CLSID, 8, &SizeThroughFace<uint64>},
        {kVX9SimGridSint64CLSID, kVX9SimGridSint64CLSID, 8, &SizeThroughFace<int64>},
        {kVX9SimGridFloat32CLSID, kVX9SimGridFloat32CLSID, 4, &SizeThroughFace<float>},
        {kVX9SimGridFloat64CLSID, kVX9SimGridFloat64CLSID, 8, &SizeThroughFace<double>},
    };
    ScopedCityExtent city(8, 8);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.clsid);
        cJNAutoRefCount<cIKWSerializable> grid;
        ASSERT_TRUE(KWCOM()->GetClassObject(r.clsid, kIKWSerializableIID, grid.AsPPVoidParam()));
        EXPECT_EQ(grid->GetKWCLSID(), r.tag);
        // The sim-grid face of any type is one interface id; size it and write it.
        ASSERT_TRUE(r.size(grid));
        cJNMemOStream out;
        ASSERT_TRUE(grid->Write(out));
        EXPECT_EQ(out.GetSize(), 43 + 64 * r.cellBytes);
        uint32 tag = 0;
        std::memcpy(&tag, out.GetData() + 3, 4);
        EXPECT_EQ(tag, r.tag);
        void* other = nullptr;
        EXPECT_FALSE(grid->QueryInterface(0x12345678, &other));
        EXPECT_EQ(other, nullptr);
    }
}
