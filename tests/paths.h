// Programs on the PATH, and folders as a run left them.
#pragma once

#include <map>
#include <string>

// A program on the PATH, or empty when it is not installed.
std::string on_path(const std::string& name);

// Everything under `dir`, name by name: "folder", "-> where" for a link,
// "= what it holds" for a file, "mode N" for anything else (a FIFO, a socket).
std::map<std::string, std::string> snapshot(const std::string& dir);
