// Sixel: the picture as DEC's six-pixel bands, encoded by libsixel from its
// colour indices and palette, exactly (no dithering, no resampling).
#include <sixel/sixel.h>

#include <algorithm>
#include <array>
#include <charconv>

#include "targets/terminal_pixels.h"

namespace terminal {

namespace {

constexpr bool is_sixel(char c) { return c >= '?' && c <= '~'; }

void put_number(std::string& out, int n)
{
    char digits[12];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, end);
}

// One band's data: colour lines separated by graphics carriage returns.
struct Token {
    enum Kind { colour, run, carriage_return } kind;
    std::string_view text;  // a colour's introducer, as written
    int count = 0;          // a run: this many of `bits`
    uint8_t bits = 0;
};

void emit_run(std::string& out, int count, char c)
{
    if (count > 3) {
        out += '!';
        put_number(out, count);
        out += c;
    } else {
        out.append(std::size_t(count), c);
    }
}

}  // namespace

void magnify_sixel(std::string_view in, int factor, std::string& out)
{
    if (factor <= 1) {
        out.append(in);
        return;
    }
    // Row i of the `part`-th band made of one band: row (6 part + i) / factor.
    std::vector<std::array<char, 64>> parts(static_cast<std::size_t>(factor));
    for (int part = 0; part < factor; ++part)
        for (int bits = 0; bits < 64; ++bits) {
            int out = 0;
            for (int i = 0; i < 6; ++i)
                if (bits >> ((6 * part + i) / factor) & 1)
                    out |= 1 << i;
            parts[std::size_t(part)][std::size_t(bits)] = char('?' + out);
        }

    out.reserve(out.size() + in.size() * std::size_t(factor) * 2);
    const std::size_t q = in.find('q');
    if (q == std::string_view::npos) {
        out.append(in);
        return;
    }
    out.append(in.substr(0, q + 1));
    std::size_t at = q + 1;
    auto number = [&](int& n) {
        n = 0;
        auto [end, ec] = std::from_chars(in.data() + at, in.data() + in.size(), n);
        at = std::size_t(end - in.data());
    };
    // Raster attributes: the picture's size grows with it.
    int height = 0;
    if (at < in.size() && in[at] == '"') {
        int pan = 1, pad = 1, width = 0;
        ++at;
        number(pan);
        at += at < in.size() && in[at] == ';';
        number(pad);
        at += at < in.size() && in[at] == ';';
        number(width);
        at += at < in.size() && in[at] == ';';
        number(height);
        out += '"';
        put_number(out, pan);
        out += ';';
        put_number(out, pad);
        out += ';';
        put_number(out, width * factor);
        out += ';';
        put_number(out, height * factor);
    }

    std::vector<Token> band;
    int band_number = 0;
    // A band may begin in the colour the band before ended in: each of its
    // parts must begin in that colour too.
    std::string_view colour_before, colour_now;
    auto flush_band = [&] {
        for (int part = 0; part < factor; ++part) {
            // The last band's rows below the picture make no band of their own.
            if (height > 0 && 6 * (band_number * factor + part) >= height * factor)
                break;
            if (band_number > 0 || part > 0)
                out += '-';
            const auto& table = parts[std::size_t(part)];
            if (part > 0 && !colour_before.empty())
                out.append(colour_before);
            for (const Token& t : band) {
                switch (t.kind) {
                case Token::colour:
                    // Definitions once; a choice of colour on every band.
                    if (part == 0 || t.text.find(';') == std::string_view::npos)
                        out.append(t.text);
                    else
                        out.append(t.text.substr(0, t.text.find(';')));
                    break;
                case Token::run: emit_run(out, t.count * factor, table[t.bits]); break;
                case Token::carriage_return: out += '$'; break;
                }
            }
        }
        band.clear();
        ++band_number;
        colour_before = colour_now;
    };

    while (at < in.size()) {
        const char c = in[at];
        if (c == '\x1b') {  // the string terminator
            if (!band.empty())
                flush_band();
            out.append(in.substr(at));
            return;
        }
        if (c == '#') {
            const std::size_t start = at++;
            while (at < in.size() && ((in[at] >= '0' && in[at] <= '9') || in[at] == ';'))
                ++at;
            const std::string_view colour = in.substr(start, at - start);
            band.push_back({Token::colour, colour});
            colour_now = colour.substr(0, colour.find(';'));
        } else if (c == '!') {
            ++at;
            int n = 0;
            number(n);
            if (at < in.size() && is_sixel(in[at]))
                band.push_back({Token::run, {}, n, uint8_t(in[at++] - '?')});
        } else if (is_sixel(c)) {
            band.push_back({Token::run, {}, 1, uint8_t(c - '?')});
            ++at;
        } else if (c == '$') {
            band.push_back({Token::carriage_return, {}});
            ++at;
        } else if (c == '-') {
            flush_band();
            ++at;
        } else {
            ++at;  // nothing sixel data holds elsewhere
        }
    }
    if (!band.empty())
        flush_band();
}

namespace {

int append(char* data, int size, void* to)
{
    static_cast<std::string*>(to)->append(data, std::size_t(size));
    return 0;
}

class Sixel final : public PixelDrawing {
public:
    explicit Sixel(const Answers& a) : display_mode_(a.sixel_display_mode), cursor_right_(a.sixel_cursor_right)
    {
        if (sixel_output_new(&output_, append, &encoded_, nullptr) != SIXEL_OK)
            output_ = nullptr;
        else
            sixel_output_set_encode_policy(output_, SIXEL_ENCODEPOLICY_FAST);
    }
    ~Sixel() override
    {
        if (output_)
            sixel_output_unref(output_);
    }

    void begin(std::string& out) override
    {
        // Images at the cursor, which scroll: the picture goes where it is
        // put. And the cursor after it kept on its last line, so that one
        // reaching the bottom does not scroll the screen.
        if (display_mode_ == 1)
            out += "\x1b[?80l";
        if (cursor_right_ == 2)
            out += "\x1b[?8452h";
    }

    bool draw(const Image& picture, int factor, std::string& out, int /*slot*/) override
    {
        if (!output_)
            return false;
        sixel_dither_t* dither = nullptr;
        const int colours = int(std::min<std::size_t>(picture.colours.size(), 16));
        if (sixel_dither_new(&dither, colours, nullptr) != SIXEL_OK)
            return false;
        unsigned char palette[16 * 3] = {};
        for (int i = 0; i < colours; ++i) {
            palette[3 * i] = picture.colours[std::size_t(i)].r;
            palette[3 * i + 1] = picture.colours[std::size_t(i)].g;
            palette[3 * i + 2] = picture.colours[std::size_t(i)].b;
        }
        sixel_dither_set_palette(dither, palette);
        sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
        encoded_.clear();
        const bool ok = sixel_encode(const_cast<unsigned char*>(picture.pixels.data()), picture.width,
                                     picture.height, 8, dither, output_) == SIXEL_OK;
        sixel_dither_unref(dither);
        if (!ok)
            return false;
        magnify_sixel(encoded_, factor, out);
        return true;
    }

    void end(std::string& out) override
    {
        if (display_mode_ == 1)
            out += "\x1b[?80h";
        if (cursor_right_ == 2)
            out += "\x1b[?8452l";
    }

    // Unless the cursor can stay beside an image, the bottom line stays free
    // for the cursor to move to after it.
    int lines_kept_free() const override { return cursor_right_ >= 1 && cursor_right_ <= 3 ? 0 : 1; }

private:
    int display_mode_, cursor_right_;
    sixel_output_t* output_ = nullptr;
    std::string encoded_;
};

}  // namespace

std::unique_ptr<PixelDrawing> sixel_drawing(const Answers& answers) { return std::make_unique<Sixel>(answers); }

}  // namespace terminal
