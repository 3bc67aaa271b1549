// The process: options, the display, the run, the exit status.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/main.h"
#include "explore/explore.h"
#include "outputs/frames.h"
#include "outputs/place.h"
#include "outputs/points.h"
#include "outputs/print_screen.h"
#include "outputs/record.h"
#include "outputs/trace.h"
#include "pc/machine.h"
#include "process/options.h"
#include "process/say.h"
#include "process/signals.h"
#include "process/status.h"
#include "targets/clear_terminal.h"
#include "targets/displays.h"
#include "targets/raw_mode.h"

namespace {

using process::say;
namespace signals = process::signals;

// Descriptors 0 to 2 are standard input, output and error whatever else the
// program opens. Left closed, the next file opened (the recording, the
// trace, the X connection) would become one of them and get the title
// written into it; closed, they are /dev/null, as a service's are.
bool fill_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF &&
            ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd)
            return false;
    return true;
}

int bad_usage(const std::string& message)
{
    say(stderr, message);
    std::fputs("Try 'vantrel --help' for more information.\n", stderr);
    return status::bad_usage;
}

// What a run that ends now, having written only to standard output, ends with.
// `error` is what a write before failed with: a text longer than the
// stream's buffer fails there, and its flush finds nothing left to say why.
int written_out(int error = 0)
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status::ended;
    if (const int sig = signals::ending())
        return 128 + sig;  // a reader that went away says enough
    if (errno == 0)
        errno = error;
    say(stderr, std::string("cannot write standard output") + (errno ? std::string(": ") + std::strerror(errno) : ""));
    return status::output_failed;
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

// One output the options ask for, as it is looked at before any is made.
struct Planned {
    const std::string& path;
    std::string refused;  // the start of the line that says it cannot be
    std::string called;   // how another output's refusal names it
    bool (*can)(const std::string& path, std::string& why);
    bool folder;
};

// Every output looked at before any is made, so that a refused run changes
// nothing: each can be made, no two are one file, and none is the file
// standard output already writes to.
bool outputs_can_be_made(const Options& o)
{
    const Planned all[] = {
        {o.frames, "cannot write pictures to ", "the folder of the pictures", can_write_frames, true},
        {o.trace, "cannot create trace file ", "the trace file", can_create_file, false},
        {o.trace_points, "cannot create the points' trace ", "the points' trace", can_create_file, false},
        {o.record, "cannot record to ", "the recording", can_record_to, false},
    };
    // A folder for the pictures that is not there yet is made first: the
    // other outputs may go into it.
    const std::optional<Place> pictures = o.frames.empty() ? std::nullopt : place_of(o.frames);
    const bool pictures_made = pictures && !pictures->name.empty();
    const std::optional<Place> out = place_of(STDOUT_FILENO);
    std::vector<std::pair<const Planned*, Place>> seen;
    for (const Planned& p : all) {
        if (p.path.empty())
            continue;
        auto refuse = [&](const std::string& why) {
            say(stderr, p.refused + p.path + ": " + why);
            return false;
        };
        const std::optional<Place> folder = p.folder ? std::nullopt : place_of(folder_of(p.path));
        const bool among_pictures = pictures && folder && folder->same(*pictures);
        std::string why;
        std::optional<Place> here;
        if (among_pictures && pictures_made) {
            const std::string name = p.path.substr(p.path.rfind('/') + 1);
            here = Place{pictures->device, pictures->inode, pictures->name + "/" + name, false};
        } else if (!p.can(p.path, why)) {
            return refuse(why);
        } else {
            here = place_of(p.path);
        }
        if (among_pictures && is_frames_name(p.path.substr(p.path.rfind('/') + 1)))
            return refuse("one of the pictures in " + o.frames + " would be written over it");
        if (!here)
            continue;
        for (const auto& [other, place] : seen)
            if (here->same(place))
                return refuse("it is " + other->called + " too");
        if (out && here->same(*out))
            return refuse("it is standard output");
        seen.emplace_back(&p, *here);
    }
    return true;
}

// What the run is asked to keep, each behind the one interface; false, with
// the reason said, when one cannot be created after all.
bool open_outputs(const Options& o, pc::Setup& setup)
{
    std::string why;
    auto keep = [&](std::unique_ptr<Sink> sink, const std::string& what) {
        if (!sink) {
            if (!signals::ending())
                say(stderr, what + ": " + why);
            return false;
        }
        setup.sinks.push_back(std::move(sink));
        return true;
    };
    // An unpaced run is kept at the PC's pace.
    const double pace = pc::timing::refresh_hz * (o.speed.value_or(1) > 0 ? o.speed.value_or(1) : 1);
    if (!o.frames.empty() &&
        !keep(open_frames(o.frames, o.aspect, pace, why), "cannot write pictures to " + o.frames))
        return false;
    if (!o.trace.empty() && !keep(open_trace(o.trace, why), "cannot create trace file " + o.trace))
        return false;
    if (!o.trace_points.empty() &&
        !keep(open_point_trace(o.trace_points, why), "cannot create the points' trace " + o.trace_points))
        return false;
    if (!o.record.empty() && !keep(open_recording(o.record, pace, o.aspect, why), "cannot record to " + o.record))
        return false;
    return true;
}

// The options that only one display uses.
constexpr std::pair<std::string_view, std::string_view> display_options[] = {
    {"--fullscreen", "window"},
    {"--scale", "window"},
    {"--tty-graphics", "terminal"},
    {"--verbose", "terminal"},
};

// A line for each option given that `display` does not use: the run goes
// ahead without it, and the user knows why nothing changed.
void say_ignored(const Options& o, const Display& display)
{
    for (const auto& [option, user] : display_options)
        if (user != display.name && std::find(o.given.begin(), o.given.end(), option) != o.given.end())
            say(stderr, "option '" + std::string(option) + "' is ignored by the " + std::string(display.name) +
                            " display: only the " + std::string(user) + " uses it");
#ifndef __EMSCRIPTEN__
    if (o.upright && display.name == std::string_view("terminal"))
        say(stderr, "option '--upright' is ignored by the terminal display: it writes the panel as its own text");
#endif
}

// The display the options ask for, or the first that opens. When none
// does, the headless one stands in and graphics fail when they are opened.
const Display* open_display(const Options& o, pc::Setup& setup)
{
    DisplaySettings settings = o.settings;
    settings.ending = [] { return signals::ending() != 0; };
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

// The X library ends the process through exit() when its display goes away
// under the run. What was kept up to then is finished all the same (the
// recording gets its end), and said to be incomplete. The display itself is
// left alone: it is gone.
extern "C" void keep_what_was_shown_at_exit()
{
    if (!pc::the_machine)
        return;
    for (const std::string& why : pc::machine().cut_short("the display went away"))
        say(stderr, why);
}

struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The terminal the program runs in, for clearing it when standard output is
// not it; opened as it is, never created (where /dev/tty is missing).
std::unique_ptr<std::FILE, CloseFile> open_controlling_terminal()
{
    const int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<std::FILE, CloseFile> f(::fdopen(fd, "w"));
    if (!f)
        ::close(fd);
    return f;
}

int run(int argc, char** argv)
{
    // From here on a signal that ends the run is seen at its next refresh,
    // and before it starts at the next step that can fail.
    signals::catch_ending(restore_terminals_at_once);
    auto parsed = parse_options(argc, argv);
    if (auto* message = std::get_if<std::string>(&parsed))
        return bad_usage(*message);
    Options& o = std::get<Options>(parsed);
    if (o.help) {
        errno = 0;
        const int error = std::fputs(usage_text().c_str(), stdout) == EOF ? errno : 0;
        return written_out(error);
    }
    if (o.version) {
        std::printf("%.*s\n", int(version_text.size()), version_text.data());
        return written_out();
    }

    if (!outputs_can_be_made(o))
        return status::output_failed;
    pc::Setup setup;
    if (!open_outputs(o, setup))
        return signals::ending() ? 128 + signals::ending() : status::output_failed;
    setup.script = std::move(o.script);
    setup.in_redirected = redirected(STDIN_FILENO);
    setup.out_redirected = redirected(STDOUT_FILENO);
    setup.out_is_terminal = isatty(STDOUT_FILENO);
    // The PC cleared its screen whatever became of standard output: with
    // output redirected, the terminal the program runs in is cleared all
    // the same, and nothing reaches the file.
    const auto terminal = setup.out_is_terminal ? nullptr : open_controlling_terminal();
    setup.screen = setup.out_is_terminal ? stdout : terminal.get();
    setup.clear_screen = clear_terminal_screen;
    // Said before a display takes the terminal over; of one chosen by which
    // opens, when the run has given the terminal back.
    if (o.display)
        say_ignored(o, *o.display);
    if (o.verbose)
        o.settings.tell = [](std::string_view line) { say(stderr, line); };
    const Display* shown = open_display(o, setup);
    // Ended while a display was being opened: nothing has been shown, and
    // the outputs, never finished, leave no film behind.
    if (const int sig = signals::ending())
        return 128 + sig;
    // A display a person watches keeps the PC's pace; a headless run goes as
    // fast as it can unless asked otherwise.
    setup.speed = o.speed.value_or(shown && shown->watched ? 1 : 0);
    setup.hold_last_picture = shown && shown->closes;
    setup.upright = o.upright && shown && shown->name != std::string_view("terminal");
    setup.print_screen = [](const Picture& picture) { say(stderr, print_screen(picture)); };
#ifdef __EMSCRIPTEN__
    // The page's Record button makes the film --record would, at the pace
    // the run's recording is kept at.
    if (shown && shown->name == std::string_view("canvas")) {
        const double pace = pc::timing::refresh_hz * (o.speed.value_or(1) > 0 ? o.speed.value_or(1) : 1);
        PageFilm film = open_page_film(pace, o.aspect);
        setup.sinks.push_back(std::move(film.sink));
        setup.record = std::move(film.toggle);
    }
#endif
    setup.tell = say;

    pc::install(std::make_unique<pc::Machine>(std::move(setup)));
    // After the display's own handler, so that this one runs before it.
    static const bool registered = std::atexit(keep_what_was_shown_at_exit) == 0;
    (void)registered;
    int result = status::ended;
    bool out_of_memory = false;
    bool farewell = false;  // the show came to its end, on its farewell
    try {
        if (o.explore) {
            // As a command line, to be pasted back.
            explore::main(o.explore_state, [](const std::string& state) {
                std::fprintf(stderr, "vantrel --explore=%s\n", state.c_str());
                std::fflush(stderr);
            });
        } else {
            app::first_scene = o.scene.value_or(1);
            app::again = o.loop;
            app::main();
            farewell = true;
        }
    } catch (const pc::Exit& e) {
        result = e.status;
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
    }
    std::vector<std::string> failures;
    try {
        failures = pc::machine().finish(farewell);
    } catch (const pc::Exit&) {
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
    }
    // The display gives the terminal back before anything more is said:
    // on its own screen, a line would be gone with it.
    pc::install(nullptr);
    if (out_of_memory)
        throw std::bad_alloc();
    if (shown && !o.display)
        say_ignored(o, *shown);
    for (const std::string& why : failures)
        say(stderr, why);
    // What was asked to be kept and could not be is a failure of the run.
    if (!failures.empty() && result == status::ended)
        result = status::output_failed;
    // A signal that came as the run ended (a reader of the farewell that
    // went away, Ctrl+C while the last picture was held up) ends it all the
    // same.
    if (const int sig = signals::ending(); sig && result == status::ended)
        result = 128 + sig;
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!fill_standard_descriptors())
        return status::output_failed;
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Whatever held the terminal or an output has given it back on the
        // way here; the words need no memory.
        pc::install(nullptr);
        std::fputs("vantrel: out of memory\n", stderr);
        return status::output_failed;
    }
}
