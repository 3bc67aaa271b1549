// Writes the manual page vantrel.1 from the option table that --help shows,
// so that the two cannot disagree.
#include <cstdio>
#include <string>
#include <string_view>

#include "explore/keys.h"
#include "process/options.h"

namespace {

// Text as roff reads it: backslashes escaped, and no line that roff would
// take for a request.
std::string roff(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else
            out += c;
    }
    // The `\&` prints nothing but keeps the dot or quote from standing first: ".5" becomes "\&.5".
    // It goes in after the loop, which would otherwise escape its backslash too.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

// An option's name as a manual page sets it: minus signs, not hyphens.
std::string dashes(std::string_view name)
{
    std::string out;
    // "a-b" becomes "a\-b". Nothing else is changed, so a backslash in a name would reach roff as
    // it is.
    for (char c : name)
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

// One entry under ENVIRONMENT: `name` is set in bold as the tag, `text` as the indented paragraph
// below it.
struct Variable {
    std::string_view name;
    std::string_view text;
};
constexpr Variable environment[] = {
    {"DISPLAY, WAYLAND_DISPLAY",
     "the desktop display the window opens on; with neither set, the demonstration plays in the terminal"},
    {"SDL_VIDEODRIVER", "when set, the video driver the window uses instead of the desktop's"},
    {"LANG, LC_ALL, LC_CTYPE",
     "in a UTF-8 locale the terminal shows the picture in braille dots, otherwise in ASCII characters"},
};

// The figures are the README's too (the install test holds them to it).
constexpr std::string_view recording_example =
    "Records the whole demonstration as an animated GIF at 4:3 in about 0.1 s and 810 KB, with the "
    "timing of a live run (about 21 s); each wait for a key lasts a second.";

}  // namespace

int main(int argc, char** argv)
{
    // A wrong call exits with 2, a file that cannot be opened or written with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: manpage OUTPUT\n");
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    // The page is put together in memory and written in one go. Each piece ends with a newline,
    // because roff takes a request only at the start of a line.
    std::string page;
    page += ".TH VANTREL 1 \"\" \"" + roff(version_text) + "\" \"User Commands\"\n";
    page += ".SH NAME\nvantrel \\- perspective drawing in four scenes, as a PC with a VGA display showed it\n";
    page += ".SH SYNOPSIS\n.B vantrel\n[\\fIOPTION\\fR]...\n";
    page += ".SH DESCRIPTION\n" + roff(summary_text) + "\n";
    page += ".PP\nWith no option it plays in a window where a display can be reached, else in the terminal\n"
            "it was started from, at the PC's pace.\n"
            "The title and the farewell line go to standard output; when it is redirected to a file or a\n"
            "pipe they go there and not on the screen. When standard input is redirected, the waits for\n"
            "a key read it.\n";
    page += ".SH OPTIONS\n";
    for (const auto& o : option_table()) {
        page += ".TP\n";
        // A zero short name means the option has only its long one. With 'x' the tag begins
        // "\fB\-x\fR, ".
        if (o.short_name)
            page += "\\fB\\-" + std::string(1, o.short_name) + "\\fR, ";
        page += "\\fB" + dashes(o.name) + "\\fR";
        // An optional value is shown in brackets and joined by "=", as in NAME[=VALUE]; a required
        // one follows a space; an empty `value` on any other option means it takes none.
        if (o.optional_value)
            page += "[=\\fI" + roff(o.value) + "\\fR]";
        else if (!o.value.empty())
            page += " \\fI" + roff(o.value) + "\\fR";
        // The newline ends the tag, since .TP takes a single line for it; the help text becomes
        // the indented body.
        page += "\n" + roff(o.help) + "\n";
    }
    page += ".SH KEYS\n";
    for (const auto& k : key_help)
        page += ".TP\n.B " + roff(k.keys) + "\n" + roff(k.text) + "\n";
    page += ".SS Explore mode\n";
    for (const auto& k : explore::keys_help)
        page += ".TP\n.B " + roff(k.keys) + "\n" + roff(k.text) + "\n";
    page += ".SH ENVIRONMENT\n";
    for (const auto& e : environment)
        page += ".TP\n.B " + roff(e.name) + "\n" + roff(e.text) + "\n";
    page += ".SH EXIT STATUS\n" + roff(exit_status_text) + "\n";
    // The command already holds roff escapes, so it must not pass through roff(), which would turn
    // "\-" into "\e-" and print the backslash.
    page += ".SH EXAMPLES\n"
            ".TP\n.B vantrel \\-\\-headless \\-\\-record show.gif < /dev/null\n" +
            roff(recording_example) + "\n";
    page += ".SH SEE ALSO\n"
            ".BR gifsicle (1),\n"
            ".BR xvfb\\-run (1)\n";
    // The result is kept rather than acted on at once, so that the file is closed either way.
    // fclose is checked as well: buffered text may reach the disk only then, and a full disk would
    // show up there.
    const bool ok = std::fputs(page.c_str(), f) >= 0;
    if (std::fclose(f) != 0 || !ok) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
