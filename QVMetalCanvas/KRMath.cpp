/*
 * Column-major 3x3 matrix and 2D vector arithmetic for affine transforms. Each of the Rotated,
 * Translated and Scaled helpers left-multiplies a new transform onto a matrix, so the new step
 * acts after the ones already in m. float3x3Inverse undoes a composed transform.
 */
#include "QVMetalCanvas/KRMath.h"

#include <cmath>

namespace {
// Row 0 is x, row 1 is y, and any other row is z.
float element(const float3& column, int row) {
    return row == 0 ? column.x : (row == 1 ? column.y : column.z);
}
} // namespace

float3x3 operator*(const float3x3& a, const float3x3& b) {
    float3x3 result;
    for (int c = 0; c < 3; ++c) {
        // Each result column is a applied to the matching column of b, so b acts first.
        result.columns[c] = a * b.columns[c];
    }
    return result;
}

float3 operator*(const float3x3& m, const float3& v) {
    float3 r;
    r.x = m.columns[0].x * v.x + m.columns[1].x * v.y + m.columns[2].x * v.z;
    r.y = m.columns[0].y * v.x + m.columns[1].y * v.y + m.columns[2].y * v.z;
    r.z = m.columns[0].z * v.x + m.columns[1].z * v.y + m.columns[2].z * v.z;
    return r;
}

// The inverse is the adjugate over the determinant: element (r, c) is the cofactor of (c, r)
// divided by det, with det expanded along row 0. A zero determinant makes inv infinite and the
// result non-finite.
float3x3 float3x3Inverse(const float3x3& m) {
    // Element (row r, column c) is element(m.columns[c], r).
    auto e = [&](int r, int c) { return element(m.columns[c], r); };
    const float c00 = e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1);
    const float c01 = e(1, 2) * e(2, 0) - e(1, 0) * e(2, 2);
    const float c02 = e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0);
    const float det = e(0, 0) * c00 + e(0, 1) * c01 + e(0, 2) * c02;
    const float inv = 1.0f / det;
    float rows[3][3];
    rows[0][0] = c00 * inv;
    rows[0][1] = (e(0, 2) * e(2, 1) - e(0, 1) * e(2, 2)) * inv;
    rows[0][2] = (e(0, 1) * e(1, 2) - e(0, 2) * e(1, 1)) * inv;
    rows[1][0] = c01 * inv;
    rows[1][1] = (e(0, 0) * e(2, 2) - e(0, 2) * e(2, 0)) * inv;
    rows[1][2] = (e(0, 2) * e(1, 0) - e(0, 0) * e(1, 2)) * inv;
    rows[2][0] = c02 * inv;
    rows[2][1] = (e(0, 1) * e(2, 0) - e(0, 0) * e(2, 1)) * inv;
    rows[2][2] = (e(0, 0) * e(1, 1) - e(0, 1) * e(1, 0)) * inv;
    float3x3 result;
    for (int c = 0; c < 3; ++c) {
        result.columns[c] = float3{rows[0][c], rows[1][c], rows[2][c]};
    }
    return result;
}

float3x3 float3x3Identity() {
    static const float3x3 identity{{float3{1, 0, 0}, float3{0, 1, 0}, float3{0, 0, 1}}};
    return identity;
}

float3x3 float3x3RotationRadians(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Counter-clockwise for positive angles: at a quarter turn, (1, 0, 1) maps to about (0, 1, 1).
    return float3x3{{float3{c, s, 0}, float3{-s, c, 0}, float3{0, 0, 1}}};
}

float3x3 float3x3RotationDegrees(float angle) {
    return float3x3RotationRadians(angle * 3.1415925f / 180.0f);
}

float3x3 float3x3Translation(float tx, float ty) {
    // The third column carries the offset, so points (z = 1) move and directions (z = 0) do not.
    return float3x3{{float3{1, 0, 0}, float3{0, 1, 0}, float3{tx, ty, 1}}};
}

float3x3 float3x3Scale(float sx, float sy) {
    return float3x3{{float3{sx, 0, 0}, float3{0, sy, 0}, float3{0, 0, 1}}};
}

float3x3 float3x3Rotated(const float3x3& m, float angle) {
    return float3x3RotationRadians(angle) * m;
}

float3x3 float3x3Translated(const float3x3& m, float2 t) {
    // Scaling by 2 and then translating by (3, 0) sends (1, 0, 1) to (5, 0, 1).
    return float3x3Translation(t.x, t.y) * m;
}

float3x3 float3x3Scaled(const float3x3& m, float2 s) {
    return float3x3Scale(s.x, s.y) * m;
}

float2 float2FromCG(double a, double b) {
    return float2{static_cast<float>(a), static_cast<float>(b)};
}

float2 float2Subtract(float2 a, float2 b) {
    return float2{a.x - b.x, a.y - b.y};
}

float2 float2Add(float2 a, float2 b) {
    return float2{a.x + b.x, a.y + b.y};
}

float2 float2Scale(float2 v, float s) {
    return float2{v.x * s, v.y * s};
}

float float2Dot(float2 a, float2 b) {
    return a.x * b.x + a.y * b.y;
}

float float2Length(float2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

float2 float2Normalize(float2 v) {
    // A zero vector gives NaN components.
    return float2Scale(v, 1.0f / std::sqrt(v.x * v.x + v.y * v.y));
}

float2 float3XY(float3 v) {
    return float2{v.x, v.y};
}
