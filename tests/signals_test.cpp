// Signals that end the run: they end the pacer's sleep at once, and those
// after which nothing can unwind (abort()) give the terminal back first.
// Each case runs in a child of its own: the handlers are the whole process's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "pc/clock.h"
#include "process/signals.h"
#include "targets/raw_mode.h"

namespace {

using std::chrono::steady_clock;

void signal_in(std::chrono::milliseconds after)
{
    itimerval t{};
    t.it_value.tv_sec = after.count() / 1000;
    t.it_value.tv_usec = (after.count() % 1000) * 1000;
    setitimer(ITIMER_REAL, &t, nullptr);
}

// At the slowest pace a refresh is 1.4 s of sleep: a signal that ends the
// run must not wait for its end (the standard library's sleep starts again
// after a signal).
TEST(Signals, OneThatEndsTheRunEndsTheSleep)
{
    EXPECT_EXIT(
        {
            process::signals::catch_ending(nullptr);
            pc::timing::TimeSource& time = pc::timing::steady_time();
            const auto began = steady_clock::now();
            signal_in(std::chrono::milliseconds(100));  // SIGALRM
            time.sleep_until(time.now() + pc::timing::Seconds(10));
            const bool at_once = steady_clock::now() - began < std::chrono::seconds(5);
            std::_Exit(at_once && process::signals::ending() == SIGALRM ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A signal for the process may be taken by any of its threads (the
// recording's, a library's): the run's own sleep ends all the same.
TEST(Signals, OneTakenByAnotherThreadEndsTheSleepToo)
{
    EXPECT_EXIT(
        {
            process::signals::catch_ending(nullptr);
            std::thread other([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                pthread_kill(pthread_self(), SIGTERM);  // as the kernel may choose it
            });
            pc::timing::TimeSource& time = pc::timing::steady_time();
            const auto began = steady_clock::now();
            time.sleep_until(time.now() + pc::timing::Seconds(10));
            const bool at_once = steady_clock::now() - began < std::chrono::seconds(5);
            other.join();
            std::_Exit(at_once && process::signals::ending() == SIGTERM ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

extern "C" void ignore(int) {}

// Any other signal (a child that ended, a resized terminal) leaves the
// pace as it is.
TEST(Signals, OthersLeaveTheSleepAsItIs)
{
    EXPECT_EXIT(
        {
            process::signals::catch_ending(nullptr);
            struct sigaction sa{};
            sa.sa_handler = ignore;
            sigaction(SIGWINCH, &sa, nullptr);  // no SA_RESTART: the sleep is interrupted
            const pid_t parent = getpid();
            if (fork() == 0) {
                usleep(50000);
                kill(parent, SIGWINCH);
                std::_Exit(0);
            }
            pc::timing::TimeSource& time = pc::timing::steady_time();
            const auto began = steady_clock::now();
            time.sleep_until(time.now() + pc::timing::Seconds(0.5));
            const bool slept = steady_clock::now() - began >= std::chrono::milliseconds(490);
            std::_Exit(slept && process::signals::ending() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A pseudo-terminal for a child to hold in single-key mode.
struct Terminal {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    std::string slave;
    Terminal()
    {
        grantpt(master);
        unlockpt(master);
        slave = ptsname(master);
    }
    ~Terminal() { close(master); }
    tcflag_t local_modes() const
    {
        const int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(fd, &t);
        close(fd);
        return t.c_lflag;
    }
    std::string written() const
    {
        fcntl(master, F_SETFL, O_NONBLOCK);
        std::string s;
        char buf[256];
        ssize_t n;
        while ((n = read(master, buf, sizeof buf)) > 0)
            s.append(buf, std::size_t(n));
        return s;
    }
};

// abort() ends the process where it stands: nothing unwinds, so the handler
// itself puts the modes back and leaves the display's screen, then the
// signal ends the process as it would have.
TEST(Signals, AnAbortGivesTheTerminalBackFirst)
{
    Terminal tty;
    const tcflag_t before = tty.local_modes();
    ASSERT_TRUE(before & ECHO);
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(tty.slave.c_str(), O_RDWR | O_NOCTTY);
        static RawMode* keys = new RawMode(fd);  // never destroyed: abort() unwinds nothing
        (void)keys;
        leave_screen_at_once(fd, "\x1b[?1049l");
        process::signals::catch_ending(restore_terminals_at_once);
        std::abort();
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_EQ(tty.local_modes() & (ECHO | ICANON), before & (ECHO | ICANON));
    EXPECT_NE(tty.written().find("\x1b[?1049l"), std::string::npos);
}

// Sent by another process, SIGABRT is a request like SIGTERM: the run ends
// at its next refresh, unwinding as it goes.
TEST(Signals, AnAbortSentFromOutsideIsARequest)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        process::signals::catch_ending(nullptr);
        (void)!write(ready[1], "r", 1);
        for (int i = 0; i < 1000 && !process::signals::ending(); ++i)
            usleep(10000);
        std::_Exit(process::signals::ending() == SIGABRT ? 42 : 1);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(child, SIGABRT);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
