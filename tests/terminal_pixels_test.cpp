// The terminal's ways of drawing pixels, and what it says of itself: the
// parts that need no terminal.
#include <gtest/gtest.h>

#include <png.h>
#include <sixel/sixel.h>

#include <cstdlib>
#include <cstring>

#include "targets/terminal_pixels.h"

namespace {

using terminal::Answers;
using terminal::Drawing;


TEST(TerminalAnswers, WhatTerminalsSayIsRead)
{
    const std::string xterm_vt340 =
        "\x1bP>|XTerm(390)\x1b\\\x1b[?80;2$y\x1b[?8452;2$y\x1b[?2026;0$y\x1b[?2;0;1000;1000S\x1b[?63;1;2;3;4;6;9;15;16;22;28;29c";
    const std::string kitty =
        "\x1b_Gi=31;OK\x1b\\\x1b[?80;0$y\x1b[?8452;0$y\x1b[?2026;2$y\x1b[?2;3;0S\x1b[6;17;8t\x1b[4;510;800t\x1b[?62;c";
    const std::string tmux = "\x1b[?1;2c";
    const std::string refused_image = "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;22c";
    // A key typed meanwhile, and an answer cut short, change nothing.
    const std::string with_keys = "ab\x1b[6;16;8t\x1b[?62;4";

    Answers a = terminal::read_answers(xterm_vt340);
    EXPECT_TRUE(a.device_attributes);
    EXPECT_TRUE(a.sixel);
    EXPECT_FALSE(a.kitty);
    EXPECT_EQ(a.sixel_display_mode, 2);
    EXPECT_EQ(a.sixel_cursor_right, 2);
    EXPECT_EQ(a.synchronized_update, 0);
    EXPECT_EQ(a.sixel_width, 1000);
    EXPECT_EQ(a.sixel_height, 1000);
    EXPECT_EQ(a.name, "XTerm(390)");

    a = terminal::read_answers(kitty);
    EXPECT_TRUE(a.device_attributes && a.kitty && !a.sixel);
    EXPECT_EQ(a.cell_width, 8);
    EXPECT_EQ(a.cell_height, 17);
    EXPECT_EQ(a.area_width, 800);
    EXPECT_EQ(a.area_height, 510);
    EXPECT_EQ(a.sixel_cursor_right, 0);
    EXPECT_EQ(a.synchronized_update, 2);  // it has it, reset for now
    EXPECT_EQ(a.sixel_width, 0);          // an error: not said

    a = terminal::read_answers(tmux);
    EXPECT_TRUE(a.device_attributes && !a.kitty && !a.sixel);
    EXPECT_EQ(a.name, "");

    a = terminal::read_answers(refused_image);
    EXPECT_TRUE(a.device_attributes && !a.kitty && !a.sixel);  // 22 is colour text, not a 4

    a = terminal::read_answers(with_keys);
    EXPECT_FALSE(a.device_attributes);
    EXPECT_FALSE(a.sixel);
    EXPECT_EQ(a.cell_width, 8);

    EXPECT_FALSE(terminal::read_answers("").device_attributes);
    // The questions end with the one every terminal answers.
    EXPECT_TRUE(terminal::queries().ends_with("\x1b[c"));
}

// A terminal's name is shown on the user's screen: nothing in it may act
// on that screen, and it is never long.
TEST(TerminalAnswers, ItsNameIsShownHarmless)
{
    const struct {
        std::string replies, name;
    } table[] = {
        {"\x1bP>|kitty(0.26.5)\x1b\\", "kitty(0.26.5)"},
        {"\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c", "tmux 3.3a"},
        {"\x1bP>|\x1b\\", ""},
        {"\x1bP>|a\rb\nc\x07" "d\x9b" "e\\f\xff\x1b\\", "a\\x0db\\x0ac\\x07d\\x9be\\x5cf\\xff"},
        {"\x1bP>|" + std::string(100, 'x') + "\x1b\\", std::string(terminal::longest_name, 'x') + "..."},
        {"\x1bP>|cut short", ""},  // its end never came
        {"\x1bP>|a\x1b[2Jb\x1b\\", "a\\x1b[2Jb"},
        {"\x1bP1$r0m\x1b\\", ""},  // another string answer
    };
    for (const auto& row : table)
        EXPECT_EQ(terminal::read_answers(row.replies).name, row.name) << row.replies.substr(1);
    EXPECT_NE(terminal::queries().find("\x1b[>0q"), std::string_view::npos);
    // Starts of names that never end hide no answer after them.
    std::string unended;
    for (int i = 0; i < 20000; ++i)
        unended += "\x1bP>|x";
    const Answers after = terminal::read_answers(unended + "\x1b[?62;4c");
    EXPECT_TRUE(after.device_attributes && after.sixel);
    EXPECT_EQ(after.name, "");

    Answers xterm;
    xterm.name = "XTerm(390)";
    using G = TerminalGraphics;
    EXPECT_EQ(terminal::choice_line(G::automatic, Drawing::sixel, xterm, true),
              "the terminal draws in sixel; it says it is XTerm(390)");
    EXPECT_EQ(terminal::choice_line(G::kitty, Drawing::kitty, Answers{}, true),
              "the terminal draws in kitty (--tty-graphics); it did not say what it is");
    EXPECT_EQ(terminal::choice_line(G::braille, Drawing::ascii, Answers{}, false),
              "the terminal draws in ascii (--tty-graphics); it was not asked what it is");
}

TEST(TerminalAnswers, TheDrawingIsTheUsersOrTheBestTheTerminalHas)
{
    Answers none, sixel, kitty, both, sizeless;
    sixel.sixel = kitty.kitty = both.sixel = both.kitty = sizeless.sixel = true;
    for (Answers* a : {&none, &sixel, &kitty, &both}) {
        a->cell_width = 8;
        a->cell_height = 16;
    }
    using G = TerminalGraphics;
    const struct {
        G asked;
        const Answers& answers;
        bool utf8;
        Drawing drawing;
    } table[] = {
        {G::automatic, none, true, Drawing::braille},  {G::automatic, none, false, Drawing::ascii},
        {G::automatic, sixel, true, Drawing::sixel},   {G::automatic, kitty, false, Drawing::kitty},
        {G::automatic, both, true, Drawing::kitty},    // exact colours first
        {G::automatic, sizeless, true, Drawing::braille},  // no size in pixels, no pixels
        {G::sixel, none, true, Drawing::sixel},        {G::kitty, none, true, Drawing::kitty},
        {G::braille, kitty, true, Drawing::braille},   {G::braille, kitty, false, Drawing::ascii},
        {G::ascii, both, true, Drawing::ascii},
    };
    for (const auto& row : table)
        EXPECT_EQ(terminal::choose_drawing(row.asked, row.answers, row.utf8), row.drawing)
            << int(row.asked) << " " << int(row.drawing);
}

TEST(TerminalPixels, FourByThreeWholeMultiplesWhereTheyFitCentredOnCells)
{
    const struct {
        int columns, lines, cell_width, cell_height, usable;
        terminal::PixelFit fit;
        int largest_width = 2560, largest_height = 1920;  // the largest image the terminal takes
    } table[] = {
        // column, line, width, height, base width, base height, factor
        {120, 45, 6, 13, 45, {6, 4, 640, 480, 640, 480, 1, false}},
        {220, 76, 6, 13, 76, {3, 1, 1280, 960, 640, 480, 2, false}},
        {200, 60, 8, 16, 60, {20, 0, 1280, 960, 640, 480, 2, false}},
        {240, 70, 8, 16, 70, {40, 5, 1280, 960, 640, 480, 2, false}},  // three times across, but twice down
        {80, 24, 8, 16, 24, {8, 0, 512, 384, 512, 384, 1, false}},    // less than 640 × 480: as large as fits
        {80, 24, 8, 16, 23, {9, 0, 488, 366, 488, 366, 1, false}},    // the bottom line kept free
        {100, 30, 6, 13, 30, {6, 0, 520, 390, 520, 390, 1, false}},
        {480, 135, 8, 16, 135, {80, 7, 2560, 1920, 640, 480, 4, false}},  // a 4K screen
        // Larger than any screen: no larger picture than the 4K one, centred.
        {32767, 32767, 256, 512, 32767, {16378, 16381, 2560, 1920, 640, 480, 4, false}},
        {2147483647, 2147483647, 2147483647, 2147483647, 2147483647,
         {1073741823, 1073741823, 2560, 1920, 640, 480, 4, false}},
        // xterm's largest sixel image by default: once 640 × 480, not twice.
        {200, 60, 8, 16, 60, {60, 15, 640, 480, 640, 480, 1, false}, 1000, 1000},
        {200, 60, 8, 16, 60, {62, 15, 600, 450, 600, 450, 1, false}, 600, 1000},
        {20, 6, 8, 16, 6, {0, 0, 128, 96, 128, 96, 1, true}},
        {0, 0, 8, 16, 0, {0, 0, 0, 0, 0, 0, 1, true}},
    };
    for (const auto& row : table) {
        const auto f = terminal::fit_pixels(row.columns, row.lines, row.cell_width, row.cell_height, row.usable,
                                            row.largest_width, row.largest_height);
        EXPECT_EQ(f, row.fit) << row.columns << "x" << row.lines;
        EXPECT_EQ(f.width * 3, f.height * 4) << row.columns << "x" << row.lines;
    }
}

// Explore mode's page and panel keep their 8:3: 640 × 480 twice across.
TEST(TerminalPixels, EightByThreeKeepsItsShape)
{
    const struct {
        int columns, lines;
        terminal::PixelFit fit;
    } table[] = {
        {200, 60, {20, 15, 1280, 480, 1280, 480, 1, false}},
        {480, 135, {80, 37, 2560, 960, 1280, 480, 2, false}},  // a 4K screen: twice, as wide as it takes
        {80, 24, {0, 4, 640, 240, 640, 240, 1, false}},       // less than 1280 × 480: as large as fits
        {40, 6, {0, 0, 256, 96, 256, 96, 1, true}},
    };
    for (const auto& row : table) {
        const auto f = terminal::fit_pixels(row.columns, row.lines, 8, 16, row.lines, 2560, 1920, 8, 3);
        EXPECT_EQ(f, row.fit) << row.columns << "x" << row.lines;
        EXPECT_EQ(f.width * 3, f.height * 8) << row.columns << "x" << row.lines;
    }
}

TEST(TerminalPixels, EachPixelTakesTheSourcePixelUnderItsCentreAndTheColoursAreNumberedAsTheyCome)
{
    raster::Page page{};
    for (int y = 0; y < raster::height; ++y)
        for (int x = 0; x < raster::width; ++x)
            page[std::size_t(y) * raster::width + std::size_t(x)] = uint8_t((x / 7 + y / 5) % 3 == 0 ? 14 : y % 2 ? 9 : 0);
    Image out;
    terminal::scale(page_picture(page), 640, 480, out);
    ASSERT_EQ(out.width, 640);
    ASSERT_EQ(out.height, 480);
    ASSERT_EQ(out.colours.size(), 3u);
    const uint8_t first = page[0];
    EXPECT_EQ(out.colours[0], raster::default_palette[first]);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const int sy = (2 * y + 1) * 350 / 960;
            const raster::Rgb want = raster::default_palette[page[std::size_t(sy) * 640 + std::size_t(x)]];
            ASSERT_EQ(out.colours[out.pixels[std::size_t(y) * 640 + std::size_t(x)]], want) << x << "," << y;
        }
    // Smaller than the page: still the pixel under each centre.
    terminal::scale(page_picture(page), 320, 240, out);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(out.colours[out.pixels[std::size_t(y) * 320 + std::size_t(x)]],
                      raster::default_palette[page[std::size_t((2 * y + 1) * 350 / 480) * 640 + std::size_t(2 * x + 1)]]);
    Image again;
    terminal::scale(page_picture(page), 320, 240, again);
    EXPECT_EQ(out, again);  // the same picture twice is seen to be the same
}

// Pixels and palette of decoded sixel data.
struct Decoded {
    int width = 0, height = 0;
    std::vector<raster::Rgb> rgb;
};
Decoded decode_sixel(const std::string& data)
{
    Decoded d;
    unsigned char *pixels = nullptr, *palette = nullptr;
    int colours = 0;
    std::string copy = data;
    if (sixel_decode_raw(reinterpret_cast<unsigned char*>(copy.data()), int(copy.size()), &pixels, &d.width,
                         &d.height, &palette, &colours, nullptr) != SIXEL_OK)
        return {};
    for (int i = 0; i < d.width * d.height; ++i) {
        const unsigned char* c = palette + 3 * pixels[i];
        d.rgb.push_back({c[0], c[1], c[2]});
    }
    std::free(pixels);
    std::free(palette);
    return d;
}

Image test_picture(int width, int height)
{
    raster::Page page{};
    for (int y = 0; y < raster::height; ++y)
        for (int x = 0; x < raster::width; ++x)
            page[std::size_t(y) * raster::width + std::size_t(x)] =
                uint8_t((x * 7 + y * 3) % 11 == 0 ? 15 : (x / 40 + y / 30) % 2 ? 4 : 0);
    Image p;
    terminal::scale(page_picture(page), width, height, p);
    return p;
}

TEST(TerminalSixel, AMagnifiedEncodingIsTheEncodingOfTheMagnifiedPicture)
{
    Answers answers;
    auto sixel = terminal::sixel_drawing(answers);
    // Heights that are no multiple of six, whole multiples of two and three.
    for (auto [width, height, factor] : {std::tuple{160, 121, 2}, {100, 75, 3}, {64, 48, 1}}) {
        const Image small = test_picture(width, height);
        raster::Palette palette{};
        std::copy(small.colours.begin(), small.colours.end(), palette.begin());
        Image big;  // each pixel factor × factor times
        terminal::scale({small.width, small.height, small.pixels.data(), &palette}, width * factor, height * factor,
                        big);
        std::string magnified, direct;
        ASSERT_TRUE(sixel->draw(small, factor, magnified));
        ASSERT_TRUE(sixel->draw(big, 1, direct));
        const Decoded a = decode_sixel(magnified), b = decode_sixel(direct);
        ASSERT_EQ(a.width, width * factor);
        ASSERT_EQ(a.height, height * factor);
        ASSERT_EQ(b.width, a.width);
        ASSERT_EQ(b.height, a.height);
        EXPECT_TRUE(a.rgb == b.rgb) << width << "x" << height << " times " << factor;
        // And the colours are the picture's, as whole per cents.
        // Sixel colours are whole per cents: 0xAA comes back as 171, 0x55 as 84.
        auto per_cent = [](uint8_t v) { return uint8_t(((v * 100 + 127) / 255 * 255 + 50) / 100); };
        for (int i = 0; i < a.width * a.height; i += 97) {
            const int x = i % a.width / factor, y = i / a.width / factor;
            const raster::Rgb want = small.colours[small.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]];
            ASSERT_EQ(a.rgb[std::size_t(i)], (raster::Rgb{per_cent(want.r), per_cent(want.g), per_cent(want.b)})) << i;
        }
    }
}

TEST(TerminalSixel, ModesAreChangedOnlyWhereNeededAndPutBack)
{
    Answers scrolling_off;  // images at the top left, the cursor moved below them
    scrolling_off.sixel_display_mode = 1;
    scrolling_off.sixel_cursor_right = 2;
    std::string begin, end;
    auto s = terminal::sixel_drawing(scrolling_off);
    s->begin(begin);
    s->end(end);
    EXPECT_EQ(begin, "\x1b[?80l\x1b[?8452h");
    EXPECT_EQ(end, "\x1b[?80h\x1b[?8452l");
    EXPECT_EQ(s->lines_kept_free(), 0);

    Answers unknown;  // a terminal that does not say: nothing touched, the bottom line left free
    begin.clear();
    end.clear();
    s = terminal::sixel_drawing(unknown);
    s->begin(begin);
    s->end(end);
    EXPECT_EQ(begin + end, "");
    EXPECT_EQ(s->lines_kept_free(), 1);
}

std::vector<uint8_t> unbase64(std::string_view s)
{
    std::vector<uint8_t> out;
    uint32_t v = 0;
    int bits = 0;
    for (char c : s) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* p = std::strchr(digits, c);
        if (c == '=' || !p)
            break;
        v = v << 6 | uint32_t(p - digits);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(v >> bits));
        }
    }
    return out;
}

TEST(TerminalKitty, OneImageASlotInChunksOfPngThatIsThePictureMagnified)
{
    auto kitty = terminal::kitty_drawing();
    const Image small = test_picture(320, 240);
    std::string out;
    ASSERT_TRUE(kitty->draw(small, 2, out));
    // Each chunk an escape of its own; the first says what and where.
    std::string data;
    std::size_t at = 0;
    int chunks = 0;
    while (at < out.size()) {
        ASSERT_EQ(out.compare(at, 3, "\x1b_G"), 0);
        const std::size_t semi = out.find(';', at), end = out.find("\x1b\\", at);
        ASSERT_NE(end, std::string::npos);
        const std::string keys = out.substr(at + 3, semi - at - 3);
        if (chunks == 0) {
            EXPECT_TRUE(keys.starts_with("a=T,f=100,i=1447121490,p=1,C=1,q=2,")) << keys;
        }
        EXPECT_TRUE(keys.ends_with(end + 2 == out.size() ? "m=0" : "m=1")) << keys;
        EXPECT_LE(end - semi - 1, 4096u);
        data += out.substr(semi + 1, end - semi - 1);
        at = end + 2;
        ++chunks;
    }
    EXPECT_GT(chunks, 0);
    const std::vector<uint8_t> png_bytes = unbase64(data);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&png, png_bytes.data(), png_bytes.size()));
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr));
    ASSERT_EQ(png.width, 640u);
    ASSERT_EQ(png.height, 480u);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const raster::Rgb want = small.colours[small.pixels[std::size_t(y / 2) * 320 + std::size_t(x / 2)]];
            const uint8_t* got = &rgb[(std::size_t(y) * 640 + std::size_t(x)) * 3];
            ASSERT_EQ((raster::Rgb{got[0], got[1], got[2]}), want) << x << "," << y;
        }
    // A picture in another slot (explore mode's insets) is an image of its
    // own, beside the first; taking them off takes off every slot's.
    std::string inset;
    ASSERT_TRUE(kitty->draw(small, 1, inset, 2));
    EXPECT_TRUE(inset.starts_with("\x1b_Ga=T,f=100,i=1447121492,p=1,C=1,q=2,")) << inset.substr(0, 40);
    std::string removed;
    kitty->remove(removed);
    EXPECT_EQ(removed, "\x1b_Ga=d,d=I,i=1447121490,q=2\x1b\\\x1b_Ga=d,d=I,i=1447121491,q=2\x1b\\"
                       "\x1b_Ga=d,d=I,i=1447121492,q=2\x1b\\");
}

TEST(TerminalKitty, Base64AsTheStandardHasIt)
{
    const struct {
        const char* in;
        const char* out;
    } table[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\xfd", "//79"}};
    for (const auto& row : table) {
        std::string out;
        terminal::base64(reinterpret_cast<const uint8_t*>(row.in), std::strlen(row.in), out);
        EXPECT_EQ(out, row.out);
    }
}

}  // namespace
