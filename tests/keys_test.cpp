#include <gtest/gtest.h>

#include "pc/keyboard.h"
#include "screen/keys.h"

namespace {

using keys::Key;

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
    for (const char* bad : {"", "F0", "F13", "F01", "Escape2", "ab"})
        EXPECT_FALSE(keys::by_name(bad)) << bad;
}

TEST(KeyNames, CtrlAndAltLetters)
{
    EXPECT_EQ(*keys::ctrl_letter('a'), (Key{1, 30}));
    EXPECT_EQ(*keys::ctrl_letter('Z'), (Key{26, 44}));
    EXPECT_EQ(*keys::alt_letter('x'), (Key{0, 45}));
    EXPECT_FALSE(keys::ctrl_letter('1'));
}

TEST(KeyBuffer, HoldsFifteenKeysInOrderAndDropsTheRest)
{
    pc::KeyBuffer b;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(b.push({uint8_t('a' + i), 0}), i < 15);
    EXPECT_EQ(b.size(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(b.pop()->ascii, 'a' + i);
    EXPECT_TRUE(b.empty());
    EXPECT_FALSE(b.pop());
    // It wraps around its slots.
    for (int round = 0; round < 40; ++round) {
        b.push({uint8_t(round), 0});
        EXPECT_EQ(b.pop()->ascii, round);
    }
}

}  // namespace
