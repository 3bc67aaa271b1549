// Runs the real program as a user would, and keeps what it printed.
#pragma once

#include <map>
#include <string>
#include <vector>

struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs `program` with `args`; `input` is its standard input (a pipe that
// closes after it). `env` entries are set ("NAME=value") or removed ("NAME").
RunResult run(const std::string& program, const std::vector<std::string>& args, const std::string& input = "",
              const std::vector<std::string>& env = {});

// A fresh empty folder under the system's temporary folder, taken away with
// what it holds when the test program ends.
std::string temp_dir();
std::string read_file(const std::string& path);
// The pictures --frames wrote into `dir`, in the order they were shown.
std::vector<std::string> frames_in(const std::string& dir);
