/*
 * Checks the PC keyboard table and the functions that look keys up in it by name, by character, by
 * keypad face and by terminal byte, then the buffer that holds keys until they are read. Expected
 * codes are written out as literals, and a separate pass over the whole table checks rules that
 * its rows must share. A key pairs a character with a scan code, the character being 0 for keys
 * that type none. An empty optional stands for a combination that gives no key.
 */
#include <gtest/gtest.h>

#include "pc/keyboard.h"
#include "screen/keys.h"

#include <optional>

namespace {

using keys::Key;

using keys::Held;

// Codes as the BIOS's reference lists them, by hand; nothing where the PC
// gave nothing.
constexpr std::optional<Key> none;

TEST(KeyTable, EachKeyGivesThePcCodesAloneAndWithShiftCtrlAlt)
{
    // Columns are the key alone, then with Shift, Ctrl and Alt. In the rows for F1, F5 and F10 the
    // modifiers add 25, 35 and 45 to the plain code: F5 gives 63, 88, 98, 108. F11 and F12 go up
    // by 2 instead.
    const struct {
        const char* name;
        std::optional<Key> plain, shift, ctrl, alt;
    } table[] = {
        {"a", Key{'a', 30}, Key{'A', 30}, Key{1, 30}, Key{0, 30}},
        {"z", Key{'z', 44}, Key{'Z', 44}, Key{26, 44}, Key{0, 44}},
        {"m", Key{'m', 50}, Key{'M', 50}, Key{13, 50}, Key{0, 50}},
        {"1", Key{'1', 2}, Key{'!', 2}, none, Key{0, 120}},
        {"2", Key{'2', 3}, Key{'@', 3}, Key{0, 3}, Key{0, 121}},
        {"6", Key{'6', 7}, Key{'^', 7}, Key{30, 7}, Key{0, 125}},
        {"0", Key{'0', 11}, Key{')', 11}, none, Key{0, 129}},
        {"-", Key{'-', 12}, Key{'_', 12}, Key{31, 12}, Key{0, 130}},
        {"=", Key{'=', 13}, Key{'+', 13}, none, Key{0, 131}},
        {"[", Key{'[', 26}, Key{'{', 26}, Key{27, 26}, Key{0, 26}},
        {"]", Key{']', 27}, Key{'}', 27}, Key{29, 27}, Key{0, 27}},
        {";", Key{';', 39}, Key{':', 39}, none, Key{0, 39}},
        {"'", Key{'\'', 40}, Key{'"', 40}, none, Key{0, 40}},
        {"`", Key{'`', 41}, Key{'~', 41}, none, Key{0, 41}},
        {"\\", Key{'\\', 43}, Key{'|', 43}, Key{28, 43}, Key{0, 43}},
        {"/", Key{'/', 53}, Key{'?', 53}, none, Key{0, 53}},
        {"Esc", Key{27, 1}, Key{27, 1}, Key{27, 1}, Key{0, 1}},
        {"Backspace", Key{8, 14}, Key{8, 14}, Key{127, 14}, Key{0, 14}},
        {"Tab", Key{9, 15}, Key{0, 15}, Key{0, 148}, Key{0, 165}},
        {"Enter", Key{13, 28}, Key{13, 28}, Key{10, 28}, Key{0, 28}},
        {"Space", Key{' ', 57}, Key{' ', 57}, Key{' ', 57}, Key{' ', 57}},
        {"Home", Key{0, 71}, Key{0, 71}, Key{0, 119}, Key{0, 151}},
        {"Up", Key{0, 72}, Key{0, 72}, Key{0, 141}, Key{0, 152}},
        {"PgUp", Key{0, 73}, Key{0, 73}, Key{0, 132}, Key{0, 153}},
        {"Left", Key{0, 75}, Key{0, 75}, Key{0, 115}, Key{0, 155}},
        {"Right", Key{0, 77}, Key{0, 77}, Key{0, 116}, Key{0, 157}},
        {"End", Key{0, 79}, Key{0, 79}, Key{0, 117}, Key{0, 159}},
        {"Down", Key{0, 80}, Key{0, 80}, Key{0, 145}, Key{0, 160}},
        {"PgDn", Key{0, 81}, Key{0, 81}, Key{0, 118}, Key{0, 161}},
        {"Ins", Key{0, 82}, Key{0, 82}, Key{0, 146}, Key{0, 162}},
        {"Del", Key{0, 83}, Key{0, 83}, Key{0, 147}, Key{0, 163}},
        {"F1", Key{0, 59}, Key{0, 84}, Key{0, 94}, Key{0, 104}},
        {"F5", Key{0, 63}, Key{0, 88}, Key{0, 98}, Key{0, 108}},
        {"F10", Key{0, 68}, Key{0, 93}, Key{0, 103}, Key{0, 113}},
        {"F11", Key{0, 133}, Key{0, 135}, Key{0, 137}, Key{0, 139}},
        {"F12", Key{0, 134}, Key{0, 136}, Key{0, 138}, Key{0, 140}},
    };
    for (const auto& row : table) {
        const keys::PcKey* k = keys::key_named(row.name);
        ASSERT_TRUE(k) << row.name;
        // Both sides are optionals, so a `none` in the table passes only if the press gives
        // nothing.
        EXPECT_EQ(keys::press(*k, {}), row.plain) << row.name;
        EXPECT_EQ(keys::press(*k, {.shift = true}), row.shift) << row.name;
        EXPECT_EQ(keys::press(*k, {.ctrl = true}), row.ctrl) << row.name;
        EXPECT_EQ(keys::press(*k, {.alt = true}), row.alt) << row.name;
    }
}

// What holds for every key, so that a slip in one code of the table shows.
TEST(KeyTable, EveryCharacterIsTypedByOneKeyWithThatKeysScanCode)
{
    // Indexed by character; `count` below lets through 32 to 126, which stays inside the array.
    int typing[128] = {};
    for (const keys::PcKey& k : keys::keyboard) {
        // The table packs a key into 16 bits, scan code high and character low: 'a' with scan code
        // 30 is 0x1e61.
        const int scan = k.plain >> 8;
        // Compares addresses, so a second row with the same name would find the first and fail.
        // The loop must take `k` by reference for this to work.
        EXPECT_EQ(keys::key_named(k.name), &k) << k.name;  // names are not shared
        for (uint16_t code : {k.plain, k.shift, k.ctrl, k.alt}) {
            if ((code & 0xff) != 0) {  // a character: of this key (an extended code may be any)
                EXPECT_EQ(code >> 8, scan) << k.name << " " << code;
            }
        }
        // For z, scan code 44, the rules expect 'Z' with Shift, 25 + 1 = 26 with Ctrl and
        // character 0 with Alt, all keeping 44 in the high byte.
        if (k.name.size() == 1 && k.name[0] >= 'a' && k.name[0] <= 'z') {
            EXPECT_EQ(k.shift, (k.plain & 0xff00) | (k.name[0] - 'a' + 'A')) << k.name;
            EXPECT_EQ(k.ctrl, (k.plain & 0xff00) | (k.name[0] - 'a' + 1)) << k.name;
            EXPECT_EQ(k.alt, k.plain & 0xff00) << k.name;
        }
        const auto count = [&](uint16_t code) {
            if ((code & 0xff) >= ' ' && (code & 0xff) <= '~')
                ++typing[code & 0xff];
        };
        count(k.plain);
        // Space gives the same code with and without Shift; counting it twice would break the
        // check for exactly one.
        if (k.shift != k.plain)
            count(k.shift);
    }
    // A count of 0 is a character that no key types, 2 one that two keys claim. The way back, from
    // character to key, is checked in the same loop.
    for (int c = ' '; c <= '~'; ++c) {
        EXPECT_EQ(typing[c], 1) << char(c);
        const auto k = keys::for_char(uint8_t(c));
        ASSERT_TRUE(k) << char(c);
        EXPECT_EQ(k->ascii, c);
    }
}

// Caps Lock reverses Shift on a letter, so both together give 'a', while on the 1 key Shift alone
// decides and gives '!'. Num Lock leaves the main keys as they are.
TEST(KeyTable, ModifiersAndLocksAsTheBiosTookThem)
{
    const struct {
        const char* name;
        Held held;
        std::optional<Key> key;
    } table[] = {
        {"a", {.caps_lock = true}, Key{'A', 30}},
        {"a", {.shift = true, .caps_lock = true}, Key{'a', 30}},
        {"1", {.caps_lock = true}, Key{'1', 2}},  // Caps Lock on letters only
        {"1", {.shift = true, .caps_lock = true}, Key{'!', 2}},
        {"z", {.shift = true, .ctrl = true}, Key{26, 44}},  // Ctrl before Shift
        {"m", {.shift = true, .alt = true}, Key{0, 50}},    // Alt before Shift
        {"c", {.ctrl = true, .alt = true}, Key{0, 46}},     // and before Ctrl
        {"1", {.ctrl = true}, none},
        {"a", {.num_lock = true}, Key{'a', 30}},
    };
    // The result of `key_named` is dereferenced unchecked, so each name in the rows must be in the
    // keyboard table.
    for (const auto& row : table)
        EXPECT_EQ(keys::press(*keys::key_named(row.name), row.held), row.key) << row.name;
}

// With Num Lock a digit carries the scan code of the main row's key, so 7 gives 8. Without it the
// code is the cursor key's, 71 for Home, and Shift undoes Num Lock. The 5 has no cursor key to
// fall back on, and '*' types its character even without Num Lock.
TEST(KeyTable, TheKeypadIsItsDigitsWithNumLockElseTheCursorKeys)
{
    const struct {
        char face;
        Held held;
        std::optional<Key> key;
    } table[] = {
        {'7', {.num_lock = true}, Key{'7', 8}},
        {'7', {}, Key{0, 71}},
        {'7', {.shift = true, .num_lock = true}, Key{0, 71}},
        {'4', {.ctrl = true}, Key{0, 115}},
        {'0', {}, Key{0, 82}},
        {'.', {}, Key{0, 83}},
        {'.', {.num_lock = true}, Key{'.', 52}},
        {'5', {}, none},
        {'5', {.num_lock = true}, Key{'5', 6}},
        {'*', {}, Key{'*', 9}},
        {'+', {.num_lock = true}, Key{'+', 13}},
        {'\r', {}, Key{13, 28}},
        {'x', {}, none},
    };
    for (const auto& row : table)
        EXPECT_EQ(keys::keypad(row.face, row.held), row.key) << row.face;
}

// Some bytes could come from two keys, and the rows settle which one wins: 8, 9, 13 and 27 are
// Backspace, Tab, Enter and Esc rather than Ctrl with a letter or bracket. Bytes 127 and 8 both
// give Backspace, and 10 joins 13 as Enter. Byte 0 becomes Ctrl+2, code 3. A byte that no key
// types, 0xe9, keeps its value with scan code 0.
TEST(KeyTable, ATerminalsBytesAreTheKeysThatTypeThem)
{
    const struct {
        uint8_t byte;
        Key key;
    } table[] = {
        {'a', {'a', 30}}, {'A', {'A', 30}}, {'~', {'~', 41}}, {'\r', {13, 28}}, {'\n', {13, 28}},
        {8, {8, 14}},     {127, {8, 14}},   {9, {9, 15}},     {27, {27, 1}},     {1, {1, 30}},
        {26, {26, 44}},   {0, {0, 3}},      {28, {28, 43}},   {29, {29, 27}},    {30, {30, 7}},
        {31, {31, 12}},   {0xe9, {0xe9, 0}},
    };
    // Printed as a number, since a uint8_t would be streamed as a raw character.
    for (const auto& row : table)
        EXPECT_EQ(keys::for_byte(row.byte), row.key) << int(row.byte);
}

// Case is ignored in the longer names, as "enter" and "DOWN" show, but it matters for a single
// character: "a" and "A" share scan code 30 and differ in what they type.
TEST(KeyNames, NamesAndCharactersGiveThePcCodes)
{
    const struct {
        const char* name;
        Key key;
    } table[] = {
        {"a", {'a', 30}},     {"A", {'A', 30}},       {"1", {'1', 2}},     {"!", {'!', 2}},
        {" ", {' ', 57}},     {"Esc", {27, 1}},       {"enter", {13, 28}}, {"Space", {' ', 57}},
        {"Tab", {9, 15}},     {"Backspace", {8, 14}}, {"Up", {0, 72}},     {"DOWN", {0, 80}},
        {"Left", {0, 75}},    {"Right", {0, 77}},     {"Home", {0, 71}},   {"End", {0, 79}},
        {"PgUp", {0, 73}},    {"PgDn", {0, 81}},      {"Ins", {0, 82}},    {"Del", {0, 83}},
        {"F1", {0, 59}},      {"F10", {0, 68}},       {"F11", {0, 133}},   {"F12", {0, 134}},
        {"m", {'m', 50}},     {"/", {'/', 53}},       {"?", {'?', 53}},
    };
    for (const auto& row : table) {
        auto k = keys::by_name(row.name);
        ASSERT_TRUE(k) << row.name;
        EXPECT_EQ(*k, row.key) << row.name;
    }
    // Near misses: a leading zero in F01, numbers outside F1 to F12, and extra letters after a
    // valid beginning. The bytes 1 and 0xe9 are refused here although `for_byte` accepts them.
    for (const char* bad : {"", "F0", "F13", "F01", "Escape2", "ab", "\x01", "\xe9"})
        EXPECT_FALSE(keys::by_name(bad)) << bad;
}

TEST(KeyBuffer, HoldsFifteenKeysInOrderAndDropsTheRest)
{
    pc::KeyBuffer b;
    // Pushes 0 to 14 succeed and 15 to 19 report false. The pops below then give 'a' to 'o', so a
    // refused key displaces nothing already waiting.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(b.push({uint8_t('a' + i), 0}), i < 15);
    EXPECT_EQ(b.size(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(b.pop()->ascii, 'a' + i);
    EXPECT_TRUE(b.empty());
    // Popping an empty buffer gives an empty optional, so a caller must test it before reading the
    // key.
    EXPECT_FALSE(b.pop());
    // It wraps around its slots.
    for (int round = 0; round < 40; ++round) {
        // Forty rounds of one key run well past fifteen places, so a position that failed to
        // return to the start would show here.
        b.push({uint8_t(round), 0});
        EXPECT_EQ(b.pop()->ascii, round);
    }
}

}  // namespace
