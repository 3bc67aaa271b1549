// The real program on a fake terminal: a pseudo-terminal whose far end the
// test holds, answering the program's questions as a hostile or a slow
// terminal would, from a table of cases, each a fault once seen. Whatever
// the terminal claims, the run ends by itself with status 0, the whole show
// is played (its trace is a sane run's: nothing the terminal said was read
// as a key), the terminal's modes are as before, and nothing of the
// terminal's answers is left for the shell to read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "run.h"

namespace {

const std::string vantrel = VANTREL_BINARY;

using Clock = std::chrono::steady_clock;
using ms = std::chrono::milliseconds;

// The show's pace here: fast enough for a table, slow enough that answers
// repeated "during a scene" come during one.
const std::vector<std::string> show = {"--tty", "--speed", "10", "--keys", "0:x"};

struct Reply {
    std::string question, answer;  // `answer` is sent each time `question` was written
};

// A sane terminal that draws sixel and kitty pictures in cells of 8 × 16.
std::vector<Reply> sane_with(std::vector<Reply> changed)
{
    std::vector<Reply> replies = {
        {"\x1b_Gi=31,", "\x1b_Gi=31;OK\x1b\\"},
        {"\x1b[?80$p", "\x1b[?80;2$y"},
        {"\x1b[?8452$p", "\x1b[?8452;2$y"},
        {"\x1b[16t", "\x1b[6;16;8t"},
        {"\x1b[14t", "\x1b[4;384;640t"},
        {"\x1b[c", "\x1b[?62;4;22c"},
        {"\x1b[5n", "\x1b[0n"},
    };
    for (const Reply& c : changed)
        for (Reply& r : replies)
            if (r.question == c.question)
                r.answer = c.answer;
    return replies;
}

struct Case {
    const char* name;
    std::vector<std::string> options;  // after `show`
    winsize size;
    std::vector<Reply> replies;
    ms delay{0};                       // each answer this late
    std::string repeated;              // sent again and again during the scenes
    std::optional<winsize> resize_at_probe, resize_in_scene;
    std::vector<std::string> env;      // set for the program
    std::string shows;                 // bytes the screen must get ("" for none)
};

struct Outcome {
    int status = -1;
    std::string screen;         // what the program wrote to the terminal
    std::string err;
    std::string trace;
    std::string left;           // what a shell would read after the run
    bool modes_kept = false;
    ms took{0};
};

bool same_modes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Plays case `c`; `typed` is typed at `type_at`, and at `signal_at` (when
// given) the program is sent `signal`.
Outcome play(const Case& c, const std::string& dir, const std::vector<std::string>& typed = {}, ms type_at = ms(0),
             std::optional<ms> signal_at = std::nullopt, int signal = SIGTERM)
{
    Outcome o;
    int master = -1, slave = -1;
    winsize size = c.size;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0)
        return o;
    termios before{};
    tcgetattr(slave, &before);
    const std::string trace = dir + "/trace", err = dir + "/err";
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        close(master);
        close(slave);
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        for (const auto& e : c.env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<std::string> args = {vantrel};
        if (!c.options.empty() && c.options[0] == "--explore")
            args.insert(args.end(), {"--tty", "--explore"});  // it ends at a key of its own
        else
            args.insert(args.end(), show.begin(), show.end());
        args.insert(args.end(), c.options.begin() + (args.size() == 3), c.options.end());
        args.insert(args.end(), {"--trace", trace});
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    fcntl(master, F_SETFL, O_NONBLOCK);
    const auto start = Clock::now();
    struct Due {
        Clock::time_point at;
        std::string bytes;
    };
    std::vector<Due> due;
    std::vector<std::size_t> answered(c.replies.size(), 0);
    bool resized_at_probe = false, resized_in_scene = false, typed_yet = false, signalled = false;
    auto last_repeat = start;
    int status = 0;
    bool ended = false;
    // Answers still owed when the program ends are sent all the same, as a
    // terminal would: the program has to have waited for them.
    while (!ended || !due.empty()) {
        const auto now = Clock::now();
        if (now - start > std::chrono::seconds(60)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << c.name << ": the run did not end";
            break;
        }
        for (std::size_t i = 0; i < due.size();) {
            if (due[i].at <= now) {
                if (write(master, due[i].bytes.data(), due[i].bytes.size()) < 0) {
                }
                due.erase(due.begin() + long(i));
            } else {
                ++i;
            }
        }
        // Within the first scenes, well before the end: an answer nobody
        // asked for just as the program leaves is one it cannot know of.
        if (!ended && !c.repeated.empty() && now - start > ms(300) && now - start < ms(1000) &&
            now - last_repeat > ms(50)) {
            if (write(master, c.repeated.data(), c.repeated.size()) < 0) {
            }
            last_repeat = now;
        }
        if (!ended && c.resize_in_scene && !resized_in_scene && now - start > ms(300)) {
            ioctl(master, TIOCSWINSZ, &*c.resize_in_scene);  // the program gets SIGWINCH
            resized_in_scene = true;
        }
        if (!ended && !typed.empty() && !typed_yet && now - start > type_at) {
            for (const auto& t : typed)
                if (write(master, t.data(), t.size()) < 0) {
                }
            typed_yet = true;
        }
        if (!ended && signal_at && !signalled && now - start > *signal_at) {
            kill(pid, signal);
            signalled = true;
        }
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 5) > 0) {
            char buf[65536];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                o.screen.append(buf, std::size_t(n));
                for (std::size_t i = 0; i < c.replies.size(); ++i) {
                    // Each question counted where it was written, each answered once.
                    std::size_t count = 0;
                    for (std::size_t at = o.screen.find(c.replies[i].question); at != std::string::npos;
                         at = o.screen.find(c.replies[i].question, at + 1))
                        ++count;
                    for (; answered[i] < count; ++answered[i]) {
                        if (c.resize_at_probe && !resized_at_probe) {
                            ioctl(master, TIOCSWINSZ, &*c.resize_at_probe);
                            resized_at_probe = true;
                        }
                        due.push_back({Clock::now() + c.delay, c.replies[i].answer});
                    }
                }
            }
        }
        if (!ended && waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            o.took = std::chrono::duration_cast<ms>(Clock::now() - start);
        }
    }
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    termios after{};
    tcgetattr(slave, &after);
    o.modes_kept = same_modes(before, after);
    // What a shell reading the terminal now would get.
    termios raw = after;
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    fcntl(slave, F_SETFL, O_NONBLOCK);
    pollfd p{slave, POLLIN, 0};
    while (poll(&p, 1, 200) > 0) {
        char buf[4096];
        const ssize_t n = read(slave, buf, sizeof buf);
        if (n <= 0)
            break;
        o.left.append(buf, std::size_t(n));
    }
    close(master);
    close(slave);
    o.err = read_file(err);
    o.trace = read_file(trace);
    return o;
}

std::string visible(std::string s)
{
    for (char& ch : s)
        if (ch == '\x1b')
            ch = '~';
    return s;
}

const std::string& sane_trace()
{
    static const std::string trace = [] {
        const std::string dir = temp_dir();
        std::vector<std::string> args = {"--headless", "--speed", "10", "--keys", "0:x", "--trace", dir + "/trace"};
        EXPECT_EQ(run(vantrel, args).status, 0);
        return read_file(dir + "/trace");
    }();
    return trace;
}

const winsize usual{24, 80, 0, 0};

TEST(FakeTerminal, WhateverItClaimsTheShowPlaysWholeAndTheTerminalIsLeftAsItWas)
{
    const std::string pixels_sixel = "\x1bP", pixels_kitty = "\x1b_Ga=T";
    // (No status report among them: one nobody asked for, coming in place of
    // one asked for, is taken for it, and the program stops waiting for the
    // one still owed.)
    const std::string answers = "\x1b[?62;4;22c\x1b[6;16;8t\x1b[4;384;640t\x1b_Gi=31;OK\x1b\\\x1b[?80;2$y";
    const Case table[] = {
        {"sane", {}, usual, sane_with({}), ms(0), "", {}, {}, {}, pixels_kitty},
        // A cell of 2^31 pixels: an overflow, then minutes in the sixel magnifier.
        {"absurd cell, sixel", {"--tty-graphics", "sixel"}, usual,
         sane_with({{"\x1b[16t", "\x1b[6;2147483647;2147483647t"}, {"\x1b[14t", ""}}), ms(0), "", {}, {}, {}, pixels_sixel},
        // Cells a pixel high and millions wide: out of memory in kitty's PNG.
        {"absurd cell, kitty", {"--tty-graphics", "kitty"}, usual,
         sane_with({{"\x1b[16t", "\x1b[6;1;26843545t"}, {"\x1b[14t", ""}}), ms(0), "", {}, {}, {}, pixels_kitty},
        {"absurd text area", {"--tty-graphics", "sixel"}, usual,
         sane_with({{"\x1b[16t", ""}, {"\x1b[14t", "\x1b[4;2147483647;2147483647t"}}), ms(0), "", {}, {}, {}, pixels_sixel},
        {"zero, negative and missing fields", {}, usual,
         sane_with({{"\x1b[16t", "\x1b[6;0;0t\x1b[6;-16;8t\x1b[6;;t\x1b[6t"}, {"\x1b[14t", "\x1b[4;-5t"}}), ms(0), "", {},
         {}, {}, ""},
        // Cells of 65,535 pixels as the system counts them: a 65,280 × 48,960 PNG at every refresh.
        {"the system's absurd pixels", {"--tty-graphics", "kitty"}, {1, 1, 65535, 65535}, sane_with({}), ms(0), "", {},
         {}, {}, ""},
        // An SSH link's round trip: the answers once ended every scene at once.
        {"answers late by half a second", {}, usual, sane_with({}), ms(500), "", {}, {}, {}, ""},
        {"answers late by two seconds, sixel", {"--tty-graphics", "sixel"}, usual, sane_with({}), ms(2000), "", {}, {},
         {}, pixels_sixel},
        {"answers repeated during a scene", {"--tty-graphics", "sixel"}, usual, sane_with({}), ms(0), answers, {}, {},
         {}, pixels_sixel},
        {"answers trailing the status report", {"--tty-graphics", "kitty"}, usual,
         sane_with({{"\x1b[5n", "\x1b[0n\x1b[?62;4;22c\x1b_Gi=31;OK\x1b\\"}}), ms(0), "", {}, {}, {}, pixels_kitty},
        // A poll cut short by SIGWINCH was taken for the end of the probe.
        {"a resize during the probe", {}, usual, sane_with({}), ms(150), "", winsize{30, 100, 0, 0}, {}, {},
         pixels_kitty},
        // The screen library crashed at 32,768 and sat in its resize at 10,000 × 10,000.
        {"a window of 32,768 lines", {}, {32768, 80, 0, 0}, sane_with({}), ms(0), "", {}, {}, {}, "terminal too large"},
        {"a resize to 10,000 × 10,000 cells", {"--tty-graphics", "braille"}, usual, sane_with({}), ms(0), "", {},
         winsize{10000, 10000, 0, 0}, {}, "terminal too large"},
        {"a resize to 32,768 × 32,768 cells, sixel", {"--tty-graphics", "sixel"}, usual, sane_with({}), ms(0), "", {},
         winsize{32768, 32768, 0, 0}, {}, "terminal too large"},
        // Taken for a terminal type missing from terminfo.
        {"LINES beyond any screen", {}, usual, sane_with({}), ms(0), "", {}, {}, {"LINES=100000"}, pixels_kitty},
    };
    for (const Case& c : table) {
        const Outcome o = play(c, temp_dir());
        EXPECT_EQ(o.status, 0) << c.name << ": " << o.err;
        EXPECT_EQ(o.err, "") << c.name;
        EXPECT_TRUE(o.trace == sane_trace()) << c.name << ": the show was cut short (" << o.trace.size() << " bytes of "
                                              << sane_trace().size() << ")";
        EXPECT_TRUE(o.modes_kept) << c.name;
        EXPECT_EQ(visible(o.left), "") << c.name << ": left for the shell";
        if (!c.shows.empty()) {
            EXPECT_NE(o.screen.find(c.shows), std::string::npos) << c.name << ": " << visible(c.shows) << " not shown";
        }
    }
}

// In explore mode the answers' Esc once ended the mode: it ends at the
// user's key, not before.
TEST(FakeTerminal, AnswersDuringExploreModeAreNotItsKeys)
{
    const std::string answers = "\x1b[?62;4;22c\x1b[6;16;8t\x1b[0n\x1b_Gi=31;OK\x1b\\";
    const Case c{"explore", {"--explore"}, usual, sane_with({}), ms(0), answers, {}, {}, {}, ""};
    const Outcome o = play(c, temp_dir(), {"q"}, ms(1500));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_GE(o.took, ms(1500)) << "ended before the key";
    EXPECT_TRUE(o.modes_kept);
    EXPECT_EQ(visible(o.left), "");
}

// Whatever is being drawn, a signal ends the run within a refresh or so,
// the terminal put back (a cell of 2^31 pixels once kept the run past
// SIGTERM and Ctrl+C for more than 40 s, and left the terminal raw).
TEST(FakeTerminal, ASignalEndsTheRunAtOnceWhateverTheTerminalClaims)
{
    const Case table[] = {
        {"absurd cell, sixel", {"--tty-graphics", "sixel"}, usual,
         sane_with({{"\x1b[16t", "\x1b[6;2147483647;2147483647t"}, {"\x1b[14t", ""}}), ms(0), "", {}, {}, {}, ""},
        {"absurd text area, kitty", {"--tty-graphics", "kitty"}, usual,
         sane_with({{"\x1b[16t", ""}, {"\x1b[14t", "\x1b[4;2147483647;2147483647t"}}), ms(0), "", {}, {}, {}, ""},
        {"a resize to 10,000 × 10,000 cells", {"--tty-graphics", "braille"}, usual, sane_with({}), ms(0), "", {},
         winsize{10000, 10000, 0, 0}, {}, ""},
    };
    for (const Case& c : table)
        for (int signal : {SIGTERM, SIGINT}) {
            const Outcome o = play(c, temp_dir(), {}, ms(0), ms(700), signal);
            EXPECT_EQ(o.status, 128 + signal) << c.name << ": " << o.err;
            EXPECT_LT(o.took, ms(700 + 1500)) << c.name;
            EXPECT_TRUE(o.modes_kept) << c.name;
            EXPECT_EQ(visible(o.left), "") << c.name << ": left for the shell";
        }
}

}  // namespace
