// A bounded fuzzer of the command line: random command lines from a grammar
// of the program's own options and of values good and bad for each, with
// standard input, output and error open, closed, full or broken, and a
// SIGTERM at a random moment of the longer runs. It fails on a sanitizer's
// report, a crash, a hang, an exit status the program does not document, an
// unescaped control byte in a message, or a refused run that changed a file.
//
//   option_fuzz VANTREL [--seed N] [--runs N] [--seconds S] [--jobs N] [--suppressions FILE] [--verbose]
//
// The same seed gives the same command lines. It stops after --runs lines
// or --seconds, whichever comes first, and says how many it tried.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "paths.h"
#include "process/options.h"

namespace {

using clock_type = std::chrono::steady_clock;

struct Settings {
    std::string program;
    uint64_t seed = 1;
    int runs = 3000;
    double seconds = 240;
    int jobs = 4;
    std::string suppressions;
    bool verbose = false;  // each line, its status and the first line it said
};

// One command line and the world it runs in.
struct Case {
    std::vector<std::string> args;
    int in = 0;   // 0 /dev/null, 1 a file of bytes, 2 closed
    int out = 0;  // 0 a file, 1 /dev/null, 2 /dev/full, 3 a pipe nobody reads, 4 closed
    bool err_closed = false;
    std::string term;
    double term_after = 0;  // seconds until SIGTERM; 0: none before the limit
};

std::string describe(const Case& c)
{
    std::string s;
    for (const auto& a : c.args) {
        s += " '";
        for (unsigned char ch : a) {
            if (ch < 0x20 || ch >= 0x7f || ch == '\'') {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", ch);
                s += hex;
            } else {
                s += char(ch);
            }
        }
        s += "'";
    }
    static const char* ins[] = {"</dev/null", "<bytes", "<&-"};
    static const char* outs[] = {">file", ">/dev/null", ">/dev/full", ">|broken", ">&-"};
    s += std::string(" ") + ins[c.in] + " " + outs[c.out] + (c.err_closed ? " 2>&-" : "") + " TERM=" + c.term;
    if (c.term_after > 0)
        s += " (SIGTERM after " + std::to_string(c.term_after) + " s)";
    return s;
}

// The grammar. Values are chosen for the kind of value an option takes, as
// its help line names it; an option this fuzzer does not know gets any.
class Grammar {
public:
    Grammar(uint64_t seed, std::string dir) : random_(seed), dir_(std::move(dir))
    {
        for (const auto& o : option_table()) {
            options_.push_back({std::string(o.name), std::string(o.value)});
            if (o.short_name)
                options_.push_back({"-" + std::string(1, o.short_name), std::string(o.value)});
            if (o.display)
                display_options_.push_back(std::string(o.name));
        }
    }

    Case next()
    {
        Case c;
        const int n = pick(0, 5);
        for (int i = 0; i < n; ++i)
            add_argument(c.args);
        // Mostly one display, headless: the others fail at once here, with
        // no terminal and no X display.
        const bool chosen = std::any_of(c.args.begin(), c.args.end(), [&](const std::string& a) {
            return std::find(display_options_.begin(), display_options_.end(), a) != display_options_.end();
        });
        if (!chosen && chance(0.8))
            c.args.insert(c.args.begin() + pick(0, int(c.args.size())), "--headless");
        if (chance(0.6)) {
            c.args.push_back("--keys");
            c.args.push_back(keys(true));
        }
        c.in = weighted({7, 2, 1});
        c.out = weighted({4, 3, 1, 1, 1});
        c.err_closed = chance(0.1);
        static const char* terms[] = {"xterm-256color", "dumb", "vantrel-unknown", ""};
        c.term = terms[pick(0, 3)];
        c.term_after = chance(0.3) ? std::uniform_real_distribution<double>(0.001, 0.5)(random_) : 0;
        return c;
    }

    std::string stdin_bytes()
    {
        std::string s;
        for (int i = pick(0, 40); i > 0; --i)
            s += char(pick(0, 255));
        return s;
    }

private:
    struct Option {
        std::string name, value;
    };

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
    int weighted(std::initializer_list<double> w) { return std::discrete_distribution<int>(w)(random_); }
    template <class T>
    const T& one_of(const std::vector<T>& v) { return v[std::size_t(pick(0, int(v.size()) - 1))]; }

    std::string junk()
    {
        std::string s;
        for (int i = pick(0, 12); i > 0; --i)
            s += char(chance(0.3) ? pick(0, 31) : pick(32, 255));
        return s;
    }

    void add_argument(std::vector<std::string>& args)
    {
        const double r = std::uniform_real_distribution<double>(0, 1)(random_);
        if (r < 0.04) {
            args.push_back(junk());
            return;
        }
        // The displays' options less often than the others: two of them
        // are refused together, whatever else is there.
        const Option* chosen = &one_of(options_);
        while (std::find(display_options_.begin(), display_options_.end(), chosen->name) != display_options_.end() &&
               chance(0.7))
            chosen = &one_of(options_);
        const Option& o = *chosen;
        if (r < 0.07) {  // a misspelt or cut option
            std::string name = o.name.substr(0, std::size_t(pick(1, int(o.name.size()))));
            args.push_back(chance(0.5) ? name : name + junk());
            return;
        }
        if (o.value.empty()) {
            args.push_back(chance(0.95) ? o.name : o.name + "=" + junk());
            return;
        }
        if (chance(0.04)) {  // its value missing
            args.push_back(o.name);
            return;
        }
        const std::string v = value(o);
        if (chance(0.15)) {
            args.push_back(o.name + "=" + v);
        } else {
            args.push_back(o.name);
            args.push_back(v);
        }
    }

    std::string value(const Option& o)
    {
        const bool path_kind = o.value.starts_with("FILE") || o.value == "DIR";
        if (chance(0.05))  // a name of junk stays in the run's own folder
            return path_kind ? dir_ + "/" + junk() : junk();
        if (o.name == "--speed")
            return speed();
        if (o.name == "--keys")
            return keys(false);
        if (path_kind) {
            // A name the option asks for by its ending (FILE.gif), mostly.
            const std::string p = path();
            const std::size_t dot = o.value.find('.');
            const bool ours = p.rfind(dir_ + "/", 0) == 0;  // nothing is made outside the run's folder
            return ours && dot != std::string::npos && chance(0.85) ? p + o.value.substr(dot) : p;
        }
        // One of the words the value may be (4:3|square), or another.
        if (o.value.find('|') != std::string::npos && chance(0.8)) {
            std::vector<std::string> words;
            for (std::size_t at = 0; at <= o.value.size();) {
                const std::size_t bar = std::min(o.value.find('|', at), o.value.size());
                words.push_back(o.value.substr(at, bar - at));
                at = bar + 1;
            }
            return one_of(words);
        }
        if (o.name == "--tty-graphics" && chance(0.8))
            return one_of(std::vector<std::string>{"auto", "sixel", "kitty", "braille", "ascii"});
        return chance(0.5) ? std::to_string(pick(-5, 5000)) : junk();
    }

    std::string speed()
    {
        static const std::vector<std::string> fixed = {
            "max", "0.01", "1", "1000", "0", "-1", "1e-300", "4.9e-324", "1e-11", "1e308", "inf", "-inf", "nan",
            "0.0099", "1000.0001", "", "fast", "1e", "0x1p-3", "1,5", " 2", "2 ", "+3", "1e3", "00.5"};
        if (chance(0.25))
            return one_of(fixed);
        // Mostly within the range, and around its ends.
        const double v = std::pow(10.0, std::uniform_real_distribution<double>(-3, 4)(random_));
        char s[64];
        std::snprintf(s, sizeof s, chance(0.5) ? "%.17g" : "%g", v);
        return s;
    }

    // A script: N:KEY items. `quick` makes one that ends every scene soon.
    std::string keys(bool quick)
    {
        static const std::vector<std::string> names = {
            "a", "x", "Z", "0", " ", ":", "Esc", "Enter", "Space", "Tab", "Backspace", "Up", "Down", "Left",
            "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del", "F1", "F10", "F12", "esc", "pgdn"};
        static const std::vector<std::string> bad = {"", ",", "Escape", "F13", "F0", "F01", "\x1b", "\x7f", "Up\n", "é"};
        std::string s;
        int64_t n = 0;
        const int items = quick ? 5 : pick(0, 8);
        for (int i = 0; i < items; ++i) {
            if (i > 0)
                s += ',';
            if (!quick && chance(0.03)) {
                s += junk();
                continue;
            }
            if (!quick)
                n += chance(0.5) ? 0 : pick(0, 3000);
            std::string number = std::to_string(n);
            if (!quick && chance(0.05))
                number = one_of(std::vector<std::string>{"-1", "", "99999999999999999999", "1.5", "x", "+1"});
            s += number + ":" + (!quick && chance(0.03) ? one_of(bad) : one_of(names));
        }
        return s;
    }

    std::string path()
    {
        static const std::vector<std::string> in_dir = {
            "t", "g.gif", "f", "old", "pics", "empty", "dangling", "fifo", "no/x", "old/x", "f/000001.png",
            "pics/000002.png", "t", "t", "g.gif", ".", "pics/../old"};
        static const std::vector<std::string> outside = {"/dev/null", "/dev/full", "/dev/stdout", "/dev/fd/1",
                                                         "/dev/stderr", "/proc/version", "/nonexistent/x", "", "-"};
        if (chance(0.2))
            return one_of(outside);
        return dir_ + "/" + one_of(in_dir);
    }

    std::mt19937_64 random_;
    std::string dir_;
    std::vector<Option> options_;
    std::vector<std::string> display_options_;
};

// The folder each run of a worker finds, made again before each run.
void make_world(const std::string& dir)
{
    std::system(("rm -rf '" + dir + "'").c_str());
    mkdir(dir.c_str(), 0777);
    auto file = [&](const std::string& name, const std::string& text) {
        FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    };
    file("old", "an earlier file\n");
    mkdir((dir + "/pics").c_str(), 0777);
    file("pics/000001.png", "an earlier picture");
    mkdir((dir + "/empty").c_str(), 0777);
    (void)!symlink("nowhere", (dir + "/dangling").c_str());
    mkfifo((dir + "/fifo").c_str(), 0666);
}

std::string read_all(const std::string& path, std::size_t most = 1 << 20)
{
    std::string s;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buf[4096];
    std::size_t n;
    while (s.size() < most && (n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    std::fclose(f);
    return s;
}

std::vector<std::string> files_in(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return names;
}

struct Shared {
    Settings settings;
    std::atomic<int> next{0};
    std::atomic<int> tried{0};
    std::atomic<int> failures{0};
    clock_type::time_point until;
    std::mutex say;
    std::map<int, int> statuses;
};

// Runs one case; empty when all was well, else what went wrong.
std::string run_case(const Case& c, const std::string& stdin_bytes, const std::string& world, const std::string& work,
                     Shared& shared)
{
    const std::string logs = work + "/sanitizer";
    std::system(("rm -rf '" + logs + "'").c_str());
    mkdir(logs.c_str(), 0777);
    const std::string in_file = work + "/in", out_file = work + "/out", err_file = work + "/err";
    {
        FILE* f = std::fopen(in_file.c_str(), "wb");
        std::fwrite(stdin_bytes.data(), 1, stdin_bytes.size(), f);
        std::fclose(f);
    }
    const auto before = snapshot(world);

    // Everything the child needs, made before fork: it may only call what
    // is safe between fork and exec.
    std::vector<std::string> env_strings = {
        "PATH=/usr/bin:/bin", "HOME=" + work, "LANG=C.UTF-8",
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:log_path=" + logs + "/asan",
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1:log_path=" + logs + "/ubsan",
        "LSAN_OPTIONS=log_path=" + logs + "/lsan" +
            (shared.settings.suppressions.empty() ? "" : ":suppressions=" + shared.settings.suppressions)};
    if (!c.term.empty())
        env_strings.push_back("TERM=" + c.term);
    std::vector<char*> env, argv;
    for (auto& e : env_strings)
        env.push_back(e.data());
    env.push_back(nullptr);
    std::string program = shared.settings.program;
    argv.push_back(program.data());
    std::vector<std::string> args = c.args;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int broken[2] = {-1, -1};
    if (c.out == 3 && pipe2(broken, O_CLOEXEC) != 0)
        return "pipe: " + std::string(std::strerror(errno));
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal
        // What a relative name makes is made in the run's own folder.
        if (chdir(world.c_str()) != 0)
            _exit(126);
        signal(SIGPIPE, SIG_DFL);
        const int in = c.in == 0 ? open("/dev/null", O_RDONLY) : open(in_file.c_str(), O_RDONLY);
        const int out = c.out == 0   ? open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                        : c.out == 1 ? open("/dev/null", O_WRONLY)
                        : c.out == 2 ? open("/dev/full", O_WRONLY)
                        : c.out == 3 ? broken[1]
                                     : -1;
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (c.in == 2)
            close(0);
        if (c.out == 4)
            close(1);
        if (c.err_closed)
            close(2);
        for (int fd = 3; fd < 64; ++fd)
            close(fd);
        execve(argv[0], argv.data(), env.data());
        _exit(126);
    }
    if (broken[0] >= 0) {
        close(broken[0]);
        close(broken[1]);
    }

    // Up to a limit, with SIGTERM on the way when the case says so; what
    // has not ended a few seconds after SIGTERM hangs.
    const auto started = clock_type::now();
    const auto term_at = started + std::chrono::duration<double>(c.term_after > 0 ? c.term_after : 3.0);
    bool termed = false;
    int status = 0;
    for (;;) {
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid)
            break;
        const auto now = clock_type::now();
        if (!termed && now >= term_at) {
            kill(pid, SIGTERM);
            termed = true;
        }
        if (termed && now >= term_at + std::chrono::seconds(10)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return "hang: still running 10 s after SIGTERM";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    std::string trouble;
    for (const auto& log : files_in(logs))
        trouble += "sanitizer report " + log + ":\n" + read_all(log, 8000);
    if (!trouble.empty())
        return trouble;
    // Sent before the program could catch it (while it was being loaded),
    // SIGTERM ends it as by default: nothing had been done yet.
    if (WIFSIGNALED(status) && termed && WTERMSIG(status) == SIGTERM && clock_type::now() - started < std::chrono::seconds(1))
        return "";
    if (WIFSIGNALED(status))
        return "crash: ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) +
               ")\n" + read_all(err_file, 4000);
    const int code = WEXITSTATUS(status);
    {
        std::lock_guard<std::mutex> lock(shared.say);
        ++shared.statuses[code];
        if (shared.settings.verbose) {
            const std::string err = read_all(err_file, 200);
            std::printf("%d:%s\n    %s\n", code, describe(c).c_str(), err.substr(0, err.find('\n')).c_str());
        }
    }
    // The documented statuses; 128 + 15 once it was sent SIGTERM, 141 when
    // standard output was a pipe nobody reads.
    const bool documented = code == 0 || code == 1 || code == 2 || code == 255 || (termed && code == 143) ||
                            (c.out == 3 && code == 141);
    if (!documented)
        return "undocumented exit status " + std::to_string(code) + "\n" + read_all(err_file, 4000);
    // (Unless an output was asked to go there too.)
    const bool err_is_output = std::any_of(c.args.begin(), c.args.end(), [](const std::string& a) {
        return a.find("/dev/stderr") != std::string::npos || a.find("/dev/fd/2") != std::string::npos;
    });
    if (!c.err_closed && !err_is_output) {
        const std::string err = read_all(err_file);
        for (unsigned char ch : err)
            if ((ch < 0x20 && ch != '\n') || ch == 0x7f)
                return "a control byte (" + std::to_string(ch) + ") in a message:\n" + err;
    }
    if (code == 2) {
        if (snapshot(world) != before)
            return "a run refused for its options changed the files it found";
    }
    return "";
}

void work(Shared& shared, int worker)
{
    const std::string base = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : "/tmp") +
                             "/vantrel-fuzz-" + std::to_string(getpid()) + "-" + std::to_string(worker);
    mkdir(base.c_str(), 0777);
    const std::string world = base + "/world";
    for (;;) {
        const int i = shared.next++;
        if (i >= shared.settings.runs || clock_type::now() >= shared.until)
            break;
        // Each line from its own seed: the same lines whatever the workers.
        Grammar grammar(shared.settings.seed * 1000003u + uint64_t(i), world);
        const Case c = grammar.next();
        const std::string bytes = grammar.stdin_bytes();
        make_world(world);
        const std::string trouble = run_case(c, bytes, world, base, shared);
        ++shared.tried;
        if (!trouble.empty()) {
            ++shared.failures;
            std::lock_guard<std::mutex> lock(shared.say);
            std::fprintf(stderr, "option_fuzz: line %d:%s\n  %s\n", i, describe(c).c_str(), trouble.c_str());
        }
    }
    std::system(("rm -rf '" + base + "'").c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    Shared shared;
    Settings& s = shared.settings;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "option_fuzz: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--seed")
            s.seed = std::stoull(value());
        else if (a == "--runs")
            s.runs = std::stoi(value());
        else if (a == "--seconds")
            s.seconds = std::stod(value());
        else if (a == "--jobs")
            s.jobs = std::max(1, std::stoi(value()));
        else if (a == "--suppressions")
            s.suppressions = value();
        else if (a == "--verbose")
            s.verbose = true;
        else if (s.program.empty())
            s.program = a;
        else {
            std::fprintf(stderr, "usage: option_fuzz VANTREL [--seed N] [--runs N] [--seconds S] [--jobs N] "
                                 "[--suppressions FILE] [--verbose]\n");
            return 2;
        }
    }
    if (s.program.empty() || access(s.program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "option_fuzz: no program to run: %s\n", s.program.c_str());
        return 2;
    }
    // Each run starts in a folder of its own.
    for (std::string* path : {&s.program, &s.suppressions})
        if (!path->empty())
            if (char* full = realpath(path->c_str(), nullptr)) {
                *path = full;
                std::free(full);
            }
    signal(SIGPIPE, SIG_IGN);
    shared.until = clock_type::now() + std::chrono::duration_cast<clock_type::duration>(
                                           std::chrono::duration<double>(s.seconds));
    const auto began = clock_type::now();
    std::vector<std::thread> workers;
    for (int w = 0; w < s.jobs; ++w)
        workers.emplace_back(work, std::ref(shared), w);
    for (auto& w : workers)
        w.join();
    const double took = std::chrono::duration<double>(clock_type::now() - began).count();
    std::string statuses;
    for (const auto& [code, n] : shared.statuses)
        statuses += " " + std::to_string(code) + ":" + std::to_string(n);
    std::printf("option_fuzz: seed %llu, %d command lines in %.0f s (of %d, at most %.0f s), %d failed; statuses%s\n",
                static_cast<unsigned long long>(s.seed), shared.tried.load(), took, s.runs, s.seconds,
                shared.failures.load(), statuses.c_str());
    return shared.failures > 0 ? 1 : 0;
}
