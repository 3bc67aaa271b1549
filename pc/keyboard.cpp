#include "pc/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "pc/monitor.h"

namespace pc {

bool KeyBuffer::push(keys::Key k)
{
    if (count_ == capacity)
        return false;
    slots_[std::size_t((head_ + count_) % capacity)] = k;
    ++count_;
    return true;
}

std::optional<keys::Key> KeyBuffer::pop()
{
    if (count_ == 0)
        return std::nullopt;
    keys::Key k = slots_[std::size_t(head_)];
    head_ = (head_ + 1) % capacity;
    --count_;
    return k;
}

Keyboard::Keyboard(const std::vector<ScriptedKey>* script, bool reads_stdin)
    : script_(script), script_size_(script ? script->size() : 0), reads_stdin_(reads_stdin && !script)
{
    press_due_keys();
}

void Keyboard::press_due_keys()
{
    while (next_scripted_ < script_size_ && (*script_)[next_scripted_].before_test <= tests_)
        buffer_.push((*script_)[next_scripted_++].key);
}

// The one way to the next key: the buffer, then the script, then, with
// nobody to type, the end of input, then a wait for the user.
bool Keyboard::ready(Want want, Monitor& monitor)
{
    if (waiting(want))
        return true;
    if (next_scripted_ < script_size_) {
        buffer_.push((*script_)[next_scripted_++].key);
        return true;
    }
    if (script_ || !monitor.has_keyboard()) {
        monitor.end_of_input();
        return false;
    }
    // A read of a key ends the refresh it was made in, so that the screen
    // shows what was drawn while the program waits; explore mode has shown
    // its picture at the retrace it waited for.
    if (want == Want::key)
        monitor.refresh();
    monitor.wait_for_user([&] { return waiting(want); });
    return true;
}

int Keyboard::read_dos(Monitor& monitor)
{
    if (held_scan_ >= 0) {
        const int scan = held_scan_;
        held_scan_ = -1;
        return scan;
    }
    // Redirected, DOS reads its standard input, never the keyboard.
    if (reads_stdin_)
        return read_stdin(monitor);
    if (!ready(Want::key, monitor))
        return -1;
    const keys::Key k = *buffer_.pop();
    if (k.ascii == 0) {
        held_scan_ = k.scan;
        return 0;
    }
    return k.ascii;
}

int Keyboard::read_bios(Monitor& monitor)
{
    if (!ready(Want::key, monitor))
        return 0;
    const keys::Key k = *buffer_.pop();
    return k.scan << 8 | k.ascii;
}

bool Keyboard::wait_input(Monitor& monitor) { return ready(Want::key_or_pointer, monitor); }

int Keyboard::read_stdin(Monitor& monitor)
{
    if (in_at_ == in_bytes_.size() && !in_ended_) {
        in_bytes_.resize(4096);
        in_at_ = 0;
        bool shown = false;
        for (;;) {
            // A pipe may stay quiet for long: the screen shows what was
            // drawn, as the PC's did while it waited, and the window must
            // still answer (its close button, its keys into the keyboard buffer).
            pollfd ready{STDIN_FILENO, POLLIN, 0};
            if (::poll(&ready, 1, 20) != 1) {
                if (!shown && monitor.picture_changed())
                    monitor.refresh();
                shown = true;
                monitor.look();
                continue;
            }
            const ssize_t n = ::read(STDIN_FILENO, in_bytes_.data(), in_bytes_.size());
            if (n > 0) {
                in_bytes_.resize(std::size_t(n));
                break;
            }
            if (n < 0 && errno == EINTR) {
                monitor.look();
                continue;
            }
            in_bytes_.clear();
            in_ended_ = true;
            break;
        }
    }
    if (in_at_ == in_bytes_.size()) {
        monitor.end_of_input();
        return -1;
    }
    return in_bytes_[in_at_++];
}

void Keyboard::point(const Event& e, bool panel_open)
{
    // Only explore mode reads the pointer; the show never sees it.
    if (!panel_open)
        return;
    // Moves with the same buttons held are one move to where it went last:
    // whoever reads them redraws once a refresh, not once an event. A press
    // or a release stays an event of its own.
    const bool pressed_or_released = e.kind == Event::Kind::pointer && e.buttons != pointer_buttons_;
    if (e.kind == Event::Kind::pointer)
        pointer_buttons_ = e.buttons;
    if (e.kind == Event::Kind::pointer && !pressed_or_released && !pointer_.empty() &&
        pointer_.back().kind == Event::Kind::pointer && !last_kept_pressed_) {
        pointer_.back() = e;
        return;
    }
    constexpr std::size_t most = 256;
    if (pointer_.size() < most) {
        pointer_.push_back(e);
        last_kept_pressed_ = pressed_or_released;
    }
}

bool Keyboard::take_pointer(Event& e)
{
    if (pointer_.empty())
        return false;
    e = pointer_.front();
    pointer_.pop_front();
    return true;
}

}  // namespace pc
