/*
 * Wraps a C stream so that a write error, which buffering can delay, is reported when the file is
 * closed.
 */
#include "outputs/text_file.h"

#include <cerrno>
#include <cstring>

std::FILE* TextFile::open(const std::string& path, std::string& why)
{
    std::FILE* f = std::fopen(path.c_str(), "we");
    if (!f)
        why = std::strerror(errno);
    return f;
}

TextFile::TextFile(std::FILE* file) : file_(file)
{
    static constexpr std::size_t buffer = 1 << 16;
    std::setvbuf(file_, nullptr, _IOFBF, buffer);
}

TextFile::~TextFile()
{
    if (file_)
        std::fclose(file_);
}

std::string TextFile::close()
{
    errno = 0;
    const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
    // Kept before fclose, which may overwrite errno. The null pointer set below keeps the
    // destructor from closing the stream twice.
    const int flush_errno = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (flushed && closed)
        return {};
    return std::strerror(flushed ? errno : flush_errno);
}
