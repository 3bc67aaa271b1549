#include "targets/terminal_probe.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace terminal {

namespace {

// How long the terminal has to answer: a terminal answers at once, so this is
// what one that never does costs. A slower one costs the pictures in pixels,
// never the show: its answers, when they come, are dropped as answers.
constexpr auto answer_time = std::chrono::milliseconds(300);

// The largest cell taken for real: a few hundred pixels, more than any
// font at any scale a screen shows.
constexpr long largest_cell_width = 256, largest_cell_height = 512;

Cell share(long width, long height, int columns, int lines)
{
    if (columns <= 0 || lines <= 0 || width <= 0 || height <= 0)
        return {};
    const long w = width / columns, h = height / lines;
    if (!plausible_cell(w, h))
        return {};
    return {int(w), int(h)};
}

}  // namespace

bool plausible_cell(long width, long height)
{
    return width >= 1 && height >= 1 && width <= largest_cell_width && height <= largest_cell_height;
}

Answers checked(Answers a, int columns, int lines, int pixel_width, int pixel_height)
{
    // The system's own count of the window's pixels comes first where it has one.
    Cell cell = share(pixel_width, pixel_height, columns, lines);
    if (cell.width == 0 && plausible_cell(a.cell_width, a.cell_height))
        cell = {a.cell_width, a.cell_height};
    if (cell.width == 0)
        cell = share(a.area_width, a.area_height, columns, lines);
    a.cell_width = cell.width;
    a.cell_height = cell.height;
    a.area_width = a.area_height = 0;  // used up: only the cell counts from here on
    return a;
}

Cell system_cell(int fd)
{
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0)
        return {};
    return share(ws.ws_xpixel, ws.ws_ypixel, ws.ws_col, ws.ws_row);
}

Answers probe(int fd, std::string& rest)
{
    using Clock = std::chrono::steady_clock;
    std::string question = "\x1b" "7";
    question += queries();
    // Whatever a terminal that understood none of it showed is cleared.
    question += "\x1b" "8" "\x1b[J";
    if (::write(fd, question.data(), question.size()) != ssize_t(question.size()))
        return {};
    const std::size_t from = rest.size();
    const auto until = Clock::now() + answer_time;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;  // a resize, say: the time left is still the terminal's
        if (ready <= 0)
            break;
        char buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        rest.append(buf, std::size_t(n));
        if (rest.size() - from > 65536)
            break;  // no terminal answers at such length: the rest is keys
        if (read_answers(std::string_view(rest).substr(from)).device_attributes)
            break;
    }
    Answers a = read_answers(std::string_view(rest).substr(from));
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0)
        ws = {};
    return checked(a, ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel);
}

}  // namespace terminal
