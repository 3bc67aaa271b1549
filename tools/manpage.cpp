// Writes the manual page vantrel.1 from the option table that --help shows,
// so that the two cannot disagree.
#include <cstdio>
#include <string>
#include <string_view>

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
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

// An option's name as a manual page sets it: minus signs, not hyphens.
std::string dashes(std::string_view name)
{
    std::string out;
    for (char c : name)
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: manpage OUTPUT\n");
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::string page;
    page += ".TH VANTREL 1 \"\" \"" + roff(version_text) + "\" \"User Commands\"\n";
    page += ".SH NAME\nvantrel \\- perspective drawing in four scenes, as a PC with a VGA display showed it\n";
    page += ".SH SYNOPSIS\n.B vantrel\n[\\fIOPTION\\fR]...\n";
    page += ".SH DESCRIPTION\n" + roff(summary_text) + "\n" + roff(keys_text) + "\n";
    page += ".PP\nThe title and the farewell line go to standard output; when it is redirected to a file or a\n"
            "pipe they go there and not on the screen. When standard input is redirected, the waits for\n"
            "a key read it.\n";
    page += ".SH OPTIONS\n";
    for (const auto& o : option_help()) {
        page += ".TP\n\\fB" + dashes(o.name) + "\\fR";
        if (!o.value.empty())
            page += " \\fI" + roff(o.value) + "\\fR";
        page += "\n" + roff(o.text) + "\n";
    }
    page += ".SH EXIT STATUS\n" + roff(exit_status_text) + "\n";
    page += ".SH EXAMPLES\n"
            ".TP\n.B vantrel \\-\\-headless \\-\\-record show.gif < /dev/null\n"
            "Records the whole demonstration as an animated picture in a few seconds, with the timing\n"
            "of a live run; each wait for a key lasts a second.\n";
    const bool ok = std::fputs(page.c_str(), f) >= 0;
    if (std::fclose(f) != 0 || !ok) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
