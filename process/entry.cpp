// The process: options, the display, the run, the exit status.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/main.h"
#include "explore/explore.h"
#include "outputs/frames.h"
#include "outputs/points.h"
#include "outputs/print_screen.h"
#include "outputs/record.h"
#include "outputs/trace.h"
#include "pc/machine.h"
#include "process/options.h"
#include "process/status.h"
#include "targets/clear_terminal.h"
#include "targets/displays.h"

namespace {

int bad_usage(const std::string& message)
{
    std::fprintf(stderr, "vantrel: %s\nTry 'vantrel --help' for more information.\n", message.c_str());
    return status::bad_usage;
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

// What the run is asked to keep, each behind the one interface; false, with
// the reason said, when one cannot be created.
bool open_outputs(const Options& o, Setup& setup)
{
    std::string why;
    auto keep = [&](std::unique_ptr<Sink> sink, const std::string& what) {
        if (!sink) {
            std::fprintf(stderr, "vantrel: %s: %s\n", what.c_str(), why.c_str());
            return false;
        }
        setup.sinks.push_back(std::move(sink));
        return true;
    };
    if (!o.trace.empty() && !keep(open_trace(o.trace, why), "cannot create trace file " + o.trace))
        return false;
    if (!o.frames.empty() && !keep(open_frames(o.frames, o.aspect, why), "cannot write pictures to " + o.frames))
        return false;
    if (!o.trace_points.empty() &&
        !keep(open_point_trace(o.trace_points, why), "cannot create the points' trace " + o.trace_points))
        return false;
    // An unpaced run is recorded at the PC's pace.
    const double pace = timing::refresh_hz * (o.speed.value_or(1) > 0 ? o.speed.value_or(1) : 1);
    if (!o.record.empty() && !keep(open_recording(o.record, pace, o.aspect, why), "cannot record to " + o.record))
        return false;
    return true;
}

// The display the options ask for, or the first that opens. When none
// does, the headless one stands in and graphics fail when they are opened.
const Display* open_display(const Options& o, Setup& setup)
{
    const DisplaySettings& settings = o.settings;
    std::string why;
    if (o.display) {
        setup.target = o.display->open(settings, why);
        if (setup.target)
            return o.display;
    } else {
        for (const auto& d : displays) {
            if (!d.automatic)
                continue;
            std::string reason;
            setup.target = d.open(settings, reason);
            if (setup.target)
                return &d;
            why += (why.empty() ? "" : "; ") + reason;
        }
    }
    setup.graphics_unavailable = "cannot open graphics: " + why;
    std::string ignored;
    setup.target = headless_display().open(settings, ignored);
    return nullptr;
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
        return status::ended;
    }
    if (o.version) {
        std::printf("%.*s\n", int(version_text.size()), version_text.data());
        return status::ended;
    }

    Setup setup;
    if (!open_outputs(o, setup))
        return status::output_failed;
    setup.script = std::move(o.script);
    setup.in_redirected = redirected(STDIN_FILENO);
    setup.out_redirected = redirected(STDOUT_FILENO);
    setup.out_is_terminal = isatty(STDOUT_FILENO);
    // The PC cleared its screen whatever became of standard output: with
    // output redirected, the terminal the program runs in is cleared all
    // the same, and nothing reaches the file.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> terminal(
        setup.out_is_terminal ? nullptr : std::fopen("/dev/tty", "we"), [](std::FILE* f) { return f ? std::fclose(f) : 0; });
    setup.screen = setup.out_is_terminal ? stdout : terminal.get();
    setup.clear_screen = clear_terminal_screen;
    const Display* shown = open_display(o, setup);
    // A display a person watches keeps the PC's pace; a headless run goes as
    // fast as it can unless asked otherwise.
    setup.speed = o.speed.value_or(shown && shown->watched ? 1 : 0);
    setup.hold_last_picture = shown && shown->closes;
    setup.print_screen = [](const Picture& picture) {
        std::fprintf(stderr, "vantrel: %s\n", print_screen(picture).c_str());
    };

    catch_signals();
    install(std::make_unique<Machine>(std::move(setup)));
    int result = status::ended;
    bool farewell = false;  // the show came to its end, on its farewell
    try {
        if (o.explore) {
            explore::main();
        } else {
            app::main();
            farewell = true;
        }
    } catch (const Exit& e) {
        result = e.status;
    }
    try {
        // What was asked to be kept and could not be is a failure of the run.
        if (!machine().finish(farewell) && result == status::ended)
            result = status::output_failed;
    } catch (const Exit& e) {
        if (result == status::ended)
            result = e.status;  // a signal while the last picture was held up
    }
    install(nullptr);
    return result;
}
