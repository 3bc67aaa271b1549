// The viewing pipeline: where the eye is, and how a world point reaches the screen.
#pragma once

// The nine viewing coefficients, set by coeff().
extern float v11, v12, v13, v21, v22, v23, v32, v33, v43;
// Screen distance and centre of projection, set when graphics are opened.
extern float d, c1, c2;

void coeff(float rho, float theta, float phi);
void viewing(float xw, float yw, float zw, float* xe, float* ye, float* ze);
void projection(float xe, float ye, float ze, float* pX, float* pY);
