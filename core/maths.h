#pragma once
// The small value types every subsystem uses for positions, directions and
// orientations:
//   vec3d          three doubles: world positions and velocities (z up)
//   vec3f          three floats
//   zrVector       the engine layers' float vector (x, y, z, w)
//   zrMatrix       the engine layers' 4x4 float matrix; the one matrix type of
//                  the program (the renderer, meshes and models use it too)
//   obj_transform  an object's orientation and position, stored raw in records
// The heavier float helpers on vec3d and obj_transform (length, dot, cross,
// normalise, rotate into and out of a frame, compose) and the binary-angle
// trigonometry behind the rotations are in core/fixed_point.h.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// --- vec3d -----------------------------------------------------------------

// Packed (alignment 1) because it lives inside byte-exact records at any
// offset: a member call on a vec3d inside such a record must not be a
// misaligned access.
struct __attribute__((packed)) vec3d {
    double x = 0, y = 0, z = 0;

    constexpr vec3d() = default;
    constexpr vec3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    void set(double x_, double y_, double z_) { x = x_; y = y_; z = z_; }

    vec3d& operator+=(const vec3d& b) { x += b.x; y += b.y; z += b.z; return *this; }
    vec3d& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }

    // The length must be strictly below r; a component of magnitude r or more
    // answers at once.
    bool shorter_than(float r) const {
        if (std::fabs(x) >= r || std::fabs(y) >= r || std::fabs(z) >= r) return false;
        return x * x + y * y + z * z < double(r) * r;
    }
    bool longer_than(float r) const {
        if (std::fabs(x) > r || std::fabs(y) > r || std::fabs(z) > r) return true;
        return x * x + y * y + z * z > double(r) * r;
    }
    // Exactly !longer_than(r).
    bool within(float r) const { return !longer_than(r); }
};
static_assert(sizeof(vec3d) == 24 && alignof(vec3d) == 1);

inline vec3d vec3d_add(const vec3d& a, const vec3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3d vec3d_sub(const vec3d& a, const vec3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3d vec3d_scale(const vec3d& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

// --- zrVector --------------------------------------------------------------

class zrMatrix;

// w is 1 after every constructor and every operation that makes a new
// vector; only the copies and zrMatrix::transformPoint carry another w.
class zrVector {
public:
    float x, y, z, w;

    zrVector() : x(0), y(0), z(0), w(1) {}
    zrVector(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(1) {}
    zrVector(const zrVector&) = default;
    zrVector& operator=(const zrVector&) = default;
    virtual ~zrVector() = default;

    void zero() { x = 0; y = 0; z = 0; w = 1; }

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // Scales x, y, z by 1 / length and returns the length. No test for zero:
    // callers normalise only vectors that are not zero.
    float normalize() {
        float len = length();
        float f = 1.0f / len;
        x *= f; y *= f; z *= f;
        return len;
    }

    zrVector& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // x, y and z each times the other's, in place (a per-axis scale).
    void scaleComponents(const zrVector& s) { x *= s.x; y *= s.y; z *= s.z; }
    zrVector& operator-=(const zrVector& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
    zrVector operator+(const zrVector& b) const { return {x + b.x, y + b.y, z + b.z}; }
    zrVector operator-(const zrVector& b) const { return {x - b.x, y - b.y, z - b.z}; }
    zrVector operator*(float s) const { return {x * s, y * s, z * s}; }

    float dot(const zrVector& b) const { return x * b.x + y * b.y + z * b.z; }
    zrVector cross(const zrVector& b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
    zrVector negated() const { return {-x, -y, -z}; }
    float lengthSquared() const { return x * x + y * y + z * z; }

    // The point (x, y, z, 1) times M, without the projective column (w = 1).
    inline zrVector transformed(const zrMatrix& M) const;
    // The same, written back into x, y, z; w unchanged.
    inline void transform(const zrMatrix& M);
};

// --- vec3f -----------------------------------------------------------------

struct vec3f {
    float x, y, z;

    vec3f() = default;  // no initial value
    vec3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    explicit vec3f(const zrVector& v) : x(v.x), y(v.y), z(v.z) {}
};

// --- zrMatrix --------------------------------------------------------------

// Sixteen floats row by row, m[4 * row + column]. Points are row vectors
// transformed as p x M: rows 0, 1 and 2 are the images of the x, y and z axes,
// row 3 (m[12], m[13], m[14]) is the translation, column 3 the projective
// column. A product A x B applies A first.
class zrMatrix {
public:
    float m[16];

    zrMatrix() { setIdentity(); }
    zrMatrix(const zrMatrix&) = default;
    zrMatrix& operator=(const zrMatrix&) = default;
    virtual ~zrMatrix() = default;

    void setIdentity() {
        for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }

    // (x, y, z, 1) x M with all four components; w keeps the projective sum
    // (no divide).
    zrVector transformPoint(const zrVector& v) const {
        zrVector r(v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12],
                   v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13],
                   v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14]);
        r.w = v.x * m[3] + v.y * m[7] + v.z * m[11] + m[15];
        return r;
    }
    zrVector column0() const { return {m[0], m[4], m[8]}; }
    zrVector column1() const { return {m[1], m[5], m[9]}; }

    void setXAxis(const zrVector& v) { m[0] = v.x; m[1] = v.y; m[2] = v.z; }
    void setYAxis(const zrVector& v) { m[4] = v.x; m[5] = v.y; m[6] = v.z; }
    void setZAxis(const zrVector& v) { m[8] = v.x; m[9] = v.y; m[10] = v.z; }
    zrVector getTranslation() const { return {m[12], m[13], m[14]}; }
    void setTranslation(const zrVector& v) { m[12] = v.x; m[13] = v.y; m[14] = v.z; }
    // The diagonal's first three elements; the rest stays.
    void setScale(const zrVector& v) { m[0] = v.x; m[5] = v.y; m[10] = v.z; }
    void clearTranslation() { m[12] = m[13] = m[14] = 0; }
    // The transposed 3x3 rotation of `r`, no translation, element 15 = 1.
    void setInverseRotation(const zrMatrix& r) {
        const zrMatrix from = r;  // r may be this matrix
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[i * 4 + j] = from.m[j * 4 + i];
            m[i * 4 + 3] = 0;
        }
        clearTranslation();
        m[15] = 1;
    }

    // Called on A: returns B x A (B applied first).
    zrMatrix operator*(const zrMatrix& B) const;
    // A becomes B x A (B applied first).
    void multiplyBy(const zrMatrix& B);

    // Angles in degrees. rotateN: A becomes R x A (R applied first);
    // preRotateN: A becomes A x R. preRotateZ turns the other way from
    // rotateZ; rotateAxis about (1, 0, 0) equals rotateX by the negated angle.
    void rotateX(float deg);
    void rotateY(float deg);
    void rotateZ(float deg);
    void preRotateX(float deg);
    void preRotateY(float deg);
    void preRotateZ(float deg);
    // The axis is used as given: a unit vector is expected.
    void rotateAxis(const zrVector& axis, float deg);

    // Rows 0, 1 and 2 scaled to unit length over their first three elements;
    // a row of length 0 is left as it is.
    void normalizeRows();
    // The lengths of rows 0, 1 and 2 (first three elements each).
    zrVector getScale() const;
    // out = the inverse of m; when m is singular out is left unchanged and the
    // answer is false.
    static bool inverse(zrMatrix& out, const zrMatrix& m);
    // Element by element a + (b - a) * t, all sixteen elements.
    void lerp(const zrMatrix& a, const zrMatrix& b, float t);
};

inline zrVector zrVector::transformed(const zrMatrix& M) const {
    const float* m = M.m;
    return {x * m[0] + y * m[4] + z * m[8] + m[12],
            x * m[1] + y * m[5] + z * m[9] + m[13],
            x * m[2] + y * m[6] + z * m[10] + m[14]};
}

inline void zrVector::transform(const zrMatrix& M) {
    zrVector r = transformed(M);
    x = r.x; y = r.y; z = r.z;
}

// --- obj_transform ---------------------------------------------------------

// An object's placement, stored raw inside object records that go into save
// files: the layout is fixed at 61 bytes.
//   r        3x3 rotation row by row (r[3i + j] row i, column j); column j is
//            the object's local axis j in world coordinates (0 forward, 2 up)
//   origin   the object's position
//   rotated  1 after a rotation that turned the transform; its owner then
//            re-orthonormalises the rotation and clears it
struct __attribute__((packed)) obj_transform {
    float r[9];
    vec3d origin;
    uint8_t rotated;

    obj_transform() { reset(); }

    void reset() {
        for (int i = 0; i < 9; ++i) r[i] = (i % 4 == 0) ? 1.0f : 0.0f;
        origin.set(0, 0, 0);
        rotated = 0;
    }
    vec3d axis(int i) const { return {r[i], r[i + 3], r[i + 6]}; }
    void set_axis(int i, double x, double y, double z) {
        r[i] = float(x); r[i + 3] = float(y); r[i + 6] = float(z);
    }
};
static_assert(sizeof(obj_transform) == 61);
static_assert(offsetof(obj_transform, r) == 0);
static_assert(offsetof(obj_transform, origin) == 36);
static_assert(offsetof(obj_transform, rotated) == 60);

// Binary angles: 2^32 is a full turn, wrapping in unsigned arithmetic.
constexpr uint32_t bam_90_degrees = 0x40000000u;
constexpr uint32_t bam_one_degree = 11930464u;  // 2^32 / 360, truncated

// Turn the transform about its own local axis 2, 1 or 0 (the rotation is
// multiplied on the right by an elementary rotation). An angle of 0 does
// nothing; any other angle sets the rotated flag.
void obj_transform_rotate_z(obj_transform& t, uint32_t angle);
void obj_transform_rotate_y(obj_transform& t, uint32_t angle);
void obj_transform_rotate_x(obj_transform& t, uint32_t angle);

// --- small helpers ---------------------------------------------------------

inline float float_sqrt(float x) { return std::sqrt(x); }
inline float float_abs(float x) { return std::fabs(x); }
inline float float_pow(float x, float y) { return std::pow(x, y); }
// The first occurrence of pattern in text, or null.
inline const char* text_find(const char* text, const char* pattern) { return std::strstr(text, pattern); }
