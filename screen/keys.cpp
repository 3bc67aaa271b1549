#include "screen/keys.h"

#include <cctype>
#include <string>

namespace keys {

namespace {

// Scan codes of the main block, by the unshifted character of the key.
constexpr std::string_view row_chars[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
constexpr uint8_t row_first_scan[] = {2, 16, 30, 43};
constexpr std::string_view shifted_from = "1234567890-=[];'`\\,./";
constexpr std::string_view shifted_to = "!@#$%^&*()_+{}:\"~|<>?";

uint8_t scan_of_unshifted(char c)
{
    for (int row = 0; row < 4; ++row) {
        auto at = row_chars[row].find(c);
        if (at != std::string_view::npos)
            return uint8_t(row_first_scan[row] + at);
    }
    return 0;
}

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

struct Named {
    std::string_view name;
    Key key;
};

constexpr Named named_keys[] = {
    {"Esc", {27, 1}},          {"Enter", {13, 28}},        {"Space", {32, 57}},
    {"Tab", {9, 15}},          {"Backspace", {8, 14}},     {"Up", {0, scan::up}},
    {"Down", {0, scan::down}}, {"Left", {0, scan::left}},  {"Right", {0, scan::right}},
    {"Home", {0, scan::home}}, {"End", {0, scan::end}},    {"PgUp", {0, scan::pgup}},
    {"PgDn", {0, scan::pgdn}}, {"Ins", {0, scan::ins}},    {"Del", {0, scan::del}},
    {"F11", {0, scan::f11}},   {"F12", {0, scan::f12}},
};

}  // namespace

Key extended(uint8_t scan_code) { return {0, scan_code}; }

std::optional<Key> for_char(uint8_t c)
{
    if (c == ' ')
        return Key{c, 57};
    if (c == '\r')
        return Key{c, 28};
    if (c == '\t')
        return Key{c, 15};
    if (c == 8)
        return Key{c, 14};
    if (c == 27)
        return Key{c, 1};
    if (c >= 'A' && c <= 'Z')
        return Key{c, scan_of_unshifted(char(c - 'A' + 'a'))};
    if (auto at = shifted_to.find(char(c)); at != std::string_view::npos)
        return Key{c, scan_of_unshifted(shifted_from[at])};
    if (uint8_t s = scan_of_unshifted(char(c)))
        return Key{c, s};
    return std::nullopt;
}

std::optional<Key> ctrl_letter(char letter)
{
    int l = std::tolower(static_cast<unsigned char>(letter));
    if (l < 'a' || l > 'z')
        return std::nullopt;
    return Key{uint8_t(l - 'a' + 1), scan_of_unshifted(char(l))};
}

std::optional<Key> alt_letter(char letter)
{
    int l = std::tolower(static_cast<unsigned char>(letter));
    if (l < 'a' || l > 'z')
        return std::nullopt;
    return extended(scan_of_unshifted(char(l)));
}

std::optional<Key> by_name(std::string_view name)
{
    if (name.size() == 1)
        return for_char(uint8_t(name[0]));
    for (const auto& n : named_keys)
        if (same_name(name, n.name))
            return n.key;
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        std::string digits(name.substr(1));
        if (digits.size() <= 2 && digits.find_first_not_of("0123456789") == std::string::npos &&
            digits[0] != '0') {
            int n = std::stoi(digits);
            if (n >= 1 && n <= 10)
                return extended(uint8_t(scan::f1 + n - 1));
        }
    }
    return std::nullopt;
}

}  // namespace keys
