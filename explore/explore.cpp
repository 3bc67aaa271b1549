// Explore mode: the program's own pipeline under the user's hand. The eye
// turns, comes nearer and goes farther; the scene's own eye path plays or
// steps; a picked point shows its way from the world to the pixel.
#include "explore/explore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "explore/state.h"
#include "pc/console.h"
#include "pc/graphics.h"
#include "pc/input.h"
#include "pc/panel.h"
#include "scenes/graphmode.h"
#include "view/viewing.h"

namespace explore {

namespace {

constexpr double turn_step = 5;     // degrees a key turns the eye
constexpr double drag_turn = 0.5;   // degrees a pixel of drag turns it
constexpr int behind_colour = 12;   // light red
constexpr std::size_t longest_typed = 40;

// Where explore mode opens: the first pyramid seen whole, from in front.
// The scene's own start, inside it, is R away.
constexpr Eye first_eye{40, 30, 60};

State st;

// Where a press of the main button began, and the drag since.
struct Hold {
    bool held = false;
    bool dragged = false;
    int from_x = 0, from_y = 0, last_x = 0, last_y = 0;
};
Hold hold;

void set_rho() { st.eye.rho = rho_of(st.path_rho, st.nearer); }
void set_d() { d = d_of(st.start_d, st.wider); }

int last_frame() { return int(object(st.object).frames.size()) - 1; }

void to_frame(int f)
{
    st.frame = std::clamp(f, 0, last_frame());
    st.eye = object(st.object).frames[std::size_t(st.frame)].eye;
    st.path_rho = st.eye.rho;
    st.nearer = 0;
    st.on_path = true;
}

// Object n with the eye where its scene starts, as the scene opens graphics.
void start(int n)
{
    st.object = n;
    st.picked = -1;
    st.stage = 0;
    st.playing = false;
    st.start_d = opened_d;
    st.wider = 0;
    set_d();
    to_frame(0);
}

void leave_path()
{
    st.on_path = false;
    st.playing = false;
}

void turn(double by_theta, double by_phi)
{
    if (by_theta != 0) {
        float theta = float(double(st.eye.theta) + by_theta);
        if (theta >= 360)
            theta = float(double(theta) - 360);
        else if (theta < 0)
            theta = float(double(theta) + 360);
        st.eye.theta = theta;
    }
    if (by_phi != 0)
        st.eye.phi = std::clamp(float(double(st.eye.phi) + by_phi), 0.0f, 180.0f);
    leave_path();
}

std::string shown(float v) { return plain(v); }

void come_nearer(int steps)
{
    // The wheel's steps come from outside: counted within what rho can take.
    const int64_t to = int64_t(st.nearer) + steps;
    const float rho = std::abs(to) > 100000 ? 0 : rho_of(st.path_rho, int(to));
    if (!(rho >= least_rho && rho <= most_rho)) {
        st.said = "rho is kept within " + shown(least_rho) + " to " + shown(most_rho) + ": it stays " +
                  shown(st.eye.rho);
        return;
    }
    st.nearer = int(to);
    set_rho();
    leave_path();
}

void widen(int steps)
{
    const float to = d_of(st.start_d, st.wider + steps);
    if (!(to >= least_d && to <= most_d)) {
        st.said = "d is kept within " + shown(least_d) + " to " + shown(most_d) + ", where it means a screen";
        return;
    }
    st.wider += steps;
    set_d();
}

void draw_picture()
{
    coeff(st.eye.rho, st.eye.theta, st.eye.phi);
    pc::setfillstyle(1, 0);
    pc::bar(0, 0, 639, 349);
    st.behind_points = draw(st.object, st.behind_colour);
    // The state rides on its own line after the words, so the page can keep
    // its address where the learner is without a second way out.
    pc::describe("Explore mode: the " + std::string(object(st.object).name) + "; the eye at rho " +
                 shown(st.eye.rho) + ", theta " + shown(st.eye.theta) + ", phi " + shown(st.eye.phi) + "\n" +
                 state_text(st));
    if (st.picked < 0)
        return;
    // A square around the picked point's pixel, where the program put it.
    const Stages t = follow(object(st.object).points[std::size_t(st.picked)]);
    if (t.off)
        return;
    for (int k = -3; k <= 3; ++k) {
        pc::mark_pixel(int16_t(t.x + k), int16_t(t.y - 3), 14);
        pc::mark_pixel(int16_t(t.x + k), int16_t(t.y + 3), 14);
        pc::mark_pixel(int16_t(t.x - 3), int16_t(t.y + k), 14);
        pc::mark_pixel(int16_t(t.x + 3), int16_t(t.y + k), 14);
    }
}

// The point whose pixel is nearest to (x, y) as seen (pixels are taller than
// wide); of points on the same pixel, the one nearest in front of the eye.
int nearest(int x, int y)
{
    coeff(st.eye.rho, st.eye.theta, st.eye.phi);
    const auto& points = object(st.object).points;
    int best = -1;
    double best_distance = std::numeric_limits<double>::infinity();
    float best_depth = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Stages t = follow(points[i]);
        const double dx = t.x - x, dy = (t.y - y) * 48.0 / 35.0;
        const double distance = dx * dx + dy * dy;
        const bool nearer_in_front = t.ze >= 0 && (best_depth < 0 || t.ze < best_depth);
        if (distance < best_distance || (distance == best_distance && nearer_in_front)) {
            best = int(i);
            best_distance = distance;
            best_depth = t.ze;
        }
    }
    return best;
}

// Tab: a pyramid's vertices in turn. A cloud's points that the program does
// something unexpected with: first those that wrap beyond 16 bits, then
// those behind the eye, then those off the screen (all of them when none is).
void next_point(int direction)
{
    const auto& o = object(st.object);
    const int n = int(o.points.size());
    std::vector<int> order;
    if (o.cloud) {
        coeff(st.eye.rho, st.eye.theta, st.eye.phi);
        std::vector<int> rank(std::size_t(n), -1);
        for (int i = 0; i < n; ++i) {
            const Stages t = follow(o.points[std::size_t(i)]);
            rank[std::size_t(i)] = t.wrapped ? 0 : t.behind ? 1 : t.off ? 2 : -1;
        }
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < n; ++i)
                if (rank[std::size_t(i)] == r)
                    order.push_back(i);
    }
    if (order.empty()) {
        st.picked = st.picked < 0 ? (direction > 0 ? 0 : n - 1) : (st.picked + direction + n) % n;
        return;
    }
    const auto at = std::find(order.begin(), order.end(), st.picked);
    const int m = int(order.size());
    if (at == order.end())
        st.picked = order[std::size_t(direction > 0 ? 0 : m - 1)];
    else
        st.picked = order[std::size_t((int(at - order.begin()) + direction + m) % m)];
}

struct Redraw {
    bool picture = false;
    bool numbers = false;
    void all() { picture = numbers = true; }
};

void (*print)(const std::string& line) = nullptr;

// A key while the prompt is open: the line grows, shrinks, is taken or dropped.
void type(int ascii, Redraw& redraw)
{
    if (ascii == 27) {
        st.prompting = false;
    } else if (ascii == '\b') {
        if (!st.typed.empty())
            st.typed.pop_back();
    } else if (ascii == '\r') {
        st.prompting = false;
        st.said = take_typed(st.typed, st);
        if (st.said.empty()) {
            set_rho();
            set_d();
            redraw.all();
        }
    } else if (ascii >= ' ' && ascii <= '~') {
        if (st.typed.size() < longest_typed)
            st.typed += char(ascii);
        else
            st.said = "a value is at most " + std::to_string(longest_typed) + " characters";
    }
}

// A key as the BIOS gives it: the scan code high, the character low. False
// for the keys that leave.
bool key(int k, Redraw& redraw)
{
    const int ascii = k & 0xff, scan = k >> 8;
    st.said.clear();
    redraw.numbers = true;
    if (st.help) {
        // The key that closes the help does nothing else: Esc must not end the mode.
        st.help = false;
        return true;
    }
    if (st.prompting) {
        type(ascii, redraw);
        return true;
    }
    if (ascii == 0) {
        switch (scan) {
        case 75:  // Left
            turn(turn_step, 0);
            break;
        case 77:  // Right
            turn(-turn_step, 0);
            break;
        case 72:  // Up
            turn(0, -turn_step);
            break;
        case 80:  // Down
            turn(0, turn_step);
            break;
        case 73:  // PgUp
            come_nearer(1);
            break;
        case 81:  // PgDn
            come_nearer(-1);
            break;
        case 15:  // Shift+Tab
            next_point(-1);
            break;
        case 59:  // F1
            st.help = true;
            return true;
        default:
            return true;
        }
        redraw.all();
        return true;
    }
    switch (ascii) {
    case 27:
    case 'q':
    case 'Q':
        return false;
    case '1':
    case '2':
    case '3':
    case '4':
        start(ascii - '1');
        break;
    case '+':
        come_nearer(1);
        break;
    // These change the panel only.
    case '=':
        st.prompting = true;
        st.typed.clear();
        return true;
    case '\r':
        if (st.picked < 0)
            st.said = "Enter steps a picked point: pick one first (Tab, or a click)";
        else
            st.stage = (st.stage + 1) % 4;
        return true;
    case '?':
        st.help = true;
        return true;
    case 'p':
    case 'P':
        if (print)
            print(state_text(st));
        return true;
    case '-':
    case '_':
        come_nearer(-1);
        break;
    case '[':
    case '{':
        widen(-1);
        break;
    case ']':
    case '}':
        widen(1);
        break;
    case 'r':
    case 'R':
        start(st.object);
        break;
    case ' ':
        if (st.playing) {
            st.playing = false;
        } else if (last_frame() > 0) {
            to_frame(st.frame == last_frame() ? 0 : st.frame);
            st.playing = true;
        }
        break;
    case ',':
    case '<':
        to_frame(st.frame - (st.on_path ? 1 : 0));
        st.playing = false;
        break;
    case '.':
    case '>':
        to_frame(st.frame + (st.on_path ? 1 : 0));
        st.playing = false;
        break;
    case '\t':
        next_point(1);
        break;
    case 'b':
    case 'B':
        st.behind_colour = st.behind_colour == 15 ? behind_colour : 15;
        break;
    default:
        return true;
    }
    redraw.all();
    return true;
}

// A drag turns the eye as if it held the object: the part under the pointer
// goes with it. A click, which moves the pointer by at most two pixels, picks
// the point nearest to it. The wheel comes nearer and goes farther.
void pointer(const pc::PointerEvent& e, Redraw& redraw)
{
    if (e.wheel) {
        if (e.steps != 0) {
            come_nearer(e.steps);
            redraw.all();
        }
        return;
    }
    const bool down = e.buttons & 1;
    if (down && !hold.held) {
        hold = {true, false, e.x, e.y, e.x, e.y};
        return;
    }
    if (!hold.held)
        return;
    if (!hold.dragged && (std::abs(e.x - hold.from_x) > 2 || std::abs(e.y - hold.from_y) > 2))
        hold.dragged = true;
    if (hold.dragged && (e.x != hold.last_x || e.y != hold.last_y)) {
        turn(-(e.x - hold.last_x) * drag_turn, (e.y - hold.last_y) * drag_turn);
        redraw.all();
    }
    if (hold.dragged) {
        hold.last_x = e.x;
        hold.last_y = e.y;
    }
    if (!down) {
        hold.held = false;
        if (!hold.dragged && e.x >= 0 && e.x < 640 && e.y >= 0 && e.y < 350) {
            st.picked = nearest(e.x, e.y);
            redraw.all();
        }
    }
}

}  // namespace

// Not inlined into the process's main: the show's own work is inlined there,
// and the compiler's budget for one function is not to be shared with this.
std::string check_state(std::string_view state)
{
    State s;
    return read_state(state, s);
}

[[gnu::noinline]] void main(std::string_view state, void (*print_state)(const std::string& line))
{
    opengraph();
    pc::open_panel();
    st = State{};
    hold = {};
    print = print_state;
    start(0);
    if (state.empty() || !read_state(state, st).empty()) {
        st.eye = first_eye;
        st.path_rho = first_eye.rho;
        st.on_path = false;
    }
    set_rho();
    set_d();
    Redraw redraw;
    redraw.all();
    for (;;) {
        if (redraw.picture)
            draw_picture();
        if (redraw.picture || redraw.numbers)
            draw_panel(st);
        redraw = {};
        // On the screen from the next refresh; then, unless a path plays,
        // nothing happens until the user does something.
        pc::wait_retrace();
        if (!st.playing && !pc::wait_input())
            break;
        pc::PointerEvent e;
        while (pc::pointer_event(e))
            pointer(e, redraw);
        // The screen turned: the same numbers in the panel's other shape.
        if (pc::panel_turned())
            redraw.numbers = true;
        // One key a picture: each shows what it did.
        const bool playing = st.playing;
        if (pc::keystroke_waiting() && !key(pc::read_keystroke(), redraw))
            break;
        if (st.playing && playing) {
            to_frame(st.frame + 1);
            st.playing = st.frame < last_frame();
            redraw.all();
        }
    }
    pc::closegraph();
}

void main() { main({}, nullptr); }

}  // namespace explore
