// The limit of a run: a program that does only the arithmetic of the whole
// demonstration and nothing else. Every point of the four scenes goes
// through the viewing coefficients, the viewing transformation and the
// projection, written out inline, into a bare pixel store; the pyramids'
// edges are walked as lines; and the 631 pages are cleared. Nothing else is
// linked. `vantrel --headless </dev/null` is
// timed against it as a whole process (bench/measure.sh).
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int W = 640, H = 350;
uint8_t page[W * H];

struct Eye {
    float v11, v12, v13, v21, v22, v23, v32, v33, v43;
};

// Rounded to float at every step, as the program stores its values.
inline Eye eye(float rho, float theta, float phi)
{
    const float rad = float(std::atan(1.0) / 45);
    const float th = float(double(theta) * rad), ph = float(double(phi) * rad);
    const float costh = float(std::cos(double(th))), sinth = float(std::sin(double(th)));
    const float cosph = float(std::cos(double(ph))), sinph = float(std::sin(double(ph)));
    return {-sinth, float(-double(cosph) * costh), float(-double(sinph) * costh),
            costh,  float(-double(cosph) * sinth), float(-double(sinph) * sinth),
            sinph,  -cosph,                        rho};
}

inline int16_t pixel(float p)
{
    const double t = double(p);
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0))
        return 0;
    return int16_t(uint16_t(uint64_t(int64_t(t)) & 0xFFFFu));
}

struct Pixel {
    int x, y;
};

inline Pixel project(const Eye& e, float xw, float yw, float zw)
{
    const float xe = float(double(e.v11) * xw + double(e.v21) * yw);
    const float ye = float(double(e.v12) * xw + double(e.v22) * yw + double(e.v32) * zw);
    const float ze = float(double(e.v13) * xw + double(e.v23) * yw + double(e.v33) * zw + e.v43);
    return {pixel(float((50.0 * xe) / ze + 320.0f)), pixel(float((50.0 * ye) / ze + 175.0f))};
}

inline void store(int x, int y)
{
    if (unsigned(x) < unsigned(W) && unsigned(y) < unsigned(H))
        page[y * W + x] = 15;
}

inline void store(const Eye& e, float xw, float yw, float zw)
{
    const Pixel p = project(e, xw, yw, zw);
    store(p.x, p.y);
}

// A plain line walk, every pixel tested against the page.
void line(Pixel a, Pixel b)
{
    const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        store(a.x, a.y);
        if (a.x == b.x && a.y == b.y)
            return;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            a.x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            a.y += sy;
        }
    }
}

// Each pyramid's edges as its scene draws them: the triangle, then the
// lines from the apex.
template <std::size_t N>
void pyramid(const Eye& e, const float (&corners)[N][3], const float (&apex)[3])
{
    const Pixel first = project(e, corners[0][0], corners[0][1], corners[0][2]);
    Pixel at = first;
    for (std::size_t c = 1; c <= 3; ++c) {
        const Pixel next = c == 3 ? first : project(e, corners[c][0], corners[c][1], corners[c][2]);
        line(at, next);
        at = next;
    }
    const Pixel top = project(e, apex[0], apex[1], apex[2]);
    for (std::size_t c = 3; c < N; ++c)
        line(top, project(e, corners[c][0], corners[c][1], corners[c][2]));
}

}  // namespace

int main()
{
    for (int f = 0; f < 631; ++f) {
        std::memset(page, 0, sizeof page);
        __asm__ volatile("" ::: "memory");  // every clear is done, as the program's are
    }
    const float first[][3] = {{20, 0, 25}, {-20, 0, 25}, {0, 20, 25}, {-20, 0, 25}, {0, 20, 25}, {20, 0, 25}};
    for (float i = 1.0f; i < 19.0f; i = float(double(i) + 0.1))
        pyramid(eye(i, float(2.0 * i), float(3.0 * i)), first, {0, 0, 0});
    const float h = float(std::sqrt(2.0) * 20);
    const float second[][3] = {{10, 0, 25}, {-10, 0, 25}, {0, h, 25}, {-10, 0, 25}, {0, 28, 25}, {10, 0, 25}, {0, 0, 0}};
    for (float i = 0; i <= 360; i = float(double(i) + 1))
        pyramid(eye(float(40 - (double(i) / 360) * 12), i, float((double(i) / 360) * 20 + 10)), second, {9, 9, 0});
    const double pi = 3.14159265358979323846;
    for (float phi = 0; phi <= pi; phi = float(double(phi) + 0.01))
        for (float theta = 0; theta <= 2 * pi; theta = float(double(theta) + 0.01)) {
            const Eye e = eye(50, 30, 50);
            store(e, float(48.0 * std::sin(double(theta)) * std::cos(double(phi))),
                  float(48.0 * std::sin(double(theta)) * std::sin(double(phi))), float(48.0 * std::cos(double(theta))));
        }
    for (int i = 0; i <= 89; i++) {
        const Eye e = eye(3, float(i), float(i));
        for (float z = -2; z <= 2.0f; z = float(double(z) + 0.4))
            for (float x = -2; x <= 2.0f; x = float(double(x) + 0.4))
                for (float y = -2; y <= 2.0f; y = float(double(y) + 0.4))
                    store(e, x, y, z);
    }
    int lit = 0;
    for (uint8_t c : page)
        lit += c != 0;
    std::printf("%d\n", lit);
}
