/*
 * Encodes a picture into the caller's buffer, then writes that buffer out as one file. Both
 * overloads share the writing step, which counts a file as written only when its closing succeeds
 * too.
 */
#include "outputs/png.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/png.h"

namespace {

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& why)
{
    std::FILE* f = std::fopen(path.c_str(), "wbe");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Kept now, since fclose may set errno anew.
    const int write_errno = errno;
    errno = 0;
    // Closing flushes what stdio still buffers, so a full disk may show only here.
    const bool closed = std::fclose(f) == 0;
    if (written && closed)
        return true;
    // A failed write is reported before a failed close; an errno still 0 gives the general text.
    const int e = !written ? write_errno : errno;
    why = e ? std::strerror(e) : "write error";
    ::unlink(path.c_str());  // no broken picture is left behind
    return false;
}

}  // namespace

// The encoder fails only when memory runs short.
bool write_png(const std::string& path, const Picture& picture, std::vector<uint8_t>& bytes, std::string& why)
{
    bytes.clear();
    if (!encode_png(picture, bytes)) {
        why = "out of memory";
        return false;
    }
    return write_file(path, bytes, why);
}

bool write_png(const std::string& path, const Image& image, std::vector<uint8_t>& bytes, std::string& why)
{
    bytes.clear();
    if (!encode_png(image, bytes)) {
        why = "out of memory";
        return false;
    }
    return write_file(path, bytes, why);
}
