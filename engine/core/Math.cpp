/*
 * Does the arithmetic behind positions, directions and transforms. Float components are widened to
 * double before they are multiplied, and results narrow only when they land in a Vector3 or
 * Quaternion; matrices stay in double throughout. Rotations start from an axis and angle, Euler
 * angles or a view direction, and become matrices through Rotate, on which TRS and eulerAngles
 * both build. Products read right to left: the right-hand factor acts first. Degenerate inputs
 * give a fixed result, such as the zero vector or the identity, instead of a division by almost
 * nothing.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {
constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
}  // namespace

// ---- Vector3 ----------------------------------------------------------------------------------

Vector3 Vector3::Lerp(const Vector3& from, const Vector3& to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {from.x + (double(to.x) - from.x) * t, from.y + (double(to.y) - from.y) * t,
            from.z + (double(to.z) - from.z) * t};
}

double Vector3::Dot(const Vector3& a, const Vector3& b) {
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

// The order of the arguments sets the sign: right x up gives forward, (1,0,0) x (0,1,0) = (0,0,1),
// and swapping them gives (0,0,-1).
Vector3 Vector3::Cross(const Vector3& a, const Vector3& b) {
    return {double(a.y) * b.z - double(a.z) * b.y, double(a.z) * b.x - double(a.x) * b.z,
            double(a.x) * b.y - double(a.y) * b.x};
}

double Vector3::Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }

double Vector3::magnitude() const { return std::sqrt(Dot(*this, *this)); }

Vector3 Vector3::normalized() const {
    const double len = magnitude();
    // The result has length 1 or is exactly zero, so a caller such as LookRotation can detect a
    // degenerate input by checking the length of what comes back.
    if (len < 1e-12) return zero();
    return {x / len, y / len, z / len};
}

// ---- Quaternion -------------------------------------------------------------------------------

Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    const double ax = a.x, ay = a.y, az = a.z, aw = a.w;
    const double bx = b.x, by = b.y, bz = b.z, bw = b.w;
    return {aw * bx + ax * bw + ay * bz - az * by, aw * by + ay * bw + az * bx - ax * bz,
            aw * bz + az * bw + ax * by - ay * bx, aw * bw - ax * bx - ay * by - az * bz};
}

// Expects a unit q; there is no division by its length here.
Vector3 operator*(const Quaternion& q, const Vector3& v) {
    // v' = v + 2w(u x v) + 2 u x (u x v), with u the vector part of q.
    const double ux = q.x, uy = q.y, uz = q.z, w = q.w;
    const double vx = v.x, vy = v.y, vz = v.z;
    // t = 2(u x v) is worked out once, which leaves v + w*t + u x t. For 90 degrees about y, q is
    // about (0, 0.707, 0, 0.707); v = (0,0,1) gives t = (1.414, 0, 0) and the result (1,0,0), so
    // forward turns to right.
    const double tx = 2 * (uy * vz - uz * vy);
    const double ty = 2 * (uz * vx - ux * vz);
    const double tz = 2 * (ux * vy - uy * vx);
    return {vx + w * tx + (uy * tz - uz * ty), vy + w * ty + (uz * tx - ux * tz), vz + w * tz + (ux * ty - uy * tx)};
}

Quaternion Quaternion::AngleAxis(double degrees, const Vector3& axis) {
    const Vector3 n = axis.normalized();
    // A quaternion holds the sine and cosine of half the angle, because applying it to a vector
    // brings the rotation in twice.
    const double half = degrees * kDegToRad * 0.5;
    const double s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(double xDegrees, double yDegrees, double zDegrees) {
    // The factor order fixes the angle convention. eulerAngles() reads its matrix entries on the
    // same assumption, so the two must change together.
    return AngleAxis(yDegrees, Vector3::up()) * AngleAxis(xDegrees, Vector3::right()) *
           AngleAxis(zDegrees, Vector3::forward());
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
    // This is the squared length. Dividing the conjugate by it also inverts a quaternion that is
    // not of unit length: (0,0,0,2) gives (0,0,0,0.5).
    const double n = double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w;
    if (n < 1e-20) return identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 f = forward.normalized();
    if (f.magnitude() < 1e-9) return identity();
    // Normalised because `up` need not be perpendicular to f; the cross product shrinks as the two
    // come closer together and vanishes when they are parallel.
    Vector3 r = Vector3::Cross(up, f).normalized();
    if (r.magnitude() < 1e-9) {
        // Looking straight along `up`: any right axis perpendicular to forward will do.
        r = Vector3::Cross(std::fabs(f.x) < 0.9 ? Vector3::right() : Vector3::forward(), f).normalized();
    }
    // Needs no normalising, since f and r are already perpendicular unit vectors.
    const Vector3 u = Vector3::Cross(f, r);
    // Columns of the rotation matrix are r, u, f.
    const double m00 = r.x, m01 = u.x, m02 = f.x;
    const double m10 = r.y, m11 = u.y, m12 = f.y;
    const double m20 = r.z, m21 = u.z, m22 = f.z;
    const double trace = m00 + m11 + m22;
    double qx, qy, qz, qw;
    // Each branch takes the root for a component that is well away from zero and divides by four
    // times it to get the others. The trace is 4w*w - 1, so a positive one means |w| is above 0.5.
    // Looking along (0,0,-1) gives the diagonal -1, 1, -1: the trace is -1, the m11 branch finds s
    // = 4, and the result is (0,1,0,0), a half turn about y.
    if (trace > 0) {
        const double s = std::sqrt(trace + 1.0) * 2;
        qw = 0.25 * s;
        qx = (m21 - m12) / s;
        qy = (m02 - m20) / s;
        qz = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2;
        qw = (m21 - m12) / s;
        qx = 0.25 * s;
        qy = (m01 + m10) / s;
        qz = (m02 + m20) / s;
    } else if (m11 > m22) {
        const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2;
        qw = (m02 - m20) / s;
        qx = (m01 + m10) / s;
        qy = 0.25 * s;
        qz = (m12 + m21) / s;
    } else {
        const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2;
        qw = (m10 - m01) / s;
        qx = (m02 + m20) / s;
        qy = (m12 + m21) / s;
        qz = 0.25 * s;
    }
    return {qx, qy, qz, qw};
}

Vector3 Quaternion::eulerAngles() const {
    // Inverse of Euler(): R = Ry * Rx * Rz.
    const Matrix4x4 m = Matrix4x4::Rotate(*this);
    // cos(x) from the two entries that carry it, so that a pitch of +-90 stored as floats (cos x a
    // few 1e-7, all rounding noise) goes to the locked case instead of reading yaw from noise.
    const double sx = -m.m[1][2];
    const double cx = std::hypot(m.m[0][2], m.m[2][2]);
    // cx is a length and so not negative, which keeps the pitch within -90..90 before wrapping.
    double ex = std::atan2(sx, cx);
    double ey, ez;
    // Away from the poles these entries are sin and cos of yaw, and of roll, each times cos(x);
    // atan2 cancels that common positive factor.
    if (cx > 1e-4) {
        ey = std::atan2(m.m[0][2], m.m[2][2]);
        ez = std::atan2(m.m[1][0], m.m[1][1]);
    } else {
        // At a pitch of +-90 yaw and roll turn about the same line and only their combination can
        // be recovered. Roll is set to 0 and yaw takes it all: Euler(90, 50, 20) comes back as
        // about (90, 30, 0), the same rotation.
        ey = std::atan2(-m.m[2][0], m.m[0][0]);
        ez = 0;
    }
    auto wrap = [](double radians) {
        // fmod keeps the sign of its input, so a pitch of -30 stays -30 here and becomes 330
        // below.
        double d = std::fmod(radians * kRadToDeg, 360.0);
        return d < 0 ? d + 360.0 : d;
    };
    return {wrap(ex), wrap(ey), wrap(ez)};
}

// ---- Matrix4x4 --------------------------------------------------------------------------------

Matrix4x4 Matrix4x4::identity() {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
    return r;
}

Matrix4x4 Matrix4x4::Scale(const Vector3& s) {
    Matrix4x4 r = identity();
    r.m[0][0] = s.x;
    r.m[1][1] = s.y;
    r.m[2][2] = s.z;
    return r;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& t) {
    Matrix4x4 r = identity();
    // Vectors are columns, so the offset sits in the last column, where a point's implied fourth
    // component of 1 picks it up.
    r.m[0][3] = t.x;
    r.m[1][3] = t.y;
    r.m[2][3] = t.z;
    return r;
}

// For a unit q this gives the same rotation as q * v; the first three columns are where the x, y
// and z axes end up.
Matrix4x4 Matrix4x4::Rotate(const Quaternion& q) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix4x4 r = identity();
    r.m[0][0] = 1 - 2 * (y * y + z * z);
    r.m[0][1] = 2 * (x * y - z * w);
    r.m[0][2] = 2 * (x * z + y * w);
    r.m[1][0] = 2 * (x * y + z * w);
    r.m[1][1] = 1 - 2 * (x * x + z * z);
    r.m[1][2] = 2 * (y * z - x * w);
    r.m[2][0] = 2 * (x * z - y * w);
    r.m[2][1] = 2 * (y * z + x * w);
    r.m[2][2] = 1 - 2 * (x * x + y * y);
    return r;
}

Matrix4x4 Matrix4x4::TRS(const Vector3& t, const Quaternion& r, const Vector3& s) {
    // Translate(t) * Rotate(r) * Scale(s), written out: the rotation's columns scaled, then t.
    Matrix4x4 m = Rotate(r);
    const double scale[3] = {s.x, s.y, s.z};
    // Scaling columns rather than rows makes the scale act before the rotation. With no rotation,
    // scale 2 and x offset 5, a point at x = 3 goes to 11.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) m.m[row][col] *= scale[col];
    m.m[0][3] = t.x;
    m.m[1][3] = t.y;
    m.m[2][3] = t.z;
    return m;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

Matrix4x4 Matrix4x4::inverse() const {
    // Gauss-Jordan elimination with partial pivoting; a singular matrix gives the zero matrix.
    std::array<std::array<double, 8>, 4> a{};
    // The left half starts as this matrix and the right half as the identity. Row operations that
    // turn the left into the identity turn the right into the inverse.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) a[i][j] = m[i][j];
        a[i][4 + i] = 1;
    }
    for (int col = 0; col < 4; ++col) {
        // Taking the largest entry on or below the diagonal copes with a zero on the diagonal and
        // keeps rounding errors small.
        int pivot = col;
        for (int row = col + 1; row < 4; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
        if (std::fabs(a[pivot][col]) < 1e-15) return Matrix4x4{};
        std::swap(a[col], a[pivot]);
        // Taken before the loop, which overwrites a[col][col] itself.
        const double inv = 1.0 / a[col][col];
        for (double& v : a[col]) v *= inv;
        // Rows above the pivot are cleared as well as those below, so no back substitution is
        // needed.
        for (int row = 0; row < 4; ++row) {
            if (row == col) continue;
            const double f = a[row][col];
            if (f == 0) continue;
            for (int j = 0; j < 8; ++j) a[row][j] -= f * a[col][j];
        }
    }
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = a[i][4 + j];
    return r;
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    const double x = p.x, y = p.y, z = p.z;
    const double w = m[3][0] * x + m[3][1] * y + m[3][2] * z + m[3][3];
    // An affine matrix has w = 1 and the divide changes nothing. A point with w = 0 comes out as
    // (0,0,0) rather than infinite.
    const double iw = w != 0 ? 1.0 / w : 0.0;
    return {(m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3]) * iw,
            (m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3]) * iw,
            (m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3]) * iw};
}

Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
    const double x = p.x, y = p.y, z = p.z;
    return {m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3], m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3],
            m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3]};
}

// For directions and offsets; any scale in the matrix still changes their length.
Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
    const double x = v.x, y = v.y, z = v.z;
    return {m[0][0] * x + m[0][1] * y + m[0][2] * z, m[1][0] * x + m[1][1] * y + m[1][2] * z,
            m[2][0] * x + m[2][1] * y + m[2][2] * z};
}

}  // namespace engine
