// The text screen as the VGA drew it, against the glyphs of the font file
// itself, read here with a reader of its own.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "pc/textscreen.h"

namespace {

using pc::TextScreen;

// The font file's glyphs by Unicode code point.
struct Font {
    int height = 0;
    std::vector<unsigned char> data;
    std::map<unsigned, int> glyph_of;

    explicit Font(const char* path)
    {
        gzFile in = gzopen(path, "rb");
        if (!in)
            return;
        unsigned char chunk[4096];
        int n;
        while ((n = gzread(in, chunk, sizeof chunk)) > 0)
            data.insert(data.end(), chunk, chunk + n);
        gzclose(in);
        if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04)
            return;
        height = data[3];
        const int glyphs = data[2] & 1 ? 512 : 256;
        std::size_t at = 4 + std::size_t(glyphs * height);
        for (int g = 0; g < glyphs && at + 1 < data.size(); ++g) {
            for (;;) {
                const unsigned u = data[at] | data[at + 1] << 8u;
                at += 2;
                if (u == 0xFFFF)
                    break;
                if (u != 0xFFFE)
                    glyph_of.emplace(u, g);
            }
        }
    }
    // Whether the dot at (x, y) of the character's glyph is lit.
    bool dot(unsigned code_point, int x, int y) const
    {
        const int g = glyph_of.at(code_point);
        return data[4 + std::size_t(g * height + y)] & (0x80 >> x);
    }
};

TEST(TextScreen, CellsAreTheFontsGlyphsAndTheNinthColumnIsTheVgas)
{
    const Font font(VANTREL_FONT);
    ASSERT_EQ(font.height, 16) << VANTREL_FONT;
    // Characters of code page 437 and what they are in Unicode. The ninth
    // column is blank, except that the line-drawing characters 0xC0 to
    // 0xDF repeat their eighth there, so that their lines join.
    const struct {
        unsigned char c;
        unsigned unicode;
        bool joins;
    } table[] = {
        {'A', 0x41, false},  {'g', 0x67, false},  {'~', 0x7E, false},  {0xB3, 0x2502, false},
        {0xC4, 0x2500, true}, {0xCD, 0x2550, true}, {0xDA, 0x250C, true}, {0xC5, 0x253C, true},
        {0xDB, 0x2588, true}, {0xB0, 0x2591, false}, {0xE1, 0x00DF, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(int(row.c));
        TextScreen screen;
        screen.write_line(std::string(3, char(row.c)));  // the cursor goes to the next line
        TextScreen::Pixels pixels;
        screen.render(pixels);
        int lit = 0;
        for (int cell = 0; cell < 3; ++cell)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 9; ++x) {
                    const bool want = font.dot(row.unicode, x < 8 ? x : 7, y) && (x < 8 || row.joins);
                    const uint8_t got = pixels[std::size_t(y * TextScreen::width + cell * 9 + x)];
                    ASSERT_EQ(got, want ? TextScreen::foreground : 0) << "cell " << cell << ", x " << x << ", y " << y;
                    lit += want;
                }
        EXPECT_GT(lit, 0);
        if (row.joins) {
            // The join is seen: a line from one cell to the next, no gap.
            bool runs_on = false;
            for (int y = 0; y < 16; ++y)
                runs_on = runs_on || (font.dot(row.unicode, 7, y) && pixels[std::size_t(y * TextScreen::width + 8)]);
            EXPECT_TRUE(runs_on);
        }
    }
}

TEST(TextScreen, TheCursorIsAnUnderlineInTheCellWhereTheNextCharacterGoes)
{
    TextScreen screen;
    screen.write_line("The Vantrel show");
    screen.write_line("Thanks");
    TextScreen::Pixels with, without;
    screen.render(with);
    screen.render(without, false);
    int differ = 0;
    for (int y = 0; y < TextScreen::height; ++y)
        for (int x = 0; x < TextScreen::width; ++x) {
            const std::size_t at = std::size_t(y * TextScreen::width + x);
            if (with[at] == without[at])
                continue;
            ++differ;
            EXPECT_EQ(with[at], TextScreen::foreground);
            EXPECT_TRUE(y == 2 * 16 + 13 || y == 2 * 16 + 14) << y;
            EXPECT_LT(x, 8);  // a character's width, not the ninth column
        }
    EXPECT_EQ(differ, 2 * 8);
}

}  // namespace
