#include <gtest/gtest.h>

#include <vector>

#include "city/curves/vx9_response_curve.h"
#include "props/props_world.h"
#include "props/vx_property_help.h"

using propstest::ExemplarKey;

namespace {

constexpr uint32 kCurveProperty = 0x4A5D1234;

class ResponseCurveFromExemplar : public propstest::PropsWorld {
protected:
    // Stores an exemplar at the key whose curve property holds `values`.
    void StoreCurve(const propstest::Key& key, const std::vector<float>& values) {
        auto exemplar = NewExemplar(key);
        cVXPropertyHelp::SetPropertyValue(exemplar->AsIVXPropertyHolder(), kCurveProperty, values);
        cVXPropertyHelp::SetPropertyValue(exemplar->AsIVXPropertyHolder(), kCurveProperty + 1, 3.5f);
        Store(key, Bytes(*exemplar));
    }
};

} // namespace

TEST_F(ResponseCurveFromExemplar, ReadsConsecutivePairsOfTheFloatArray) {
    StoreCurve(ExemplarKey(1), {0, 1, 10, 2, 99});
    cVX9ResponseCurve curve;
    ASSERT_TRUE(curve.SetResponseCurveData(ExemplarKey(1), kCurveProperty));
    std::vector<VX9Point<float>> points;
    curve.GetResponseCurveData(points);
    EXPECT_EQ(points, (std::vector<VX9Point<float>>{{0, 1}, {10, 2}})) << "the odd last value is ignored";
    EXPECT_FLOAT_EQ(curve.GetOutputValue(5), 1.5f);

    cJNAutoRefCount<cIVXResExemplar> exemplar = LoadExemplar(ExemplarKey(1));
    ASSERT_TRUE(exemplar);
    cVX9ResponseCurve direct;
    EXPECT_TRUE(direct.SetResponseCurveData(exemplar->AsIVXPropertyHolder()->GetProperty(kCurveProperty)));
    EXPECT_TRUE(direct == curve);
}

TEST_F(ResponseCurveFromExemplar, MissingExemplarPropertyOrFloatsFail) {
    StoreCurve(ExemplarKey(2), {0, 5, 10, 15});
    cVX9ResponseCurve curve;
    curve.SetResponseCurveData({{1, 7}});
    EXPECT_FALSE(curve.SetResponseCurveData(ExemplarKey(3), kCurveProperty)) << "no exemplar there";
    EXPECT_FALSE(curve.SetResponseCurveData(ExemplarKey(2), kCurveProperty + 2)) << "no such property";
    EXPECT_FLOAT_EQ(curve.GetOutputValue(0), 7) << "the curve is unchanged";
    EXPECT_FALSE(curve.SetResponseCurveData(static_cast<const cIVXProperty*>(nullptr)));
    EXPECT_FALSE(curve.SetResponseCurveData(ExemplarKey(2), kCurveProperty + 1)) << "a scalar is no array";
    EXPECT_TRUE(curve.IsEmpty());
    EXPECT_TRUE(curve.SetResponseCurveData(ExemplarKey(2), kCurveProperty));
    EXPECT_FLOAT_EQ(curve.GetOutputValue(5), 10);
}
