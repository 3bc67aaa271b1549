/*
 * Checks how parse_options turns a command line into either a filled Options or a one-line
 * message. Lines meant to succeed mostly go through options(), which unwraps the result; the tests
 * of limits and refusals call parse() and look at the variant themselves, so that a message can be
 * compared word for word. The last test checks that the option table, the displays' table and the
 * key help agree with the usage text. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "process/options.h"

namespace {

// Takes the words after the program's name and puts a name in front, since argv[0] is not an
// option. The vector is a copy, so the insertion leaves the caller's list as it was, which matters
// to the table test that reads its rows again.
std::variant<Options, std::string> parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "vantrel");
    return parse_options(int(args.size()), args.data());
}

// For command lines that must be accepted. A refusal is recorded with its message and default
// Options are returned, so the calling test goes on to its next check; ADD_FAILURE is used because
// gtest's ASSERT macros cannot return from a function with a result.
Options options(std::vector<const char*> args)
{
    auto r = parse(std::move(args));
    if (auto* why = std::get_if<std::string>(&r)) {
        ADD_FAILURE() << *why;
        return {};
    }
    return std::get<Options>(r);
}

TEST(Options, NoOptionMeansTheDefaults)
{
    const Options o = options({});
    EXPECT_EQ(o.display, nullptr);
    EXPECT_FALSE(o.speed);
    EXPECT_FALSE(o.script);
    EXPECT_EQ(o.aspect, aspect::Aspect::monitor);
    EXPECT_EQ(o.settings.scale, DisplaySettings::Scale::sharp);
    EXPECT_FALSE(o.settings.fullscreen);
}

TEST(Options, ValuesAreTakenAsGetoptDoes)
{
    // Both spellings, "--name value" and "--name=value", are mixed in one line. --explore stands
    // before another option and takes nothing from it, and the upper-case ending of film.GIF is
    // accepted.
    const Options o = options({"--headless", "--trace", "t.txt", "--frames=out", "--speed", "2.5", "--keys",
                               "0:a,5:Up,5:F12,9::", "--record", "film.GIF", "--aspect", "square", "--explore",
                               "--trace-points", "p.txt"});
    EXPECT_TRUE(o.explore);
    EXPECT_EQ(o.trace_points, "p.txt");
    EXPECT_FALSE(options({}).explore);
    ASSERT_NE(o.display, nullptr);
    EXPECT_EQ(o.display->name, "headless");
    EXPECT_EQ(o.trace, "t.txt");
    EXPECT_EQ(o.frames, "out");
    EXPECT_EQ(o.record, "film.GIF");
    EXPECT_EQ(o.aspect, aspect::Aspect::square);
    EXPECT_EQ(*o.speed, 2.5);
    ASSERT_TRUE(o.script);
    // "0:a,5:Up,5:F12,9::" makes four entries. Two may share the same N, and the last splits at
    // its first colon, so that the key itself is ":".
    ASSERT_EQ(o.script->size(), 4u);
    EXPECT_EQ((*o.script)[1].before_test, 5);
    EXPECT_EQ((*o.script)[1].key, (keys::Key{0, 72}));
    EXPECT_EQ((*o.script)[3].key.ascii, ':');
    // The word max is stored as 0, which cannot be confused with a typed pace: the smallest number
    // accepted is 0.01.
    EXPECT_EQ(*options({"--speed", "max"}).speed, 0);
    const Options looks = options({"--fullscreen", "--scale", "integer"});
    EXPECT_TRUE(looks.settings.fullscreen);
    EXPECT_EQ(looks.settings.scale, DisplaySettings::Scale::integer);
    EXPECT_EQ(options({"--scale=nearest"}).settings.scale, DisplaySettings::Scale::nearest);
    // An empty word after --keys still counts as a value, so the script is present, whereas
    // without the option it is absent.
    EXPECT_TRUE(options({"--keys", ""}).script);
    // A value that looks like an option is still the value.
    EXPECT_EQ(options({"--trace", "--help"}).trace, "--help");
    // The word was used up as the trace's file name, so it must not ask for help as well.
    EXPECT_FALSE(options({"--trace", "--help"}).help);
    // Unambiguous prefixes, the short help, and "--" with nothing after it.
    EXPECT_EQ(options({"--headless", "--"}).display->name, "headless");
    EXPECT_EQ(options({"--head"}).display->name, "headless");
    EXPECT_EQ(*options({"--spe=3"}).speed, 3);
    // One letter past "--trace-" is enough, because "--trace" itself no longer matches and no
    // other name begins this way.
    EXPECT_EQ(options({"--trace-p", "p"}).trace_points, "p");
    EXPECT_EQ(options({"--trace", "t"}).trace, "t");  // a name that starts another is itself
    EXPECT_TRUE(options({"-h"}).help);
    EXPECT_TRUE(options({"--hel"}).help);
    // Repeating the same display is no conflict; only different ones are refused, as "--window
    // --tty" is in the table of bad input.
    EXPECT_EQ(options({"--window", "--window"}).display->name, "window");
    EXPECT_EQ(options({"--aspect=4:3"}).aspect, aspect::Aspect::monitor);
    EXPECT_EQ(options({}).settings.terminal_graphics, TerminalGraphics::automatic);
    EXPECT_EQ(options({"--tty-graphics", "kitty"}).settings.terminal_graphics, TerminalGraphics::kitty);
    EXPECT_EQ(options({"--tty-g=ascii"}).settings.terminal_graphics, TerminalGraphics::ascii);
    EXPECT_FALSE(options({}).verbose);
    EXPECT_TRUE(options({"-v"}).verbose);
    EXPECT_TRUE(options({"--verb"}).verbose);
    EXPECT_FALSE(options({"--explore"}).upright);
    // --upright needs --explore but may come before it, so the two can only be checked against
    // each other once the whole line has been read.
    EXPECT_TRUE(options({"--upright", "--explore"}).upright);
    EXPECT_FALSE(options({}).scene);
    EXPECT_EQ(options({"--scene", "4"}).scene, 4);
    EXPECT_EQ(options({"--scene=1"}).scene, 1);
    EXPECT_FALSE(options({}).loop);
    EXPECT_TRUE(options({"--loop", "--scene", "2"}).loop);
}

// The pace is read as C writes a number, whatever the locale, and nothing else.
TEST(Options, SpeedIsADecimalNumber)
{
    // The values compare exactly because each one, such as 2.5 or 0.5, has an exact binary form.
    for (auto [text, value] : {std::pair{"2.5", 2.5}, {".5", 0.5}, {"3.", 3.0}, {"1e1", 10.0}, {"25E-1", 2.5}}) {
        auto r = parse({"--speed", text});
        // Stops here on a refusal, since std::get on the wrong alternative would throw.
        ASSERT_TRUE(std::holds_alternative<Options>(r)) << text;
        EXPECT_EQ(*std::get<Options>(r).speed, value) << text;
    }
    // Some of these are not decimal numbers at all, such as "1e" without exponent digits or "1,5"
    // with a comma; others, such as "-2" and "1e-320", are well formed but lie outside the
    // accepted range.
    for (const char* text : {"", "1,5", " 1", "1 ", "+1", "0x10", "inf", "nan", "1e", "1e999", "1e-320", "-2", ".", "1.2.3"})
        EXPECT_TRUE(std::holds_alternative<std::string>(parse({"--speed", text}))) << '"' << text << '"';
}

TEST(Options, BadInputIsNamed)
{
    // Each row is refused for one reason, and the wording is part of the check. An ambiguous or
    // unknown name is quoted as typed, with the candidates listed for an ambiguous one, while a
    // bad value is quoted after the option's name.
    const struct {
        // An optional value must be attached: "--explore=o5,f1" is read as a state, but in
        // "--explore o1,f1" the second word is a stray operand. After "--" even "--help" is an
        // operand.
        std::vector<const char*> args;
        // Near misses matter here: ".gif/x" contains the ending but does not end in it, "01" is
        // not scene 1, "5:a,3:b" goes back from 5 to 3, and the comma in "1:a," leaves an empty
        // last key.
        const char* message;
    } table[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--trace"}, "option '--trace' needs a value"},
        {{"--trace="}, "option '--trace' needs a value"},
        {{"--headless=1"}, "option '--headless' takes no value"},
        {{"--t"}, "option '--t' is ambiguous: '--tty', '--trace', '--trace-points', '--tty-graphics'"},
        {{"--tty-graphics", "vt100"}, "option '--tty-graphics' takes auto, sixel, kitty, braille or ascii, not 'vt100'"},
        {{"--tty-graphics"}, "option '--tty-graphics' needs a value"},
        {{"--trace-points"}, "option '--trace-points' needs a value"},
        {{"--explore=1"}, "option '--explore': explore state '1': '1' is not one of its fields (o f r n t p d w k b "
                          "s and a value)"},
        {{"--explore=o5,f1"}, "option '--explore': explore state 'o5,f1': o5: the object takes 1 to 4"},
        {{"--explore", "o1,f1"}, "unexpected operand 'o1,f1': vantrel takes options only"},
        {{"--h"}, "option '--h' is ambiguous: '--headless', '--help'"},
        {{"--speed", "fast"}, "option '--speed' takes a number from 0.01 to 1000, or max, not 'fast'"},
        {{"--keys", "5:a,x"}, "option '--keys': bad key \"x\": expected N:KEY"},
        {{"--keys", "5:a,3:b"}, "option '--keys': bad key \"3:b\": keys must come in the order of N"},
        {{"--keys", "1:Escape"}, "option '--keys': bad key \"1:Escape\": unknown key name"},
        {{"--keys", "-1:a"}, "option '--keys': bad key \"-1:a\": N must be a whole number, 0 or more"},
        {{"--keys", "1:a,"}, "option '--keys': bad key \"\": expected N:KEY"},
        {{"--record", "show.png"}, "option '--record' takes a file name ending in .gif, not 'show.png'"},
        {{"--record", ".gif/x"}, "option '--record' takes a file name ending in .gif, not '.gif/x'"},
        {{"--aspect", "16:9"}, "option '--aspect' takes 4:3 or square, not '16:9'"},
        {{"--scale", "smooth"}, "option '--scale' takes sharp, nearest or integer, not 'smooth'"},
        {{"--fullscreen=yes"}, "option '--fullscreen' takes no value"},
        {{"--scene", "5"}, "option '--scene' takes a scene from 1 to 4, not '5'"},
        {{"--scene", "0"}, "option '--scene' takes a scene from 1 to 4, not '0'"},
        {{"--scene", "01"}, "option '--scene' takes a scene from 1 to 4, not '01'"},
        {{"--scene"}, "option '--scene' needs a value"},
        {{"--sc", "1"}, "option '--sc' is ambiguous: '--scale', '--scene'"},
        {{"--loop=2"}, "option '--loop' takes no value"},
        {{"--explore", "--scene", "2"}, "option '--scene' is for the show, not explore mode"},
        {{"--loop", "--explore"}, "option '--loop' is for the show, not explore mode"},
        {{"--upright"}, "option '--upright' is for explore mode"},
        {{"--upright=yes", "--explore"}, "option '--upright' takes no value"},
        {{"--window", "--tty"}, "choose one of '--window', '--tty' and '--headless'"},
        {{"show.gif"}, "unexpected operand 'show.gif': vantrel takes options only"},
        {{"--headless", "--", "--help"}, "unexpected operand '--help': vantrel takes options only"},
    };
    for (const auto& row : table) {
        auto r = parse(row.args);
        ASSERT_TRUE(std::holds_alternative<std::string>(r)) << row.message;
        EXPECT_EQ(std::get<std::string>(r), row.message);
    }
}

// The paces the clock can keep, and none beyond: below a hundredth the
// sleep's conversions and the recording's delays overflow, above a thousand
// the schedule's arithmetic after a long wait.
TEST(Options, SpeedsOnlyInTheClocksRange)
{
    // Both ends belong to the range: 0.01 and 1000 are accepted, the latter also as 1e3.
    for (const char* good : {"0.01", "1", "2.5", "1000", "1e3", "max"})
        EXPECT_TRUE(std::holds_alternative<Options>(parse({"--speed", good}))) << good;
    // 0.0099 and 1000.001 lie just outside the ends. A typed "0" is refused too, although 0 is how
    // max is stored.
    for (const char* bad : {"0", "-1", "0.0099", "1000.001", "1e-11", "1e-300", "4.9e-324", "1e309", "inf", "nan",
                            "-nan", "0x10", "1,5", " 1", "1 ", ""}) {
        auto r = parse({"--speed", bad});
        ASSERT_TRUE(std::holds_alternative<std::string>(r)) << bad;
        // The message repeats the text exactly as typed, so the empty value appears as a pair of
        // quotes with nothing between.
        EXPECT_EQ(std::get<std::string>(r), "option '--speed' takes a number from 0.01 to 1000, or max, not '" + std::string(bad) + "'");
    }
}

TEST(Options, TheTableGivesEachOptionOnceWithItsHelp)
{
    std::vector<std::string_view> names;
    for (const auto& o : option_table()) {
        EXPECT_TRUE(o.name.starts_with("--")) << o.name;
        EXPECT_FALSE(o.help.empty()) << o.name;
        // An entry acts either by choosing a display or through its take; with neither, giving the
        // option would have no effect.
        EXPECT_TRUE(o.display || o.take) << o.name;
        // Counted before the name is added, so a match can only come from an earlier entry.
        EXPECT_EQ(std::count(names.begin(), names.end(), o.name), 0) << o.name;
        names.push_back(o.name);
    }
    // The displays' table drives their options.
    for (const auto& d : displays)
        EXPECT_EQ(std::count(names.begin(), names.end(), d.option), 1) << d.option;
    const std::string help = usage_text();
    for (auto n : names)
        EXPECT_NE(help.find(n), std::string::npos) << n;
    for (const auto& k : key_help)
        EXPECT_NE(help.find(k.keys), std::string::npos) << k.keys;
}

}  // namespace
