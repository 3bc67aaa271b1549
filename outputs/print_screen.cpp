#include "outputs/print_screen.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/png.h"
#include "screen/resample.h"

namespace {

// A file of the next free name, made here so that two prints never take the
// same one; -1 with errno when none can be made.
int create_next(const std::string& folder, std::string& name)
{
    for (int n = 1; n < 100000; ++n) {
        char base[32];
        std::snprintf(base, sizeof base, "vantrel-%03d.png", n);
        const int fd = ::open((folder + "/" + base).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            name = base;
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

std::string print_screen(const Picture& picture, const std::string& folder)
{
    // As the monitor showed it: 4:3, or explore mode's two screens side by side.
    std::vector<uint8_t> bytes;
    if (!encode_png(aspect::scale(picture), bytes))
        return "cannot save the screen: out of memory";
    std::string name;
    const int fd = create_next(folder, name);
    if (fd < 0)
        return "cannot save the screen as " + (name.empty() ? "vantrel-NNN.png" : name) + ": " + std::strerror(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    const int error = done < bytes.size() ? errno : 0;
    if (::close(fd) != 0 || error) {
        const std::string why = std::strerror(error ? error : errno);
        ::unlink((folder + "/" + name).c_str());  // no broken picture is left behind
        return "cannot save the screen as " + name + ": " + why;
    }
    return "the screen is saved as " + name;
}
