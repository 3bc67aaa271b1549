// A line for every call of the services, for learning the pipeline and for tests.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

class Trace {
public:
    // Null, with the reason in `why`, when the file cannot be created.
    static std::unique_ptr<Trace> create(const std::string& path, std::string& why);
    Trace(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    void call(std::string_view name, std::initializer_list<int> args = {});
    void call(std::string_view name, std::string_view text);
    // False, with a line on standard error, when the trace could not be written.
    bool flush();

private:
    std::FILE* file_;
    std::string path_;
};
