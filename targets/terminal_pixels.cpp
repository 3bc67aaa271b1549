// What the terminal says it can do, the picture's place in pixels, and the
// picture at that size.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "targets/terminal_pixels.h"

namespace terminal {

namespace {

// The numbers of a reply's parameters, "1;2;3".
std::vector<int> numbers(std::string_view s)
{
    std::vector<int> n;
    while (!s.empty()) {
        int v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        n.push_back(ec == std::errc() ? v : -1);
        const std::size_t next = s.find(';');
        if (next == std::string_view::npos)
            break;
        s.remove_prefix(next + 1);
    }
    return n;
}

// A terminal's words as a line may carry them: nothing in them can move the
// cursor, change a colour or break the line they are shown in.
std::string shown(std::string_view said)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    const bool cut = said.size() > longest_name;
    for (const char ch : said.substr(0, longest_name)) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += ch;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (cut)
        out += "...";
    return out;
}

}  // namespace

std::string_view queries()
{
    // Saved cursor first and put back after (by the caller): a terminal that
    // shows what it does not understand has its mess cleared.
    return "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"  // kitty: does it take an image? (OK)
           "\x1b[?80$p"                                // the sixel display mode
           "\x1b[?8452$p"                              // the cursor after an image
           "\x1b[?2026$p"                              // synchronized update
           "\x1b[?2;4;0S"                              // the largest sixel image the terminal takes
           "\x1b[16t"                                  // a cell's size in pixels
           "\x1b[14t"                                  // the text area's
           "\x1b[>0q"                                  // its name and version
           "\x1b[c";                                   // the device attributes, always answered
}

Answers read_answers(std::string_view replies)
{
    Answers a;
    bool terminated = true;  // a string's terminator may still come further on
    for (std::size_t at = replies.find('\x1b'); at != std::string_view::npos; at = replies.find('\x1b', at + 1)) {
        std::string_view rest = replies.substr(at + 1);
        if (rest.starts_with("_G")) {
            const std::size_t end = rest.find("\x1b\\");
            const std::string_view body = rest.substr(2, end == std::string_view::npos ? 0 : end - 2);
            if (body.starts_with("i=31;") && body.substr(5) == "OK")
                a.kitty = true;
            continue;
        }
        if (rest.starts_with("P>|")) {
            // Only a whole answer: one cut short may be cut anywhere. Its
            // words are no answers: the search goes on after them, so that
            // however the bytes come, each is looked at about once.
            const std::size_t end = terminated ? rest.find("\x1b\\") : std::string_view::npos;
            terminated = end != std::string_view::npos;
            if (terminated) {
                a.name = shown(rest.substr(3, end - 3));
                at += end;
            }
            continue;
        }
        if (!rest.starts_with("["))
            continue;
        // A control sequence: parameters and intermediates, then a final byte.
        std::size_t final_at = 1;
        while (final_at < rest.size() && rest[final_at] >= 0x20 && rest[final_at] <= 0x3f)
            ++final_at;
        if (final_at == rest.size())
            break;
        const std::string_view params = rest.substr(1, final_at - 1);
        const char final = rest[final_at];
        if (final == 'c' && params.starts_with("?")) {
            a.device_attributes = true;
            for (int n : numbers(params.substr(1)))
                if (n == 4)
                    a.sixel = true;
        } else if (final == 'y' && params.starts_with("?") && params.ends_with("$")) {
            const auto n = numbers(params.substr(1, params.size() - 2));
            if (n.size() == 2 && n[0] == 80)
                a.sixel_display_mode = n[1];
            else if (n.size() == 2 && n[0] == 8452)
                a.sixel_cursor_right = n[1];
            else if (n.size() == 2 && n[0] == 2026)
                a.synchronized_update = n[1];
        } else if (final == 'S' && params.starts_with("?")) {
            // Graphics attributes: sixel geometry (2), success (0), width, height.
            const auto n = numbers(params.substr(1));
            if (n.size() == 4 && n[0] == 2 && n[1] == 0 && n[2] > 0 && n[3] > 0) {
                a.sixel_width = n[2];
                a.sixel_height = n[3];
            }
        } else if (final == 't') {
            const auto n = numbers(params);
            if (n.size() == 3 && n[1] > 0 && n[2] > 0) {
                if (n[0] == 6) {
                    a.cell_height = n[1];
                    a.cell_width = n[2];
                } else if (n[0] == 4) {
                    a.area_height = n[1];
                    a.area_width = n[2];
                }
            }
        }
    }
    return a;
}

Drawing choose_drawing(TerminalGraphics asked, const Answers& answers, bool utf8)
{
    const Drawing cells = utf8 ? Drawing::braille : Drawing::ascii;
    switch (asked) {
    case TerminalGraphics::sixel: return Drawing::sixel;
    case TerminalGraphics::kitty: return Drawing::kitty;
    case TerminalGraphics::braille: return cells;
    case TerminalGraphics::ascii: return Drawing::ascii;
    case TerminalGraphics::automatic: break;
    }
    // Pixels only where the picture's size in them can be known.
    if (answers.cell_width <= 0 || answers.cell_height <= 0)
        return cells;
    // The kitty protocol carries the colours exactly; sixel rounds them to
    // whole per cents.
    if (answers.kitty)
        return Drawing::kitty;
    if (answers.sixel)
        return Drawing::sixel;
    return cells;
}

std::string choice_line(TerminalGraphics chosen_by_user, Drawing drawing, const Answers& answers, bool asked)
{
    static constexpr std::string_view names[] = {"braille", "ascii", "sixel", "kitty"};
    std::string line = "the terminal draws in " + std::string(names[int(drawing)]);
    if (chosen_by_user != TerminalGraphics::automatic)
        line += " (--tty-graphics)";
    if (!asked)
        return line + "; it was not asked what it is";
    if (answers.name.empty())
        return line + "; it did not say what it is";
    return line + "; it says it is " + answers.name;
}

PixelFit fit_pixels(int columns, int lines, int cell_width, int cell_height, int usable_lines, int largest_width,
                    int largest_height, int aspect_width, int aspect_height)
{
    // 4:3, or twice as wide: 8:3, explore mode's page with its panel beside
    // it (the only shapes a picture has).
    const int times = int64_t(aspect_width) * 3 == int64_t(aspect_height) * 8 ? 2 : 1;
    PixelFit f;
    // In 64 bits: whatever the sizes, no product overflows.
    const long long area_width = (long long)std::max(0, columns) * std::max(0, cell_width);
    const long long area_height = (long long)std::max(0, std::min(lines, usable_lines)) * std::max(0, cell_height);
    const long long width = std::min(area_width, (long long)std::clamp(largest_width, 0, 2560));
    const long long height = std::min(area_height, (long long)std::clamp(largest_height, 0, 1920));
    const long long factor = std::min(width / (640 * times), height / 480);
    if (factor >= 1) {
        f.base_width = 640 * times;
        f.base_height = 480;
        f.factor = int(factor);
    } else {
        f.base_height = int(std::min(height, width * 3 / (4 * times)) / 3 * 3);  // exactly 4:3 (or 8:3)
        f.base_width = f.base_height / 3 * 4 * times;
    }
    f.width = f.base_width * f.factor;
    f.height = f.base_height * f.factor;
    // Below a quarter of 640 × 480 the scenes are no longer made out.
    f.too_small = f.width < 160 * times || f.height < 120;
    if (f.too_small)
        return f;
    f.column = int((area_width - f.width) / 2 / cell_width);
    f.line = int((area_height - f.height) / 2 / cell_height);
    return f;
}

void scale(const Picture& picture, int width, int height, Image& out)
{
    out.width = width;
    out.height = height;
    out.pixels.resize(std::size_t(width) * std::size_t(height));
    out.colours.clear();
    int number[16];
    std::fill(std::begin(number), std::end(number), -1);
    std::vector<int> xs(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        xs[std::size_t(x)] = int((int64_t(2 * x + 1) * picture.width) / (int64_t(2) * width));
    int previous_sy = -1;
    for (int y = 0; y < height; ++y) {
        const int sy = int((int64_t(2 * y + 1) * picture.height) / (int64_t(2) * height));
        uint8_t* row = out.pixels.data() + std::size_t(y) * std::size_t(width);
        if (sy == previous_sy) {
            std::memcpy(row, row - width, std::size_t(width));
            continue;
        }
        previous_sy = sy;
        const uint8_t* src = picture.pixels + std::size_t(sy) * std::size_t(picture.width);
        for (int x = 0; x < width; ++x) {
            const int c = src[xs[std::size_t(x)]] & 15;
            if (number[c] < 0) {
                number[c] = int(out.colours.size());
                out.colours.push_back((*picture.palette)[std::size_t(c)]);
            }
            row[x] = uint8_t(number[c]);
        }
    }
    while (out.colours.size() < 2)  // (not resize: GCC 12 warns falsely on it here under LTO)
        out.colours.push_back(raster::Rgb{0, 0, 0});
}

void base64(const uint8_t* data, std::size_t size, std::string& out)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::size_t start = out.size();
    out.resize(start + (size + 2) / 3 * 4);
    char* o = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        *o++ = digits[v >> 18];
        *o++ = digits[v >> 12 & 63];
        *o++ = digits[v >> 6 & 63];
        *o++ = digits[v & 63];
    }
    if (i < size) {
        const uint32_t v = uint32_t(data[i]) << 16 | (i + 1 < size ? uint32_t(data[i + 1]) << 8 : 0);
        *o++ = digits[v >> 18];
        *o++ = digits[v >> 12 & 63];
        *o++ = i + 1 < size ? digits[v >> 6 & 63] : '=';
        *o++ = '=';
    }
}

}  // namespace terminal
