#include "targets/terminal_input.h"

#include "targets/escape_keys.h"

namespace terminal {

namespace {

// Esc alone is the Esc key after this long without the rest of a sequence,
// as curses has it.
constexpr auto key_time = std::chrono::milliseconds(25);
// An answer cut in two by a slow link has this long for its rest.
constexpr auto answer_time = std::chrono::seconds(1);
// Longer than any answer the program's questions bring: held no further.
constexpr std::size_t longest_answer = 4096;

// Control sequences no key sends: private ones (`?`, `>`, `=`, `<`:
// attributes, mode reports, the pointer's reports), and those that end in
// what only reports end in: window sizes (t), status (n), modes ($ y),
// device attributes (c).
Answer control_sequence(std::string_view s)
{
    std::size_t i = 2;
    while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3f)
        ++i;
    while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2f)
        ++i;
    const bool marked = s.size() > 2 && (s[2] == '?' || s[2] == '>' || s[2] == '=' || s[2] == '<');
    if (i == s.size()) {
        if (marked && s.size() < longest_answer)
            return {Answer::partial, s.size()};
        return {};
    }
    const char final = s[i];
    if (final < 0x40 || final > 0x7e)
        return {};
    const std::string_view params = s.substr(2, i - 2);
    Answer a{Answer::whole, i + 1};
    if (marked) {
        a.device_attributes = final == 'c' && s[2] == '?';
        return a;
    }
    if (final == 'n') {
        a.status = params == "0";
        return a;
    }
    if (final == 't' || final == 'c' || (final == 'y' && params.ends_with("$")))
        return a;
    return {};
}

// A string (APC, DCS, OSC, PM, SOS) up to its terminator, ST or BEL.
Answer string_sequence(std::string_view s)
{
    for (std::size_t i = 2; i < s.size(); ++i) {
        if (s[i] == '\a')
            return {Answer::whole, i + 1};
        if (s[i] == '\x1b' && i + 1 < s.size())
            return {Answer::whole, s[i + 1] == '\\' ? i + 2 : i};
    }
    return {Answer::partial, s.size()};
}

}  // namespace

Answer answer_at(std::string_view s)
{
    if (s.size() < 2 || s[0] != '\x1b')
        return {};
    switch (s[1]) {
    case '[': return control_sequence(s);
    case '_': case 'P': case ']': case '^': case 'X': return string_sequence(s);
    case '\\': return {Answer::whole, 2};  // a terminator whose string went before
    default: return {};
    }
}

void Input::add(std::string_view bytes, Clock::time_point now)
{
    if (bytes.empty())
        return;
    pending_ += bytes;
    last_ = now;
}

void Input::take(Clock::time_point now, std::vector<keys::Key>& keys, std::vector<PointerReport>* pointer)
{
    const bool quiet = now - last_ >= key_time;
    std::size_t at = 0;
    while (at < pending_.size()) {
        const std::string_view rest = std::string_view(pending_).substr(at);
        if (rest[0] == '\x1b') {
            const Answer a = answer_at(rest);
            if (a.kind == Answer::partial && now - last_ < answer_time && rest.size() < longest_answer)
                break;
            if (a.kind != Answer::none) {
                // A part of an answer whose rest never came goes as well.
                statuses_ += a.status;
                device_attributes_ += a.device_attributes;
                if (pointer != nullptr && a.kind == Answer::whole)
                    if (const auto r = pointer_report(rest.substr(0, a.length)))
                        pointer->push_back(*r);
                at += a.length;
                continue;
            }
        }
        // Keys up to the next Esc: no key's sequence holds one.
        const std::size_t next = rest.find('\x1b', 1);
        const std::string_view part = rest.substr(0, next);
        const std::size_t suspend = suspend_byte_ < 0 ? part.npos : part.find(char(suspend_byte_));
        if (suspend != part.npos) {
            decode_keys(part.substr(0, suspend), true, keys);
            at += suspend + 1;
            suspend_asked_ = true;
            break;
        }
        const std::size_t used = decode_keys(part, quiet || next != std::string_view::npos, keys);
        at += used;
        if (used < part.size())
            break;  // a key's sequence not all in yet
    }
    pending_.erase(0, at);
}

std::optional<Input::Clock::time_point> Input::decide_by() const
{
    if (pending_.empty())
        return std::nullopt;
    const Answer a = answer_at(pending_);
    return last_ + (a.kind == Answer::partial ? Clock::duration(answer_time) : Clock::duration(key_time));
}

}  // namespace terminal
