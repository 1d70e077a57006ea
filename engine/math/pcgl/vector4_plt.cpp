/*
 * Componentwise Vector4 arithmetic that overwrites this, with w treated like x, y and z.
 */
#include <cassert>
#include <initializer_list>

#include "engine/math/vector4.h"

void Vector4::add(const Vector4& v0, const Vector4& v1) {
    // v1 may be this, since each component is read before it is written.
    assert(this != &v0);
    x = v0.x + v1.x;
    y = v0.y + v1.y;
    z = v0.z + v1.z;
    w = v0.w + v1.w;
}

void Vector4::sub(const Vector4& v0, const Vector4& v1) {
    assert(this != &v0);
    x = v0.x - v1.x;
    y = v0.y - v1.y;
    z = v0.z - v1.z;
    w = v0.w - v1.w;
}

void Vector4::scale(const Vector4& v0, float s) {
    assert(this != &v0);
    x = v0.x * s;
    y = v0.y * s;
    z = v0.z * s;
    w = v0.w * s;
}

void Vector4::add_scaled(const Vector4& v, float s) {
    x += v.x * s;
    y += v.y * s;
    z += v.z * s;
    w += v.w * s;
}

void Vector4::clamp(float low, float high) {
    for (float* c : {&x, &y, &z, &w}) {
        // A NaN fails both tests and stays as it is.
        if (*c > high) *c = high;
        else if (*c < low) *c = low;
    }
}
