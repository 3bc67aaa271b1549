// The screen library's session on the terminal: the alternate screen it
// shows, its modes, and its idea of the terminal's size, which is only ever
// one it can hold. (No curses header here, as in terminal.h.)
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

// A terminal's size in cells, checked: one the screen library cannot hold
// (32,768 cells a side and more, or more cells than any real screen has) is
// too large, and the library is given a small one in its place.
struct Size {
    int columns = 0, lines = 0;
    bool too_large = false;
    bool operator==(const Size&) const = default;
};
Size checked_size(long columns, long lines);
// The size the terminal on `fd` has now; `fallback` where it says none.
Size measure(int fd, Size fallback);

// A notice as lines of at most `columns` characters, broken between its
// words, at most `lines` of them: a word is cut only where it alone is wider
// than the screen, and only words that have no line left are lost.
std::vector<std::string> notice_lines(std::string_view notice, int columns, int lines);

class Session {
public:
    // Takes the terminal `tty` (of type `term`) over; `why` says what failed when it could not.
    bool open(std::FILE* tty, const char* term, std::string& why);
    ~Session();

    bool utf8() const { return utf8_; }
    // Cells drawn in ASCII from here on, as asked.
    void ascii_only() { utf8_ = false; }
    // The bytes that take the terminal from the picture back to how it was,
    // as the library's end would send them, for a process that ends where
    // it stands (attributes off, the cursor shown, the normal screen).
    const std::string& leaving() const { return leaving_; }

    // The library's calls go to this session from here on.
    void current();
    // The library's screen left: the terminal's modes and screen as before.
    void leave();
    // The modes as the shell had them, where the library's screen is not shown.
    void shell_modes();
    // The modes as they are now are the ones to go back to.
    void keep_shell_modes();
    // Back after someone else had the terminal: its modes again, and the
    // whole screen written anew at the next update.
    void program_modes_again();

    // Follows the terminal's size; true when it changed.
    bool follow_size(int fd);
    const Size& size() const { return size_; }

    // A blank screen at the next update, `notice` (if any) on its first
    // line; written `anew` in full, else as what changed.
    void clear(const char* notice, bool anew);
    // One cell of braille dots (or, without wide characters, as much ink in ASCII).
    void put(int line, int column, unsigned dots);
    // One character of text in one of the sixteen colours (0 … 15) on black,
    // as near as the terminal's colours come.
    void text(int line, int column, char c, int colour);
    // Writes out what changed.
    void update();
    // The bytes that set the colour text() gives `colour` (0 … 15), for
    // text written past the library (beside pictures in pixels).
    const std::string& colour_bytes(int colour) const { return colour_bytes_[colour & 15]; }

private:
    struct Screen;
    Screen* screen_ = nullptr;
    bool utf8_ = false;
    std::string leaving_;
    Size fallback_{80, 24}, size_{};
    unsigned attrs_ = 0;
    unsigned colour_attrs_[16] = {};
    std::string colour_bytes_[16];
};

}  // namespace terminal
