// The process: options, the display, the run, the exit status.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/main.h"
#include "outputs/frames.h"
#include "process/options.h"
#include "outputs/record.h"
#include "pc/machine.h"
#include "screen/target.h"

namespace {

int bad_usage(const std::string& message)
{
    std::fprintf(stderr, "vantrel: %s\nTry 'vantrel --help' for more information.\n", message.c_str());
    return 2;
}

// DOS redirected standard input and output to files and pipes. Anything
// else (the terminal, /dev/null, a desktop's log) still counts as the
// keyboard and the screen: started from a desktop's menu, with /dev/null
// for input, the demonstration waits for keys in its window.
bool redirected(int fd)
{
    struct stat st{};
    return fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode));
}

// The display the options ask for, or the first that opens. When none
// does, the headless one stands in and graphics fail when they are opened.
void open_display(const Options& o, Setup& setup)
{
    std::string why;
    switch (o.display) {
    case Options::Display::window:
        setup.target = open_window(why);
        break;
    case Options::Display::terminal:
        setup.target = open_terminal(why);
        break;
    case Options::Display::headless:
        setup.target = open_headless(why);
        break;
    case Options::Display::automatic: {
        std::string no_terminal;
        setup.target = open_window(why);
        if (!setup.target)
            setup.target = open_terminal(no_terminal);
        if (!setup.target)
            why += "; " + no_terminal;
        break;
    }
    }
    if (!setup.target) {
        setup.graphics_unavailable = "cannot open graphics: " + why;
        std::string ignored;
        setup.target = open_headless(ignored);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    auto parsed = parse_options(argc, argv);
    if (auto* message = std::get_if<std::string>(&parsed))
        return bad_usage(*message);
    Options& o = std::get<Options>(parsed);
    if (o.help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("%.*s\n", int(version_text.size()), version_text.data());
        return 0;
    }

    Setup setup;
    std::string why;
    if (!o.trace.empty() && !(setup.trace = Trace::create(o.trace, why)))
        return bad_usage("cannot create trace file " + o.trace + ": " + why);
    if (!o.frames.empty()) {
        auto frames = open_frames(o.frames, why);
        if (!frames)
            return bad_usage("cannot write pictures to " + o.frames + ": " + why);
        setup.sinks.push_back(std::move(frames));
    }
    if (!o.record.empty()) {
        auto recording = open_recording(o.record, o.speed.value_or(1), why);
        if (!recording)
            return bad_usage("cannot record to " + o.record + ": " + why);
        setup.sinks.push_back(std::move(recording));
    }
    setup.scripted = o.scripted;
    setup.script = std::move(o.script);
    setup.in_redirected = redirected(STDIN_FILENO);
    setup.out_redirected = redirected(STDOUT_FILENO);
    setup.out_is_terminal = isatty(STDOUT_FILENO);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> terminal(
        setup.out_is_terminal ? nullptr : std::fopen("/dev/tty", "w"), [](std::FILE* f) { return f ? std::fclose(f) : 0; });
    setup.terminal = terminal.get();
    open_display(o, setup);
    // A display a person watches keeps the PC's pace; a headless run goes as
    // fast as it can unless asked otherwise.
    const bool watched = o.display != Options::Display::headless && setup.graphics_unavailable.empty();
    setup.speed = o.speed.value_or(watched ? 1 : 0);

    catch_signals();
    install(std::make_unique<Machine>(std::move(setup)));
    int status = 0;
    try {
        app::main();
    } catch (const Exit& e) {
        status = e.status;
    }
    try {
        // What was asked to be kept and could not be is a failure of the run.
        if (!machine().finish() && status == 0)
            status = 1;
    } catch (const Exit&) {
    }
    install(nullptr);
    return status;
}
