// What a key the terminal reports through curses is on the PC's keyboard.
#include <curses.h>

#include "targets/terminal.h"

namespace terminal {

namespace {

struct Typed {
    int code;
    keys::Key key;
};

// Control characters that are not Ctrl+letter, and what terminals send for
// keys that type one.
constexpr Typed typed_keys[] = {
    {'\r', {13, 28}}, {'\n', {13, 28}}, {127, {8, 14}}, {8, {8, 14}}, {'\t', {9, 15}}, {27, {27, 1}},
    {0, {0, 3}},      // Ctrl+2
    {28, {28, 43}},   // Ctrl+backslash
    {29, {29, 27}},   // Ctrl+]
    {30, {30, 7}},    // Ctrl+6
    {31, {31, 12}},   // Ctrl+minus
};

struct Function {
    int code;
    keys::Key key;
};

constexpr Function function_keys[] = {
    {KEY_UP, {0, keys::scan::up}},       {KEY_SR, {0, keys::scan::up}},
    {KEY_DOWN, {0, keys::scan::down}},   {KEY_SF, {0, keys::scan::down}},
    {KEY_LEFT, {0, keys::scan::left}},   {KEY_SLEFT, {0, keys::scan::left}},
    {KEY_RIGHT, {0, keys::scan::right}}, {KEY_SRIGHT, {0, keys::scan::right}},
    {KEY_HOME, {0, keys::scan::home}},   {KEY_SHOME, {0, keys::scan::home}},   {KEY_A1, {0, keys::scan::home}},
    {KEY_END, {0, keys::scan::end}},     {KEY_SEND, {0, keys::scan::end}},     {KEY_C1, {0, keys::scan::end}},
    {KEY_PPAGE, {0, keys::scan::pgup}},  {KEY_SPREVIOUS, {0, keys::scan::pgup}}, {KEY_A3, {0, keys::scan::pgup}},
    {KEY_NPAGE, {0, keys::scan::pgdn}},  {KEY_SNEXT, {0, keys::scan::pgdn}},   {KEY_C3, {0, keys::scan::pgdn}},
    {KEY_B2, {0, 76}},  // the keypad's 5
    {KEY_IC, {0, keys::scan::ins}},      {KEY_SIC, {0, keys::scan::ins}},
    {KEY_DC, {0, keys::scan::del}},      {KEY_SDC, {0, keys::scan::del}},
    {KEY_ENTER, {13, 28}},               {KEY_BACKSPACE, {8, 14}},
    {KEY_BTAB, {0, 15}},  // Shift+Tab
};

// F1 .. F10 and F11, F12 alone, with Shift, Ctrl, Ctrl+Shift (as Ctrl) and
// Alt: curses numbers the shifted ones on from F13, Ctrl from F25, Alt from F49.
constexpr uint8_t f1_of_group[] = {keys::scan::f1, 84, 94, 94, 104};
constexpr uint8_t f11_of_group[] = {keys::scan::f11, 135, 137, 137, 139};

}  // namespace

std::optional<keys::Key> pc_key(int code, bool function_key)
{
    if (!function_key) {
        for (const auto& t : typed_keys)
            if (t.code == code)
                return t.key;
        if (code >= 1 && code <= 26)
            return keys::ctrl_letter(char('a' + code - 1));
        if (code < 0)
            return std::nullopt;
        if (code < 128)
            return keys::for_char(uint8_t(code)).value_or(keys::Key{uint8_t(code), 0});
        // A character no key of the PC's keyboard types: a keystroke still.
        return keys::Key{uint8_t(code < 256 ? code : '?'), 0};
    }
    if (code >= KEY_F(1) && code <= KEY_F(60)) {
        const int n = code - KEY_F(0);
        const int group = (n - 1) / 12, f = (n - 1) % 12 + 1;
        return keys::extended(uint8_t(f <= 10 ? f1_of_group[group] + f - 1 : f11_of_group[group] + f - 11));
    }
    for (const auto& f : function_keys)
        if (f.code == code)
            return f.key;
    return std::nullopt;
}

}  // namespace terminal
