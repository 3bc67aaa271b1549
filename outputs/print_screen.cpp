#include "outputs/print_screen.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "screen/monitor.h"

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
    // At the shape it is shown at: 4:3, or explore mode's two screens side by side.
    const monitor::Image image = monitor::at_four_three(
        picture, monitor::height * picture.aspect_width / picture.aspect_height, monitor::height);
    std::string name;
    const int fd = create_next(folder, name);
    if (fd < 0)
        return "cannot save the screen as " + (name.empty() ? "vantrel-NNN.png" : name) + ": " + std::strerror(errno);
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        const int error = errno;
        ::close(fd);
        ::unlink((folder + "/" + name).c_str());
        return "cannot save the screen as " + name + ": " + std::strerror(error);
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGB;
    errno = 0;
    const bool written = png_image_write_to_stdio(&png, f, 0, image.pixels.data(), 0, nullptr) != 0;
    std::string why = written ? "" : errno ? std::strerror(errno) : png.message;
    png_image_free(&png);
    if (std::fclose(f) != 0 && why.empty())
        why = std::strerror(errno);
    if (!why.empty()) {
        ::unlink((folder + "/" + name).c_str());  // no broken picture is left behind
        return "cannot save the screen as " + name + ": " + why;
    }
    return "the screen is saved as " + name;
}
