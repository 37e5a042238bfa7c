// The math types: rotations against their definitions, transform composition and its change
// counter, boxes, quaternions and their interpolation, the float-to-integer and colour conversions
// at their rounding boundaries and out of range, the direction utilities, and the stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model3d/math/y3d_bounding_box.h"
#include "model3d/math/y3d_color.h"
#include "model3d/math/y3d_directions.h"
#include "model3d/math/y3d_math_streams.h"
#include "model3d/math/y3d_quaternion.h"
#include "model3d/math/y3d_scalar.h"
#include "util/io/jn_mem_stream.h"
#include "util/system/random/jn_random.h"

namespace {

constexpr float kPi = 3.14159265358979f;

void ExpectNear(const cY3DVector3& a, const cY3DVector3& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void ExpectNear(const cY3DMatrix3& a, const cY3DMatrix3& b, float tolerance = 1e-5f) {
    for (int r = 0; r < 3; ++r)
        ExpectNear(a[r], b[r], tolerance);
}

cY3DMatrix3 Mx(float a) {
    return {{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}};
}
cY3DMatrix3 My(float a) {
    return {{std::cos(a), 0, std::sin(a)}, {0, 1, 0}, {-std::sin(a), 0, std::cos(a)}};
}
cY3DMatrix3 Mz(float a) {
    return {{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}};
}

TEST(Y3DMatrix, AxisRotationsPostMultiplyAndTheClosedFormMatchesTheirProduct) {
    const float ax = 0.3f, ay = -1.1f, az = 2.4f;
    cY3DMatrix3 m(nY3D::kIdentity);
    m.RotateX(ax);
    m.RotateY(ay);
    m.RotateZ(az);
    ExpectNear(m, Mx(ax) * My(ay) * Mz(az));
    cY3DMatrix3 closed;
    closed.From(ax, ay, az);
    ExpectNear(closed, m);
    // At the poles (a quarter turn about Y either way, where X and Z turn about the same line) the
    // closed form is still the product, and still a rotation.
    for (const cY3DVector3 angles : {cY3DVector3(0.3f, kPi / 2, 0.2f), cY3DVector3(-1.0f, -kPi / 2, 2.5f),
                                     cY3DVector3(kPi, kPi / 2, -kPi), cY3DVector3(0, 3 * kPi / 2, 0)}) {
        SCOPED_TRACE(angles.y);
        cY3DMatrix3 pole;
        pole.From(angles.x, angles.y, angles.z);
        ExpectNear(pole, Mx(angles.x) * My(angles.y) * Mz(angles.z));
        cY3DMatrix3 back = pole;
        back.Transpose();
        ExpectNear(back * pole, cY3DMatrix3(nY3D::kIdentity));
    }

    // A quarter turn about Y takes X to -Z and Z to X (right hand, vectors as columns).
    cY3DMatrix3 y(nY3D::kIdentity);
    y.RotateY(kPi / 2);
    ExpectNear(y * cY3DVector3(1, 0, 0), {0, 0, -1});
    ExpectNear(y * cY3DVector3(0, 0, 1), {1, 0, 0});

    // An axis and angle give the same rotation as the axis's own rotation; the axis need not be
    // a unit vector.
    cY3DMatrix3 fromAxis;
    fromAxis.From(cY3DVector3(0, 3, 0), 0.7f);
    ExpectNear(fromAxis, My(0.7f));
    fromAxis.From(cY3DVector3(1, 1, 1), 2 * kPi / 3);
    ExpectNear(fromAxis * cY3DVector3(1, 0, 0), {0, 1, 0}, 1e-5f);

    cY3DMatrix3 t = Mz(0.5f);
    t.Transpose();
    ExpectNear(t * Mz(0.5f), cY3DMatrix3(nY3D::kIdentity));
}

TEST(Y3DMatrix, FourByFourInverseUndoesTheMatrixAndRefusesASingularOne) {
    const cY3DMatrix4 m({2, 0, 1, 3}, {0, 1, 0, -2}, {1, 0, 3, 0.5f}, {0, 0, 0, 1});
    cY3DMatrix4 inv;
    ASSERT_TRUE(m.Invert(inv));
    const cY3DMatrix4 product = m * inv;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(product[r][c], r == c ? 1.0f : 0.0f, 1e-6f) << r << "," << c;
    cY3DMatrix4 untouched = cY3DMatrix4::Identity();
    EXPECT_FALSE(cY3DMatrix4({1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 0}, {0, 0, 0, 1}).Invert(untouched));
    EXPECT_EQ(untouched, cY3DMatrix4::Identity());
}

// A matrix whose inverse lies past the float range has no inverse a caller can use: its entries
// would come out infinite. One that is nearly singular but still invertible in floats is inverted.
TEST(Y3DMatrix, FourByFourInversesPastTheFloatRangeAreRefused) {
    const cY3DMatrix4 untouched({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
    for (const float tiny : {1e-39f, 1e-45f}) {
        SCOPED_TRACE(tiny);
        cY3DMatrix4 out = untouched;
        EXPECT_FALSE(cY3DMatrix4({tiny, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}).Invert(out));
        EXPECT_EQ(out, untouched);
    }
    // A determinant below the float range whose inverse is still inside it.
    cY3DMatrix4 out;
    ASSERT_TRUE(cY3DMatrix4({1e-20f, 0, 0, 0}, {0, 1e-20f, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}).Invert(out));
    EXPECT_FLOAT_EQ(out[0][0], 1e20f);
    EXPECT_FLOAT_EQ(out[1][1], 1e20f);

    const cY3DMatrix4 nearlySingular({1, 2, 3, 4}, {2, 4, 6, 8.001f}, {0, 1, 0, 0}, {0, 0, 1, 0});
    ASSERT_TRUE(nearlySingular.Invert(out));
    const cY3DMatrix4 product = nearlySingular * out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(product[r][c], r == c ? 1.0f : 0.0f, 2e-3f) << r << "," << c;
}

// A rotation about no axis at all (a stored axis of zeros) turns nothing, whatever the angle: the
// axis is not normalised into NaNs.
TEST(Y3DMatrix, ARotationAboutAZeroAxisIsTheIdentity) {
    for (const float angle : {0.0f, 0.7f, -3.0f}) {
        cY3DMatrix3 m;
        m.From(cY3DVector3(0, 0, 0), angle);
        EXPECT_EQ(m, cY3DMatrix3(nY3D::kIdentity)) << angle;
    }
    cY3DMatrix3 m;
    m.From(cY3DVector3(0, 0, 5), 0.9f);
    ExpectNear(m, Mz(0.9f));
}

cY3DTransform Placed(const cY3DMatrix3& r, const cY3DVector3& t, float s) {
    cY3DTransform x;
    x.SetOrientation(r);
    x.SetTranslation(t);
    x.SetScale(s);
    return x;
}

TEST(Y3DTransform, CountersFollowEveryChangeAndOnlyChanges) {
    cY3DTransform t;
    EXPECT_TRUE(t.IsIdentity());
    EXPECT_EQ(t.GetCounter(), 0);
    t.MakeIdentity();
    EXPECT_EQ(t.GetCounter(), 0) << "making an identity the identity changes nothing";

    t.SetScale(1.0f);
    EXPECT_TRUE(t.IsIdentity()) << "a unit scale alone is the identity";
    EXPECT_EQ(t.GetCounter(), 1);
    t.SetScale(2.0f);
    t.SetTranslation({1, 2, 3});
    EXPECT_EQ(t.GetFlags(), cY3DTransform::kScale | cY3DTransform::kTranslation);
    EXPECT_EQ(t.GetCounter(), 3);

    const cY3DTransform copy(t);
    EXPECT_EQ(copy.GetCounter(), 0) << "a copy counts from 0";
    EXPECT_EQ(copy.GetFlags(), t.GetFlags());
    cY3DTransform assigned;
    assigned.SetTranslation({9, 9, 9});
    assigned = t;
    EXPECT_EQ(assigned.GetCounter(), 2) << "assignment bumps the destination's own counter";
    EXPECT_EQ(assigned.GetTranslation(), t.GetTranslation());

    t.MakeIdentity();
    EXPECT_EQ(t.GetCounter(), 4);
    EXPECT_EQ(t.GetScale(), 1.0f);
    EXPECT_EQ(t.GetTranslation(), cY3DVector3());
}

// A direction and an up give a rotation with Z along the direction; a zero direction names none
// and changes nothing, and an up along the direction (or no up) still gives a rotation, never
// NaNs that would reach the model's bounds and every point drawn with it.
TEST(Y3DTransform, RotationsFromADirectionStayRotations) {
    cY3DTransform t;
    ASSERT_TRUE(t.SetRotation({0, 0, 2}, {0, 1, 0}));
    ExpectNear(t.GetRotation(), cY3DMatrix3(nY3D::kIdentity));
    const uint8 counter = t.GetCounter();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const cY3DVector3& none : {cY3DVector3(0, 0, 0), cY3DVector3(nan, 0, 1)}) {
        EXPECT_FALSE(t.SetRotation(none, {0, 1, 0}));
        EXPECT_EQ(t.GetCounter(), counter);
        ExpectNear(t.GetRotation(), cY3DMatrix3(nY3D::kIdentity));
    }
    const struct {
        cY3DVector3 dir, up;
    } cases[] = {{{0, 3, 0}, {0, 1, 0}}, {{0, -1, 0}, {0, 2, 0}}, {{1, 1, 0}, {2, 2, 0}},
                 {{0.2f, -0.7f, 0.1f}, {0, 0, 0}}, {{1, 2, 3}, {0, 1, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dir.x << " " << c.dir.y << " " << c.dir.z);
        ASSERT_TRUE(t.SetRotation(c.dir, c.up));
        const cY3DMatrix3& r = t.GetRotation();
        cY3DVector3 along = c.dir;
        along.Normalize();
        ExpectNear(r.GetColumn(2), along);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(r.GetColumn(i).GetLength(), 1.0f, 1e-5f);
            EXPECT_NEAR(dot(r.GetColumn(i), r.GetColumn((i + 1) % 3)), 0.0f, 1e-5f);
        }
        ExpectNear(cross(r.GetColumn(0), r.GetColumn(1)), r.GetColumn(2));
    }
}

TEST(Y3DTransform, CompositionAppliesTheRightOperandFirst) {
    const cY3DTransform a = Placed(Mz(kPi / 2), {10, 0, 0}, 2.0f);
    const cY3DTransform b = Placed(Mx(0.4f), {1, 2, 3}, 0.5f);
    const cY3DVector3 p(0.3f, -1.5f, 2.0f);
    const cY3DTransform ab = a * b;
    ExpectNear(ab.Transformed(p), a.Transformed(b.Transformed(p)));
    EXPECT_EQ(ab.GetFlags(), 7);

    // Flags are ORed: a translation-only b on a scale-only a.
    cY3DTransform scale;
    scale.SetScale(3.0f);
    cY3DTransform move;
    move.SetTranslation({1, 0, 0});
    EXPECT_EQ((scale * move).GetFlags(), cY3DTransform::kScale | cY3DTransform::kTranslation);
    ExpectNear((scale * move).Transformed({1, 1, 1}), {6, 3, 3});

    // An identity on either side gives the other operand exactly.
    const cY3DTransform identity;
    const cY3DTransform left = identity * b;
    const cY3DTransform right = a * identity;
    EXPECT_EQ(left.GetRotation(), b.GetRotation());
    EXPECT_EQ(left.GetTranslation(), b.GetTranslation());
    EXPECT_EQ(left.GetScale(), b.GetScale());
    EXPECT_EQ(right.GetRotation(), a.GetRotation());
    EXPECT_EQ(right.GetTranslation(), a.GetTranslation());
    EXPECT_EQ(right.GetCounter(), 0);

    // In place: an identity b changes nothing, not even the counter; otherwise one bump a call,
    // wrapping from 255 to 0.
    cY3DTransform c = a;
    const uint8 before = c.GetCounter();
    c *= identity;
    EXPECT_EQ(c.GetCounter(), before);
    cY3DTransform small;
    small.SetTranslation({0.001f, 0, 0});
    cY3DTransform d;
    d.SetScale(1.5f);
    for (int i = 0; i < 255; ++i)
        d *= small;
    EXPECT_EQ(d.GetCounter(), 0) << "1 + 255 bumps wrap to 0";
    ExpectNear(d.GetTranslation(), {255 * 0.0015f, 0, 0}, 1e-4f);
}

TEST(Y3DTransform, ARunOfPointsGetsTheSameArithmeticAsOnePoint) {
    const cY3DTransform t = Placed(Mx(0.4f) * Mz(-1.3f), {16, -2, 48}, 1.75f);
    std::vector<cY3DVector3> points;
    for (int i = 0; i < 37; ++i)
        points.push_back({i * 0.37f - 5, float(i % 7), 100.0f / (i + 1)});
    std::vector<cY3DVector3> out(points.size());
    t.TransformPoints(points.data(), out.data(), points.size());
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(out[i], t.Transformed(points[i])) << i;
    t.TransformPoints(points.data(), points.data(), points.size());
    EXPECT_EQ(points, out) << "in place";
}

TEST(Y3DBoundingBox, EmptinessGrowthAndTransformedBoxes) {
    cY3DBoundingBox box;
    EXPECT_TRUE(box.IsEmpty());
    box += cY3DVector3(1, 2, 3);
    EXPECT_FALSE(box.IsEmpty());
    EXPECT_EQ(box.min, cY3DVector3(1, 2, 3));
    EXPECT_EQ(box.max, cY3DVector3(1, 2, 3));
    box += cY3DVector3(-1, 5, 0);
    EXPECT_EQ(box.min, cY3DVector3(-1, 2, 0));
    EXPECT_EQ(box.max, cY3DVector3(1, 5, 3));
    EXPECT_EQ(box.Width(), cY3DVector3(2, 3, 3));
    EXPECT_TRUE(cY3DBoundingBox(2, 0, 0, 1, 5, 5).IsEmpty()) << "x alone decides";
    EXPECT_FALSE(cY3DBoundingBox(0, 5, 5, 1, 0, 0).IsEmpty());

    // A quarter turn about Y, scale 2, moved: the box (0..1, 0..2, 0..3) becomes x from -z, z from x.
    cY3DBoundingBox b(0, 0, 0, 1, 2, 3);
    nY3D::TransformBoundingBox(Placed(My(kPi / 2), {10, 20, 30}, 2.0f), b);
    ExpectNear(b.min, {10, 20, 28});
    ExpectNear(b.max, {16, 24, 30});
    // A rotation by 45° about Z widens the box to the enclosing one.
    cY3DBoundingBox square(-1, -1, 0, 1, 1, 0);
    nY3D::TransformBoundingBox(Placed(Mz(kPi / 4), {}, 1.0f), square);
    ExpectNear(square.max, {std::sqrt(2.0f), std::sqrt(2.0f), 0});
    cY3DBoundingBox empty;
    nY3D::TransformBoundingBox(Placed(Mz(1), {5, 5, 5}, 3.0f), empty);
    EXPECT_TRUE(empty.IsEmpty()) << "nothing to enclose";

    // A point or a box with a coordinate that is not a number widens nothing on that axis, and
    // keeps what the box held before it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<cY3DVector3> points;
        cY3DBoundingBox want;
    } cases[] = {
        {"a NaN point in the middle", {{0, 0, 0}, {10, 1, 1}, {nan, nan, nan}, {5, 2, 2}}, {0, 0, 0, 10, 2, 2}},
        {"a NaN in one axis", {{0, 0, 0}, {4, nan, 4}}, {0, 0, 0, 4, 0, 4}},
        {"a NaN point first", {{nan, nan, nan}, {1, 2, 3}, {-1, 0, 5}}, {-1, 0, 3, 1, 2, 5}},
    };
    const auto Smallest = [](cY3DVector3 a, cY3DVector3 b) {
        return cY3DVector3(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
    };
    const auto Largest = [](cY3DVector3 a, cY3DVector3 b) {
        return cY3DVector3(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
    };
    for (const auto& c : cases) {
        cY3DBoundingBox grown;
        for (const cY3DVector3& p : c.points)
            grown += p;
        EXPECT_EQ(grown, c.want) << c.what;
        cY3DBoundingBox merged(0, 0, 0, 1, 1, 1);
        cY3DBoundingBox widened(-1, -1, -1, 0, 0, 0);
        for (const cY3DVector3& p : c.points)
            widened += cY3DBoundingBox(p, p);
        merged += widened;
        EXPECT_EQ(merged, cY3DBoundingBox(Smallest(c.want.min, {-1, -1, -1}), Largest(c.want.max, {1, 1, 1})))
            << c.what << ", boxes merged";
    }

    cY3DRect2D rect;
    rect.Reset();
    EXPECT_EQ(rect.Width(), cY3DVector2(-1, -1)) << "first minus second";
}

// A box without bounds on some axis (a model vertex far out at infinity) carried through a turn
// that keeps the axes apart: a zero entry of the rotation takes nothing from the unbounded axis, so
// the other axes keep their extents and the unbounded one stays unbounded.
TEST(Y3DBoundingBox, AnUnboundedAxisStaysItsOwnThroughAxisTurns) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        cY3DTransform placement;
        cY3DBoundingBox box;
        cY3DBoundingBox want;
    } cases[] = {
        {"the identity", cY3DTransform(), {0, -inf, 0, 1, inf, 2}, {0, -inf, 0, 1, inf, 2}},
        {"moved and scaled", Placed(cY3DMatrix3(nY3D::kIdentity), {10, 20, 30}, 2.0f), {0, 0, 0, inf, 1, 1},
         {10, 20, 30, inf, 22, 32}},
        {"a quarter turn about Z", Placed({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {}, 1.0f), {0, 0, -inf, 1, 2, 3},
         {-2, 0, -inf, 0, 1, 3}},
    };
    for (const auto& c : cases) {
        cY3DBoundingBox box = c.box;
        nY3D::TransformBoundingBox(c.placement, box);
        EXPECT_EQ(box, c.want) << c.what;
    }
}

cY3DQuaternion AxisAngle(cY3DVector3 axis, float angle) {
    axis.Normalize();
    const float s = std::sin(angle / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)};
}

TEST(Y3DQuaternion, MatricesAndInterpolation) {
    cY3DMatrix3 m;
    cY3DQuaternion().To(m);
    EXPECT_EQ(m, cY3DMatrix3(nY3D::kIdentity));
    AxisAngle({0, 0, 1}, 0.9f).To(m);
    ExpectNear(m, Mz(0.9f));

    const cY3DQuaternion a = AxisAngle({0, 1, 0}, 0.2f);
    const cY3DQuaternion b = AxisAngle({0, 1, 0}, 1.4f);
    cY3DQuaternionInterpolator lerp;
    lerp.Init(a, b);
    EXPECT_FALSE(lerp.IsNearlySame());
    EXPECT_NEAR(lerp.GetAngle(), 0.6f, 1e-5f) << "half the rotation angle between them";

    struct Case {
        float t;
        float angle;
    };
    for (const Case c : {Case{0, 0.2f}, Case{1, 1.4f}, Case{0.5f, 0.8f}, Case{0.25f, 0.5f}}) {
        SCOPED_TRACE(c.t);
        const cY3DQuaternion q = lerp.Interpolate(c.t);
        EXPECT_EQ(q, lerp.GetCurrent()) << "kept as the current quaternion";
        const cY3DQuaternion want = AxisAngle({0, 1, 0}, c.angle);
        EXPECT_NEAR(q.x, want.x, 1e-5f);
        EXPECT_NEAR(q.y, want.y, 1e-5f);
        EXPECT_NEAR(q.z, want.z, 1e-5f);
        EXPECT_NEAR(q.w, want.w, 1e-5f);
    }

    // The end is turned onto the start's side: from 0.2 rad to -b (the same rotation as b) still
    // takes the short way.
    const cY3DQuaternion minusB(-b.x, -b.y, -b.z, -b.w);
    lerp.Init(a, minusB);
    EXPECT_EQ(lerp.GetEnd(), b);
    EXPECT_NEAR(lerp.Interpolate(0.5f).y, AxisAngle({0, 1, 0}, 0.8f).y, 1e-5f);

    // Opposite quaternions are one rotation: the flipped end is the start, and every t gives it.
    const cY3DQuaternion minusA(-a.x, -a.y, -a.z, -a.w);
    lerp.Init(a, minusA);
    EXPECT_EQ(lerp.GetEnd(), a);
    EXPECT_TRUE(lerp.IsNearlySame());
    for (const float t : {0.0f, 0.5f, 1.0f}) {
        const cY3DQuaternion q = lerp.Interpolate(t);
        EXPECT_NEAR(q.y, a.y, 1e-6f);
        EXPECT_NEAR(q.w, a.w, 1e-6f);
    }
}

// Quaternions far from unit length stand for the rotations of their directions: the interpolator
// walks between those rotations at the same rate as between the unit forms, and two of the same
// rotation (equal, or one a multiple of the other) give that rotation all the way.
TEST(Y3DQuaternion, InterpolationTakesQuaternionsOfAnyLengthAsTheirRotations) {
    auto scaled = [](const cY3DQuaternion& q, float k) { return cY3DQuaternion(q.x * k, q.y * k, q.z * k, q.w * k); };
    const cY3DQuaternion a = AxisAngle({0, 1, 0}, 0.2f);
    const cY3DQuaternion b = AxisAngle({0, 1, 0}, 1.4f);
    struct Case {
        float ka, kb;
    };
    for (const Case c : {Case{2, 0.25f}, Case{0.01f, 40}, Case{-3, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.ka << " " << c.kb);
        cY3DQuaternionInterpolator lerp;
        lerp.Init(scaled(a, c.ka), scaled(b, c.kb));
        EXPECT_FALSE(lerp.IsNearlySame());
        for (const float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
            const cY3DQuaternion q = lerp.Interpolate(t);
            // The rotation matrix tells the rotation whatever the sign of the quaternion.
            cY3DMatrix3 got, want;
            q.To(got);
            AxisAngle({0, 1, 0}, 0.2f + 1.2f * t).To(want);
            ExpectNear(got, want, 1e-5f);
        }
    }
    for (const float k : {1.0f, 3.0f}) {
        cY3DQuaternionInterpolator same;
        same.Init(a, scaled(a, k));
        EXPECT_TRUE(same.IsNearlySame()) << k;
        for (const float t : {0.0f, 0.5f, 1.0f}) {
            const cY3DQuaternion q = same.Interpolate(t);
            EXPECT_NEAR(q.y, a.y, 1e-6f) << k << " " << t;
            EXPECT_NEAR(q.w, a.w, 1e-6f) << k << " " << t;
        }
    }
}

TEST(Y3DFloatToInt, FloorAndCeilAtTheirBoundariesAndOutOfRange) {
    struct Case {
        float x;
        int32 floorS;
        uint32 floorU;
        uint32 ceilU;
    };
    constexpr uint32 kMaxU = std::numeric_limits<uint32>::max();
    const Case cases[] = {
        {3.0f, 3, 3, 3},
        {2.5f, 2, 2, 3},
        {2.25f, 2, 2, 3},
        {2.0f, 2, 2, 2},
        {0.5f, 0, 0, 1},
        {0.4999999f, 0, 0, 1},
        {0.0f, 0, 0, 0},
        {-0.0f, 0, 0, 0},
        {-0.5f, -1, 0, 0},
        {-0.5000001f, -1, 0, 0},
        {-1.0f, -1, 0, 0},
        {-1.5f, -2, 0, 0},
        {-2.5f, -3, 0, 0},
        {1.5f, 1, 1, 2},
        {4194303.5f, 4194303, 4194303, 4194304},
        {-4194303.5f, -4194304, 0, 0},
        // Beyond the trick's range: floor saturated to the type.
        {4194304.5f, 4194304, 4194304, 4194305},
        {5e9f, std::numeric_limits<int32>::max(), kMaxU, kMaxU},
        {-5e9f, std::numeric_limits<int32>::min(), 0, 0},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int32>::max(), kMaxU, kMaxU},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(FloorToSint32(c.x), c.floorS);
        EXPECT_EQ(FloorToUint32(c.x), c.floorU);
        EXPECT_EQ(CeilToUint32(c.x), c.ceilU);
    }
    // Against the library floor everywhere the trick applies, both signs, on an odd stride.
    for (float x = -5000.0f; x < 5000.0f; x += 0.37f)
        ASSERT_EQ(FloorToSint32(x), static_cast<int32>(std::floor(x))) << x;
}

TEST(Y3DColor, ComponentsBecomeBytesRoundedAndClamped) {
    struct Case {
        float c;
        uint8 byte;
    };
    const Case cases[] = {
        {1.0f, 255},   {0.5f, 128},    {0.0f, 0},  {0.3f, 77}, {1.0f / 256, 1}, {0.5f / 256, 0},
        {1.5f / 256, 2}, {0.999f, 255}, {1.5f, 255}, {-0.1f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nY3D::ColorComponentToByte(c.c), c.byte) << c.c;
    cY3DColorARGB8 bytes;
    ColorToColorARGB8({1.0f, 0.5f, 0.0f, 0.25f}, bytes);
    EXPECT_EQ(bytes, (cY3DColorARGB8{255, 128, 0, 64})) << "components go to channels in order";
    cY3DVector3 back;
    ColorARGB8ToColor({255, 0, 51, 7}, back);
    ExpectNear(back, {1.0f, 0.0f, 0.2f});
}

TEST(Y3DDirections, NormalsAlignmentsAndRandomDirections) {
    cY3DVector3 n;
    nY3D::TriangleDoubleAreaNormal({0, 0, 0}, {2, 0, 0}, {0, 3, 0}, n);
    EXPECT_EQ(n, cY3DVector3(0, 0, 6)) << "counter-clockwise: +Z, twice the area of 3";

    // Each alignment takes its axis onto the direction; the other two are unit and orthogonal.
    const cY3DVector3 d(3, -1, 4);
    cY3DMatrix3 m;
    nY3D::AlignZToDirWithYUp(d, m);
    EXPECT_EQ(m.GetColumn(2), d) << "stored as given";
    EXPECT_NEAR(dot(m.GetColumn(0), d), 0, 1e-5f);
    EXPECT_NEAR(m.GetColumn(0).y, 0, 1e-6f) << "X stays level";
    EXPECT_NEAR(m.GetColumn(0).GetLength(), 1, 1e-6f);
    nY3D::AlignXToDirWithYUp(d, m);
    EXPECT_EQ(m.GetColumn(0), d);
    EXPECT_NEAR(dot(m.GetColumn(2), d), 0, 1e-5f);
    nY3D::AlignYToDir(d, m);
    EXPECT_EQ(m.GetColumn(1), d);
    EXPECT_NEAR(dot(m.GetColumn(0), m.GetColumn(2)), 0, 1e-5f);
    cY3DMatrix3 inverse;
    const cY3DVector3 unit = d * (1.0f / d.GetLength());
    nY3D::AlignZToDirWithYUp(unit, m);
    nY3D::AlignDirToZWithYUp(unit, inverse);
    ExpectNear(inverse * unit, {0, 0, 1});
    ExpectNear(inverse * m, cY3DMatrix3(nY3D::kIdentity));

    // Vertical and zero directions take the fixed axes.
    nY3D::AlignZToDirWithYUp({0, 2, 0}, m);
    EXPECT_EQ(m.GetColumn(0), cY3DVector3(0, 0, 1));
    EXPECT_EQ(m.GetColumn(1), cY3DVector3(1, 0, 0));
    nY3D::AlignXToDirWithYUp({0, -1, 0}, m);
    EXPECT_EQ(m.GetColumn(1), cY3DVector3(0, 0, 1));
    EXPECT_EQ(m.GetColumn(2), cY3DVector3(1, 0, 0));
    nY3D::AlignYToDir({0, 0, 0}, m);
    EXPECT_EQ(m, cY3DMatrix3(nY3D::kIdentity)) << "no division by zero";

    cJNRandom random(88);
    cJNRandom again(88);
    for (int i = 0; i < 50; ++i) {
        const cY3DVector3 r = nY3D::RandomDirection3(random);
        EXPECT_NEAR(r.GetLength(), 1.0f, 1e-5f);
        EXPECT_EQ(r, nY3D::RandomDirection3(again)) << "the seed decides";
        const cY3DVector2 r2 = nY3D::RandomDirection2(random);
        EXPECT_NEAR(std::hypot(r2.x, r2.y), 1.0f, 1e-5f);
        nY3D::RandomDirection2(again);
    }
}

TEST(Y3DMathStreams, TransformsStoreOnlyTheirPartsAndRefuseShortData) {
    cY3DTransform t;
    t.SetTranslation({1, 2, 3});
    t.SetScale(4);
    cJNMemOStream out;
    ASSERT_TRUE(Y3DWrite(out, t));
    ASSERT_EQ(out.GetSize(), 1u + 12 + 4) << "flags, translation, scale: no rotation";
    EXPECT_EQ(out.GetData()[0], cY3DTransform::kTranslation | cY3DTransform::kScale);
    EXPECT_EQ(load_le32(out.GetData() + 1), 0x3f800000u) << "little-endian float 1.0";

    cY3DTransform in;
    in.SetOrientation(Mx(1)); // the reader starts from the identity
    const uint8 before = in.GetCounter();
    cJNMemIStream stream(out.GetData(), out.GetSize());
    ASSERT_TRUE(Y3DRead(stream, in));
    EXPECT_EQ(in.GetFlags(), t.GetFlags());
    EXPECT_EQ(in.GetRotation(), cY3DMatrix3(nY3D::kIdentity));
    EXPECT_EQ(in.GetTranslation(), t.GetTranslation());
    EXPECT_EQ(in.GetScale(), 4.0f);
    EXPECT_EQ(uint8(in.GetCounter() - before), 3) << "identity, translation, scale";

    // A full transform and the old form round-trip exactly.
    const cY3DTransform full = Placed(My(0.3f), {-5, 6, 7}, 0.25f);
    cJNMemOStream both;
    ASSERT_TRUE(Y3DWrite(both, full));
    ASSERT_TRUE(Y3DTransformLegacySave(both, full));
    EXPECT_EQ(both.GetSize(), (1u + 52) + 56);
    cJNMemIStream back(both.GetData(), both.GetSize());
    cY3DTransform r1, r2;
    ASSERT_TRUE(Y3DRead(back, r1));
    ASSERT_TRUE(Y3DTransformLegacyLoad(back, r2));
    for (const cY3DTransform* r : {&r1, &r2}) {
        EXPECT_EQ(r->GetRotation(), full.GetRotation());
        EXPECT_EQ(r->GetTranslation(), full.GetTranslation());
        EXPECT_EQ(r->GetScale(), full.GetScale());
        EXPECT_EQ(r->GetFlags(), 7);
    }

    // Cut anywhere, the read fails and the target keeps what it had.
    for (uint32 size = 0; size < both.GetSize() - 56; ++size) {
        cJNMemIStream cut(both.GetData(), size);
        cY3DTransform target = Placed(Mz(2), {9, 9, 9}, 3);
        EXPECT_FALSE(Y3DRead(cut, target)) << size;
        EXPECT_EQ(target.GetTranslation(), cY3DVector3(9, 9, 9));
        EXPECT_EQ(target.GetScale(), 3.0f);
    }

    // Vectors, boxes and matrices through the operators.
    cJNMemOStream values;
    values << cY3DVector2(1, 2) << cY3DVector3(3, 4, 5) << cY3DBoundingBox(0, 1, 2, 3, 4, 5)
           << cY3DMatrix4({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
    EXPECT_EQ(values.GetSize(), 4u * (2 + 3 + 6 + 16));
    EXPECT_EQ(load_le32(values.GetData() + 4 * (2 + 3 + 6 + 4)), 0x40a00000u) << "matrix row by row: 5.0";
    cJNMemIStream read(values.GetData(), values.GetSize());
    cY3DVector2 v2;
    cY3DVector3 v3;
    cY3DBoundingBox box;
    cY3DMatrix4 m4;
    read >> v2 >> v3 >> box >> m4;
    EXPECT_FALSE(read.GetError());
    EXPECT_EQ(v2, cY3DVector2(1, 2));
    EXPECT_EQ(v3, cY3DVector3(3, 4, 5));
    EXPECT_EQ(box, cY3DBoundingBox(0, 1, 2, 3, 4, 5));
    EXPECT_EQ(m4[3][2], 15.0f);
}

// A rotation matrix is nine floats row by row; a list of points a count and then the points, read
// only when the stream holds all of them.
TEST(Y3DMathStreams, RotationsAndPointListsThroughTheOperators) {
    const cY3DMatrix3 rotation({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    cJNMemOStream out;
    out << rotation;
    ASSERT_EQ(out.GetSize(), 36u);
    EXPECT_EQ(load_le32(out.GetData() + 4 * 5), 0x40c00000u) << "row 1, column 2: 6.0";
    out.SetUint32(2);
    out << cY3DVector3(1, 2, 3) << cY3DVector3(-4, 5, 6);
    cJNMemIStream in(out.GetData(), out.GetSize());
    cY3DMatrix3 back;
    std::vector<cY3DVector3> points{{9, 9, 9}};
    in >> back >> points;
    EXPECT_FALSE(in.GetError());
    EXPECT_EQ(back, rotation);
    EXPECT_EQ(points, (std::vector<cY3DVector3>{{1, 2, 3}, {-4, 5, 6}}));

    // Three points announced and two stored: refused before anything is made, the list kept.
    std::vector<uint8> short3(out.GetData() + 36, out.GetData() + out.GetSize());
    short3[0] = 3;
    cJNMemIStream cut(short3.data(), static_cast<uint32>(short3.size()));
    cut >> points;
    EXPECT_TRUE(cut.GetError());
    EXPECT_EQ(points.size(), 2u);
}

} // namespace

namespace {

TEST(Y3DMathStreams, StoredPartsDecideTheFlagsOfTheTransformRead) {
    // Flag 2 with a stored scale of exactly 1.0 reads back without the scale flag; a single 00 turns
    // a transform with a translation back into the identity.
    const std::vector<uint8> unitScale = {2, 0x00, 0x00, 0x80, 0x3F};
    const std::vector<uint8> identity = {0};
    for (const auto* bytes : {&unitScale, &identity}) {
        cY3DTransform t;
        t.SetTranslation({1, 2, 3});
        cJNMemIStream in(bytes->data(), static_cast<uint32>(bytes->size()));
        ASSERT_TRUE(Y3DRead(in, t)) << bytes->size();
        EXPECT_EQ(t.GetFlags(), 0) << bytes->size();
        EXPECT_EQ(t.GetTranslation(), cY3DVector3(0, 0, 0)) << bytes->size();
        EXPECT_EQ(t.GetScale(), 1.0f) << bytes->size();
        cJNMemOStream out;
        ASSERT_TRUE(Y3DWrite(out, t));
        EXPECT_EQ(out.GetSize(), 1u) << "an identity is one byte";
    }

    // The older form: rotation, translation, scale and the change counter as a u32, whatever the
    // flags. Every part is read, the scale flag only for a scale other than 1; the stored counter is
    // read past, and what follows it in the stream reads as stored.
    const cY3DTransform source = Placed(Mz(0.5f), {4, 5, 6}, 1.0f);
    cJNMemOStream old;
    ASSERT_TRUE(Y3DTransformLegacySave(old, source));
    ASSERT_EQ(old.GetSize(), 56u);
    EXPECT_EQ(load_le32(old.GetData() + 48), 0x3f800000u) << "the scale";
    EXPECT_EQ(load_le32(old.GetData() + 52), source.GetCounter()) << "the counter, widened";
    std::vector<uint8> bytes(old.GetData(), old.GetData() + old.GetSize());
    store_le32(bytes.data() + 52, 0x12345);
    bytes.insert(bytes.end(), {0x78, 0x56, 0x34, 0x12});
    cY3DTransform read;
    const uint8 before = read.GetCounter();
    cJNMemIStream in(bytes.data(), static_cast<uint32>(bytes.size()));
    ASSERT_TRUE(Y3DTransformLegacyLoad(in, read));
    EXPECT_EQ(read.GetFlags(), cY3DTransform::kRotation | cY3DTransform::kTranslation);
    EXPECT_EQ(read.GetTranslation(), cY3DVector3(4, 5, 6));
    EXPECT_EQ(read.GetRotation(), source.GetRotation());
    EXPECT_EQ(read.GetScale(), 1.0f);
    EXPECT_NE(read.GetCounter(), before) << "what watches the transform sees it changed";
    uint32 next = 0;
    EXPECT_TRUE(in.GetUint32(next));
    EXPECT_EQ(next, 0x12345678u);

    // Cut inside the counter: the read fails and the target keeps what it had.
    cJNMemIStream cut(bytes.data(), 54);
    cY3DTransform kept = Placed(Mz(2), {9, 9, 9}, 3);
    EXPECT_FALSE(Y3DTransformLegacyLoad(cut, kept));
    EXPECT_EQ(kept.GetTranslation(), cY3DVector3(9, 9, 9));
}

} // namespace
