// The real program as a hostile user or a careless script runs it: closed
// descriptors, impossible speeds, outputs that collide or cannot be made,
// standard output that cannot be written, memory that runs out, signals at
// the slowest pace, control bytes in what is echoed back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <csignal>
#include <map>
#include <sstream>
#include <thread>

#include "paths.h"
#include "run.h"

namespace {

const std::string vantrel = VANTREL_BINARY;
const std::vector<std::string> quick = {"--headless", "--keys", "0:a,0:b,0:c,0:d,0:e"};

// A fresh folder, removed with all it holds when this goes.
struct Scratch {
    const std::string path = temp_dir();
    Scratch() = default;
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() { std::filesystem::remove_all(path); }
    operator const std::string&() const { return path; }
};

// `script` in sh, the program as $0 and `args` as "$@".
RunResult shell(const std::string& script, const std::vector<std::string>& args = {})
{
    std::vector<std::string> a{"-c", script, vantrel};
    a.insert(a.end(), args.begin(), args.end());
    return run("/bin/sh", a);
}

// `args` with every "D/" at the start of one made a path in `dir`.
std::vector<std::string> in(const std::string& dir, std::vector<std::string> args)
{
    for (auto& a : args)
        if (a.rfind("D/", 0) == 0)
            a = dir + a.substr(1);
    return args;
}

std::string in(const std::string& dir, const std::string& text)
{
    std::string s = text;
    for (std::size_t at = 0; (at = s.find("D/", at)) != std::string::npos; at += dir.size())
        s.replace(at, 1, dir);
    return s;
}

void write_file(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// A folder as a run finds it: files of an earlier run, pictures, a link
// that leads nowhere, a file where a folder might be expected.
void earlier_run(const std::string& dir)
{
    write_file(dir + "/old.trace", "the trace of an earlier run\n");
    write_file(dir + "/film.gif", "an earlier film");
    mkdir((dir + "/pictures").c_str(), 0777);
    write_file(dir + "/pictures/000001.png", "an earlier picture");
    write_file(dir + "/file", "a file");
    mkdir((dir + "/album.gif").c_str(), 0777);
    if (symlink("nowhere", (dir + "/dangling").c_str()) != 0 || symlink("made.gif", (dir + "/link.gif").c_str()) != 0 ||
        symlink("/dev/stdout", (dir + "/stdout.gif").c_str()) != 0)
        std::abort();
}

bool finished_gif(const std::string& gif) { return gif.rfind("GIF89a", 0) == 0 && gif.ends_with(";"); }

int lines(const std::string& s) { return int(std::count(s.begin(), s.end(), '\n')); }

// In a forked child: becomes the program with `args`.
[[noreturn]] void exec_vantrel(const std::vector<std::string>& args)
{
    std::vector<char*> argv{const_cast<char*>(vantrel.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(vantrel.c_str(), argv.data());
    _exit(127);
}

// Refused before anything is written: nothing in the folder changes, not a
// byte reaches standard output, one line says why (a bad option adds the
// hint to --help).
TEST(Hardening, ARefusedRunChangesNothing)
{
    const struct {
        std::vector<std::string> args;
        std::string says;
        int status;
    } table[] = {
        // An output that cannot be made, after one that could.
        {{"--trace", "D/old.trace", "--record", "/nonexistent/x.gif"},
         "cannot record to /nonexistent/x.gif: No such file or directory", 1},
        {{"--frames", "D/new", "--record", "/nonexistent/x.gif"}, "cannot record to /nonexistent/x.gif: No such file or directory", 1},
        {{"--trace", "D/old.trace", "--record", "D/film.gif", "--frames", "D/pictures"},
         "cannot write pictures to D/pictures: it holds the pictures of an earlier run", 1},
        {{"--trace", "D/old.trace", "--frames", "D/dangling"},
         "cannot write pictures to D/dangling: it is a symbolic link to nowhere, which does not exist", 1},
        {{"--trace", "D/old.trace", "--record", "D/file/film.gif"}, "cannot record to D/file/film.gif: Not a directory", 1},
        {{"--trace", "D/old.trace", "--record", "D/album.gif"}, "cannot record to D/album.gif: Is a directory", 1},
        // Outputs that are one file, whether it is there yet or not.
        {{"--trace", "D/same.gif", "--record", "D/same.gif"}, "cannot record to D/same.gif: it is the trace file too", 1},
        {{"--trace", "D/film.gif", "--record", "D/pictures/../film.gif"},
         "cannot record to D/pictures/../film.gif: it is the trace file too", 1},
        {{"--trace", "D/old.trace", "--trace-points", "D/old.trace"},
         "cannot create the points' trace D/old.trace: it is the trace file too", 1},
        {{"--frames", "D/new", "--trace", "D/new"}, "cannot create trace file D/new: it is the folder of the pictures too", 1},
        {{"--frames", "D/new", "--trace", "D/new/000003.png"},
         "cannot create trace file D/new/000003.png: one of the pictures in D/new would be written over it", 1},
        // An output that is standard output (here a file).
        {{"--trace", "D/old.trace", "--record", "D/stdout.gif"}, "cannot record to D/stdout.gif: it is standard output", 1},
        {{"--trace", "/dev/fd/1"}, "cannot create trace file /dev/fd/1: it is standard output", 1},
        // A bad option, with outputs that could have been made.
        {{"--trace", "D/old.trace", "--speed", "1e-300"}, "option '--speed' takes a number from 0.01 to 1000, or max, not '1e-300'", 2},
    };
    for (const auto& row : table) {
        const Scratch dir, outside;
        earlier_run(dir);
        const std::string out = outside.path + "/out";
        const std::string says = in(dir, row.says);
        SCOPED_TRACE(says);
        const auto before = snapshot(dir);
        std::vector<std::string> args = {out, "--headless"};
        for (const auto& a : in(dir, row.args))
            args.push_back(a);
        RunResult r = shell("out=$1; shift; exec \"$0\" \"$@\" > \"$out\"", args);
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.err.rfind("vantrel: " + says, 0), 0u) << r.err;
        EXPECT_EQ(lines(r.err), row.status == 2 ? 2 : 1) << r.err;
        EXPECT_EQ(read_file(out), "");
        EXPECT_EQ(snapshot(dir), before);
    }
}

// What is not a collision goes ahead: a film and a trace in the pictures'
// new folder, two outputs on /dev/null beside standard output there, a link
// that leads to the file it will make.
TEST(Hardening, OutputsThatDoNotCollideGoAhead)
{
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> made;
    } table[] = {
        {{"--frames", "D/new", "--record", "D/new/film.gif", "--trace", "D/new/trace"},
         {"new/000001.png", "new/film.gif", "new/trace"}},
        {{"--trace", "/dev/null", "--trace-points", "/dev/null"}, {}},
        {{"--record", "D/link.gif"}, {"made.gif"}},
    };
    for (const auto& row : table) {
        const Scratch dir;
        earlier_run(dir);
        std::vector<std::string> args = quick;
        for (const auto& a : in(dir, row.args))
            args.push_back(a);
        SCOPED_TRACE(args[4]);
        RunResult r = shell("exec \"$0\" \"$@\" > /dev/null", args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const auto after = snapshot(dir);
        for (const auto& name : row.made)
            EXPECT_TRUE(after.count(name)) << name;
    }
}

// Closed, standard input, output and error are /dev/null: the program's
// own files never take their descriptors, nor get the title or a message.
TEST(Hardening, ClosedStandardDescriptorsAreNotThePrograms)
{
    const struct {
        const char* closed;
        std::vector<std::string> args;
        int status;
    } table[] = {
        {">&-", {"--record", "D/film.gif"}, 0},
        {">&-", {"--trace", "D/trace"}, 0},
        {"<&- >&- 2>&-", {"--trace", "D/trace", "--record", "D/film.gif"}, 0},
        // Its message must not go into the trace.
        {"2>&-", {"--trace", "D/trace", "--frames", "/proc/version"}, 1},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.closed);
        const Scratch dir;
        std::vector<std::string> args = quick;
        for (const auto& a : in(dir, row.args))
            args.push_back(a);
        RunResult r = shell(std::string("exec \"$0\" \"$@\" ") + row.closed, args);
        EXPECT_EQ(r.status, row.status) << r.err;
        const auto after = snapshot(dir);
        for (const auto& [name, what] : after) {
            if (name == "film.gif") {
                EXPECT_TRUE(finished_gif(what.substr(2))) << what.substr(0, 40);
            }
            if (name == "trace") {
                EXPECT_EQ(what.rfind("= clrscr\nputs The Vantrel show\n", 0), 0u) << what.substr(0, 40);
            }
        }
        if (row.status == 0) {
            EXPECT_EQ(after.size(), row.args.size() / 2);
        }
    }
}

// The paces the clock can keep, from 0.01 to 1000, and none beyond them:
// refused as bad options before anything is made (below a hundredth a
// recording once grew until the disk was full, and could not be stopped).
TEST(Hardening, SpeedsTheClockCannotKeepAreRefused)
{
    for (const char* speed : {"1e-300", "4.9e-324", "1e-11", "0.001", "0.0099", "1000.5", "1e308", "inf", "nan"}) {
        SCOPED_TRACE(speed);
        const Scratch dir;
        RunResult r = shell("exec timeout -s KILL 20 \"$0\" --headless --speed \"$1\" --record \"$2\"",
                            {speed, dir.path + "/film.gif"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("option '--speed' takes a number from 0.01 to 1000, or max"), std::string::npos) << r.err;
        EXPECT_TRUE(snapshot(dir).empty());
    }
    std::vector<std::string> fastest = quick;
    fastest.insert(fastest.end(), {"--speed", "1000"});
    EXPECT_EQ(run(vantrel, fastest).status, 0);
}

// A child that the test can signal: standard output and error in files.
struct Started {
    pid_t pid = -1;
    const Scratch dir;
    explicit Started(const std::vector<std::string>& args)
    {
        pid = fork();
        if (pid == 0) {
            setsid();
            dup2(open("/dev/null", O_RDONLY), 0);
            dup2(open((dir.path + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
            dup2(open((dir.path + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            exec_vantrel(args);
        }
    }
    int wait()
    {
        int s = 0;
        waitpid(pid, &s, 0);
        return WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    }
};

// At the slowest pace a refresh lasts 1.4 s. A signal that ends the run
// ends its sleep: the run is over at once, not when the refresh would have
// been, with the signal's status and the film finished.
TEST(Hardening, APacedRunEndsAtOnceOnASignal)
{
    using clock = std::chrono::steady_clock;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const Scratch dir;
        Started p({"--headless", "--speed", "0.01", "--trace", dir.path + "/trace", "--record", dir.path + "/film.gif"});
        // The trace is written out at each wait for a key; the wait at the
        // title page then ends at once, on the closed input, and the sleep
        // to the end of its refresh begins.
        const auto limit = clock::now() + std::chrono::seconds(20);
        while (read_file(dir.path + "/trace").find("getch\n") == std::string::npos && clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto sent = clock::now();
        kill(p.pid, sig);
        const int status = p.wait();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - sent);
        EXPECT_EQ(status, 128 + sig);
        EXPECT_LT(took.count(), 700);
        EXPECT_TRUE(finished_gif(read_file(dir.path + "/film.gif")));
        EXPECT_EQ(read_file(p.dir.path + "/err"), "");
    }
}

// Runs the program with standard output a pipe whose reader is gone,
// SIGPIPE as the caller had it or ignored.
RunResult into_a_closed_pipe(const std::vector<std::string>& args, bool sigpipe_ignored)
{
    const Scratch scratch;
    const std::string err = scratch.path + "/err";
    const pid_t pid = fork();
    if (pid == 0) {
        int p[2];
        if (pipe(p) != 0)
            _exit(127);
        close(p[0]);
        dup2(p[1], 1);
        dup2(open("/dev/null", O_RDONLY), 0);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        setsid();
        std::signal(SIGPIPE, sigpipe_ignored ? SIG_IGN : SIG_DFL);
        exec_vantrel(args);
    }
    int s = 0;
    waitpid(pid, &s, 0);
    RunResult r;
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    r.err = read_file(err);
    return r;
}

// Standard output that cannot be written is a failure like any other
// output's; a reader that went away ends the run as its signal does, the
// film finished all the same.
TEST(Hardening, StandardOutputThatCannotBeWritten)
{
    const std::string full = "vantrel: cannot write standard output: No space left on device\n";
    for (const auto& args : {quick, std::vector<std::string>{"--help"}, std::vector<std::string>{"--version"}}) {
        RunResult r = shell("exec \"$0\" \"$@\" > /dev/full", args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, full) << args[0];
    }
    for (bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE as by default");
        const Scratch scratch;
        const std::string film = scratch.path + "/film.gif";
        std::vector<std::string> args = quick;
        args.insert(args.end(), {"--record", film});
        RunResult r = into_a_closed_pipe(args, ignored);
        EXPECT_EQ(r.status, ignored ? 1 : 128 + SIGPIPE);
        EXPECT_EQ(r.err, ignored ? "vantrel: cannot write standard output: Broken pipe\n" : "");
        EXPECT_TRUE(finished_gif(read_file(film)));
    }
}

// What the user typed is echoed back with its control bytes escaped: none
// of them reaches the terminal as a command.
TEST(Hardening, ControlBytesInMessagesAreShownEscaped)
{
    const struct {
        std::vector<std::string> args;
        std::string says;
    } table[] = {
        {{"--keys", "0:\x1b]0;x\a"}, "option '--keys': bad key \"0:\\e]0;x\\a\": unknown key name"},
        {{"--bogus\x1b[2J"}, "unknown option '--bogus\\e[2J'"},
        {{"--trace", "/nonexistent/\x1b]2;t\a"}, "cannot create trace file /nonexistent/\\e]2;t\\a: No such file or directory"},
        {{"--speed", "\x9b" "1m"}, "not '\\x9b1m'"},              // CSI in an eight-bit terminal
        {{"--speed", "\xc2\x9b" "1m"}, "not '\\u009b1m'"},        // the same in UTF-8
        {{"--speed", "\r\x7f\xff"}, "not '\\r\\x7f\\xff'"},
        {{"--speed", "gr\xc3\xbcn"}, "not 'gr\xc3\xbcn'"},         // what is printable stays as it is
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.says);
        RunResult r = run(vantrel, row.args);
        EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
        for (std::size_t i = 0; i < r.err.size(); ++i) {
            const auto c = static_cast<unsigned char>(r.err[i]);
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7f && c != 0x9b && c != 0xff)) << "byte " << int(c);
        }
    }
}

// Memory that runs out: at every limit of the address space from one too
// small to load the program up to one that suffices, the run cannot start
// (the loader or the C++ runtime says so, and nothing is made), or it says
// "out of memory" with status 1 and leaves no broken file, or it ends well.
TEST(Hardening, OutOfMemoryIsSaidAndLeavesNothingBroken)
{
#ifdef VANTREL_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than any such limit leaves";
#endif
    int ran_out = 0;
    for (int kb = 1000; kb < 400000; kb += 50) {
        SCOPED_TRACE("ulimit -v " + std::to_string(kb));
        const Scratch dir;
        std::vector<std::string> args = {std::to_string(kb)};
        args.insert(args.end(), quick.begin(), quick.end());
        args.insert(args.end(), {"--trace", dir.path + "/trace", "--record", dir.path + "/film.gif", "--frames", dir.path + "/pictures"});
        RunResult r = shell("ulimit -v $1; shift; exec \"$0\" \"$@\" > /dev/null", args);
        const auto made = snapshot(dir);
        if (made.empty()) {
            const bool loader = r.status == 127;  // its words vary with what it could not map
            const bool runtime = r.status == 134 && r.err == "terminate called without an active exception\n";
            const bool crashed_loading = r.status == 139 && r.err.empty();
            if (loader || runtime || crashed_loading)
                continue;
        }
        for (const auto& [name, what] : made) {
            if (name == "film.gif") {
                EXPECT_TRUE(finished_gif(what.substr(2))) << what.substr(0, 40);
            }
            if (name.rfind("pictures/", 0) == 0) {
                EXPECT_GT(what.size(), 2u) << name;
            }
        }
        if (r.status == 0) {
            EXPECT_EQ(r.err, "");
            break;
        }
        ASSERT_EQ(r.status, 1) << r.err;
        ASSERT_NE(r.err.find("out of memory"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("std::"), std::string::npos) << "the runtime's words, not the README's: " << r.err;
        ran_out += r.err == "vantrel: out of memory\n";
    }
    EXPECT_GT(ran_out, 0) << "no limit ran out of memory once the program had started";
}

// Without a terminal of its own the run clears none, and never makes a
// file where the terminal should be: with /dev empty (a mount namespace of
// the test's own), there is still no /dev/tty after the run.
TEST(Hardening, TheTerminalIsNeverCreated)
{
    RunResult probe = run("/usr/bin/unshare", {"-m", "--propagation", "private", "true"});
    if (probe.status != 0)
        GTEST_SKIP() << "cannot make a mount namespace here: " << probe.err;
    RunResult r = run("/usr/bin/unshare",
                      {"-m", "--propagation", "private", "/bin/sh", "-c",
                       "mount -t tmpfs none /dev && \"$0\" --headless --keys 0:a,0:b,0:c,0:d,0:e; echo \"status $?\"; ls -A /dev",
                       vantrel});
    EXPECT_EQ(r.out, "The Vantrel show\ncoded by Velkaris\ne-mail : velkaris@example.org\nThanks\nstatus 0\n") << r.err;
}

}  // namespace
