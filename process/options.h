// The command line: how to show the demonstration, and what to keep of it.
// With no option the demonstration runs as it always did.
//
// Every option is one row of option_table(): its name, its value, its line
// in --help and the manual page, and what it sets. A new option is a field
// of Options and a row; the parser, --help and the manual page follow.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pc/machine.h"
#include "screen/resample.h"
#include "targets/displays.h"

struct Options {
    const Display* display = nullptr;  // null: the first that opens
    std::optional<double> speed;       // 0 means as fast as the machine goes
    std::string trace;                 // empty: none
    std::string frames;
    std::string record;
    aspect::Aspect aspect = aspect::Aspect::monitor;
    std::optional<std::vector<pc::ScriptedKey>> script;
    std::string trace_points;          // empty: none
    bool explore = false;              // explore mode instead of the show
    std::optional<int> scene;          // the show starts at this scene, 1 to 4; none: at the first
    bool loop = false;                 // the show plays again and again
    std::string explore_state;         // where explore mode opens; empty: its first view
    bool upright = false;              // explore mode's panel below the page, in 40 columns
    DisplaySettings settings;
    bool verbose = false;              // the displays say what they chose
    std::vector<std::string_view> given;  // the names of the options given, as the table has them
    bool help = false;
    bool version = false;
};

// One option.
struct OptionSpec {
    std::string_view name;    // "--speed"
    char short_name = 0;      // 'h' for -h, or none
    std::string_view value;   // what its value is called; empty for a flag
    std::string_view help;    // its line in --help and the manual page
    // Sets what the option asks for in `options`; a message when `value`
    // will not do. Null for a display's option, which chooses `display`.
    std::string (*take)(Options& options, std::string_view value) = nullptr;
    const Display* display = nullptr;
    bool optional_value = false;  // given as --name=VALUE, or not at all
};
// The displays' options first, in the order of their table, then the others.
std::vector<OptionSpec> option_table();

// The options, or a message that says what is wrong with them.
std::variant<Options, std::string> parse_options(int argc, const char* const* argv);

// "N:KEY,N:KEY,...": the keys and when they are pressed, or a message.
std::variant<std::vector<pc::ScriptedKey>, std::string> parse_script(std::string_view script);

std::string usage_text();
inline constexpr std::string_view version_text = "vantrel 1.0";

// The words --help and the manual page share.
inline constexpr std::string_view summary_text =
    "The Vantrel show: perspective drawing in four scenes, as a PC with a VGA display showed it.";

// "--name VALUE", "--name[=VALUE]" or "--name", as --help and the manual page write it.
std::string option_synopsis(const OptionSpec& o);

struct KeyHelp {
    std::string_view keys;
    std::string_view text;
};
inline constexpr KeyHelp key_help[] = {
    {"any key", "ends the running scene; on the title page and at the end of a scene, goes on to the next"},
    {"Alt+Enter", "in the window: fullscreen and back"},
    {"Pause", "in the window: freezes the demonstration until the next key, which goes no further"},
    {"Print Screen", "in the window: saves the screen as shown, at 4:3, as vantrel-NNN.png in the current folder"},
    {"Ctrl+C", "ends the run"},
    {"Ctrl+Z", "in the terminal: suspends the run; fg brings it back"},
};

inline constexpr std::string_view exit_status_text =
    "0 when the demonstration ends or its window is closed; 1 when a picture, the recording, "
    "the trace or standard output could not be made or written, "
    "the display went away, or memory ran out; 2 for bad options; "
    "255 when graphics cannot be opened; 128+N when ended by signal N (130 for Ctrl+C).";
