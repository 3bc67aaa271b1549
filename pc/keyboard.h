// The machine's keyboard: the BIOS's type-ahead buffer and the one way to
// the next key, the same for every caller. Explore mode's pointer comes in
// beside the keys and is kept here too.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "screen/keys.h"
#include "screen/target.h"

namespace pc {

class Monitor;

// A key the script presses just before the given key test (0: at start).
struct ScriptedKey {
    int64_t before_test;
    keys::Key key;
};

// The BIOS type-ahead buffer: fifteen keystrokes; a key pressed while it is
// full is lost.
class KeyBuffer {
public:
    static constexpr int capacity = 15;
    bool push(keys::Key k);
    std::optional<keys::Key> pop();
    bool empty() const { return count_ == 0; }
    int size() const { return count_; }

private:
    std::array<keys::Key, capacity> slots_{};
    int head_ = 0;
    int count_ = 0;
};

class Keyboard {
public:
    // `script`: the keys of a scripted keyboard, null for the user's.
    // `reads_stdin`: DOS's reads take standard input, which is redirected.
    Keyboard(const std::vector<ScriptedKey>* script, bool reads_stdin);

    // A pass of the program's loop: the scripted keys due by now are pressed.
    void pass()
    {
        ++tests_;
        if (next_scripted_ < script_size_)
            press_due_keys();
    }
    bool key_waiting() const { return !buffer_.empty(); }

    // A key from the display.
    void press(keys::Key k) { buffer_.push(k); }
    // A pointer event from the display, kept while the panel is open.
    void point(const Event& e, bool panel_open);
    bool take_pointer(Event& e);
    void forget_pointer() { pointer_.clear(); }
    // The display turned the panel's shape: a wait for input ends, as a
    // pointer's event would end it.
    void turned() { turned_ = true; }
    bool take_turned() { return std::exchange(turned_, false); }

    // DOS's read of the next key: its character, or 0 and then its scan
    // code for an extended key; from standard input when that is
    // redirected. -1 at the end of input.
    int read_dos(Monitor& monitor);
    // The BIOS's read: the scan code in the high byte, the character in the
    // low one; never standard input. 0 when no key will ever come.
    int read_bios(Monitor& monitor);
    // Until a key or a pointer event waits; false when none ever will.
    bool wait_input(Monitor& monitor);

private:
    enum class Want { key, key_or_pointer };
    bool ready(Want want, Monitor& monitor);
    bool waiting(Want want) const
    {
        return !buffer_.empty() || (want == Want::key_or_pointer && (!pointer_.empty() || turned_));
    }
    void press_due_keys();
    int read_stdin(Monitor& monitor);

    KeyBuffer buffer_;
    const std::vector<ScriptedKey>* script_;
    std::size_t script_size_;
    std::size_t next_scripted_ = 0;
    int64_t tests_ = 0;
    int held_scan_ = -1;  // the scan code DOS gives after an extended key's 0

    const bool reads_stdin_;
    std::vector<unsigned char> in_bytes_;
    std::size_t in_at_ = 0;
    bool in_ended_ = false;

    std::deque<Event> pointer_;
    int pointer_buttons_ = 0;
    bool last_kept_pressed_ = false;  // the last of pointer_ is a press or a release
    bool turned_ = false;
};

}  // namespace pc
