#include <gtest/gtest.h>

#include <vector>

#include "process/options.h"

namespace {

std::variant<Options, std::string> parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "vantrel");
    return parse_options(int(args.size()), args.data());
}

TEST(Options, NoOptionMeansTheDefaults)
{
    auto o = std::get<Options>(parse({}));
    EXPECT_EQ(o.display, nullptr);
    EXPECT_FALSE(o.speed);
    EXPECT_FALSE(o.script);
    EXPECT_EQ(o.settings.scale, DisplaySettings::Scale::sharp);
    EXPECT_FALSE(o.settings.fullscreen);
}

TEST(Options, ValuesAreTaken)
{
    auto o = std::get<Options>(parse({"--headless", "--trace", "t.txt", "--frames=out", "--speed", "2.5",
                                      "--keys", "0:a,5:Up,5:F12,9::", "--explore", "--trace-points", "p.txt"}));
    EXPECT_TRUE(o.explore);
    EXPECT_EQ(o.trace_points, "p.txt");
    EXPECT_FALSE(std::get<Options>(parse({})).explore);
    ASSERT_NE(o.display, nullptr);
    EXPECT_EQ(o.display->name, "headless");
    EXPECT_EQ(o.trace, "t.txt");
    EXPECT_EQ(o.frames, "out");
    EXPECT_EQ(*o.speed, 2.5);
    ASSERT_TRUE(o.script);
    ASSERT_EQ(o.script->size(), 4u);
    EXPECT_EQ((*o.script)[1].before_test, 5);
    EXPECT_EQ((*o.script)[1].key, (keys::Key{0, 72}));
    EXPECT_EQ((*o.script)[3].key.ascii, ':');
    EXPECT_EQ(*std::get<Options>(parse({"--speed", "max"})).speed, 0);
    auto looks = std::get<Options>(parse({"--fullscreen", "--scale", "integer"}));
    EXPECT_TRUE(looks.settings.fullscreen);
    EXPECT_EQ(looks.settings.scale, DisplaySettings::Scale::integer);
    EXPECT_EQ(std::get<Options>(parse({"--scale=nearest"})).settings.scale, DisplaySettings::Scale::nearest);
    EXPECT_TRUE(std::get<Options>(parse({"--keys", ""})).script);
    EXPECT_EQ(std::get<Options>(parse({})).settings.terminal_graphics, TerminalGraphics::automatic);
    EXPECT_EQ(std::get<Options>(parse({"--tty-graphics", "kitty"})).settings.terminal_graphics, TerminalGraphics::kitty);
    EXPECT_EQ(std::get<Options>(parse({"--tty-graphics=ascii"})).settings.terminal_graphics, TerminalGraphics::ascii);
}

TEST(Options, BadInputIsNamed)
{
    const struct {
        std::vector<const char*> args;
        const char* message;
    } table[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--trace"}, "option --trace needs a value"},
        {{"--trace-points"}, "option --trace-points needs a value"},
        {{"--explore=1"}, "option --explore takes no value"},
        {{"--headless=1"}, "option --headless takes no value"},
        {{"--speed", "0"}, "--speed takes a number above 0, or max, not \"0\""},
        {{"--speed", "fast"}, "--speed takes a number above 0, or max, not \"fast\""},
        {{"--keys", "5:a,x"}, "--keys: bad key \"x\": expected N:KEY"},
        {{"--keys", "5:a,3:b"}, "--keys: bad key \"3:b\": keys must come in the order of N"},
        {{"--keys", "1:Escape"}, "--keys: bad key \"1:Escape\": unknown key name"},
        {{"--keys", "-1:a"}, "--keys: bad key \"-1:a\": N must be a whole number, 0 or more"},
        {{"--keys", "1:a,"}, "--keys: bad key \"\": expected N:KEY"},
        {{"--window", "--tty"}, "choose one of --window, --tty and --headless"},
        {{"--scale", "smooth"}, "--scale takes sharp, nearest or integer, not \"smooth\""},
        {{"--fullscreen=yes"}, "option --fullscreen takes no value"},
        {{"--tty-graphics", "vt100"}, "--tty-graphics takes auto, sixel, kitty, braille or ascii, not \"vt100\""},
        {{"--tty-graphics"}, "option --tty-graphics needs a value"},
    };
    for (const auto& row : table) {
        auto r = parse(row.args);
        ASSERT_TRUE(std::holds_alternative<std::string>(r)) << row.message;
        EXPECT_EQ(std::get<std::string>(r), row.message);
    }
}

}  // namespace
