/*
 * Supplies seeded random vectors and rotations, converts the runtime's math types to Eigen so that
 * a test can compute the same result independently, and compares vectors component by component. A
 * test draws inputs from one MathRandom, runs both libraries and checks the results with the
 * macros.
 */
#pragma once
// Shared helpers of the math tests: seeded random values and conversions to
// the independent oracle's types.
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <Eigen/Dense>
#include <Eigen/Geometry>

#include <random>

// Each draw advances the one engine, so the values depend on the seed and on the order of calls.
class MathRandom
{
public:
    explicit MathRandom(unsigned seed) : m_Engine(seed) {}

    float Range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_Engine); }

    Vector3f Vector(float lo = -10.0f, float hi = 10.0f) { return Vector3f(Range(lo, hi), Range(lo, hi), Range(lo, hi)); }

    // Draws from a cube and retries until the length is usable. Dropping points outside the unit
    // sphere keeps the cube's corners from being favoured: (0.9, 0.9, 0.9) has length 1.56 and is
    // rejected. The lower limit avoids dividing by almost zero.
    Vector3f UnitVector()
    {
        for (;;)
        {
            Vector3f v = Vector(-1.0f, 1.0f);
            float len = Magnitude(v);
            if (len > 0.1f && len <= 1.0f)
                return v / len;
        }
    }

    Quaternionf UnitQuaternion() { return AxisAngleToQuaternion(UnitVector(), Range(-3.1f, 3.1f)); }

private:
    std::mt19937 m_Engine;
};

inline Eigen::Vector3f ToEigen(const Vector3f& v) { return Eigen::Vector3f(v.x, v.y, v.z); }

// Eigen's constructor takes w first.
inline Eigen::Quaternionf ToEigen(const Quaternionf& q) { return Eigen::Quaternionf(q.w, q.x, q.y, q.z); }

// Eigen's default storage is column-major as well, but the copy goes element by
// element so the test does not rely on that.
template<int N, class Matrix>
Eigen::Matrix<float, N, N> ToEigenSquare(const Matrix& m)
{
    Eigen::Matrix<float, N, N> e;
    for (int r = 0; r < N; r++)
        for (int c = 0; c < N; c++)
            e(r, c) = m.Get(r, c);
    return e;
}

inline Eigen::Matrix4f ToEigen(const Matrix4x4f& m) { return ToEigenSquare<4>(m); }
inline Eigen::Matrix3f ToEigen(const Matrix3x3f& m) { return ToEigenSquare<3>(m); }

// The locals evaluate each vector argument once; tolerance is absolute and applies per component.
#define EXPECT_VECTOR3_NEAR(expected, actual, tolerance)   \
    do                                                     \
    {                                                      \
        const Vector3f e_ = (expected);                    \
        const Vector3f a_ = (actual);                      \
        EXPECT_NEAR(e_.x, a_.x, tolerance);                \
        EXPECT_NEAR(e_.y, a_.y, tolerance);                \
        EXPECT_NEAR(e_.z, a_.z, tolerance);                \
    } while (0)

// EXPECT_FLOAT_EQ allows 4 ULPs per component, so the margin scales with the value.
#define EXPECT_VECTOR3_EQ(expected, actual)                \
    do                                                     \
    {                                                      \
        const Vector3f e_ = (expected);                    \
        const Vector3f a_ = (actual);                      \
        EXPECT_FLOAT_EQ(e_.x, a_.x);                       \
        EXPECT_FLOAT_EQ(e_.y, a_.y);                       \
        EXPECT_FLOAT_EQ(e_.z, a_.z);                       \
    } while (0)
