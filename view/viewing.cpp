#include "view/viewing.h"

#include <cmath>

// Every named value is a float; every expression is worked out in double and
// rounded once, when it is stored. The casts to double below are what keep
// C++ from choosing the single-precision overloads and float arithmetic.

float v11, v12, v13, v21, v22, v23, v32, v33, v43;
float d, c1, c2;

void coeff(float rho, float theta, float phi)
{
    float rad = static_cast<float>(std::atan(1.0) / 45);
    float th = static_cast<float>(double(theta) * rad);
    float ph = static_cast<float>(double(phi) * rad);
    float costh = static_cast<float>(std::cos(double(th)));
    float sinth = static_cast<float>(std::sin(double(th)));
    float cosph = static_cast<float>(std::cos(double(ph)));
    float sinph = static_cast<float>(std::sin(double(ph)));

    v11 = -sinth;
    v12 = static_cast<float>(-double(cosph) * costh);
    v13 = static_cast<float>(-double(sinph) * costh);
    v21 = costh;
    v22 = static_cast<float>(-double(cosph) * sinth);
    v23 = static_cast<float>(-double(sinph) * sinth);
    v32 = sinph;
    v33 = -cosph;
    v43 = rho;
}

void viewing(float xw, float yw, float zw, float* xe, float* ye, float* ze)
{
    *xe = static_cast<float>(double(v11) * xw + double(v21) * yw);
    *ye = static_cast<float>(double(v12) * xw + double(v22) * yw + double(v32) * zw);
    *ze = static_cast<float>(double(v13) * xw + double(v23) * yw + double(v33) * zw + v43);
}

void projection(float xe, float ye, float ze, float* pX, float* pY)
{
    // No depth test: a point behind the eye (ze < 0) lands mirrored through
    // the centre, and the caller draws it there.
    *pX = static_cast<float>((double(d) * xe) / ze + c1);
    *pY = static_cast<float>((double(d) * ye) / ze + c2);
}
