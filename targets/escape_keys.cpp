#include "targets/escape_keys.h"

namespace terminal {

namespace {

using keys::extended;
namespace scan = keys::scan;

// The final byte of CSI and SS3 sequences that name a key by a letter.
struct ByLetter {
    char final;
    uint8_t scan;
};
constexpr ByLetter by_letter[] = {
    {'A', scan::up},   {'B', scan::down}, {'C', scan::right}, {'D', scan::left}, {'H', scan::home},
    {'F', scan::end},  {'E', 76},         // the keypad's 5
    {'P', scan::f1},   {'Q', scan::f1 + 1}, {'R', scan::f1 + 2}, {'S', scan::f1 + 3},
};

// CSI n ~, by n.
struct ByNumber {
    int number;
    uint8_t scan;
};
constexpr ByNumber by_number[] = {
    {1, scan::home},      {2, scan::ins},       {3, scan::del},       {4, scan::end},       {5, scan::pgup},
    {6, scan::pgdn},      {7, scan::home},      {8, scan::end},       {11, scan::f1},       {12, scan::f1 + 1},
    {13, scan::f1 + 2},   {14, scan::f1 + 3},   {15, scan::f1 + 4},   {17, scan::f1 + 5},   {18, scan::f1 + 6},
    {19, scan::f1 + 7},   {20, scan::f1 + 8},   {21, scan::f1 + 9},   {23, scan::f11},      {24, scan::f12},
};

keys::Key typed(unsigned char c)
{
    if (c == '\n')
        c = '\r';
    if (c == 127)
        c = 8;  // what most terminals send for Backspace
    if (c >= 1 && c <= 26 && c != 8 && c != 9 && c != 13)
        return *keys::ctrl_letter(char('a' + c - 1));
    return keys::for_char(c).value_or(keys::Key{c, 0});
}

// The key of the escape sequence at the start of `s` (which begins with
// Esc) and its length; length 0 when `s` ends before the sequence does, and
// a key of scan 0 for a whole sequence that names no key the PC had.
struct Sequence {
    std::size_t length;
    keys::Key key;
};

Sequence sequence(std::string_view s)
{
    if (s.size() < 2)
        return {0, {}};
    if (s[1] == 'O') {  // SS3: the application mode's cursor keys, and F1 to F4
        if (s.size() < 3)
            return {0, {}};
        for (const auto& k : by_letter)
            if (k.final == s[2])
                return {3, extended(k.scan)};
        return {3, {}};
    }
    if (s[1] != '[')
        return {1, {27, 1}};  // Esc, then whatever follows as keys of its own
    // CSI: parameters and intermediates, then a final byte in @ .. ~.
    std::size_t i = 2;
    while (i < s.size() && (s[i] >= 0x20 && s[i] <= 0x3f))
        ++i;
    if (i == s.size())
        return {0, {}};
    const char final = s[i];
    const std::string_view params = s.substr(2, i - 2);
    const std::size_t length = i + 1;
    if (final < 0x40 || final > 0x7e)
        return {length, {}};
    if (final == '~') {
        int n = 0;
        for (char c : params.substr(0, params.find(';'))) {
            if (c < '0' || c > '9')
                return {length, {}};
            n = n * 10 + (c - '0');
        }
        for (const auto& k : by_number)
            if (k.number == n)
                return {length, extended(k.scan)};
        return {length, {}};
    }
    // Modifiers (CSI 1 ; 5 A for Ctrl+Up) do not change which key it is.
    for (const auto& k : by_letter)
        if (k.final == final)
            return {length, extended(k.scan)};
    return {length, {}};
}

}  // namespace

std::size_t decode_keys(std::string_view bytes, bool complete, std::vector<keys::Key>& keys)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        if (c != 27) {
            keys.push_back(typed(c));
            ++at;
            continue;
        }
        Sequence s = sequence(bytes.substr(at));
        if (s.length == 0) {
            if (!complete)
                break;
            s = {1, {27, 1}};
        }
        if (s.key.scan != 0)
            keys.push_back(s.key);
        at += s.length;
    }
    return at;
}

}  // namespace terminal
