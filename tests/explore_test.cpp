// Explore mode against the program it explores: its pictures are the show's,
// and the numbers in its panel are what the pipeline stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <deque>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app/main.h"
#include "explore/explore.h"
#include "explore/objects.h"
#include "explore/state.h"
#include "fixture.h"
#include "outputs/points.h"
#include "pc/console.h"
#include "pc/font.h"
#include "pc/graphics.h"
#include "pc/input.h"
#include "pc/panel.h"
#include "scenes/graphmode.h"
#include "scenes/scenes.h"
#include "run.h"
#include "screen/target.h"
#include "targets/terminal_panel.h"
#include "view/draw3d.h"
#include "view/viewing.h"

namespace {

constexpr int page_width = 640, page_height = 350;

uint64_t digest(const uint8_t* pixels, int stride, int remap_from = -1, int remap_to = -1)
{
    uint64_t h = 14695981039346656037ull;  // FNV-1a, over the page's rows
    for (int y = 0; y < page_height; ++y)
        for (int x = 0; x < page_width; ++x) {
            uint8_t c = pixels[std::size_t(y) * std::size_t(stride) + std::size_t(x)];
            if (c == remap_from)
                c = uint8_t(remap_to);
            h = (h ^ c) * 1099511628211ull;
        }
    return h;
}

// A display that keeps a digest of the graphics page in every picture it is
// shown (the left part of explore mode's), and the last picture whole.
struct Keeper final : Target {
    struct Seen {
        int width;
        uint64_t page;
        uint64_t page_as_white;  // with light red drawn as white
        int light_red;
        uint64_t whole;  // the picture, panel and all
    };
    std::vector<Seen> seen;
    std::vector<uint8_t> last;
    int last_width = 0;
    std::vector<char> panel_text;  // the panel's characters, 80 × 25

    void present(const Picture& p) override
    {
        if (p.text)
            return;
        int red = 0;
        for (int y = 0; y < page_height; ++y)
            for (int x = 0; x < page_width; ++x)
                red += p.pixels[std::size_t(y * p.width + x)] == 12;
        uint64_t whole = 14695981039346656037ull;
        for (std::size_t i = 0; i < std::size_t(p.width) * std::size_t(p.height); ++i)
            whole = (whole ^ p.pixels[i]) * 1099511628211ull;
        seen.push_back({p.width, digest(p.pixels, p.width), digest(p.pixels, p.width, 12, 15), red, whole});
        last.assign(p.pixels, p.pixels + std::size_t(p.width) * std::size_t(p.height));
        last_width = p.width;
        if (p.panel_text)
            panel_text.assign(p.panel_text->chars,
                              p.panel_text->chars + std::size_t(p.panel_text->columns * p.panel_text->rows));
    }
    void poll(std::vector<Event>&) override {}
    void wait(std::chrono::milliseconds) override {}
    bool has_keyboard() const override { return true; }
};

// Keys typed one a pass: "2B.." is 2, then B, then two presses of '.'.
std::vector<ScriptedKey> typed(std::string_view keys)
{
    std::vector<ScriptedKey> script;
    for (char c : keys)
        script.push_back({int64_t(script.size() + 1), *keys::for_char(uint8_t(c))});
    return script;
}

// The same with the keys' names: {"2", "Tab", "Left"}.
std::vector<ScriptedKey> named(const std::vector<std::string>& names)
{
    std::vector<ScriptedKey> script;
    for (const auto& name : names)
        script.push_back({int64_t(script.size() + 1), *keys::by_name(name)});
    return script;
}

struct Ran {
    std::vector<Keeper::Seen> seen;
    std::vector<uint8_t> last;
    int last_width = 0;
    std::vector<char> panel_text;
};

// The program run to its end with the keyboard a script; a wait with the
// script used up goes on at once.
Ran run_program(void (*program)(), std::vector<ScriptedKey> script, std::unique_ptr<Sink> sink = nullptr)
{
    auto keeper = std::make_unique<Keeper>();
    Keeper* k = keeper.get();
    Setup setup;
    setup.target = std::move(keeper);
    setup.script = std::move(script);
    setup.out = std::tmpfile();
    if (sink)
        setup.sinks.push_back(std::move(sink));
    std::FILE* out = setup.out;
    install(std::make_unique<Machine>(std::move(setup)));
    program();
    machine().finish();
    Ran r{k->seen, k->last, k->last_width, k->panel_text};
    install(nullptr);
    std::fclose(out);
    return r;
}

void (*const shows[4])() = {show_0, show_1, show_2, show_3};

// The eyes a run projects its points with, in order, each once.
struct EyeKeeper final : Sink {
    std::vector<std::array<float, 12>>* eyes;
    explicit EyeKeeper(std::vector<std::array<float, 12>>* e) : eyes(e) {}
    bool wants_points() const override { return true; }
    void point(const TracedPoint& p) override
    {
        if (eyes->empty() || std::memcmp(eyes->back().data(), p.eye.data(), sizeof p.eye) != 0)
            eyes->push_back(p.eye);
    }
};

TEST(Explore, AtEachFrameOfAScenesEyePathThePictureIsTheShows)
{
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE("show_" + std::to_string(n));
        const int frames = int(explore::object(n).frames.size());
        std::vector<std::array<float, 12>> eyes;
        const Ran show = run_program(shows[n], {}, std::make_unique<EyeKeeper>(&eyes));
        // The path's eyes give the coefficients the scene's frames set, bit for bit.
        ASSERT_EQ(eyes.size(), std::size_t(frames));
        for (int k = 0; k < frames; ++k) {
            const explore::Eye& e = explore::object(n).frames[std::size_t(k)].eye;
            coeff(e.rho, e.theta, e.phi);
            const float set[12] = {v11, v12, v13, v21, v22, v23, v32, v33, v43, 50, 320, 175};
            EXPECT_EQ(std::memcmp(set, eyes[std::size_t(k)].data(), sizeof set), 0) << "frame " << k;
        }
        // The object, the colour of what is behind the eye as in the show,
        // then each frame of the path in turn.
        const std::string steps = std::string(1, char('1' + n)) + "B" + std::string(std::size_t(frames - 1), '.');
        const Ran faithful = run_program(explore::main, typed(steps));
        const Ran marked = run_program(explore::main, typed(steps.substr(0, 1) + steps.substr(2)));
        ASSERT_EQ(faithful.seen.size(), std::size_t(frames + 2));
        ASSERT_EQ(marked.seen.size(), std::size_t(frames + 1));
        EXPECT_EQ(faithful.seen[0].width, 2 * page_width);  // the panel beside the page
        if (frames == 1) {
            // The sphere, complete, as the scene leaves it while it waits for its key.
            EXPECT_EQ(show.seen.back().page, faithful.seen[2].page);
            EXPECT_EQ(show.seen.back().page, marked.seen[1].page_as_white);
            continue;
        }
        // The show puts up a frame at the next one's flip, after the page it
        // opened on (and the other, empty one, when the page counter left by
        // the scenes before is even); its last frame is never shown.
        std::size_t first = 0;
        while (first < show.seen.size() && show.seen[first].page != faithful.seen[2].page)
            ++first;
        ASSERT_TRUE(first == 1 || first == 2) << first;
        ASSERT_EQ(show.seen.size(), first + std::size_t(frames - 1));
        int marked_frames = 0;
        for (int k = 0; k + 1 < frames; ++k) {
            const Keeper::Seen& s = show.seen[first + std::size_t(k)];
            EXPECT_EQ(faithful.seen[std::size_t(2 + k)].page, s.page) << "frame " << k;
            EXPECT_EQ(marked.seen[std::size_t(1 + k)].page_as_white, s.page) << "frame " << k;
            EXPECT_EQ(faithful.seen[std::size_t(2 + k)].light_red, 0);
            marked_frames += marked.seen[std::size_t(1 + k)].light_red > 0;
        }
        // What lies behind the eye: the first 100 frames of the spiral (its
        // corners), none of the circling, 46 frames of the lattice.
        // What lies behind the eye: corners of the spiral's pyramid in every
        // frame, nothing of the circled one; of the 46 frames with lattice
        // points behind the eye, those where one lands on the screen.
        int expected = n == 0 ? 179 : 0;
        if (n == 3) {
            d = 50;
            c1 = 320;
            c2 = 175;
            for (int k = 0; k + 1 < frames; ++k) {
                const explore::Eye& e = explore::object(n).frames[std::size_t(k)].eye;
                coeff(e.rho, e.theta, e.phi);
                bool seen = false;
                for (const explore::Point& p : explore::object(n).points) {
                    float xe, ye, ze, X, Y;
                    viewing(p.x, p.y, p.z, &xe, &ye, &ze);
                    projection(xe, ye, ze, &X, &Y);
                    const int x = to_pixel(X), y = to_pixel(Y);
                    seen |= ze < 0 && x >= 0 && x < 640 && y >= 0 && y < 350;
                }
                expected += seen;
            }
            EXPECT_EQ(expected, 29);
        }
        EXPECT_EQ(marked_frames, expected) << "frames with light red";
    }
}

TEST(Explore, WhatIsBehindTheEyeIsCountedAndMarkedPointByPoint)
{
    // Eyes outside the sphere (where no point is looked at), just outside
    // it, inside it; the lattice from inside.
    const struct {
        int object;
        float rho, theta, phi;
    } table[] = {{2, 50, 30, 50}, {2, 48.06f, 30, 50}, {2, 48.01f, 200, 95}, {2, 37.56574f, 30, 50}, {3, 3, 40, 40}};
    TestMachine t;
    opengraph();
    for (const auto& row : table) {
        SCOPED_TRACE(row.rho);
        coeff(row.rho, row.theta, row.phi);
        pc::setfillstyle(1, 0);
        pc::bar(0, 0, 639, 349);
        const int counted = explore::draw(row.object, 12);
        int behind = 0, red_expected = 0;
        std::vector<uint8_t> page(640 * 350, 0);
        for (const explore::Point& p : explore::object(row.object).points) {
            float xe, ye, ze, X, Y;
            viewing(p.x, p.y, p.z, &xe, &ye, &ze);
            projection(xe, ye, ze, &X, &Y);
            behind += ze < 0;
            const int x = to_pixel(X), y = to_pixel(Y);
            if (x >= 0 && x < 640 && y >= 0 && y < 350)
                page[std::size_t(y * 640 + x)] = ze < 0 ? 12 : 15;
        }
        red_expected = int(std::count(page.begin(), page.end(), 12));
        EXPECT_EQ(counted, behind);
        const auto& drawn = machine().video().page(machine().video().active());
        EXPECT_TRUE(std::equal(page.begin(), page.end(), drawn.begin())) << "not the pixels, in order, in their colours";
        EXPECT_EQ(int(std::count(drawn.begin(), drawn.end(), 12)), red_expected);
    }
}

// --- the panel, read back from the picture ---------------------------------

// The printable character whose glyph `cell` is; '?' for none.
char character_of(const pc::font::Glyph& cell)
{
    for (std::size_t g = 0; g < pc::font::ascii.size(); ++g)
        if (pc::font::ascii[g] == cell)
            return char(' ' + g);
    return '?';
}

// The panel's 80 × 25 cells as text, each glyph matched with the font.
std::vector<std::string> panel_lines(const Ran& r)
{
    EXPECT_EQ(r.last_width, 2 * page_width);
    std::vector<std::string> lines;
    for (int row = 0; row < pc::panel_rows; ++row) {
        std::string line;
        for (int col = 0; col < pc::panel_columns; ++col) {
            pc::font::Glyph cell{};
            for (int y = 0; y < pc::font::cell_height; ++y)
                for (int x = 0; x < pc::font::cell_width; ++x)
                    if (r.last[std::size_t((row * pc::font::cell_height + y) * r.last_width + page_width +
                                           col * pc::font::cell_width + x)])
                        cell[std::size_t(y)] |= uint8_t(0x80 >> x);
            line += character_of(cell);
        }
        lines.push_back(line);
    }
    return lines;
}

// The `count` words after the word `label` on the panel (the first word of
// its line when `first`).
std::vector<std::string> after(const std::vector<std::string>& lines, const std::string& label, int count = 1,
                               bool first = false)
{
    for (const auto& line : lines) {
        std::istringstream words(line);
        std::string w;
        for (bool at_start = true; words >> w; at_start = false)
            if (w == label && (at_start || !first)) {
                std::vector<std::string> found;
                while (int(found.size()) < count && words >> w)
                    found.push_back(w);
                return found;
            }
    }
    return {};
}

float as_float(const std::string& s)
{
    float v = std::nanf("");
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    EXPECT_TRUE(ec == std::errc() && end == s.data() + s.size()) << "not a number: " << s;
    return v;
}

// Equal as stored: the same bits.
#define EXPECT_STORED(text, value)                                                                           \
    do {                                                                                                     \
        const float shown_ = as_float(text), stored_ = (value);                                              \
        EXPECT_EQ(std::memcmp(&shown_, &stored_, sizeof shown_), 0) << #value << ": " << stored_ << " shown as " \
                                                                    << (text);                               \
    } while (0)

bool says(const std::vector<std::string>& lines, const std::string& words)
{
    for (const auto& l : lines)
        if (l.find(words) != std::string::npos)
            return true;
    return false;
}

TEST(Explore, ThePanelShowsWhatThePipelineStores)
{
    std::vector<std::string> lattice_33{"4"};
    lattice_33.insert(lattice_33.end(), 33, ".");
    lattice_33.push_back("Tab");
    const struct {
        const char* name;
        std::vector<std::string> keys;
        float rho, theta, phi, d;  // as the keys leave them
        explore::Point point;      // the point they pick; none: the panel's, which must wrap
        const char* flag;          // what the panel must say of it
    } table[] = {
        // The spiral's first frame: the eye inside the pyramid, a corner behind it.
        {"a corner behind the eye", {"1", "Tab"}, 1, 2, 3, 50, {20, 0, 25}, "behind the eye (ze < 0): its ray crosses the eye"},
        // The lattice at i = 33: a point so near the eye's plane that it wraps.
        {"a lattice point beyond 16 bits", lattice_33, 3, 33, 33, 50, {NAN, 0, 0}, "beyond 16 bits"},
        // show_1's start moved by the keys: three Tabs pick its third vertex,
        // ] makes d 50 · 1.25, + brings the eye to 40 / 1.1, Left turns it 5 degrees.
        {"an eye the keys moved", {"2", "Tab", "Tab", "Tab", "]", "+", "Left"}, float(40 / 1.1), 5, 10,
         float(50 * 1.25), {0, float(std::sqrt(2.0) * 20), 25}, "in front of the eye and on the screen"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const float rho = row.rho, theta = row.theta, phi = row.phi, dist = row.d;
        explore::Point p = row.point;
        const auto script = named(row.keys);
        const Ran r = run_program(explore::main, script);
        const auto lines = panel_lines(r);

        EXPECT_STORED(after(lines, "rho")[0], rho);
        EXPECT_STORED(after(lines, "theta")[0], theta);
        EXPECT_STORED(after(lines, "phi")[0], phi);
        EXPECT_STORED(after(lines, "d")[0], dist);
        EXPECT_STORED(after(lines, "c1")[0], 320.0f);
        EXPECT_STORED(after(lines, "c2")[0], 175.0f);
        coeff(rho, theta, phi);
        const std::pair<const char*, float> coefficients[] = {{"v11", v11}, {"v12", v12}, {"v13", v13},
                                                              {"v21", v21}, {"v22", v22}, {"v23", v23},
                                                              {"v32", v32}, {"v33", v33}, {"v43", v43}};
        for (const auto& [name, value] : coefficients)
            EXPECT_STORED(after(lines, name)[0], value);

        const auto world = after(lines, "world", 3, true);
        ASSERT_EQ(world.size(), 3u);
        if (std::isnan(p.x))  // the lattice's first wrapping point, whichever it is
            p = {as_float(world[0]), as_float(world[1]), as_float(world[2])};
        EXPECT_STORED(world[0], p.x);
        EXPECT_STORED(world[1], p.y);
        EXPECT_STORED(world[2], p.z);
        d = dist;
        c1 = 320;
        c2 = 175;
        float xe, ye, ze, X, Y;
        viewing(p.x, p.y, p.z, &xe, &ye, &ze);
        projection(xe, ye, ze, &X, &Y);
        const auto eye = after(lines, "eye", 3, true), screen = after(lines, "screen", 2, true),
                   pixel = after(lines, "pixel", 2, true);
        ASSERT_EQ(eye.size(), 3u);
        ASSERT_EQ(screen.size(), 2u);
        ASSERT_EQ(pixel.size(), 2u);
        EXPECT_STORED(eye[0], xe);
        EXPECT_STORED(eye[1], ye);
        EXPECT_STORED(eye[2], ze);
        EXPECT_STORED(screen[0], X);
        EXPECT_STORED(screen[1], Y);
        EXPECT_EQ(pixel[0], std::to_string(to_pixel(X)));
        EXPECT_EQ(pixel[1], std::to_string(to_pixel(Y)));
        EXPECT_TRUE(says(lines, row.flag)) << row.flag;
        if (std::isnan(row.point.x)) {
            const double tx = std::trunc(double(X)), ty = std::trunc(double(Y));
            EXPECT_TRUE(std::fabs(tx) > 32767 || std::fabs(ty) > 32767) << X << ", " << Y;
            EXPECT_TRUE(says(lines, "off the screen"));  // where it wraps to is off the screen too
        }
    }
}

// --- opened from a state: the eye's view, the steps, the prompt ------------

std::string opened;                // the state the next run opens
std::vector<std::string> printed;  // what P gave
void explore_from_state()
{
    explore::main(opened, [](const std::string& state) { printed.push_back(state); });
}

// Explore mode opened at `state`, then `keys`: the run, and the state as the
// program holds it there (read back from the text, as --explore does).
Ran run_at(const std::string& state, std::vector<ScriptedKey> keys = {}, std::unique_ptr<Sink> sink = nullptr)
{
    opened = state;
    EXPECT_EQ(explore::check_state(state), "") << state;
    return run_program(explore_from_state, std::move(keys), std::move(sink));
}

// The colour of the panel's pixel (x, y) in a run's last picture.
int panel_pixel(const Ran& r, long x, long y)
{
    return r.last[std::size_t(y) * std::size_t(r.last_width) + std::size_t(page_width + x)];
}

// The eye's coefficients and screen for a state, as the program sets them.
explore::State set_for(const std::string& state)
{
    explore::State s;
    EXPECT_EQ(explore::read_state(state, s), "");
    coeff(s.eye.rho, s.eye.theta, s.eye.phi);
    d = explore::d_of(s.start_d, s.wider);
    c1 = 320;
    c2 = 175;
    return s;
}

TEST(Explore, TheEyesViewDrawsEveryPointWhereItsEyeCoordinatesPutIt)
{
    // Each object from its scene's start, from outside, from inside (points
    // behind the eye), with a longer screen distance, and the lattice turned.
    const char* states[] = {"o1,f1",           "o1,f1,r40,t30,p60", "o1,f90",          "o2,f1",
                            "o2,f200,d120",    "o3,f1",             "o3,f1,r30,t80,p20", "o4,f1",
                            "o4,f34",          "o4,f1,r1.5,t10,p100,d200"};
    for (const char* state : states) {
        SCOPED_TRACE(state);
        const Ran r = run_at(state);
        const explore::State s = set_for(state);
        const explore::EyeInset in = explore::eye_inset(s);
        // The eye where the inset's origin is, the screen a line at ze = d.
        const long ox = std::lround(in.x(0)), oy = std::lround(in.y(0));
        EXPECT_EQ(panel_pixel(r, ox, oy), 14) << "the eye";
        const long sx = std::lround(in.x(d));
        if (sx > in.left && sx < in.right) {
            EXPECT_EQ(panel_pixel(r, sx, in.top + 1), 11) << "the screen's line at ze = d";
        }
        int checked = 0, behind = 0;
        for (const explore::Point& p : explore::object(s.object).points) {
            float xe, ye, ze;
            viewing(p.x, p.y, p.z, &xe, &ye, &ze);
            const long x = std::lround(in.x(ze)), y = std::lround(in.y(ye));
            if (x <= in.left || x >= in.right || y <= in.top || y >= in.bottom ||
                (std::abs(x - ox) <= 2 && std::abs(y - oy) <= 2))
                continue;
            const int c = panel_pixel(r, x, y);
            ++checked;
            if (ze < 0) {
                ++behind;
                EXPECT_TRUE(c == 12 || c == 15) << "behind the eye at " << ze << ", " << ye << ": " << c;
            } else if (c != 15) {
                ADD_FAILURE() << "in front at " << ze << ", " << ye << ": " << c;
                break;
            }
        }
        EXPECT_GT(checked, 0);
        if (std::string(state) == "o1,f1") {
            EXPECT_GT(behind, 0) << "the spiral's start has corners behind the eye";
        }
    }

    // A corner behind the eye: it, its ray through the eye, and on the other
    // side of the line of sight, where the screen meets that ray: where the
    // show draws it, mirrored.
    const Ran r = run_at("o1,f1,k1");
    set_for("o1,f1,k1");
    explore::State s;
    explore::read_state("o1,f1,k1", s);
    const explore::EyeInset in = explore::eye_inset(s);
    float xe, ye, ze;
    viewing(20, 0, 25, &xe, &ye, &ze);
    ASSERT_LT(ze, 0);
    EXPECT_EQ(panel_pixel(r, std::lround(in.x(ze)), std::lround(in.y(ye))), 13);
    EXPECT_EQ(panel_pixel(r, std::lround(in.x(ze / 2)), std::lround(in.y(ye / 2))), 13) << "its ray, behind the eye";
    const double crossing = double(d) * ye / ze;
    EXPECT_EQ(ye < 0, crossing > 0) << "mirrored";
    EXPECT_EQ(panel_pixel(r, std::lround(in.x(d)), std::lround(in.y(crossing))), 13) << "where the screen meets it";
    EXPECT_TRUE(says(panel_lines(r), "behind the eye (ze < 0): its ray crosses the eye, mirrored"));
}

TEST(Explore, ThePlanShowsWhatTheScreenTakesInAtAnyPhi)
{
    // The angle in the plan between a corner ray and the line of sight.
    const struct {
        float phi;
        double top, bottom;  // |angle| of the rays through the screen's top corners and its bottom ones, in degrees
    } table[] = {
        // Level, top and bottom corners fall on one line each side: atan(320 / 50).
        {90, 81.12, 81.12},
        // At 50 degrees they spread to 103 and 65 (the screen's top row is
        // the eye's ye < 0: a pixel's Y grows with ye).
        {50, 103.0, 65.0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.phi);
        coeff(40, 30, row.phi);
        d = 50;
        c1 = 320;
        c2 = 175;
        const double sight = std::atan2(double(v23), double(v13));  // ze's axis: toward the origin, in the plan
        const auto rays = explore::corner_rays();
        for (int c = 0; c < 4; ++c) {
            double a = (std::atan2(rays[std::size_t(c)][1], rays[std::size_t(c)][0]) - sight) * 45 / std::atan(1.0);
            a = std::remainder(a, 360.0);
            EXPECT_NEAR(std::fabs(a), c < 2 ? row.top : row.bottom, 1.0) << "corner " << c;
        }
    }
    // Looking straight down the four rays go four ways (the mid-edge rays
    // of old fell on one line there).
    coeff(40, 30, 0);
    const auto down = explore::corner_rays();
    for (int c = 0; c < 4; ++c)
        for (int k = c + 1; k < 4; ++k) {
            const double between = std::remainder(std::atan2(down[std::size_t(c)][1], down[std::size_t(c)][0]) -
                                                      std::atan2(down[std::size_t(k)][1], down[std::size_t(k)][0]),
                                                  8 * std::atan(1.0));
            EXPECT_GT(std::fabs(between), 0.5) << c << ", " << k;
        }
}

// The line of the points' trace for the world point (x, y, z): its last.
std::vector<std::string> traced(const std::string& path, const explore::Point& p)
{
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> found;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::vector<std::string> w;
        for (std::string word; s >> word;)
            w.push_back(word);
        if (w.size() == 15 && w[1] == "world" && as_float(w[2]) == p.x && as_float(w[3]) == p.y &&
            as_float(w[4]) == p.z)
            found = w;
    }
    return found;
}

// The words of the panel line that starts with `start`, left of the insets.
std::vector<std::string> line_words(const std::vector<std::string>& lines, const std::string& start)
{
    for (const auto& l : lines)
        if (l.rfind(start, 0) == 0) {
            std::istringstream s(l.substr(start.size(), 61 - start.size()));
            std::vector<std::string> w;
            for (std::string word; s >> word;)
                w.push_back(word);
            return w;
        }
    return {};
}

TEST(Explore, EachStageOfAPointsWayShowsTheNumbersOfThePointsTrace)
{
    const struct {
        const char* name;
        const char* state;
        std::vector<std::string> keys;  // before the Enters
        bool behind, wraps;
    } table[] = {
        {"a vertex in front of the eye", "o2,f1,k3", {}, false, false},
        {"a vertex behind it", "o1,f1,k1", {}, true, false},
        // The lattice at i = 33: Tab picks first a point whose position wraps.
        {"a point beyond 16 bits, just behind the eye", "o4,f34", {"Tab"}, true, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        for (int stage = 1; stage <= 3; ++stage) {
            SCOPED_TRACE(stage);
            std::vector<std::string> keys = row.keys;
            keys.insert(keys.end(), std::size_t(stage), "Enter");
            const std::string path = temp_dir() + "/points";
            std::string why;
            const Ran r = run_at(row.state, named(keys), open_point_trace(path, why));
            const auto lines = panel_lines(r);
            const auto world = after(lines, "world", 3, true);
            explore::State s = set_for(row.state);
            if (!row.keys.empty()) {  // the picked point, from the panel's first line
                const auto picked = line_words(lines, "point ");
                ASSERT_FALSE(picked.empty());
                s.picked = std::stoi(picked[0]) - 1;
            }
            const explore::Point& p = explore::object(s.object).points[std::size_t(s.picked)];
            // moveto|lineto|putpixel world x y z eye xe ye ze screen X Y pixel x y
            const auto t = traced(path, p);
            ASSERT_EQ(t.size(), 15u) << "the point is in the trace";
            if (stage == 1) {
                const auto sums = line_words(lines, "= eye");
                ASSERT_EQ(sums.size(), 3u);
                for (int k = 0; k < 3; ++k)
                    EXPECT_STORED(sums[std::size_t(k)], as_float(t[std::size_t(6 + k)]));
                const auto xw = line_words(lines, "xw");
                ASSERT_EQ(xw.size(), 5u);  // the value, *, three coefficients
                EXPECT_STORED(xw[0], p.x);
                EXPECT_STORED(xw[2], v11);
                EXPECT_STORED(xw[4], v13);
                EXPECT_STORED(line_words(lines, "+")[0], v43);
            } else if (stage == 2) {
                const auto x = line_words(lines, "X ="), y = line_words(lines, "Y =");
                ASSERT_EQ(x.size(), 7u);  // d * xe / ze + c1
                ASSERT_EQ(y.size(), 7u);
                EXPECT_STORED(x[0], d);
                EXPECT_STORED(x[2], as_float(t[6]));
                EXPECT_STORED(x[4], as_float(t[8]));
                EXPECT_STORED(y[2], as_float(t[7]));
                EXPECT_STORED(y[4], as_float(t[8]));
                EXPECT_STORED(x[6], c1);
                EXPECT_STORED(y[6], c2);
                std::vector<std::string> results;
                for (const auto& l : lines)
                    if (l.rfind("  =", 0) == 0) {
                        std::istringstream w(l.substr(3));
                        w >> results.emplace_back();
                    }
                ASSERT_EQ(results.size(), 2u);
                EXPECT_STORED(results[0], as_float(t[10]));
                EXPECT_STORED(results[1], as_float(t[11]));
                EXPECT_EQ(says(lines, "lands mirrored through the centre"), row.behind);
            } else {
                const auto x = line_words(lines, "x = trunc("), y = line_words(lines, "y = trunc(");
                ASSERT_FALSE(x.empty());
                ASSERT_FALSE(y.empty());
                EXPECT_STORED(x[0].substr(0, x[0].size() - 1), as_float(t[10]));
                EXPECT_STORED(y[0].substr(0, y[0].size() - 1), as_float(t[11]));
                // Within 16 bits the truncation is the pixel; beyond, it wraps to it.
                std::vector<std::string> pixels;
                for (const auto& whole_line : lines) {
                    std::string l = whole_line.substr(0, 61);  // left of the insets
                    l.erase(l.find_last_not_of(' ') + 1);
                    if (l.rfind("x = trunc(", 0) == 0 || l.rfind("y = trunc(", 0) == 0) {
                        const bool wraps = l.find(" = ", 8) != std::string::npos &&
                                           std::abs(std::stoll(l.substr(l.rfind('=') + 1))) > 32767;
                        if (!wraps)
                            pixels.push_back(l.substr(l.rfind('=') + 2));
                    }
                    if (l.find("wraps around to") != std::string::npos)
                        pixels.push_back(l.substr(l.rfind(' ') + 1));
                }
                ASSERT_EQ(pixels.size(), 2u);
                EXPECT_EQ(pixels[0], t[13]);
                EXPECT_EQ(pixels[1], t[14]);
                EXPECT_EQ(says(lines, "beyond 16 bits: it wraps around"), row.wraps);
            }
        }
    }
}

TEST(Explore, AValueTypedInIsTakenOrRefusedInOneLine)
{
    const std::string long_one = "rho " + std::string(60, '1');
    const struct {
        std::string typed;
        const char* says;  // on the panel after it
        float rho, theta, phi, dist;
    } table[] = {
        {"rho 2.5", "", 2.5f, 30, 60, 50},
        {"theta 30.5", "", 40, 30.5f, 60, 50},
        {"  phi   90 ", "", 40, 30, 90, 50},
        {"d 120", "", 40, 30, 60, 120},
        {"point 3", "", 40, 30, 60, 50},
        {"rho 0", "rho takes 0.01 to 100000, not 0", 40, 30, 60, 50},
        {"phi 180.5", "phi takes 0 to 180, not 180.5", 40, 30, 60, 50},
        {"theta 360", "theta takes 0 to 360, 360 not included", 40, 30, 60, 50},
        {"d 0.5", "d takes 1 to 10000, not 0.5", 40, 30, 60, 50},
        {"rho abc", "'abc' is not a number a float holds", 40, 30, 60, 50},
        {"rho 1e39", "'1e39' is not a number a float holds", 40, 30, 60, 50},
        {"theta 0x10", "'0x10' is not a number a float holds", 40, 30, 60, 50},
        {"d nan", "'nan' is not a number a float holds", 40, 30, 60, 50},
        {"point 5", "point takes a whole number from 1 to 4, not 5", 40, 30, 60, 50},
        {"point 1.5", "point takes a whole number from 1 to 4, not 1.5", 40, 30, 60, 50},
        {"speed 2", "'speed' is none of rho, theta, phi, d, point", 40, 30, 60, 50},
        {"rho", "rho takes one value, as in: rho 30", 40, 30, 60, 50},
        {"rho 2 3", "rho takes one value, as in: rho 30", 40, 30, 60, 50},
        {"", "nothing typed: type a name and a value", 40, 30, 60, 50},
        // Cut at 40 characters: 36 ones, far beyond any rho.
        {long_one, "rho takes 0.01 to 100000, not 11111111111111111111", 40, 30, 60, 50},
    };
    // Where no value was taken, the points' trace is as if nothing was typed.
    const std::string plain = temp_dir() + "/plain";
    std::string why;
    run_program(explore::main, named({"Left"}), open_point_trace(plain, why));
    for (const auto& row : table) {
        SCOPED_TRACE("typed '" + row.typed + "'");
        std::string keys = "=" + row.typed + "\r";
        const std::string path = temp_dir() + "/points";
        auto script = typed(keys);
        script.push_back({int64_t(script.size() + 1), *keys::by_name("Left")});
        const Ran r = run_program(explore::main, script, open_point_trace(path, why));
        const auto lines = panel_lines(r);
        EXPECT_STORED(after(lines, "rho")[0], row.rho);
        EXPECT_STORED(after(lines, "theta")[0], float(double(row.theta) + 5));  // and Left
        EXPECT_STORED(after(lines, "phi")[0], row.phi);
        EXPECT_STORED(after(lines, "d")[0], row.dist);
        if (*row.says) {
            // Said until the next key: Left has come since.
            const Ran before_left = run_program(explore::main, typed(keys));
            EXPECT_TRUE(says(panel_lines(before_left), row.says)) << lines[12];
            EXPECT_FALSE(says(lines, row.says));
            EXPECT_EQ(read_file(path), read_file(plain)) << "a refused value changed the points";
        } else if (row.typed == "point 3") {
            EXPECT_TRUE(says(lines, "vertex 3 of 4"));
        }
    }

    // Esc leaves the prompt with nothing taken; Backspace takes back a character.
    const Ran cancelled = run_program(explore::main, named({"=", "r", "h", "o", "Space", "5", "Esc"}));
    EXPECT_EQ(after(panel_lines(cancelled), "rho")[0], "40");
    EXPECT_FALSE(says(panel_lines(cancelled), "= rho"));
    const Ran corrected = run_program(explore::main, typed("=rho 55\b\r"));
    EXPECT_EQ(after(panel_lines(corrected), "rho")[0], "5");
}

// The panel's words stay left of its insets (the plan, its top right 19 ×
// 8 cells, and the eye's view, 19 × 11 below the plan's caption): what runs
// under one is lost under its lines in the window, and in a terminal that
// draws the insets as pictures. And a terminal that does finds those two
// pictures and no others, whatever the panel shows.
TEST(Explore, NoTextRunsUnderTheInsets)
{
    std::vector<std::vector<ScriptedKey>> scripts;
    const std::vector<std::string> refused = {"=\r", "=speed 2\r", "=rho 0\r", "=point 99999\r", "=theta 360\r",
                                              "=rho abcdefghijklmnopqrstuvwxyz\r", "=d 0.5\r",
                                              "=rho 1111111111111111111111111111111111111111111",
                                              "=rho 11111111111111111111111111111111111", "=phi 1.2345678e-30\r"};
    for (const std::string object : {"1", "2", "3", "4"}) {
        for (const std::string& keys : refused)
            scripts.push_back(typed(object + keys));
        for (const char* more : {"Enter", "Left", "Space"})
            scripts.push_back(named({object, more}));
        std::vector<std::string> keys{object, "Tab"};
        for (int stage = 0; stage < 3; ++stage) {
            keys.push_back("Enter");
            scripts.push_back(named(keys));
        }
        // Along the path, to its last frame for the first, and off it.
        std::vector<std::string> frames{object};
        for (int f = 1; f < (object == "1" ? 180 : 8); ++f) {
            frames.push_back(">");
            if (f == 7 || f == 179) {
                std::vector<std::string> off = frames;
                off.push_back("Left");
                scripts.push_back(named(off));
            }
        }
    }
    // Each a few presses beyond where the numbers stop.
    scripts.push_back(named(std::vector<std::string>(30, "]")));
    scripts.push_back(named(std::vector<std::string>(20, "[")));
    scripts.push_back(named(std::vector<std::string>(90, "PgUp")));
    scripts.push_back(named(std::vector<std::string>(85, "PgDn")));
    for (const auto& script : scripts) {
        const Ran r = run_program(explore::main, script);
        ASSERT_EQ(r.panel_text.size(), std::size_t(pc::panel_columns * pc::panel_rows));
        for (int row = 0; row < 20; ++row) {
            if (row == 8)
                continue;  // the plan's caption
            const std::string line(r.panel_text.begin() + row * pc::panel_columns,
                                   r.panel_text.begin() + (row + 1) * pc::panel_columns);
            EXPECT_EQ(line.find_first_not_of(' ', 61), std::string::npos)
                << "row " << row << ": " << line << " (after " << script.size() << " keys)";
        }
        const TextCells cells{pc::panel_columns, pc::panel_rows, r.panel_text.data(), nullptr, 8, 14, page_width};
        const Picture picture{r.last_width, page_height, r.last.data(), &raster::default_palette, false, 8, 3};
        EXPECT_EQ(terminal::panel_insets(picture, cells), (std::vector<terminal::CellRect>{{61, 0, 19, 8}, {61, 9, 19, 11}}))
            << "after " << script.size() << " keys";
    }
}

TEST(Explore, KeysStopWhereTheNumbersStopMeaningAnything)
{
    const struct {
        std::string key;
        int presses;
        const char* name;
        float stays;
        const char* says;
    } table[] = {
        // d from 50 by 1.25: 50 · 1.25^23 is the last within 10000, 50 / 1.25^17 within 1.
        {"]", 400, "d", float(50 * std::pow(1.25, 23)), "d is kept within 1 to 10000, where it means a screen"},
        {"[", 100, "d", float(50 / std::pow(1.25, 17)), "d is kept within 1 to 10000"},
                // rho from 40 by 1.1: 82 steps farther, 87 nearer.
        {"PgDn", 1000, "rho", float(40 / std::pow(1.1, -82)), "rho is kept within 0.01 to 100000"},
        {"PgUp", 1000, "rho", float(40 / std::pow(1.1, 87)), "rho is kept within 0.01 to 100000"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.key);
        const Ran r = run_program(explore::main, named(std::vector<std::string>(std::size_t(row.presses), row.key)));
        const auto lines = panel_lines(r);
        EXPECT_STORED(after(lines, row.name)[0], row.stays);
        EXPECT_TRUE(says(lines, row.says)) << lines[12];
    }
}

TEST(Explore, F1OrAQuestionMarkShowsTheKeysUntilTheNextKey)
{
    for (const char* help : {"F1", "?"}) {
        SCOPED_TRACE(help);
        const Ran shown = run_program(explore::main, named({help}));
        const auto lines = panel_lines(shown);
        EXPECT_TRUE(says(lines, "explore mode's keys"));
        EXPECT_TRUE(says(lines, "step the picked point through the pipeline"));
        // The next key only closes it: Esc does not end the mode, Left does not turn.
        const Ran closed = run_program(explore::main, named({help, "Escape", "Left"}));
        EXPECT_EQ(after(panel_lines(closed), "theta")[0], "35");
    }
}

TEST(Explore, AStateTakenAnywhereOpensOnTheSamePictureAndGoesOnTheSame)
{
    // Random keys (not Space: a path that plays is not a place), P, then
    // more keys; and the state P gave opened, then the same keys.
    const char* keys[] = {"1",    "2",     "3",   "4",   "Left", "Right", "Up", "Down", "PgUp", "PgDn", "]", "[",
                          "Tab",  "Enter", ".",   ">",   "<",    "B",     "R",  "+",    "-"};
    std::mt19937 random(21);
    for (int place = 0; place < 20; ++place) {
        SCOPED_TRACE("place " + std::to_string(place));
        std::vector<std::string> before, after_keys;
        const int n = int(random() % 12) + 1;
        for (int k = 0; k < n; ++k) {
            std::string key = keys[random() % std::size(keys)];
            // The sphere's points are too many for many of its pictures.
            before.push_back(key == "3" && place % 4 != 0 ? "2" : key);
        }
        for (int k = 0; k < 3; ++k) {
            std::string key = keys[4 + random() % (std::size(keys) - 4)];
            after_keys.push_back(key);
        }
        printed.clear();
        std::vector<std::string> all = before;
        all.push_back("P");
        all.insert(all.end(), after_keys.begin(), after_keys.end());
        const std::string dir = temp_dir(), path_a = dir + "/a", path_b = dir + "/b";
        std::string why;
        opened.clear();
        const Ran a = run_program(explore_from_state, named(all), open_point_trace(path_a, why));
        ASSERT_EQ(printed.size(), 1u);
        const std::string state = printed[0];
        SCOPED_TRACE(state);
        const Ran b = run_at(state, named(after_keys), open_point_trace(path_b, why));
        // The pictures after P, each as it was: the state's first, then a key's.
        ASSERT_GE(a.seen.size(), b.seen.size());
        const std::size_t from = a.seen.size() - b.seen.size();
        for (std::size_t k = 0; k < b.seen.size(); ++k)
            EXPECT_EQ(a.seen[from + k].whole, b.seen[k].whole) << "picture " << k;
        // The points from there on: the tail of the first run's trace.
        auto points = [](const std::string& path) {
            std::vector<std::string> lines;
            std::ifstream in(path);
            for (std::string l; std::getline(in, l);)
                if (l.rfind("eye ", 0) != 0)
                    lines.push_back(l);
            return lines;
        };
        const auto pa = points(path_a), pb = points(path_b);
        ASSERT_GE(pa.size(), pb.size());
        EXPECT_TRUE(std::equal(pb.begin(), pb.end(), pa.end() - std::ptrdiff_t(pb.size())));
        std::filesystem::remove_all(dir);  // the sphere's traces are 95 MB each
    }
}

TEST(Explore, AStateThatWillNotDoSaysWhy)
{
    const struct {
        const char* state;
        const char* why;
    } table[] = {
        {"o1", "the object (o) and the frame (f) are needed"},
        {"o1,f181", "f181: its frame takes 1 to 180"},
        {"o1,f1,o2", "'o' is given twice"},
        {"o1,f1,r40", "an eye off the path takes rho, theta and phi"},
        {"o1,f1,r0,t0,p0", "r0: rho takes 0.01 to 100000"},
        {"o1,f1,r40,t360,p0", "t360: theta takes 0 to 360, 360 not included"},
        {"o1,f1,r40,t0,p0,n-200", "n-200: takes rho to"},
        {"o1,f1,n2", "n, steps nearer, belongs to an eye off the path"},
        {"o1,f1,d50,w30", "w30: takes d to"},
        {"o1,f1,dinf", "dinf: not a number a float holds"},
        {"o3,f1,k198136", "k198136: the point takes 1 to 198135"},
        {"o1,f1,b7", "b7: the colour behind the eye is 12"},
        {"o1,f1,s2", "a stage (s) belongs to a picked point (k)"},
        {"o1,,f1", "'' is not one of its fields"},
        {"o1,f1,x", "'x' is not one of its fields"},
        {"o1,f99999999999", "f99999999999: its frame takes 1 to 180"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.state);
        const std::string why = explore::check_state(row.state);
        EXPECT_NE(why.find(row.why), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos);
    }
    EXPECT_NE(explore::check_state(std::string(300, 'o')).find("longer than any state"), std::string::npos);
}

// --- the pointer -----------------------------------------------------------

// A display that hands over one event a poll, as a user makes them, and
// keeps the last picture.
struct Stepwise final : Target {
    std::deque<Event> events;
    std::vector<uint8_t> last;
    int last_width = 0;
    void present(const Picture& p) override
    {
        last.assign(p.pixels, p.pixels + std::size_t(p.width) * std::size_t(p.height));
        last_width = p.width;
    }
    void poll(std::vector<Event>& out) override
    {
        if (!events.empty()) {
            out.push_back(events.front());
            events.pop_front();
        }
    }
    void wait(std::chrono::milliseconds) override {}
    bool has_keyboard() const override { return true; }
};

// Explore mode on the second scene's pyramid, driven by pointer events, then
// Esc: its panel at the end.
std::vector<std::string> after_pointer(const std::vector<Event>& events)
{
    auto target = std::make_unique<Stepwise>();
    Stepwise* t = target.get();
    t->events.push_back({Event::Kind::key, *keys::for_char('2')});
    t->events.insert(t->events.end(), events.begin(), events.end());
    t->events.push_back({Event::Kind::key, *keys::for_char(27)});
    Setup setup;
    setup.target = std::move(target);
    setup.out = std::tmpfile();
    std::FILE* out = setup.out;
    install(std::make_unique<Machine>(std::move(setup)));
    explore::main();
    // The text screen is shown only when the run ends: the last picture is explore mode's.
    Ran r{{}, t->last, t->last_width, {}};
    install(nullptr);
    std::fclose(out);
    return panel_lines(r);
}

Event pointer(int x, int y, int buttons) { return {Event::Kind::pointer, {}, x, y, buttons, 0}; }

TEST(Explore, ADragTurnsTheEyeAClickPicksAndTheWheelComesNearer)
{
    // The second scene starts at rho 40, theta 0, phi 10. A drag to the right
    // turns theta back by half a degree a pixel, a drag down raises phi.
    auto dragged = after_pointer({pointer(300, 100, 0), pointer(300, 100, 1), pointer(310, 100, 1),
                                       pointer(340, 120, 1), pointer(340, 120, 0)});
    EXPECT_EQ(after(dragged, "theta")[0], "340");
    EXPECT_EQ(after(dragged, "phi")[0], "20");
    EXPECT_TRUE(says(dragged, "no vertex picked"));

    // A click at the apex's pixel picks it: (9, 9, 0) at the start of show_1.
    coeff(40, 0, 10);
    d = 50;
    c1 = 320;
    c2 = 175;
    float xe, ye, ze, X, Y;
    viewing(9, 9, 0, &xe, &ye, &ze);
    projection(xe, ye, ze, &X, &Y);
    auto clicked = after_pointer({pointer(to_pixel(X) + 1, to_pixel(Y), 1), pointer(to_pixel(X), to_pixel(Y), 0)});
    EXPECT_EQ(after(clicked, "world", 3), (std::vector<std::string>{"9", "9", "0"}));
    EXPECT_EQ(after(clicked, "theta")[0], "0");  // a click is no drag

    auto wheeled = after_pointer({{Event::Kind::wheel, {}, 0, 0, 0, 2}, {Event::Kind::wheel, {}, 0, 0, 0, -1}});
    EXPECT_STORED(after(wheeled, "rho")[0], float(40 / 1.1));
}

TEST(Explore, TheShowNeverSeesThePointer)
{
    TestMachine t;
    t.typed.push_back(pointer(1, 2, 1));
    t.typed.push_back({Event::Kind::wheel, {}, 1, 2, 0, 1});
    opengraph();
    machine().monitor().refresh();
    EXPECT_FALSE(pc::bioskey(1));
    pc::PointerEvent e;
    EXPECT_FALSE(pc::pointer_event(e));
}

TEST(Explore, PointerMovesBetweenPicturesAreOneMoveButPressesStayApart)
{
    TestMachine t;
    opengraph();
    pc::open_panel();
    for (const Event& e : {pointer(1, 1, 0), pointer(2, 2, 0), pointer(3, 3, 1), pointer(4, 4, 1), pointer(5, 5, 1),
                           pointer(5, 5, 0), pointer(6, 6, 0)})
        t.typed.push_back(e);
    machine().monitor().refresh();
    std::vector<std::array<int, 3>> taken;
    pc::PointerEvent e;
    while (pc::pointer_event(e))
        taken.push_back({e.x, e.y, e.buttons});
    EXPECT_EQ(taken, (std::vector<std::array<int, 3>>{{2, 2, 0}, {3, 3, 1}, {5, 5, 1}, {5, 5, 0}, {6, 6, 0}}));
}

// A display that has an event only after some waits: wait_input must sleep
// in the display's wait, never spin on its poll.
struct Slow final : Target {
    int waits = 0, polls = 0;
    void present(const Picture&) override {}
    void poll(std::vector<Event>& events) override
    {
        ++polls;
        if (waits == 3 && polls > 0)
            events.push_back({Event::Kind::key, *keys::for_char('x')});
    }
    void wait(std::chrono::milliseconds timeout) override
    {
        EXPECT_GT(timeout.count(), 0);
        ++waits;
    }
    bool has_keyboard() const override { return true; }
};

TEST(Explore, WaitingForInputSleepsInTheDisplaysWait)
{
    auto slow = std::make_unique<Slow>();
    Slow* s = slow.get();
    ::Setup setup;
    setup.target = std::move(slow);
    install(std::make_unique<Machine>(std::move(setup)));
    opengraph();
    const int polls_before = s->polls;
    EXPECT_TRUE(pc::wait_input());
    EXPECT_EQ(s->waits, 3);
    EXPECT_EQ(s->polls - polls_before, 3);
    EXPECT_TRUE(pc::keystroke_waiting());
    EXPECT_EQ(pc::read_keystroke(), 45 << 8 | 'x');
    install(nullptr);

    // With the keyboard a script that is used up, nothing will come.
    TestMachine t({}, false);
    EXPECT_FALSE(pc::wait_input());
}

// --- the learner's trace ---------------------------------------------------

struct Pipeline {
    float v[12];
};

// Every line of the points' trace, checked against the pipeline: the eye
// lines set it, each point line must be what it makes of the world point.
struct PointCount {
    int64_t moveto = 0, lineto = 0, putpixel = 0, eyes = 0, wrong = 0;
};
PointCount check_points(const std::string& path)
{
    PointCount n;
    std::ifstream in(path);
    std::string line;
    auto next_float = [](std::istringstream& s) {
        std::string w;
        s >> w;
        return as_float(w);
    };
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string what, word;
        s >> what;
        if (what == "eye") {
            ++n.eyes;
            float* settings[12] = {&v11, &v12, &v13, &v21, &v22, &v23, &v32, &v33, &v43, &d, &c1, &c2};
            for (float* f : settings) {
                s >> word;  // its name
                *f = next_float(s);
            }
            continue;
        }
        (what == "moveto" ? n.moveto : what == "lineto" ? n.lineto : n.putpixel)++;
        float w[3], e[3], p[2];
        int px, py;
        s >> word;
        for (float& f : w)
            f = next_float(s);
        s >> word;
        for (float& f : e)
            f = next_float(s);
        s >> word;
        for (float& f : p)
            f = next_float(s);
        s >> word >> px >> py;
        float xe, ye, ze, X, Y;
        viewing(w[0], w[1], w[2], &xe, &ye, &ze);
        projection(xe, ye, ze, &X, &Y);
        const float got[5] = {xe, ye, ze, X, Y}, traced[5] = {e[0], e[1], e[2], p[0], p[1]};
        if (std::memcmp(got, traced, sizeof got) != 0 || px != to_pixel(X) || py != to_pixel(Y)) {
            if (++n.wrong < 5)
                ADD_FAILURE() << "not what the pipeline makes of it: " << line;
        }
    }
    return n;
}

// --- upright ------------------------------------------------------------------

// What a run showed and did, upright or beside: each picture's page, the last
// picture whole with its panel's cells, every call but the panel's, every point.
struct Watched {
    std::vector<uint64_t> pages;
    std::vector<uint8_t> last;
    int width = 0, height = 0, aspect_width = 0, aspect_height = 0;
    TextCells cells{};
    std::string chars;
    std::vector<std::string> calls, points;
};

// A display that turns (the screen taller than wide, or not again) at the
// polls of `turns`.
struct Turning final : Target {
    Watched* w;
    std::vector<std::pair<int, bool>> turns;
    int polls = 0;
    Turning(Watched* watched, std::vector<std::pair<int, bool>> t) : w(watched), turns(std::move(t)) {}
    void present(const Picture& p) override
    {
        if (p.text)
            return;
        w->pages.push_back(digest(p.pixels, p.width));
        w->last.assign(p.pixels, p.pixels + std::size_t(p.width) * std::size_t(p.height));
        w->width = p.width;
        w->height = p.height;
        w->aspect_width = p.aspect_width;
        w->aspect_height = p.aspect_height;
        if (p.panel_text) {
            w->cells = *p.panel_text;
            w->chars.assign(p.panel_text->chars, std::size_t(w->cells.columns * w->cells.rows));
        }
    }
    void poll(std::vector<Event>& events) override
    {
        ++polls;
        for (const auto& [at, upright] : turns)
            if (at == polls)
                events.push_back({Event::Kind::upright, {}, upright ? 1 : 0});
    }
    void wait(std::chrono::milliseconds) override {}
    bool has_keyboard() const override { return true; }
};

struct Calls final : Sink {
    Watched* w;
    explicit Calls(Watched* watched) : w(watched) {}
    bool wants_calls() const override { return true; }
    bool wants_points() const override { return true; }
    void call(std::string_view name, std::span<const int> args) override
    {
        std::string line(name);
        for (int a : args)
            line += " " + std::to_string(a);
        keep(name, line);
    }
    void call(std::string_view name, std::string_view text) override { keep(name, std::string(name) + " " + std::string(text)); }
    void keep(std::string_view name, const std::string& line)
    {
        if (!name.starts_with("panel_") && name != "open_panel")
            w->calls.push_back(line);
    }
    void point(const TracedPoint& p) override
    {
        std::string line(p.operation);
        for (float v : p.viewed)
            line += " " + std::to_string(v);
        w->points.push_back(line + " " + std::to_string(p.pixel[0]) + " " + std::to_string(p.pixel[1]));
    }
};

Watched watch_explore(const std::string& state, const std::vector<std::string>& keys, bool upright,
                      std::vector<std::pair<int, bool>> turns = {})
{
    Watched w;
    Setup setup;
    setup.target = std::make_unique<Turning>(&w, std::move(turns));
    setup.sinks.push_back(std::make_unique<Calls>(&w));
    setup.script = named(keys);
    setup.upright = upright;
    setup.out = std::tmpfile();
    std::FILE* out = setup.out;
    opened = state;
    install(std::make_unique<Machine>(std::move(setup)));
    explore_from_state();
    machine().finish();
    install(nullptr);
    std::fclose(out);
    return w;
}

// The upright panel's 40 × 25 cells read back from the picture, each glyph
// twice as wide as the font's.
std::vector<std::string> upright_lines(const Watched& w)
{
    std::vector<std::string> lines;
    for (int row = 0; row < 25; ++row) {
        std::string line;
        for (int col = 0; col < pc::upright_columns; ++col) {
            pc::font::Glyph cell{};
            bool doubled = true;
            for (int y = 0; y < pc::font::cell_height; ++y)
                for (int x = 0; x < 2 * pc::font::cell_width; ++x) {
                    const std::size_t at = std::size_t((page_height + row * pc::font::cell_height + y) * w.width +
                                                       col * 2 * pc::font::cell_width + x);
                    if (w.last[at] && x % 2 == 0)
                        cell[std::size_t(y)] |= uint8_t(0x80 >> (x / 2));
                    if (x % 2 == 1 && (w.last[at] != 0) != (w.last[at - 1] != 0))
                        doubled = false;
                }
            line += doubled ? character_of(cell) : '?';
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(Upright, ThePanelBelowThePageIn40ColumnsWithThePageAndItsCallsAsBeside)
{
    const struct {
        const char* name;
        const char* state;
        std::vector<std::string> keys;
        std::vector<const char*> says;  // lines of the panel, or their beginnings, upright
    } table[] = {
        {"the first view", "", {}, {"1 pyramid seen from a widening spiral", "(show_0)", "no vertex picked:"}},
        {"a corner behind the eye, picked", "o1,f1", {"Tab"},
         {"vertex 1 of 4", "world  20  0  25", "behind the eye (ze < 0): its ray crosses", "the eye, mirrored"}},
        {"the circled pyramid turned, nearer, a wider screen", "", {"2", "Tab", "Left", "PgUp", "]"},
         {"2 pyramid circled by the eye (show_1)", "vertex 1 of 6", "in front of the eye and on the screen"}},
        {"the sphere, a point picked", "", {"3", "Tab", "Tab"}, {"point 2 of 198135", "pixel "}},
        {"the lattice stepped, as the show draws behind", "", {"4", ".", ".", "Tab", "B"},
         {"frame 3 of 90, i = 2", "point "}},
        {"a value being typed", "", {"=", "r", "h", "o"}, {"= rho_", "(Enter takes it, Esc cancels)"}},
        {"a message", "", {"[", "[", "[", "[", "[", "[", "[", "[", "[", "[", "[", "[", "[", "[", "[", "[", "[", "["},
         {"d is kept within 1 to 10000, where it", "means a screen"}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const Watched wide = watch_explore(row.state, row.keys, false);
        const Watched up = watch_explore(row.state, row.keys, true);
        ASSERT_EQ(up.width, page_width);
        ASSERT_EQ(up.height, 2 * page_height);
        EXPECT_EQ(up.aspect_width * 3, up.aspect_height * 2) << "2:3, two monitors one above the other";
        EXPECT_EQ(wide.width, 2 * page_width);
        // The page is the same, picture after picture, drawn by the same calls
        // through the same points.
        EXPECT_EQ(up.pages, wide.pages);
        EXPECT_EQ(up.calls, wide.calls);
        EXPECT_EQ(up.points, wide.points);

        // The panel's cells are 16 × 14 under the page, and what they show is what they hold.
        EXPECT_EQ(up.cells.columns, 40);
        EXPECT_EQ(up.cells.rows, 25);
        EXPECT_EQ(up.cells.cell_width, 16);
        EXPECT_EQ(up.cells.cell_height, 14);
        EXPECT_EQ(up.cells.left, 0);
        EXPECT_EQ(up.cells.top, page_height);
        // (Rows 16 to 23 are the plan's and the eye's view's: no text is written there.)
        const auto lines = upright_lines(up);
        for (int r = 0; r < 25; ++r)
            EXPECT_EQ(r >= 16 && r < 24 ? std::string(40, ' ') : lines[std::size_t(r)],
                      up.chars.substr(std::size_t(r) * 40, 40))
                << "row " << r;

        // Its numbers are the program's; the plan and the eye's view below them whole.
        const auto numbers = [&](const std::vector<std::string>& ls, const char* name) {
            const auto v = after(ls, name);
            return v.empty() ? std::string("none") : v[0];
        };
        for (const char* name : {"rho", "theta", "phi", "d", "c1", "c2"}) {
            EXPECT_NE(numbers(lines, name), "none") << name;
            EXPECT_EQ(numbers(lines, name), numbers(panel_lines({{}, wide.last, wide.width, {}}), name)) << name;
        }
        for (const char* line : row.says) {
            bool found = false;
            for (const auto& l : lines)
                found = found || l.rfind(line, 0) == 0;
            EXPECT_TRUE(found) << "no line begins \"" << line << "\"";
        }
        EXPECT_NE(lines[24].find("plan: x right, y up"), std::string::npos);
        EXPECT_NE(lines[24].find("eye: ze right ye up"), std::string::npos);
        for (const auto& [left, right] : {std::pair{86, 233}, std::pair{322, 637}}) {
            int frame = 0, edge = 0;
            for (int x = left; x <= right; ++x)
                for (int y : {226, 333}) {
                    ++edge;
                    frame += up.last[std::size_t((page_height + y) * page_width + x)] != 0;
                }
            for (int y = 226; y <= 333; ++y)
                for (int x : {left, right}) {
                    ++edge;
                    frame += up.last[std::size_t((page_height + y) * page_width + x)] != 0;
                }
            EXPECT_EQ(frame, edge) << "the box from x = " << left << " is framed all round";
        }
    }
}

TEST(Upright, TheScreenTurnsEitherWayAndThePanelIsWrittenAgainInItsShape)
{
    const std::vector<std::string> keys{"2", "Tab", "Left", "Left", "PgUp"};
    const Watched wide = watch_explore("", keys, false), up = watch_explore("", keys, true);
    const struct {
        const char* name;
        bool from;
        std::vector<std::pair<int, bool>> turns;
        const Watched& as;
    } table[] = {
        {"turned upright", false, {{2, true}}, up},
        {"turned on its side", true, {{2, false}}, wide},
        {"upright and back", false, {{2, true}, {3, false}}, wide},
        {"told what it is already", true, {{1, true}, {2, true}}, up},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const Watched w = watch_explore("", keys, row.from, row.turns);
        EXPECT_EQ(w.width, row.as.width);
        EXPECT_EQ(w.last, row.as.last) << "the same picture as a run in that shape all along";
        EXPECT_EQ(w.calls, wide.calls);
    }
}

TEST(PointTrace, EveryPointOfTheShowWithItsStagesAsStored)
{
    const std::string path = temp_dir() + "/points";
    std::string why;
    run_program(app::main, {}, open_point_trace(path, why));
    const PointCount n = check_points(path);
    EXPECT_EQ(n.wrong, 0);
    // show_0 projects 10 points a frame, show_1 12, the sphere and the lattice one a pixel.
    EXPECT_EQ(n.moveto, 180 * 4 + 361 * 5);
    EXPECT_EQ(n.lineto, 180 * 6 + 361 * 7);
    EXPECT_EQ(n.putpixel, 198135 + 90 * 1331);
    // The eye changes every frame of the animated scenes; the sphere's, set
    // before every point, is the same eye throughout.
    EXPECT_EQ(n.eyes, 180 + 361 + 1 + 90);
    EXPECT_FALSE(pc::points_traced);  // off again with its machine
}

TEST(PointTrace, ExploreModesPointsToo)
{
    const std::string path = temp_dir() + "/points";
    std::string why;
    run_program(explore::main, typed("4.]"), open_point_trace(path, why));
    const PointCount n = check_points(path);
    EXPECT_EQ(n.wrong, 0);
    EXPECT_EQ(n.putpixel, 1331 * 3);  // the lattice at its start, a frame on, a wider screen
    EXPECT_EQ(n.moveto + n.lineto, 10);  // the first pyramid, first shown
    EXPECT_EQ(n.eyes, 4);
}

}  // namespace
