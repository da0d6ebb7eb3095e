/*
 * Tests the float3x3 helpers as column-major matrices that map column vectors (x, y, 1). The
 * parametrised suite gives each case a name, a matrix, an input point and an expected output.
 * PrintTo and the name generator make gtest report cases by that name. The other tests cover the
 * 180-degree constant, the inverse, the float2 helpers and the conversion to and from
 * AffineTransform.
 */
#include "QVMetalCanvas/KRAffineTransform.h"
#include "QVMetalCanvas/KRMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace {

// Appending 1 as the homogeneous coordinate lets the third column add the translation.
float3 apply(const float3x3& m, float x, float y) {
    return m * float3{x, y, 1};
}

struct MappingCase {
    std::string name;
    float3x3 matrix;
    float2 in;
    float2 expected;
};

// gtest finds this by argument lookup and prints only the case name in failure messages.
void PrintTo(const MappingCase& c, std::ostream* os) {
    *os << c.name;
}

class QVMetalCanvasMatrixMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(QVMetalCanvasMatrixMapping, MapsPointAsColumnVector) {
    const auto& c = GetParam();
    const float3 p = apply(c.matrix, c.in.x, c.in.y);
    EXPECT_NEAR(p.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-4f);
    // An affine matrix keeps the third row at (0, 0, 1), so z stays exactly 1.
    EXPECT_NEAR(p.z, 1.0f, 1e-6f);
}

// The lambda names each instance after its name field, so names must be unique and made of
// letters, digits or underscores. Worked cases: scale then +10 maps (1, 1) to (2, 2) to (12, 2).
// +10 then scale maps (1, 1) to (11, 1) to (22, 2). +10 then a quarter turn maps (0, 0) to (10, 0)
// to (0, 10).
INSTANTIATE_TEST_SUITE_P(
    QVMetalCanvas, QVMetalCanvasMatrixMapping,
    ::testing::Values(
        MappingCase{"identity", float3x3Identity(), {3, 4}, {3, 4}},
        MappingCase{"translation", float3x3Translation(100, -5), {3, 4}, {103, -1}},
        MappingCase{"scale", float3x3Scale(2, 3), {3, 4}, {6, 12}},
        MappingCase{"rotationDegrees90", float3x3RotationDegrees(90), {1, 0}, {0, 1}},
        MappingCase{"rotationRadiansHalfPi", float3x3RotationRadians(1.5707964f), {0, 1}, {-1, 0}},
        // The helpers apply their operation after the given matrix.
        MappingCase{"translatedActsAfter", float3x3Translated(float3x3Scale(2, 2), {10, 0}), {1, 1}, {12, 2}},
        MappingCase{"scaledActsAfter", float3x3Scaled(float3x3Translation(10, 0), {2, 2}), {1, 1}, {22, 2}},
        MappingCase{
            "rotatedActsAfter", float3x3Rotated(float3x3Translation(10, 0), 1.5707964f), {0, 0}, {0, 10}},
        MappingCase{
            "productRightActsFirst", float3x3Translation(5, 0) * float3x3Scale(2, 2), {1, 1}, {7, 2}}),
    [](const auto& info) { return info.param.name; });

TEST(QVMetalCanvasTransformMath, DegreeConstantIsOneStepBelowPi) {
    // 180 degrees uses the constant 3.1415925, so the rotation matrix differs from the exact one in its sine.
    const float3x3 m = float3x3RotationDegrees(180);
    // EXPECT_EQ demands the identical float, so the entries must come from cos and sin of this
    // very constant.
    EXPECT_EQ(m.columns[0].x, std::cos(3.1415925f));
    EXPECT_EQ(m.columns[0].y, std::sin(3.1415925f));
}

TEST(QVMetalCanvasTransformMath, InverseUndoesAffineMatrix) {
    // The scale of 1.5 by 0.25 is not uniform, so the inverse must undo a skewed shape, not just a
    // turn.
    const float3x3 m = float3x3Translation(30, -7) * float3x3RotationDegrees(33) * float3x3Scale(1.5f, 0.25f);
    const float3x3 round = float3x3Inverse(m) * m;
    for (int c = 0; c < 3; ++c) {
        // Column c of the identity holds 1 only in row c.
        EXPECT_NEAR(round.columns[c].x, c == 0 ? 1 : 0, 1e-5f);
        EXPECT_NEAR(round.columns[c].y, c == 1 ? 1 : 0, 1e-5f);
        EXPECT_NEAR(round.columns[c].z, c == 2 ? 1 : 0, 1e-5f);
    }
}

TEST(QVMetalCanvasTransformMath, VectorHelpers) {
    EXPECT_EQ(float2Add({1, 2}, {3, 5}), (float2{4, 7}));
    EXPECT_EQ(float2Subtract({1, 2}, {3, 5}), (float2{-2, -3}));
    EXPECT_EQ(float2Scale({1, 2}, 3), (float2{3, 6}));
    EXPECT_EQ(float2Dot({1, 2}, {3, 5}), 13.0f);
    EXPECT_EQ(float2Length({3, 4}), 5.0f);
    const float2 n = float2Normalize({3, 4});
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.8f);
    EXPECT_EQ(float3XY(float3{7, 8, 1}), (float2{7, 8}));
    // The expectation narrows with a plain cast, so the helper must narrow 1e40 exactly as
    // static_cast does.
    EXPECT_EQ(float2FromCG(0.1, 1e40), (float2{0.1f, static_cast<float>(1e40)}));
}

TEST(QVMetalCanvasTransformMath, AffineTransformRoundTripAndPointMapping) {
    const auto t = quorbel::ui::AffineTransform::rotation(0.3).concatenating(
        quorbel::ui::AffineTransform{1.5, 0.25, -0.5, 2.0, 12.5, -7.25});
    // The converted matrix must map (3, -4) to the same point as the transform itself.
    const float3x3 m = float3x3FromAffineTransform(t);
    const auto p = t.apply({3, -4});
    const float3 q = m * float3{3, -4, 1};
    EXPECT_NEAR(q.x, p.x, 1e-4);
    EXPECT_NEAR(q.y, p.y, 1e-4);

    const auto back = affineTransformFromFloat3x3(m);
    // The six fields a, b, c, d, tx and ty must survive the round trip through float3x3.
    for (auto [x, y] : {std::pair{back.a, t.a},
                        {back.b, t.b},
                        {back.c, t.c},
                        {back.d, t.d},
                        {back.tx, t.tx},
                        {back.ty, t.ty}}) {
        EXPECT_NEAR(x, y, 1e-5);
    }
}

} // namespace
