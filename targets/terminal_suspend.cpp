#include "targets/terminal_suspend.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace terminal {

namespace {

Suspendable* suspendable = nullptr;
volatile std::sig_atomic_t was_continued = 0;

// Stops the process as Ctrl+Z does without a handler; returns when continued.
void stop_here()
{
    Handling plain(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);  // a handler runs with its signal held
    std::raise(SIGTSTP);
}

extern "C" void on_continue(int) { was_continued = 1; }

// Gives the terminal back even when the shell has already taken it: with a
// wrapper between (a script that runs the program), Ctrl+Z stops the
// wrapper at once and the shell takes the terminal while this is still
// leaving it. A background process that sets the terminal's modes is then
// stopped by SIGTTOU, unless it holds that signal back: held, the modes are
// set, and nothing stops the process halfway, to be continued by `fg` only
// to stop again at its end while the shell waits for it.
void leave_held(Suspendable& display)
{
    sigset_t ttou, before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &before);
    display.leave();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Runs in the signal's handler, never during one of the terminal's own
// operations (they hold Ctrl+Z back).
extern "C" void on_stop(int)
{
    const int saved_errno = errno;
    if (suspendable) {
        was_continued = 0;
        leave_held(*suspendable);
        // Continued while leaving (`fg` typed that fast): no stop is due.
        if (!was_continued)
            stop_here();
        was_continued = 0;
        suspendable->come_back();
    } else {
        stop_here();
    }
    errno = saved_errno;
}

}  // namespace

int suspend_byte(const termios& modes)
{
    const cc_t c = modes.c_cc[VSUSP];
    if (!(modes.c_lflag & ISIG) || c == _POSIX_VDISABLE)
        return -1;
    return c;
}

void stop_job()
{
    Handling plain(SIGTSTP, SIG_DFL);
    sigset_t stop, before;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &stop, &before);
    // Sent to itself too, the stop comes before kill() returns.
    kill(0, SIGTSTP);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // This continuing is the caller's to answer, not a stop by someone else.
    was_continued = 0;
}

Handling::Handling(int sig, void (*handler)(int)) : sig_(sig)
{
    struct sigaction sa{};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig_, &sa, &saved_);
}

Handling::Handling(int sig) : sig_(sig) { sigaction(sig_, nullptr, &saved_); }

Handling::~Handling() { sigaction(sig_, &saved_, nullptr); }

HoldStop::HoldStop()
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    pthread_sigmask(SIG_BLOCK, &stop, &saved_);
}

HoldStop::~HoldStop() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

SuspendHandling::SuspendHandling(Suspendable& display) : stop_(SIGTSTP, on_stop), cont_(SIGCONT, on_continue)
{
    suspendable = &display;
}

SuspendHandling::~SuspendHandling() { suspendable = nullptr; }

bool SuspendHandling::continued()
{
    if (!was_continued)
        return false;
    was_continued = 0;
    return true;
}

}  // namespace terminal
