#include "outputs/trace.h"

#include <cerrno>
#include <charconv>
#include <cstring>

std::unique_ptr<Trace> Trace::create(const std::string& path, std::string& why)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        why = std::strerror(errno);
        return nullptr;
    }
    static constexpr std::size_t buffer = 1 << 16;
    std::setvbuf(f, nullptr, _IOFBF, buffer);
    return std::make_unique<Trace>(f, path);
}

Trace::~Trace() { std::fclose(file_); }

void Trace::call(std::string_view name, std::initializer_list<int> args)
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
}

void Trace::call(std::string_view name, std::string_view text)
{
    std::fwrite(name.data(), 1, name.size(), file_);
    std::fputc(' ', file_);
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fputc('\n', file_);
}

bool Trace::flush()
{
    if (std::fflush(file_) == 0 && !std::ferror(file_))
        return true;
    std::fprintf(stderr, "vantrel: cannot write trace %s: %s\n", path_.c_str(), std::strerror(errno));
    std::clearerr(file_);
    return false;
}
