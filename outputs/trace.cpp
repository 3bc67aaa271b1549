#include "outputs/trace.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

class Trace final : public Sink {
public:
    Trace(std::FILE* file, std::string path) : file_(file), path_(std::move(path))
    {
        static constexpr std::size_t buffer = 1 << 16;
        std::setvbuf(file_, nullptr, _IOFBF, buffer);
    }
    ~Trace() override
    {
        if (file_)
            std::fclose(file_);
    }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    bool wants_calls() const override { return true; }

    void call(std::string_view name, std::span<const int> args) override
    {
        char line[128];
        char* p = line;
        std::memcpy(p, name.data(), name.size());
        p += name.size();
        for (int a : args) {
            *p++ = ' ';
            p = std::to_chars(p, line + sizeof line, a).ptr;
        }
        *p++ = '\n';
        std::fwrite(line, 1, std::size_t(p - line), file_);
        // Whoever follows the trace sees every call before the program
        // waits for a key (explore mode: for a key or the pointer).
        if (name == "getch" || name == "wait_input")
            std::fflush(file_);
    }

    void call(std::string_view name, std::string_view text) override
    {
        std::fwrite(name.data(), 1, name.size(), file_);
        std::fputc(' ', file_);
        std::fwrite(text.data(), 1, text.size(), file_);
        std::fputc('\n', file_);
    }

    void finish(int64_t) override
    {
        errno = 0;
        const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
        const int flush_errno = errno;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!flushed || !closed)
            failure_ = "cannot write trace " + path_ + ": " + std::strerror(flushed ? errno : flush_errno);
    }

    std::string failure() const override { return failure_; }

private:
    std::FILE* file_;
    std::string path_;
    std::string failure_;
};

}  // namespace

std::unique_ptr<Sink> open_trace(const std::string& path, std::string& why)
{
    std::FILE* f = std::fopen(path.c_str(), "we");
    if (!f) {
        why = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<Trace>(f, path);
}
