// The keys a terminal sends as bytes, read without curses: characters as
// such (UTF-8 too), the escape sequences of the cursor and function keys,
// with their modifiers, as the PC's keys, and whatever else a terminal
// sends (answers, unknown sequences) dropped whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/keys.h"

namespace terminal {

// Decodes the keys at the start of `bytes` into `typed` and returns how many
// bytes they took. An escape sequence or a character cut short at the end of
// `bytes` is left for later unless `complete` (nothing more is coming soon):
// then its Esc is the Esc key, and what follows it keys of their own. A
// sequence that has not ended within a few thousand bytes is dropped as far
// as it goes, so that what is left for later stays small.
std::size_t decode_keys(std::string_view bytes, bool complete, std::vector<keys::Key>& typed);

// A report of the pointer in the SGR form (`ESC [ < B ; X ; Y M`, or `m` for
// a release) that a terminal sends once asked (modes 1002 and 1006): never a
// key. Cells count from 0; `buttons` bit 0 is the main button, held.
struct PointerReport {
    int column = 0, line = 0;
    int buttons = 0;
    int wheel = 0;  // a wheel step: > 0 away from the user
    bool operator==(const PointerReport&) const = default;
};
// The report that a whole sequence `ESC [ < … M|m` holds; none for another
// button, or numbers beyond any terminal's size.
std::optional<PointerReport> pointer_report(std::string_view sequence);
// The modes that ask for reports while a button is held and in the SGR form, and back.
inline constexpr std::string_view pointer_reports_on = "\x1b[?1002h\x1b[?1006h";
inline constexpr std::string_view pointer_reports_off = "\x1b[?1006l\x1b[?1002l";

// A terminal's keyboard as its bytes arrive: what a read gave goes in, the
// keys it completes come out, and a sequence cut short is held until the
// rest of it comes or, `escape_delay_ms` later, is taken as typed.
class KeyReader {
public:
    static constexpr int escape_delay_ms = 25;

    // Reads what `fd` (a terminal, not blocking) has now, at most a few
    // kilobytes however fast it comes, and when that ends inside a sequence
    // waits up to escape_delay_ms for its rest; appends the keys typed.
    void read(int fd, std::vector<keys::Key>& typed);

    // The bytes of one read, after those held back.
    void add(std::string_view bytes, std::vector<keys::Key>& typed);
    // A sequence is cut short: wait up to escape_delay_ms for more, then finish.
    bool waiting() const { return !held_.empty(); }
    // Nothing more came: what was held is the Esc key and keys of its own.
    void finish(std::vector<keys::Key>& typed);

private:
    std::string held_;
};

}  // namespace terminal
