/*
 * Writes messages to a stream with control characters and malformed UTF-8 spelled out as escapes,
 * so that text from outside cannot steer the terminal. say() passes its line through printable(),
 * which copies well-formed characters and escapes the rest.
 */
#include "process/say.h"

namespace process {

namespace {

constexpr char hex[] = "0123456789abcdef";

void escape_byte(std::string& out, unsigned char c)
{
    switch (c) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case 0x1b: out += "\\e"; return;
    default:
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
}

// The length of the UTF-8 sequence at the start of `s`, or 0 when it is not one.
std::size_t sequence(std::string_view s, char32_t& code)
{
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = b(0);
    // 0x80 to 0xbf only continue a sequence, and 0xc0 and 0xc1 could only begin overlong ones.
    std::size_t n = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
    if (n == 0 || lead > 0xf4 || s.size() < n)
        return 0;
    // Keeps the lead byte's payload: the mask is 0x1f, 0x0f or 0x07 for 2, 3 or 4 bytes.
    code = lead & (0x7f >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xc0) != 0x80)
            return 0;
        code = code << 6 | (b(i) & 0x3f);
    }
    // The smallest code each length may carry, indexed by n; a smaller one is an overlong form.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[n] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return n;
}

}  // namespace

std::string printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text[0]);
        if (c < 0x20 || c == 0x7f) {
            escape_byte(out, c);
            text.remove_prefix(1);
        } else if (c < 0x80) {
            out += char(c);
            text.remove_prefix(1);
        } else if (char32_t code = 0; std::size_t n = sequence(text, code)) {
            if (code < 0xa0) {  // C1: CSI and its kind in eight-bit terminals
                out += "\\u00";
                out += hex[code >> 4];
                out += hex[code & 15];
            } else {
                out += text.substr(0, n);
            }
            text.remove_prefix(n);
        } else {
            // Drops one byte only, so a good character right after a broken sequence survives.
            escape_byte(out, c);
            text.remove_prefix(1);
        }
    }
    return out;
}

void say(std::FILE* err, std::string_view line)
{
    const std::string shown = "vantrel: " + printable(line) + "\n";
    std::fwrite(shown.data(), 1, shown.size(), err);
    std::fflush(err);
}

}  // namespace process
