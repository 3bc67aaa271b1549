#include "targets/escape_keys.h"

#include <poll.h>
#include <unistd.h>

#include <optional>

namespace terminal {

namespace {

using keys::Held;
using keys::Key;

// The final byte of CSI and SS3 sequences that name a key by a letter.
struct ByLetter {
    char final;
    std::string_view key;
};
constexpr ByLetter by_letter[] = {
    {'A', "Up"}, {'B', "Down"}, {'C', "Right"}, {'D', "Left"}, {'H', "Home"}, {'F', "End"},
    {'P', "F1"}, {'Q', "F2"},   {'R', "F3"},    {'S', "F4"},
};

// CSI n ~, by n.
struct ByNumber {
    int number;
    std::string_view key;
};
constexpr ByNumber by_number[] = {
    {1, "Home"}, {2, "Ins"}, {3, "Del"}, {4, "End"}, {5, "PgUp"}, {6, "PgDn"}, {7, "Home"}, {8, "End"},
    {11, "F1"},  {12, "F2"}, {13, "F3"}, {14, "F4"}, {15, "F5"},  {17, "F6"},  {18, "F7"},  {19, "F8"},
    {20, "F9"},  {21, "F10"}, {23, "F11"}, {24, "F12"},
};

// Larger than any key's number or modifier: a parameter beyond it makes
// the sequence name no key, however it would wrap.
constexpr int largest_parameter = 99;
// Longer than any sequence a terminal sends for a key or as an answer.
constexpr std::size_t longest_sequence = 4096;

// A sequence's end: its length, and the key it names (none for a whole
// sequence that names no key the PC had). Length 0 when the bytes end first.
struct Sequence {
    std::size_t length;
    std::optional<Key> key;
};

std::optional<Key> named(std::string_view name, Held held) { return keys::press(*keys::key_named(name), held); }

// The modifiers of xterm's second parameter (1 + Shift 1, Alt 2, Ctrl 4,
// Meta 8); false for a value that is none of them.
bool modifiers(int value, Held& held)
{
    if (value < 1 || value > 16)
        return false;
    const int bits = value - 1;
    held.shift = bits & 1;
    held.alt = bits & 2;
    held.ctrl = bits & 4;
    return true;
}

// A parameter's number: -1 when it is empty, nothing when it holds other
// than digits (a second ';' too) or is beyond any key's number or modifier.
std::optional<int> parameter(std::string_view digits)
{
    if (digits.empty())
        return -1;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
        if (n > largest_parameter)
            return std::nullopt;
    }
    return n;
}

// The key of a CSI or SS3 sequence of that parameters and final byte.
std::optional<Key> key_of(std::string_view params, char final, bool ss3)
{
    const std::size_t semicolon = params.find(';');
    auto number = parameter(params.substr(0, semicolon));
    auto modifier = semicolon == params.npos ? -1 : parameter(params.substr(semicolon + 1));
    if (!number || !modifier)
        return std::nullopt;
    if (ss3 && *number >= 0 && *modifier < 0) {
        modifier = number;  // the older form of the modifiers: SS3 2 P for Shift+F1
        number = 1;
    }
    Held held;
    if (*modifier >= 0 && !modifiers(*modifier, held))
        return std::nullopt;
    if (final == '~') {
        for (const auto& k : by_number)
            if (k.number == *number)
                return named(k.key, held);
        return std::nullopt;
    }
    if (*number > 1)
        return std::nullopt;  // not a key: a cursor position (CSI 24 ; 80 R) and the like
    if (final == 'Z')
        return named("Tab", {.shift = true});  // back tab
    for (const auto& k : by_letter)
        if (k.final == final)
            return named(k.key, held);
    return std::nullopt;
}

// ESC then a string up to ST (ESC \) or BEL: the terminal's answers (APC,
// DCS, OSC, PM, SOS), never keys.
Sequence string_sequence(std::string_view s)
{
    for (std::size_t i = 2; i < s.size(); ++i) {
        if (s[i] == '\a')
            return {i + 1, std::nullopt};
        if (s[i] == 27) {
            if (i + 1 == s.size())
                return {0, std::nullopt};
            if (s[i + 1] == '\\')
                return {i + 2, std::nullopt};
        }
    }
    return {0, std::nullopt};
}

// CSI or SS3 (`first` bytes in): parameters and intermediates, then a final byte in @ .. ~.
Sequence control_sequence(std::string_view s, std::size_t first)
{
    std::size_t i = first;
    while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x3f)
        ++i;
    if (i == s.size())
        return {0, std::nullopt};
    const char final = s[i];
    if (final < 0x40 || final > 0x7e)
        return {i + 1, std::nullopt};
    return {i + 1, key_of(s.substr(first, i - first), final, s[1] == 'O')};
}

// The escape sequence at the start of `s` (which begins with Esc).
Sequence sequence(std::string_view s)
{
    if (s.size() < 2)
        return {0, std::nullopt};
    switch (s[1]) {
    case 'O':  // SS3: the application mode's cursor keys, and F1 to F4
        return control_sequence(s, 2);
    case '[':
        if (s.size() < 3)
            return {0, std::nullopt};
        if (s[2] == '[') {  // the Linux console's F1 to F5: CSI [ A … E
            if (s.size() < 4)
                return {0, std::nullopt};
            if (s[3] >= 'A' && s[3] <= 'E') {
                const char name[] = {'F', char('1' + s[3] - 'A')};
                return {4, named(std::string_view(name, 2), {})};
            }
            return {4, std::nullopt};
        }
        return control_sequence(s, 2);
    case '_':
    case 'P':
    case ']':
    case '^':
    case 'X':
        return string_sequence(s);
    default:
        return {1, Key{27, 1}};  // Esc, then whatever follows as keys of its own
    }
}

// A UTF-8 character at the start of `s` (which begins with a byte of 0x80 or
// more) as one keystroke: the character where it is one of the first 256,
// else '?'. Length 0 when `s` ends first; a byte that begins no character is
// a keystroke of its own.
Sequence character(std::string_view s)
{
    const auto lead = static_cast<unsigned char>(s[0]);
    const std::size_t length = lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3
                               : lead >= 0xf0 && lead <= 0xf4                                  ? 4
                                                                                               : 1;
    uint32_t code = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (i == s.size())
            return {0, std::nullopt};
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xc0) != 0x80)
            return {1, Key{lead, 0}};
        code = code << 6 | (c & 0x3f);
    }
    return {length, Key{uint8_t(code < 256 ? code : '?'), 0}};
}

}  // namespace

std::optional<PointerReport> pointer_report(std::string_view s)
{
    if (s.size() < 4 || s.substr(0, 3) != "\x1b[<" || (s.back() != 'M' && s.back() != 'm'))
        return std::nullopt;
    // Three numbers: the button and its modifiers, the column, the line.
    constexpr int largest = 65535;
    int n[3] = {0, 0, 0};
    int count = 0;
    bool digits = false;
    for (std::size_t i = 3; i + 1 < s.size(); ++i) {
        const char c = s[i];
        if (c == ';') {
            if (!digits || ++count > 2)
                return std::nullopt;
            digits = false;
        } else if (c >= '0' && c <= '9') {
            n[count] = n[count] * 10 + (c - '0');
            if (n[count] > largest)
                return std::nullopt;
            digits = true;
        } else {
            return std::nullopt;
        }
    }
    if (count != 2 || !digits || n[1] < 1 || n[2] < 1)
        return std::nullopt;
    PointerReport r;
    r.column = n[1] - 1;
    r.line = n[2] - 1;
    const int button = n[0] & 3;
    if (n[0] & 64) {
        if (button > 1 || s.back() == 'm')
            return std::nullopt;  // the wheel's sideways steps
        r.wheel = button == 0 ? 1 : -1;
        return r;
    }
    // Only the main button is the program's; a move with none held is a move.
    if (button != 0 && button != 3)
        return std::nullopt;
    r.buttons = button == 0 && s.back() == 'M' ? 1 : 0;
    return r;
}

std::size_t decode_keys(std::string_view bytes, bool complete, std::vector<Key>& typed)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        if (c != 27 && c < 0x80) {
            typed.push_back(keys::for_byte(c));
            ++at;
            continue;
        }
        const std::string_view rest = bytes.substr(at);
        Sequence s = c == 27 ? sequence(rest) : character(rest);
        if (s.length == 0) {
            if (rest.size() >= longest_sequence)
                s = {rest.size(), std::nullopt};  // no end in sight: dropped as far as it goes
            else if (!complete)
                break;
            else
                s = {1, keys::for_byte(c)};
        }
        if (s.key)
            typed.push_back(*s.key);
        at += s.length;
    }
    return at;
}

void KeyReader::add(std::string_view bytes, std::vector<Key>& typed)
{
    held_.append(bytes);
    held_.erase(0, decode_keys(held_, false, typed));
}

void KeyReader::read(int fd, std::vector<Key>& typed)
{
    // What a refresh takes in at most: a flood of bytes cannot hold up the show.
    constexpr std::size_t most = 4096;
    std::size_t taken = 0;
    pollfd p{fd, POLLIN, 0};
    int timeout_ms = 0;
    while (taken < most && ::poll(&p, 1, timeout_ms) == 1 && (p.revents & POLLIN)) {
        char bytes[256];
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n <= 0)
            break;
        add(std::string_view(bytes, std::size_t(n)), typed);
        taken += std::size_t(n);
        // Cut short: the rest of it comes at once, or it was the Esc key alone.
        timeout_ms = waiting() ? escape_delay_ms : 0;
    }
    if (waiting() && taken < most)
        finish(typed);
}

void KeyReader::finish(std::vector<Key>& typed)
{
    decode_keys(held_, true, typed);
    held_.clear();
}

}  // namespace terminal
