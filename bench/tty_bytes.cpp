// Bytes the terminal display writes for each frame of the second scene, for
// each way it draws, counted on the far side of a pseudo-terminal the real
// program draws in, against what redrawing every cell of the picture would
// take. The pseudo-terminal has cells of 8 × 16 pixels and answers as a
// terminal does (its device attributes, its status after each picture).
//   tty_bytes path/to/vantrel [COLUMNSxLINES ...]     (default: 80x24 200x60)
//
// The program runs at a quarter of the PC's pace, so that each refresh's
// output arrives as one burst well apart from the next. The first key leaves
// the title page, a second ends the first scene as soon as it shows; the
// second scene then runs to its end and waits, and its frames are the bursts
// before that quiet. Ctrl+C ends the run.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "targets/terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Burst {
    Clock::time_point last;
    std::size_t bytes = 0;
};

struct Measured {
    std::vector<std::size_t> frames;  // bytes of each frame of the second scene
    std::size_t entry = 0;            // the first picture after the title page
    bool ok = false;
};

constexpr const char* drawings[] = {"braille", "ascii", "sixel", "kitty"};

Measured measure(const std::string& vantrel, int columns, int lines, const char* drawing)
{
    Measured m;
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(lines);
    ws.ws_xpixel = static_cast<unsigned short>(columns * 8);
    ws.ws_ypixel = static_cast<unsigned short>(lines * 16);
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        std::perror("forkpty");
        return m;
    }
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LC_ALL");
        execl(vantrel.c_str(), vantrel.c_str(), "--tty", "--speed", "0.25", "--tty-graphics", drawing,
              static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto gap = std::chrono::milliseconds(8);
    std::vector<Burst> bursts;
    std::string seen;
    enum { title, first_scene, second_scene, ending } state = title;
    std::size_t entry_burst = 0, quiet_at = 0;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        int ready = ::poll(&p, 1, 1500);
        if (ready == 0) {
            if (state == second_scene) {
                quiet_at = bursts.size();  // the scene waits for its key
                state = ending;
                write(master, "\x03", 1);
                continue;
            }
            if (state == ending)
                break;
            continue;
        }
        char buf[65536];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            break;
        const auto now = Clock::now();
        if (bursts.empty() || now - bursts.back().last > gap)
            bursts.push_back({now, 0});
        bursts.back().last = now;
        bursts.back().bytes += std::size_t(n);
        // The terminal's answers: its kind, asked at start, and its status,
        // asked after each picture.
        const std::string_view got(buf, std::size_t(n));
        if (got.find("\x1b[c") != std::string_view::npos)
            write(master, "\x1b[?62;4c", 9);
        for (std::size_t at = got.find("\x1b[5n"); at != std::string_view::npos; at = got.find("\x1b[5n", at + 1))
            write(master, "\x1b[0n", 4);
        if (state == title || state == first_scene)
            seen.append(buf, std::size_t(n));
        if (state == title && seen.find("e-mail") != std::string::npos) {
            state = first_scene;
            seen.clear();
            write(master, "a", 1);
        } else if (state == first_scene && seen.find("\x1b[?1049h") != std::string::npos) {
            state = second_scene;
            entry_burst = bursts.size() - 1;
            write(master, "b", 1);
        }
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    if (quiet_at == 0 || entry_burst >= quiet_at) {
        std::fprintf(stderr, "tty_bytes: the run did not go as expected at %dx%d in %s\n", columns, lines, drawing);
        return m;
    }
    m.entry = bursts[entry_burst].bytes;
    // The second scene: its 361 frames and the last shown again at its wait
    // are the bursts before the quiet; leave out its first, the change from
    // the first scene's page.
    const std::size_t from = quiet_at > 361 ? quiet_at - 361 : entry_burst + 1;
    for (std::size_t i = std::max(from, entry_burst + 2); i < quiet_at; ++i)
        m.frames.push_back(bursts[i].bytes);
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 130;
    if (!m.ok)
        std::fprintf(stderr, "tty_bytes: unexpected exit status %d\n", status);
    return m;
}

// Every cell of the picture written: per row a cursor address (ESC [ r ; c H)
// and each cell's braille character, three bytes of UTF-8.
std::size_t full_redraw(int columns, int lines)
{
    const terminal::Fit f = terminal::fit(columns, lines);
    std::size_t bytes = 0;
    for (int row = 0; row < f.rows; ++row) {
        char cup[32];
        bytes += std::size_t(std::snprintf(cup, sizeof cup, "\x1b[%d;%dH", f.top + row + 1, f.left + 1));
        bytes += 3 * std::size_t(f.columns);
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tty_bytes path/to/vantrel [COLUMNSxLINES ...]\n");
        return 2;
    }
    std::vector<std::pair<int, int>> sizes;
    for (int i = 2; i < argc; ++i) {
        int c = 0, l = 0;
        if (std::sscanf(argv[i], "%dx%d", &c, &l) != 2 || c < 1 || l < 1) {
            std::fprintf(stderr, "tty_bytes: bad size %s\n", argv[i]);
            return 2;
        }
        sizes.push_back({c, l});
    }
    if (sizes.empty())
        sizes = {{80, 24}, {200, 60}};
    int failed = 0;
    std::printf("%-8s %-8s %7s %8s %8s %8s %8s %12s %8s\n", "size", "drawing", "frames", "median", "mean", "max",
                "entry", "full redraw", "ratio");
    for (auto [columns, lines] : sizes)
      for (const char* drawing : drawings) {
        Measured m = measure(argv[1], columns, lines, drawing);
        if (!m.ok || m.frames.empty()) {
            ++failed;
            continue;
        }
        std::vector<std::size_t> sorted = m.frames;
        std::sort(sorted.begin(), sorted.end());
        double mean = 0;
        for (auto b : sorted)
            mean += double(b);
        mean /= double(sorted.size());
        const std::size_t full = full_redraw(columns, lines);
        char size[16];
        std::snprintf(size, sizeof size, "%dx%d", columns, lines);
        const bool cells = drawing == std::string_view("braille") || drawing == std::string_view("ascii");
        if (cells)
            std::printf("%-8s %-8s %7zu %8zu %8.0f %8zu %8zu %12zu %7.1f%%\n", size, drawing, sorted.size(),
                        sorted[sorted.size() / 2], mean, sorted.back(), m.entry, full, 100.0 * mean / double(full));
        else  // every picture in pixels is a whole one
            std::printf("%-8s %-8s %7zu %8zu %8.0f %8zu %8zu %12s %8s\n", size, drawing, sorted.size(),
                        sorted[sorted.size() / 2], mean, sorted.back(), m.entry, "-", "-");
      }
    return failed ? 1 : 0;
}
