#include "process/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

const OptionHelp other_options[] = {
    {"--fullscreen", "", "start the window fullscreen (Alt+Enter switches between the two)"},
    {"--scale", "MODE", "how the window scales the picture to 4:3: sharp (whole multiples with sharp pixels, "
                        "then smoothly to the exact size; the default), nearest, or integer (whole multiples "
                        "only, with black bars)"},
    {"--speed", "X", "pace of the animation: 1 is the PC's, 2 twice as fast, max as fast as it goes"},
    {"--keys", "SCRIPT", "a scripted keyboard: N:KEY,... presses KEY just before the N-th key test "
                         "(0: at start); KEY is a character or Esc, Enter, Space, Tab, Backspace, Up, "
                         "Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1 ... F12"},
    {"--trace", "FILE", "write every call of the graphics, console and keyboard services to FILE"},
    {"--frames", "DIR", "write every picture the screen showed as a numbered PNG file in DIR"},
    {"--record", "FILE", "record what the screen showed as an animated GIF"},
    {"--explore", "", "explore mode: drive the eye around the scenes' objects yourself and watch every number of "
                      "the viewing pipeline follow"},
    {"--trace-points", "FILE", "write every point the program projects to FILE: world, eye, screen and pixel "
                               "coordinates, and the eye whenever it changes"},
    {"--tty-graphics", "HOW", "how the terminal draws the scenes: auto (ask the terminal), sixel, kitty, braille "
                              "or ascii"},
    {"--help", "", "show this help and exit"},
    {"--version", "", "show the version and exit"},
};

const Display* display_for(std::string_view option)
{
    for (const auto& d : displays)
        if (d.option == option)
            return &d;
    return nullptr;
}

bool takes_value(std::string_view name)
{
    for (const auto& o : other_options)
        if (o.name == name)
            return !o.value.empty();
    return false;
}

std::optional<double> parse_speed(std::string_view s)
{
    if (s == "max")
        return 0.0;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v <= 0)
        return std::nullopt;
    return v;
}

std::optional<DisplaySettings::Scale> parse_scale(std::string_view s)
{
    using Scale = DisplaySettings::Scale;
    if (s == "sharp")
        return Scale::sharp;
    if (s == "nearest")
        return Scale::nearest;
    if (s == "integer")
        return Scale::integer;
    return std::nullopt;
}

}  // namespace

std::variant<std::vector<ScriptedKey>, std::string> parse_script(std::string_view script)
{
    std::vector<ScriptedKey> keys;
    if (script.empty())
        return keys;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = script.find(',', start);
        std::string_view item = script.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                      : comma - start);
        std::size_t colon = item.find(':');
        auto bad = [&](std::string_view why) { return "bad key \"" + std::string(item) + "\": " + std::string(why); };
        if (colon == std::string_view::npos || colon == 0)
            return bad("expected N:KEY");
        int64_t n = 0;
        auto [end, ec] = std::from_chars(item.data(), item.data() + colon, n);
        if (ec != std::errc() || end != item.data() + colon || n < 0)
            return bad("N must be a whole number, 0 or more");
        auto key = keys::by_name(item.substr(colon + 1));
        if (!key)
            return bad("unknown key name");
        if (!keys.empty() && n < keys.back().before_test)
            return bad("keys must come in the order of N");
        keys.push_back({n, *key});
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return keys;
}

std::variant<Options, std::string> parse_options(int argc, const char* const* argv)
{
    Options o;
    int chosen = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            if (!takes_value(arg))
                return "option " + std::string(arg) + " takes no value";
        } else if (takes_value(arg)) {
            if (i + 1 >= argc)
                return "option " + std::string(arg) + " needs a value";
            value = argv[++i];
        }
        if (arg == "--help") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (const Display* d = display_for(arg)) {
            ++chosen;
            o.display = d;
        } else if (arg == "--fullscreen") {
            o.settings.fullscreen = true;
        } else if (arg == "--scale") {
            auto scale = parse_scale(value);
            if (!scale)
                return "--scale takes sharp, nearest or integer, not \"" + std::string(value) + "\"";
            o.settings.scale = *scale;
        } else if (arg == "--speed") {
            o.speed = parse_speed(value);
            if (!o.speed)
                return "--speed takes a number above 0, or max, not \"" + std::string(value) + "\"";
        } else if (arg == "--keys") {
            auto parsed = parse_script(value);
            if (auto* why = std::get_if<std::string>(&parsed))
                return "--keys: " + *why;
            o.script = std::get<std::vector<ScriptedKey>>(std::move(parsed));
        } else if (arg == "--explore") {
            o.explore = true;
        } else if (arg == "--tty-graphics") {
            constexpr std::pair<std::string_view, TerminalGraphics> ways[] = {
                {"auto", TerminalGraphics::automatic}, {"sixel", TerminalGraphics::sixel},
                {"kitty", TerminalGraphics::kitty},    {"braille", TerminalGraphics::braille},
                {"ascii", TerminalGraphics::ascii}};
            auto way = std::find_if(std::begin(ways), std::end(ways), [&](const auto& w) { return w.first == value; });
            if (way == std::end(ways))
                return "--tty-graphics takes auto, sixel, kitty, braille or ascii, not \"" + std::string(value) + "\"";
            o.settings.terminal_graphics = way->second;
        } else if (arg == "--trace" || arg == "--frames" || arg == "--record" || arg == "--trace-points") {
            if (value.empty())
                return "option " + std::string(arg) + " needs a value";
            (arg == "--trace" ? o.trace : arg == "--frames" ? o.frames : arg == "--record" ? o.record : o.trace_points) =
                value;
        } else {
            return "unknown option " + std::string(arg);
        }
    }
    if (chosen > 1) {
        std::string all;
        for (std::size_t i = 0; i < displays.size(); ++i)
            all += (i == 0 ? "" : i + 1 == displays.size() ? " and " : ", ") + std::string(displays[i].option);
        return "choose one of " + all;
    }
    return o;
}

std::vector<OptionHelp> option_help()
{
    std::vector<OptionHelp> all;
    for (const auto& d : displays)
        all.push_back({d.option, "", d.help});
    all.insert(all.end(), std::begin(other_options), std::end(other_options));
    return all;
}

namespace {

// `text` folded at words into lines of at most `width` columns, each line
// after the first indented by `indent`, the first starting at `start`.
std::string folded(std::string_view text, std::size_t start, std::size_t indent, std::size_t width = 79)
{
    std::string out;
    std::size_t column = start;
    bool first = true;
    while (!text.empty()) {
        std::size_t space = text.find(' ');
        std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        if (!first && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        first = false;
    }
    return out + "\n";
}

}  // namespace

std::string usage_text()
{
    constexpr std::size_t column = 18;
    std::string s = "usage: vantrel [OPTION]...\n" + folded(summary_text, 0, 0) + folded(keys_text, 0, 0) + "\n";
    for (const auto& o : option_help()) {
        std::string left = "  " + std::string(o.name);
        if (!o.value.empty())
            left += " " + std::string(o.value);
        s += left;
        s += left.size() < column ? std::string(column - left.size(), ' ') : "\n" + std::string(column, ' ');
        s += folded(o.text, column, column);
    }
    return s + "\nExit status: " + folded(exit_status_text, 13, 0);
}
