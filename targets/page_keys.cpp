#include "targets/page_keys.h"

namespace page_keys {

namespace {

// The UI Events' names where the PC's differ, and the keypad's keys by what
// is printed on them; the others (Enter, Tab, Home, F1 …) are the PC's.
struct Named {
    std::string_view event;
    std::string_view pc;
    char keypad;
};

constexpr Named named_keys[] = {
    {"Escape", "Esc", 0},         {"ArrowUp", "Up", 0},           {"ArrowDown", "Down", 0},
    {"ArrowLeft", "Left", 0},     {"ArrowRight", "Right", 0},     {"PageUp", "PgUp", 0},
    {"PageDown", "PgDn", 0},      {"Insert", "Ins", 0},           {"Delete", "Del", 0},
    {"Numpad0", "", '0'},         {"Numpad1", "", '1'},           {"Numpad2", "", '2'},
    {"Numpad3", "", '3'},         {"Numpad4", "", '4'},           {"Numpad5", "", '5'},
    {"Numpad6", "", '6'},         {"Numpad7", "", '7'},           {"Numpad8", "", '8'},
    {"Numpad9", "", '9'},         {"NumpadDecimal", "", '.'},     {"NumpadDivide", "", '/'},
    {"NumpadMultiply", "", '*'},  {"NumpadSubtract", "", '-'},    {"NumpadAdd", "", '+'},
    {"NumpadEnter", "", '\r'},
};

}  // namespace

std::optional<keys::Key> pc_key(std::string_view name, keys::Held held)
{
    if (name.size() == 1)
        return keys::layout_key(name[0], held);
    for (const auto& n : named_keys)
        if (n.event == name)
            return n.keypad ? keys::keypad(n.keypad, held) : keys::press(*keys::key_named(n.pc), held);
    if (const keys::PcKey* k = keys::key_named(name))
        return keys::press(*k, held);
    return std::nullopt;
}

}  // namespace page_keys
