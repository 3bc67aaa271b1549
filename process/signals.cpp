#include "process/signals.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include "pc/clock.h"

namespace process::signals {

namespace {

volatile std::sig_atomic_t caught = 0;
void (*put_back)() = nullptr;
pthread_t run_thread;  // the one that catches them, and whose waits they must end

// Their default ends the process; they come from outside, or from ourselves
// only as a request (SIGPIPE from a write, SIGXFSZ, a timer).
constexpr int from_outside[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE, SIGALRM, SIGTERM, SIGUSR1,
                                SIGUSR2, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR};
// Their default ends the process, and when they come from the process itself
// it cannot go on.
constexpr int fatal[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

extern "C" void on_ending(int sig)
{
    if (!caught)
        caught = sig;
    // A signal for the process goes to any of its threads, and an output's
    // or a library's may take it: the run's own thread, asleep till its
    // refresh, is woken with it too.
    if (!pthread_equal(pthread_self(), run_thread))
        pthread_kill(run_thread, sig);
}

extern "C" void on_fatal(int sig, siginfo_t* info, void*)
{
    // Sent by another process, it is a request like the others.
    if (info->si_code <= 0 && info->si_pid != getpid()) {
        on_ending(sig);
        return;
    }
    if (put_back)
        put_back();
    // Blocked while this runs: it ends the process, as by default, on return.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// A write past the file-size limit brings SIGXFSZ from the kernel, in the
// process's own name; the write itself fails (EFBIG) and is reported as the
// output's write error, with status 1, like a full disk. Sent by another
// process, the signal ends the run like the others.
extern "C" void on_file_too_large(int sig, siginfo_t* info, void*)
{
    if (info->si_pid != getpid())
        on_ending(sig);
}

void take(int sig, void (*handler)(int), void (*action)(int, siginfo_t*, void*))
{
    struct sigaction now{};
    if (sigaction(sig, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL)
        return;
    struct sigaction sa{};
    sigemptyset(&sa.sa_mask);
    if (action) {
        sa.sa_sigaction = action;
        sa.sa_flags = SA_SIGINFO;
    } else {
        sa.sa_handler = handler;
        sa.sa_flags = 0;  // no SA_RESTART: a blocked read or sleep returns, and the flag is seen
    }
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void catch_ending(void (*put_back_at_once)())
{
#ifdef __EMSCRIPTEN__
    // A page gets no signals: its tab is closed, or it is not.
    (void)put_back_at_once;
    (void)from_outside;
    (void)fatal;
    return;
#endif
    pc::ending_signal = ending;
    put_back = put_back_at_once;
    run_thread = pthread_self();
    for (int sig : from_outside)
        take(sig, on_ending, nullptr);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        take(sig, on_ending, nullptr);
    take(SIGXFSZ, nullptr, on_file_too_large);
    for (int sig : fatal)
        take(sig, nullptr, on_fatal);
}

int ending() { return caught; }

}  // namespace process::signals
