/*
 * Turns the command line into an Options value or a message, and writes the help text from the
 * same table. option_table() puts the displays' rows before other_options, and parse_options()
 * builds getopt_long's tables from those rows and hands each option's value to its row's take
 * function. A take function answers with an empty string when it is content; the first message
 * ends the parse, and the half-filled Options is dropped. Rules between --explore, --scene, --loop
 * and --upright wait until every word is read, so the order of those options does not matter.
 */
#include "process/options.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "explore/explore.h"
#include "explore/keys.h"

namespace {

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// A number as C writes it: digits with an optional point and exponent.
// (Not std::from_chars: the browser build's standard library has no
// floating-point one. The options are read before anything sets a locale,
// so strtod reads a point.)
std::optional<double> decimal(std::string_view s)
{
    // The steps below share i, each moving it past what it recognises. For "-1.5e3" they take the
    // sign, "1", the point, "5" and "e3", and i ends at 6, the size.
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < s.size() && s[i] == '-')
        ++i;
    // Counts the digits on both sides of the point together, so "5." and ".5" pass while "." and
    // "-" do not.
    std::size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return std::nullopt;
    }
    // Whatever is left over spoils the number. This scan is stricter than strtod, which would also
    // take leading spaces, hexadecimal, "inf" and "nan".
    if (i != s.size())
        return std::nullopt;
    // strtod needs a terminating null, which a string_view does not promise.
    const std::string text(s);
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // look like a new one.
    errno = 0;
    const double v = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE)
        return std::nullopt;  // too large, or too small to hold
    return v;
}

// A pace the clock can keep, or nothing.
std::optional<double> parse_speed(std::string_view s)
{
    // 0 is how Options::speed says "as fast as it goes"; a typed number has to pass the range
    // check below instead.
    if (s == "max")
        return 0.0;
    const std::optional<double> v = decimal(s);
    // Both limits are themselves allowed. Testing !v first keeps *v from being read when there is
    // no number.
    if (!v || !(*v >= pc::timing::slowest_speed && *v <= pc::timing::fastest_speed))
        return std::nullopt;
    return v;
}

bool ends_with_gif(std::string_view name)
{
    // Without this, size() - 4 would wrap around for a short name and substr would throw.
    if (name.size() < 4)
        return false;
    std::string end(name.substr(name.size() - 4));
    // Lower-cases a copy, so "SHOW.GIF" passes too. The unsigned char parameter keeps bytes above
    // 0x7f from reaching tolower as negative numbers, which it does not accept.
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return end == ".gif";
}

// The options besides the displays', in the order --help lists them.
const OptionSpec other_options[] = {
    {"--fullscreen", 0, "", "start the window fullscreen (Alt+Enter switches between the two)",
     [](Options& o, std::string_view) -> std::string {
         o.settings.fullscreen = true;
         return "";
     }},
    {"--scale", 0, "MODE",
     "how the window scales the picture to 4:3: sharp (whole multiples with sharp pixels, then smoothly to the "
     "exact size; the default), nearest, or integer (whole multiples only, with black bars)",
     [](Options& o, std::string_view v) -> std::string {
         constexpr std::pair<std::string_view, DisplaySettings::Scale> ways[] = {
             {"sharp", DisplaySettings::Scale::sharp},
             {"nearest", DisplaySettings::Scale::nearest},
             {"integer", DisplaySettings::Scale::integer}};
         // The match is exact, case included; a miss leaves the setting as it was.
         const auto way = std::find_if(std::begin(ways), std::end(ways), [&](const auto& w) { return w.first == v; });
         if (way == std::end(ways))
             return "option '--scale' takes sharp, nearest or integer, not " + quoted(v);
         o.settings.scale = way->second;
         return "";
     }},
    {"--speed", 0, "X", "pace of the animation, from 0.01 to 1000: 1 is the PC's, 2 twice as fast; max as fast as it goes",
     [](Options& o, std::string_view v) -> std::string {
         // A refused value leaves o.speed empty, and that emptiness is what selects the message on
         // the next line.
         o.speed = parse_speed(v);
         return o.speed ? "" : "option '--speed' takes a number from 0.01 to 1000, or max, not " + quoted(v);
     }},
    {"--keys", 0, "SCRIPT",
     "a scripted keyboard: N:KEY,... presses KEY just before the N-th key test (0: at start); KEY is a "
     "character or Esc, Enter, Space, Tab, Backspace, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, "
     "F1 ... F12",
     [](Options& o, std::string_view v) -> std::string {
         // An empty value is accepted: o.script then holds an empty list, which differs from
         // holding none.
         auto parsed = parse_script(v);
         if (auto* why = std::get_if<std::string>(&parsed))
             return "option '--keys': " + *why;
         o.script = std::get<std::vector<pc::ScriptedKey>>(std::move(parsed));
         return "";
     }},
    {"--trace", 0, "FILE", "write every call of the graphics, console and keyboard services to FILE",
     [](Options& o, std::string_view v) -> std::string {
         // An empty name is refused because an empty field already means that no trace was asked
         // for.
         o.trace = v;
         return v.empty() ? "option '--trace' needs a value" : "";
     }},
    {"--frames", 0, "DIR",
     "write every picture the screen showed as a PNG file in DIR, named by the refresh it was shown at, and "
     "frames.ffconcat, the list of them with how long each stayed, for ffmpeg -safe 0 -f concat",
     [](Options& o, std::string_view v) -> std::string {
         o.frames = v;
         return v.empty() ? "option '--frames' needs a value" : "";
     }},
    {"--record", 0, "FILE.gif", "record what the screen showed as an animated GIF",
     [](Options& o, std::string_view v) -> std::string {
         // This turns away an empty name as well, being shorter than the ending.
         if (!ends_with_gif(v))
             return "option '--record' takes a file name ending in .gif, not " + quoted(v);
         o.record = v;
         return "";
     }},
    {"--scene", 0, "N", "start the show at scene N, 1 to 4, after its title page",
     [](Options& o, std::string_view v) -> std::string {
         // The length is tested first, so v[0] is not read from an empty value, and "12" or "04"
         // is refused.
         if (v.size() != 1 || v[0] < '1' || v[0] > '4')
             return "option '--scene' takes a scene from 1 to 4, not " + quoted(v);
         o.scene = v[0] - '0';
         return "";
     }},
    {"--loop", 0, "", "play the show again from its title page, until the run is ended",
     [](Options& o, std::string_view) -> std::string {
         o.loop = true;
         return "";
     }},
    {"--explore", 0, "STATE",
     "explore mode: drive the eye around the scenes' objects yourself and watch every number of the viewing "
     "pipeline follow; from STATE, as its key P writes it, when one is given (its keys are below)",
     [](Options& o, std::string_view v) -> std::string {
         // The state is checked while the command line is read, so a bad one ends the parse with a
         // message. An empty value, from a plain --explore, skips the check and opens at the first
         // view.
         if (!v.empty())
             if (std::string why = explore::check_state(v); !why.empty())
                 return "option '--explore': " + why;
         o.explore = true;
         o.explore_state = v;
         return "";
     },
     nullptr, true},
    {"--upright", 0, "",
     "explore mode on a screen taller than wide: the panel below the page, in 40 columns",
     [](Options& o, std::string_view) -> std::string {
         o.upright = true;
         return "";
     }},
    {"--trace-points", 0, "FILE",
     "write every point the program projects to FILE: world, eye, screen and pixel coordinates, and the eye "
     "whenever it changes",
     [](Options& o, std::string_view v) -> std::string {
         o.trace_points = v;
         return v.empty() ? "option '--trace-points' needs a value" : "";
     }},
    {"--tty-graphics", 0, "HOW", "how the terminal draws the scenes: auto (ask the terminal), sixel, kitty, braille or ascii",
     [](Options& o, std::string_view v) -> std::string {
         constexpr std::pair<std::string_view, TerminalGraphics> ways[] = {
             {"auto", TerminalGraphics::automatic}, {"sixel", TerminalGraphics::sixel},
             {"kitty", TerminalGraphics::kitty},    {"braille", TerminalGraphics::braille},
             {"ascii", TerminalGraphics::ascii}};
         const auto way = std::find_if(std::begin(ways), std::end(ways), [&](const auto& w) { return w.first == v; });
         if (way == std::end(ways))
             return "option '--tty-graphics' takes auto, sixel, kitty, braille or ascii, not " + quoted(v);
         o.settings.terminal_graphics = way->second;
         return "";
     }},
    {"--verbose", 'v', "", "say on standard error, after the run, how the terminal draws and what it says it is",
     [](Options& o, std::string_view) -> std::string {
         o.verbose = true;
         return "";
     }},
    {"--aspect", 0, "4:3|square",
     "the shape of the pictures and the recording: 4:3 (the default) as the monitor showed the screen, "
     "640 x 480; square keeps the pages' own pixels, 640 x 350",
     [](Options& o, std::string_view v) -> std::string {
         if (v == "4:3")
             o.aspect = aspect::Aspect::monitor;
         else if (v == "square")
             o.aspect = aspect::Aspect::square;
         else
             return "option '--aspect' takes 4:3 or square, not " + quoted(v);
         return "";
     }},
    {"--help", 'h', "", "show this help and exit",
     [](Options& o, std::string_view) -> std::string {
         // Only sets the flag: the words after it are still parsed, and a bad one among them still
         // gives a message.
         o.help = true;
         return "";
     }},
    {"--version", 0, "", "show the version and exit",
     [](Options& o, std::string_view) -> std::string {
         o.version = true;
         return "";
     }},
};

// What getopt did not like, in words: `argument` is the word it stopped at.
std::string complaint(int result, int option, std::string_view argument, const std::vector<OptionSpec>& table)
{
    // Cuts off a value written into the word: "--sped=2" gives "--sped". With no '=', find returns
    // npos and the whole word stays.
    const std::string_view given = argument.substr(0, argument.find('='));
    // `option` is getopt's optopt: 256 plus the row for a long option it recognised, the letter
    // for a short one, 0 for a long one it could not settle. The first case names the option in
    // full even when it was abbreviated.
    const std::string name = option >= 256 ? std::string(table[std::size_t(option - 256)].name)
                             : option > 0  ? "-" + std::string(1, char(option))
                                           : std::string(given);
    if (result == ':')
        return "option " + quoted(name) + " needs a value";
    // The option is known and no value is missing, so what getopt refused is a value given to a
    // flag, as in "--loop=1".
    if (option >= 256)
        return "option " + quoted(name) + " takes no value";
    // getopt_long accepts any unique beginning of a long name, so a refused word may fit several.
    // "--tr" begins both --trace and --trace-points; n passes 1 and the message lists them.
    if (option == 0 && given.starts_with("--")) {
        std::string candidates;
        int n = 0;
        for (const auto& o : table)
            if (o.name.starts_with(given)) {
                candidates += (n++ ? ", " : "") + quoted(o.name);
            }
        if (n > 1)
            return "option " + quoted(name) + " is ambiguous: " + candidates;
    }
    return "unknown option " + quoted(name);
}

}  // namespace

// Reads the script item by item and stops at the first bad one. "0:a,2:Enter" gives the key a with
// before_test 0, then Enter with 2.
std::variant<std::vector<pc::ScriptedKey>, std::string> parse_script(std::string_view script)
{
    std::vector<pc::ScriptedKey> keys;
    // No script is no keys; the loop would take the empty text for a malformed item.
    if (script.empty())
        return keys;
    std::size_t start = 0;
    // Leaves only after the item with no comma behind it, so a trailing comma, as in "0:a,", makes
    // an empty last item, which is refused.
    for (;;) {
        std::size_t comma = script.find(',', start);
        std::string_view item = script.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                      : comma - start);
        // The first colon ends N, so the colon itself can be the key: "3::" asks for ":". A comma
        // cannot, since it always ends the item.
        std::size_t colon = item.find(':');
        // The key in double quotes: a single quote may be the key itself.
        auto bad = [&](std::string_view why) { return "bad key \"" + std::string(item) + "\": " + std::string(why); };
        if (colon == std::string_view::npos || colon == 0)
            return bad("expected N:KEY");
        int64_t n = 0;
        // Stopping short of the colon refuses "1x:a", and ec catches a number too large for
        // int64_t. from_chars accepts a minus sign, hence the test for n < 0.
        auto [end, ec] = std::from_chars(item.data(), item.data() + colon, n);
        if (ec != std::errc() || end != item.data() + colon || n < 0)
            return bad("N must be a whole number, 0 or more");
        auto key = keys::by_name(item.substr(colon + 1));
        if (!key)
            return bad("unknown key name");
        // Equal numbers are allowed: those keys keep the order they were written in.
        if (!keys.empty() && n < keys.back().before_test)
            return bad("keys must come in the order of N");
        keys.push_back({n, *key});
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return keys;
}

std::vector<OptionSpec> option_table()
{
    // A row's place here is its number in parse_options(). A display's row has no take function
    // and points at its entry in displays instead.
    std::vector<OptionSpec> all;
    for (const auto& d : displays)
        all.push_back({d.option, 0, "", d.help, nullptr, &d});
    all.insert(all.end(), std::begin(other_options), std::end(other_options));
    return all;
}

std::variant<Options, std::string> parse_options(int argc, const char* const* argv)
{
    const std::vector<OptionSpec> table = option_table();
    // getopt_long's view of the table: names without their dashes, each
    // answering with 256 + its row; a leading ':' tells a missing value
    // from an unknown option.
    std::vector<std::string> names;
    // All the names are in place before longs takes pointers to their characters; a later growth
    // of this vector could move them.
    for (const auto& o : table)
        names.emplace_back(o.name.substr(2));
    std::vector<option> longs;
    std::string shorts = ":";
    for (std::size_t i = 0; i < table.size(); ++i) {
        // With a null flag getopt_long returns the last field. Starting at 256 keeps row numbers
        // apart from the letters of short options: row 3 answers 259, for example.
        longs.push_back({names[i].c_str(),
                         table[i].value.empty()    ? no_argument
                         : table[i].optional_value ? optional_argument
                                                   : required_argument,
                         nullptr, 256 + int(i)});
        // The rows with a letter are --verbose and --help, so shorts ends up as ":vh".
        if (table[i].short_name) {
            shorts += table[i].short_name;
            if (!table[i].value.empty())
                shorts += ':';
        }
    }
    // getopt_long finds the end of the array by an entry of zeros.
    longs.push_back({});

    Options o;
    // Keeps getopt from printing its own messages; complaint() words them instead.
    opterr = 0;
    optind = 0;  // start afresh: the parse may run more than once in a process
    char* const* args = const_cast<char* const*>(argv);
    for (;;) {
        // The word about to be read, kept for complaint(). optind is still 0 before the first
        // call, and the words start at 1, after the program's name.
        const int at = optind ? optind : 1;
        const int c = getopt_long(argc, args, shorts.c_str(), longs.data(), nullptr);
        if (c == -1)
            break;
        if (c == '?' || c == ':') {
            // getopt has moved past the word it stopped at, or still points at it.
            const int word = std::min(std::max(at, optind - 1), argc - 1);
            return complaint(c, optopt, argv[word], table);
        }
        // The search needs no bound: getopt returns only letters listed in shorts, and each of
        // those came from a row.
        std::size_t row = 0;
        if (c >= 256)
            row = std::size_t(c - 256);
        else
            while (table[row].short_name != c)
                ++row;
        const OptionSpec& option = table[row];
        o.given.push_back(option.name);  // the table's names live as long as the program
        if (option.display) {
            // Naming the same display twice is harmless; a second, different one is refused.
            if (o.display && o.display != option.display) {
                std::string all;
                for (std::size_t i = 0; i < displays.size(); ++i)
                    all += (i == 0 ? "" : i + 1 == displays.size() ? " and " : ", ") + quoted(displays[i].option);
                return "choose one of " + all;
            }
            o.display = option.display;
            // A display's row has a null take, so it must not reach the call below.
            continue;
        }
        // optarg is null for a flag, and for --explore without a value.
        const std::string_view value = optarg ? optarg : "";
        if (std::string why = option.take(o, value); !why.empty())
            return why;
    }
    if (optind < argc)
        return "unexpected operand " + quoted(argv[optind]) + ": vantrel takes options only";
    // o.scene is tested for being given, not for its number. With both options present the message
    // names --loop.
    if (o.explore && (o.scene || o.loop))
        return std::string(o.loop ? "option '--loop'" : "option '--scene'") + " is for the show, not explore mode";
    if (o.upright && !o.explore)
        return "option '--upright' is for explore mode";
    return o;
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
        // The 1 is the space before the word: at column 70 a word of 8 still fits in 79, one of 9
        // goes to the next line. Words are not split, so a longer one may run past the width.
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

// A table of two columns, the second folded under itself.
std::string columns(std::string_view left, std::string_view right)
{
    constexpr std::size_t column = 18;
    std::string s = "  " + std::string(left);
    // At least one space parts the columns: with its two-space margin, a left side of up to 15
    // characters shares the line, and a longer one such as "--tty-graphics HOW" gets a line of its
    // own.
    s += s.size() < column ? std::string(column - s.size(), ' ') : "\n" + std::string(column, ' ');
    return s + folded(right, column, column);
}

}  // namespace

std::string option_synopsis(const OptionSpec& o)
{
    std::string s(o.name);
    // An optional value is shown with '=' because getopt_long takes it only from the same word;
    // after a space it would be an operand, which parse_options() refuses.
    if (!o.value.empty())
        s += o.optional_value ? "[=" + std::string(o.value) + "]" : " " + std::string(o.value);
    return s;
}

std::string usage_text()
{
    std::string s = "usage: vantrel [OPTION]...\n" + folded(summary_text, 0, 0) + "\nOptions:\n";
    for (const auto& o : option_table()) {
        std::string left = option_synopsis(o);
        if (o.short_name)
            left = "-" + std::string(1, o.short_name) + ", " + left;
        s += columns(left, o.help);
    }
    s += "\nKeys:\n";
    for (const auto& k : key_help)
        s += columns(k.keys, k.text);
    s += "\nKeys of explore mode:\n";
    for (const auto& k : explore::keys_help)
        s += columns(k.keys, k.text);
    // 13 is the length of "Exit status: ", so the first line folds at the right width; the lines
    // after it start at the margin.
    return s + "\nExit status: " + folded(exit_status_text, 13, 0);
}
