// Value types of the engine: vectors, rotations, matrices, rectangles and rays.
// Components are stored as float; every operation computes in double and rounds once on store.
// Coordinates are left-handed: x right, y up, z forward.
#pragma once

#include <array>

namespace engine {

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(double x_, double y_, double z_)
        : x(static_cast<float>(x_)), y(static_cast<float>(y_)), z(static_cast<float>(z_)) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }

    // from + (to - from) * t with t clamped to 0..1.
    static Vector3 Lerp(const Vector3& from, const Vector3& to, double t);
    static double Dot(const Vector3& a, const Vector3& b);
    static Vector3 Cross(const Vector3& a, const Vector3& b);
    static double Distance(const Vector3& a, const Vector3& b);

    double magnitude() const;
    Vector3 normalized() const;

    friend Vector3 operator+(const Vector3& a, const Vector3& b) {
        return {double(a.x) + b.x, double(a.y) + b.y, double(a.z) + b.z};
    }
    friend Vector3 operator-(const Vector3& a, const Vector3& b) {
        return {double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z};
    }
    friend Vector3 operator-(const Vector3& a) { return {-double(a.x), -double(a.y), -double(a.z)}; }
    friend Vector3 operator*(const Vector3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vector3 operator*(double s, const Vector3& a) { return a * s; }
    friend bool operator==(const Vector3& a, const Vector3& b) = default;
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(double x_, double y_, double z_, double w_)
        : x(static_cast<float>(x_)), y(static_cast<float>(y_)), z(static_cast<float>(z_)), w(static_cast<float>(w_)) {}

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    // Rotation by Euler angles in degrees: about z first, then x, then y.
    static Quaternion Euler(double xDegrees, double yDegrees, double zDegrees);
    static Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    static Quaternion AngleAxis(double degrees, const Vector3& axis);
    // The rotation whose forward (+z) axis points along `forward` and whose up axis lies in the
    // plane of `forward` and `up`. A zero forward gives the identity.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up());
    static Quaternion Inverse(const Quaternion& q);

    // Euler angles in degrees (z, then x, then y order), each in 0..360.
    Vector3 eulerAngles() const;

    friend Quaternion operator*(const Quaternion& a, const Quaternion& b);
    friend Vector3 operator*(const Quaternion& q, const Vector3& v);
    friend bool operator==(const Quaternion& a, const Quaternion& b) = default;
};

// A 4x4 matrix, m[row][column], acting on column vectors.
struct Matrix4x4 {
    std::array<std::array<double, 4>, 4> m{};

    static Matrix4x4 identity();
    static Matrix4x4 Scale(const Vector3& s);
    static Matrix4x4 Translate(const Vector3& t);
    static Matrix4x4 Rotate(const Quaternion& q);
    static Matrix4x4 TRS(const Vector3& t, const Quaternion& r, const Vector3& s);

    Matrix4x4 inverse() const;
    Vector3 MultiplyPoint(const Vector3& p) const;     // with perspective divide
    Vector3 MultiplyPoint3x4(const Vector3& p) const;  // affine part only
    Vector3 MultiplyVector(const Vector3& v) const;    // no translation

    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(double x_, double y_, double w_, double h_)
        : x(static_cast<float>(x_)),
          y(static_cast<float>(y_)),
          width(static_cast<float>(w_)),
          height(static_cast<float>(h_)) {}

    float xMax() const { return static_cast<float>(double(x) + width); }
    float yMax() const { return static_cast<float>(double(y) + height); }
    // Half-open on the far edges, so two touching rectangles never both contain a point.
    bool Contains(double px, double py) const { return px >= x && px < xMax() && py >= y && py < yMax(); }
    friend bool operator==(const Rect& a, const Rect& b) = default;
};

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length

    Vector3 GetPoint(double distance) const { return origin + direction * distance; }
};

}  // namespace engine
