// The command line: how to show the demonstration, and what to keep of it.
// With no option the demonstration runs as it always did.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pc/machine.h"
#include "targets/displays.h"

struct Options {
    const Display* display = nullptr;  // null: the first that opens
    std::optional<double> speed;       // 0 means as fast as the machine goes
    std::string trace;                 // empty: none
    std::string frames;
    std::string record;
    std::optional<std::vector<ScriptedKey>> script;
    std::string trace_points;          // empty: none
    bool explore = false;              // explore mode instead of the show
    DisplaySettings settings;
    bool help = false;
    bool version = false;
};

// One line of the option table that --help and the manual page show.
struct OptionHelp {
    std::string_view name;
    std::string_view value;  // empty for a flag
    std::string_view text;
};
// The displays' options first, in the order of their table.
std::vector<OptionHelp> option_help();

// The options, or a message that says what is wrong with them.
std::variant<Options, std::string> parse_options(int argc, const char* const* argv);

// "N:KEY,N:KEY,...": the keys and when they are pressed, or a message.
std::variant<std::vector<ScriptedKey>, std::string> parse_script(std::string_view script);

std::string usage_text();
inline constexpr std::string_view version_text = "vantrel 1.0";

// The words --help and the manual page share.
inline constexpr std::string_view summary_text =
    "The Vantrel show: perspective drawing in four scenes, as a PC with a VGA display showed it.";
inline constexpr std::string_view keys_text = "A key ends a scene; at the end of a scene a key goes on to the next.";
inline constexpr std::string_view exit_status_text =
    "0 when the demonstration ends or its window is closed; 1 when a picture, the recording "
    "or the trace could not be made or written, or the display went away; 2 for bad options; "
    "255 when graphics cannot be opened; 128+N when ended by signal N (130 for Ctrl+C).";
