#pragma once

// Vector and matrix types of the engine. Layouts match what the shaders read: float3 and float4 take
// 16 bytes, float3x3 is three float3 columns (48 bytes). Column vectors: M * (x, y, 1), and in A * B
// the matrix B acts first.

#include <cstddef>

struct float2 {
    float x = 0;
    float y = 0;
    bool operator==(const float2&) const = default;
};

struct alignas(16) float3 {
    float x = 0;
    float y = 0;
    float z = 0;
    bool operator==(const float3& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct alignas(16) float4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
    bool operator==(const float4&) const = default;
};

struct float3x3 {
    float3 columns[3];
    bool operator==(const float3x3& o) const {
        return columns[0] == o.columns[0] && columns[1] == o.columns[1] && columns[2] == o.columns[2];
    }
};

static_assert(sizeof(float2) == 8);
static_assert(sizeof(float3) == 16);
static_assert(sizeof(float4) == 16);
static_assert(sizeof(float3x3) == 48);

float3x3 operator*(const float3x3& a, const float3x3& b);
float3 operator*(const float3x3& m, const float3& v);
float3x3 float3x3Inverse(const float3x3& m);

float3x3 float3x3Identity();
float3x3 float3x3RotationRadians(float angle);
float3x3 float3x3RotationDegrees(float angle);
float3x3 float3x3Translation(float tx, float ty);
float3x3 float3x3Scale(float sx, float sy);
float3x3 float3x3Rotated(const float3x3& m, float angle);
float3x3 float3x3Translated(const float3x3& m, float2 t);
float3x3 float3x3Scaled(const float3x3& m, float2 s);

float2 float2FromCG(double a, double b);
float2 float2Subtract(float2 a, float2 b);
float2 float2Add(float2 a, float2 b);
float2 float2Scale(float2 v, float s);
float float2Dot(float2 a, float2 b);
float float2Length(float2 v);
float2 float2Normalize(float2 v);
float2 float3XY(float3 v);
