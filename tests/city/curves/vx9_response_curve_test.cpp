#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "city/curves/vx9_response_curve.h"
#include "util/io/jn_mem_stream.h"

namespace {

cVX9ResponseCurve Curve(std::vector<VX9Point<float>> points) {
    cVX9ResponseCurve curve;
    curve.SetResponseCurveData(points);
    return curve;
}

struct tCurveCase {
    const char* name;
    std::vector<VX9Point<float>> points;
    std::vector<std::pair<float, float>> samples; // (x, f(x))
};

} // namespace

TEST(ResponseCurve, EvaluatesThePointsOfTheTuningTable) {
    const tCurveCase cases[] = {
        {"rising line", {{0, 0}, {10, 100}}, {{-5, 0}, {0, 0}, {5, 50}, {10, 100}, {20, 100}}},
        {"plateau then fall", {{0, 100}, {50, 100}, {100, 0}}, {{25, 100}, {75, 50}, {100, 0}}},
        {"one point is constant", {{3, 7}}, {{-100, 7}, {3, 7}, {1e6f, 7}}},
        // The second point does not advance while rising: dropped, but it stays the previous point
        // of the third.
        {"rising vertical dropped", {{0, 0}, {0, 10}, {5, 20}}, {{-1, 0}, {0, 10}, {2.5f, 15}, {5, 20}}},
        // A falling vertical step gives the value after the step, never NaN.
        {"falling vertical step", {{0, 10}, {5, 10}, {5, 2}, {10, 0}}, {{4, 10}, {5, 2}, {7.5f, 1}, {10, 0}}},
        {"step at the start", {{0, 10}, {0, 2}}, {{-1, 10}, {0, 2}, {1, 2}}},
        {"three segments", {{0, 0}, {1, 10}, {3, 10}, {4, 0}}, {{0.5f, 5}, {2, 10}, {3.5f, 5}, {4, 0}}},
    };
    for (const tCurveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const cVX9ResponseCurve curve = Curve(c.points);
        for (auto [x, y] : c.samples) {
            const float got = curve.GetOutputValue(x);
            EXPECT_FALSE(std::isnan(got)) << "x = " << x;
            EXPECT_FLOAT_EQ(got, y) << "x = " << x;
        }
    }
}

TEST(ResponseCurve, EmptyCurveEvaluatesToZeroAndHasNoMaximum) {
    cVX9ResponseCurve curve;
    EXPECT_FALSE(curve.SetResponseCurveData(std::vector<VX9Point<float>>{}));
    EXPECT_EQ(curve.GetOutputValue(5.0f), 0.0f);
    float max = -1.0f;
    EXPECT_FALSE(curve.GetMaxInputValue(max));
    EXPECT_EQ(max, -1.0f);

    ASSERT_TRUE(curve.SetResponseCurveData({{3, 7}}));
    ASSERT_TRUE(curve.GetMaxInputValue(max));
    EXPECT_EQ(max, 3.0f);
    curve.SetResponseCurveData(std::vector<VX9Point<float>>{});
    EXPECT_TRUE(curve.IsEmpty()) << "rebuilding from nothing empties the curve";
}

TEST(ResponseCurve, FlatArrayTakesPairsAndIgnoresAnOddLastValue) {
    const float values[] = {0, 1, 10, 2, 99};
    cVX9ResponseCurve curve;
    ASSERT_TRUE(curve.SetResponseCurveData(values, 5));
    std::vector<VX9Point<float>> points{{42, 42}, {1, 1}, {2, 2}};
    curve.GetResponseCurveData(points);
    EXPECT_EQ(points, (std::vector<VX9Point<float>>{{0, 1}, {10, 2}}));
    EXPECT_FALSE(curve.SetResponseCurveData(values, 1)) << "one value makes no point";
}

TEST(ResponseCurve, CopiesAreIndependentValues) {
    cVX9ResponseCurve a = Curve({{0, 0}, {10, 100}});
    cVX9ResponseCurve b = a;
    a.SetResponseCurveData({{0, 5}});
    EXPECT_FLOAT_EQ(b.GetOutputValue(5), 50);
    b = a;
    EXPECT_FLOAT_EQ(b.GetOutputValue(5), 5);
}

TEST(ResponseCurve, WrittenAndReadBackGivesTheSameEntriesEvenAfterADroppedPoint) {
    for (const auto& points : std::vector<std::vector<VX9Point<float>>>{
             {{0, 0}, {10, 100}}, {{0, 0}, {0, 10}, {5, 20}}, {{0, 10}, {5, 10}, {5, 2}, {10, 0}}, {}}) {
        const cVX9ResponseCurve curve = Curve(points);
        cJNMemOStream out;
        ASSERT_TRUE(curve.Write(out));
        EXPECT_EQ(out.GetSize(), 4 + 8 * points.size());
        cVX9ResponseCurve back = Curve({{1, 1}});
        cJNMemIStream in(out.GetData(), out.GetSize());
        ASSERT_TRUE(back.Read(in));
        EXPECT_TRUE(back == curve);
        EXPECT_EQ(in.GetAvailable(), 0u);
        for (float x : {-1.0f, 0.0f, 2.5f, 5.0f, 7.0f, 10.0f})
            EXPECT_EQ(back.GetOutputValue(x), curve.GetOutputValue(x));
    }
}

TEST(ResponseCurve, ReadRefusesACountThatTheStreamDoesNotHold) {
    const cVX9ResponseCurve before = Curve({{0, 0}, {10, 100}});
    const uint8 bodies[][12] = {
        {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0}, // two billion points
        {2, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0},       // two points, one and a half stored
    };
    for (const auto& body : bodies) {
        cVX9ResponseCurve curve = before;
        cJNMemIStream in(body, sizeof body);
        EXPECT_FALSE(curve.Read(in));
        EXPECT_TRUE(curve == before) << "a failed read leaves the curve as it was";
    }
}

// The operators store a curve as its point count and (input, output) pairs and chain with the
// next value; a curve that cannot be read puts the stream in error and stays as it was.
TEST(ResponseCurve, StreamOperatorsStoreTheCountAndPairsAndChain) {
    const cVX9ResponseCurve curve = Curve({{0, 1}, {2, 3}});
    cJNMemOStream out;
    out << curve;
    out.SetUint32(0xC0FFEE);
    ASSERT_EQ(out.GetSize(), 4u + 16 + 4);
    const uint8* bytes = out.GetData();
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[4 + 8 + 4 + 3], 0x40) << "the second output, 3.0f (40400000), little-endian";

    cVX9ResponseCurve back = Curve({{5, 5}});
    uint32 next = 0;
    cJNMemIStream in(out.GetData(), out.GetSize());
    in >> back;
    in.GetUint32(next);
    EXPECT_FALSE(in.GetError());
    EXPECT_TRUE(back == curve);
    EXPECT_EQ(next, 0xC0FFEEu);

    const uint8 tooMany[] = {9, 0, 0, 0, 0, 0, 0, 0};
    cJNMemIStream cut(tooMany, sizeof tooMany);
    cVX9ResponseCurve kept = curve;
    cut >> kept;
    EXPECT_TRUE(cut.GetError());
    EXPECT_TRUE(kept == curve);
}
