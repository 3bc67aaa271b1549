// Explore mode's state as text, and values typed in: everything from outside
// is checked before it is taken, and a value that will not do changes nothing.
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "decimal/shortest.h"
#include "explore/state.h"

namespace explore {

namespace {

// State keeps the value a setting started from and a count of steps, and these factors turn the
// two into the current value. No rounding builds up from step to step, and a count back at 0 gives
// the starting value exactly.
constexpr double nearer_by = 1.1;  // a key or a wheel step
constexpr double wider_by = 1.25;  // a step of the screen distance

std::string shown(float v) { return plain(v); }

// The shortest text that reads back as v.
std::string exact(float v)
{
    char s[decimal::most_chars];
    return std::string(s, decimal::shortest(s, v));
}

// A whole number of at most nine digits, with an optional sign.
std::optional<int> read_int(std::string_view t)
{
    std::size_t i = t.size() > 0 && (t[0] == '-' || t[0] == '+') ? 1 : 0;
    // Nine digits reach 999999999 at most, which fits an int, so the sum below cannot overflow.
    // The same line refuses an empty text and a sign on its own.
    if (t.size() == i || t.size() - i > 9)
        return std::nullopt;
    int v = 0;
    for (std::size_t k = i; k < t.size(); ++k) {
        if (t[k] < '0' || t[k] > '9')
            return std::nullopt;
        v = v * 10 + (t[k] - '0');
    }
    return t[0] == '-' ? -v : v;
}

std::string range(const char* name, float lo, float hi, const char* hi_word = "to")
{
    return std::string(name) + " takes " + shown(lo) + " " + hi_word + " " + shown(hi);
}

// Each of the settings a learner may give, checked; empty when it will do.
std::string check_rho(float v) { return v >= least_rho && v <= most_rho ? "" : range("rho", least_rho, most_rho); }
// An angle outside the range is refused, not wrapped: -30 does not become 330.
std::string check_theta(float v) { return v >= 0 && v < 360 ? "" : "theta takes 0 to 360, 360 not included"; }
std::string check_phi(float v) { return v >= 0 && v <= 180 ? "" : range("phi", 0, 180); }
std::string check_d(float v) { return v >= least_d && v <= most_d ? "" : range("d", least_d, most_d); }

}  // namespace

std::string plain(float v)
{
    // The size test also guards the cast: infinity equals its own trunc but fails here, and a NaN
    // is not equal to itself, so neither reaches int64_t.
    if (v == std::trunc(v) && std::fabs(v) < 1e9f)
        return std::to_string(int64_t(v));
    char s[decimal::most_chars];
    return std::string(s, decimal::shortest(s, v));
}

// A negative count moves the eye away: from 10, one step nearer gives about 9.09 and -1 gives 11.
// The power is taken in double and rounded to float once.
float rho_of(float path_rho, int nearer) { return float(double(path_rho) / std::pow(nearer_by, nearer)); }
// From 50, two steps wider give 50 · 1.5625 = 78.125.
float d_of(float start_d, int wider) { return float(double(start_d) * std::pow(wider_by, wider)); }

bool read_float(std::string_view t, float& v)
{
    // The C library reads more than a person types (hexadecimal, "inf",
    // spaces): only digits, a point and an exponent get to it.
    std::size_t i = 0;
    // Moves i past a run of digits and returns how many there were, so the caller can tell an
    // empty run from a present one.
    auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        ++i;
    std::size_t mantissa = digits();
    if (i < t.size() && t[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." and "-" do
    // not.
    if (mantissa == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    if (i != t.size())
        return false;
    // strtof reads up to a terminating zero, which a string_view need not have, hence the copy.
    const std::string text(t);
    const float read = std::strtof(text.c_str(), nullptr);
    // A well-formed text can still be too large: "1e39" comes back as infinity. v is written only
    // after this test.
    if (!std::isfinite(read))
        return false;
    v = read;
    return true;
}

// Writes what read_state needs to rebuild the view and leaves out values it fills in itself.
// Object, frame and point count from 0 in State and from 1 in the text, so a default State gives
// "o1,f1".
std::string state_text(const State& s)
{
    std::string t = "o" + std::to_string(s.object + 1) + ",f" + std::to_string(s.frame + 1);
    // On the path the frame says where the eye is; off it, the eye is given.
    if (!s.on_path) {
        // The starting rho and the steps go out separately, not the resulting eye.rho, so that the
        // reader can step on or back from the same start.
        t += ",r" + exact(s.path_rho);
        if (s.nearer != 0)
            t += ",n" + std::to_string(s.nearer);
        t += ",t" + exact(s.eye.theta) + ",p" + exact(s.eye.phi);
    }
    if (s.start_d != opened_d || s.wider != 0)
        t += ",d" + exact(s.start_d);
    if (s.wider != 0)
        t += ",w" + std::to_string(s.wider);
    if (s.picked >= 0)
        t += ",k" + std::to_string(s.picked + 1);
    if (s.behind_colour != 12)
        t += ",b" + std::to_string(s.behind_colour);
    // The stage is written only along with a point, because read_state refuses s without k.
    if (s.picked >= 0 && s.stage != 0)
        t += ",s" + std::to_string(s.stage);
    return t;
}

// Works in two passes: the text is first split into a table by letter, then the fields are checked
// in a fixed order, whatever order they were written in. The object comes first because it sets
// how many frames and points there are.
std::string read_state(std::string_view text, State& s)
{
    const std::string whole = "explore state '" + std::string(text.substr(0, 60)) + (text.size() > 60 ? "...'" : "'");
    if (text.size() > 200)
        return whole + ": longer than any state";
    // The fields by their letter, each once.
    std::string_view field[26];
    bool seen[26] = {};
    // The bound is <= so that an empty text or a trailing comma still yields one empty field,
    // which is refused. After the last field, at is size + 1 and the loop ends.
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t comma = text.find(',', at);
        if (comma == std::string_view::npos)
            comma = text.size();
        const std::string_view f = text.substr(at, comma - at);
        if (f.empty() || f[0] < 'a' || f[0] > 'z' || std::string_view("ofrntpdwkbs").find(f[0]) == std::string_view::npos)
            return whole + ": '" + std::string(f) + "' is not one of its fields (o f r n t p d w k b s and a value)";
        const int letter = f[0] - 'a';
        if (seen[letter])
            return whole + ": '" + std::string(1, f[0]) + "' is given twice";
        seen[letter] = true;
        field[letter] = f.substr(1);
        at = comma + 1;
    }
    auto has = [&](char c) { return seen[c - 'a']; };
    auto value = [&](char c) { return field[c - 'a']; };
    auto bad = [&](char c, const std::string& why) {
        return whole + ": " + std::string(1, c) + std::string(value(c)) + ": " + why;
    };
    // Returns an empty string on success and the message otherwise; out is written only on
    // success. The callers chain on that.
    auto whole_number = [&](char c, int lo, int hi, const char* what, int& out) -> std::string {
        const auto v = read_int(value(c));
        if (!v || *v < lo || *v > hi)
            return bad(c, std::string(what) + " takes " + std::to_string(lo) + " to " + std::to_string(hi));
        out = *v;
        return "";
    };
    auto real = [&](char c, std::string (*check)(float), float& out) -> std::string {
        float v = 0;
        if (!read_float(value(c), v))
            return bad(c, "not a number a float holds");
        if (std::string why = check(v); !why.empty())
            return bad(c, why);
        out = v;
        return "";
    };

    // Everything is built in a copy, so an early return leaves s as it was. What the text does not
    // carry, such as help and the typed line, passes through from s.
    State n = s;
    if (!has('o') || !has('f'))
        return whole + ": the object (o) and the frame (f) are needed";
    std::string why;
    if (!(why = whole_number('o', 1, 4, "the object", n.object)).empty())
        return why;
    --n.object;
    const Object& o = object(n.object);
    if (!(why = whole_number('f', 1, int(o.frames.size()), "its frame", n.frame)).empty())
        return why;
    --n.frame;
    // The frame's eye is taken first, as a whole; off the path, its rho, theta and phi are then
    // replaced.
    n.eye = o.frames[std::size_t(n.frame)].eye;
    n.path_rho = n.eye.rho;
    n.nearer = 0;
    n.on_path = !has('r') && !has('t') && !has('p');
    if (!n.on_path) {
        if (!has('r') || !has('t') || !has('p'))
            return whole + ": an eye off the path takes rho, theta and phi (r, t, p)";
        if (!(why = real('r', check_rho, n.path_rho)).empty() || !(why = real('t', check_theta, n.eye.theta)).empty() ||
            !(why = real('p', check_phi, n.eye.phi)).empty())
            return why;
        if (has('n') && !(why = whole_number('n', -1000, 1000, "n", n.nearer)).empty())
            return why;
        n.eye.rho = rho_of(n.path_rho, n.nearer);
        // An r within its limits can still be stepped out of them: r100000 with n-1 gives 110000.
        // Without n, rho is the r already checked, so a failure here has an n to quote.
        if (!check_rho(n.eye.rho).empty())
            return bad('n', "takes rho to " + shown(n.eye.rho) + ", and " + check_rho(n.eye.rho));
    } else if (has('n')) {
        return whole + ": n, steps nearer, belongs to an eye off the path";
    }
    n.start_d = opened_d;
    n.wider = 0;
    if (has('d') && !(why = real('d', check_d, n.start_d)).empty())
        return why;
    if (has('w') && !(why = whole_number('w', -1000, 1000, "w", n.wider)).empty())
        return why;
    // Checked again after the steps, as for rho: d50 with w24 comes to about 10588, past the 10000
    // allowed.
    if (!check_d(d_of(n.start_d, n.wider)).empty())
        return bad('w', "takes d to " + shown(d_of(n.start_d, n.wider)) + ", and " + check_d(d_of(n.start_d, n.wider)));
    // Fields left out go back to their defaults here instead of keeping what s held, so the same
    // text gives the same view whatever was on the screen before.
    n.picked = -1;
    if (has('k')) {
        if (!(why = whole_number('k', 1, int(o.points.size()), "the point", n.picked)).empty())
            return why;
        --n.picked;
    }
    n.behind_colour = 12;
    // Compared as text, not as a number, so "012" and "+12" are refused.
    if (has('b') && value('b') != "12") {
        if (value('b') != "15")
            return bad('b', "the colour behind the eye is 12 (light red) or 15 (as the show)");
        n.behind_colour = 15;
    }
    n.playing = false;
    n.stage = 0;
    if (has('s')) {
        if (!has('k'))
            return whole + ": a stage (s) belongs to a picked point (k)";
        if (!(why = whole_number('s', 0, 3, "the stage", n.stage)).empty())
            return why;
    }
    // The only write to s, reached once every field has passed.
    s = n;
    return "";
}

std::string take_typed(std::string_view line, State& s)
{
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < line.size();) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        // Without another space, find gives npos and min turns it into the end of the line.
        // Trailing spaces leave end equal to at, so no empty word is added.
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end;
    }
    if (words.empty())
        return "nothing typed: type a name and a value, as in: rho 2.5";
    const std::string name(words[0]);
    const bool known = name == "rho" || name == "theta" || name == "phi" || name == "d" || name == "point";
    if (!known)
        return "'" + name.substr(0, 20) + "' is none of rho, theta, phi, d, point";
    if (words.size() != 2)
        return name + " takes one value, as in: " + (name == "point" ? "point 12" : name + " 30");
    const std::string text(words[1]);
    if (name == "point") {
        const auto v = read_int(words[1]);
        const int n = int(object(s.object).points.size());
        if (!v || *v < 1 || *v > n)
            return "point takes a whole number from 1 to " + std::to_string(n) + ", not " + text.substr(0, 20);
        s.picked = *v - 1;
        return "";
    }
    float v = 0;
    if (!read_float(words[1], v))
        return "'" + text.substr(0, 20) + "' is not a number a float holds";
    // The last branch can only be d: unknown names were refused above and point has already
    // returned.
    const std::string why = name == "rho" ? check_rho(v) : name == "theta" ? check_theta(v)
                            : name == "phi" ? check_phi(v) : check_d(v);
    if (!why.empty())
        return why + ", not " + text.substr(0, 20);
    // The screen distance is independent of the eye, so this returns before the lines that take
    // the eye off the path and stop the playing.
    if (name == "d") {
        s.start_d = v;
        s.wider = 0;
        return "";
    }
    if (name == "rho") {
        // The typed rho becomes the new start for steps, and the old count is dropped; otherwise
        // rho_of would apply it to the new value.
        s.path_rho = v;
        s.nearer = 0;
    } else if (name == "theta") {
        s.eye.theta = v;
    } else {
        s.eye.phi = v;
    }
    // With on_path off, state_text writes the eye out as r, t and p, since the frame alone no
    // longer says where it is.
    s.on_path = false;
    s.playing = false;
    return "";
}

}  // namespace explore
