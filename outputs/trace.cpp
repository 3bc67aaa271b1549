/*
 * Writes each call as one line: its name, then its arguments after spaces, as numbers or as one
 * string. open_trace opens the file first and hands the stream to a Trace, whose TextFile then
 * owns it. Lines gather in the stream's buffer, and failure can tell of a write error only once
 * finish has closed it.
 */
#include "outputs/trace.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "outputs/text_file.h"

namespace {

class Trace final : public Sink {
public:
    Trace(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}

    bool wants_calls() const override { return true; }

    void call(std::string_view name, std::span<const int> args) override
    {
        char line[128];
        char* p = line;
        std::memcpy(p, name.data(), name.size());
        p += name.size();
        for (int a : args) {
            *p++ = ' ';
            // to_chars returns the end of the digits, where the next argument goes on: bioskey
            // with 1 gives "bioskey 1".
            p = std::to_chars(p, line + sizeof line, a).ptr;
        }
        *p++ = '\n';
        std::fwrite(line, 1, std::size_t(p - line), file_.get());
        // Whoever follows the trace sees every call before the program
        // waits for a key (explore mode: for a key or the pointer).
        if (name == "getch" || name == "wait_input")
            std::fflush(file_.get());
    }

    void call(std::string_view name, std::string_view text) override
    {
        std::fwrite(name.data(), 1, name.size(), file_.get());
        std::fputc(' ', file_.get());
        std::fwrite(text.data(), 1, text.size(), file_.get());
        std::fputc('\n', file_.get());
    }

    void finish(int64_t) override
    {
        // Closing leaves the stream null, so no call may follow.
        if (std::string why = file_.close(); !why.empty())
            failure_ = "cannot write trace " + path_ + ": " + why;
    }

    void cut_short(std::string_view why) override
    {
        cut_short_ = "the trace " + path_ + " is incomplete: " + std::string(why);
    }

    // A failed write hides the reason the run was cut short; empty when neither happened.
    std::string failure() const override { return failure_.empty() ? cut_short_ : failure_; }

private:
    TextFile file_;
    std::string path_;
    std::string failure_;
    std::string cut_short_;
};

}  // namespace

std::unique_ptr<Sink> open_trace(const std::string& path, std::string& why)
{
    std::FILE* f = TextFile::open(path, why);
    if (!f)
        return nullptr;
    return std::make_unique<Trace>(f, path);
}
