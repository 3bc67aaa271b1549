// Explore mode against the program it explores: its pictures are the show's,
// and the numbers in its panel are what the pipeline stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <deque>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/main.h"
#include "explore/explore.h"
#include "explore/objects.h"
#include "fixture.h"
#include "outputs/points.h"
#include "pc/console.h"
#include "pc/font.h"
#include "pc/graphics.h"
#include "pc/input.h"
#include "pc/panel.h"
#include "pc/points.h"
#include "scenes/graphmode.h"
#include "scenes/scenes.h"
#include "run.h"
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
    };
    std::vector<Seen> seen;
    std::vector<uint8_t> last;
    int last_width = 0;

    void present(const Picture& p) override
    {
        if (p.text)
            return;
        int red = 0;
        for (int y = 0; y < page_height; ++y)
            for (int x = 0; x < page_width; ++x)
                red += p.pixels[std::size_t(y * p.width + x)] == 12;
        seen.push_back({p.width, digest(p.pixels, p.width), digest(p.pixels, p.width, 12, 15), red});
        last.assign(p.pixels, p.pixels + std::size_t(p.width) * std::size_t(p.height));
        last_width = p.width;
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
    Ran r{k->seen, k->last, k->last_width};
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
        const auto& drawn = machine().pages[std::size_t(machine().active)];
        EXPECT_TRUE(std::equal(page.begin(), page.end(), drawn.begin())) << "not the pixels, in order, in their colours";
        EXPECT_EQ(int(std::count(drawn.begin(), drawn.end(), 12)), red_expected);
    }
}

// --- the panel, read back from the picture ---------------------------------

// The panel's 80 × 25 cells as text, each glyph matched with the font.
std::vector<std::string> panel_lines(const Ran& r)
{
    EXPECT_EQ(r.last_width, 2 * page_width);
    std::vector<std::string> lines;
    for (int row = 0; row < pc::panel_rows; ++row) {
        std::string line;
        for (int col = 0; col < pc::panel_columns; ++col) {
            font::Glyph cell{};
            for (int y = 0; y < font::cell_height; ++y)
                for (int x = 0; x < font::cell_width; ++x)
                    if (r.last[std::size_t((row * font::cell_height + y) * r.last_width + page_width +
                                           col * font::cell_width + x)])
                        cell[std::size_t(y)] |= uint8_t(0x80 >> x);
            char c = '?';
            for (std::size_t g = 0; g < font::ascii.size(); ++g)
                if (font::ascii[g] == cell) {
                    c = char(' ' + g);
                    break;
                }
            line += c;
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
    Ran r{{}, t->last, t->last_width};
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
    machine().next_refresh();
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
    machine().next_refresh();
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
