#include "outputs/frames.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "outputs/png.h"

namespace {

class Frames final : public Sink {
public:
    Frames(std::string dir, aspect::Aspect aspect) : dir_(std::move(dir)), aspect_(aspect) {}

    void frame(const Picture& picture, int64_t) override
    {
        if (!failure_.empty())
            return;
        const std::size_t size = std::size_t(picture.width) * std::size_t(picture.height);
        // A flip to a picture like the last one changes nothing on the screen.
        if (picture.width == width_ && picture.height == height_ && std::equal(last_.begin(), last_.end(), picture.pixels))
            return;
        last_.assign(picture.pixels, picture.pixels + size);
        width_ = picture.width;
        height_ = picture.height;
        char name[32];
        std::snprintf(name, sizeof name, "/%06d.png", ++count_);
        errno = 0;
        if (!write(dir_ + name, picture))
            failure_ = "cannot write " + dir_ + name + (errno ? std::string(": ") + std::strerror(errno) : "") +
                       "; no further pictures were written";
    }

    std::string failure() const override { return failure_; }

private:
    bool write(const std::string& path, const Picture& picture) const
    {
        if (aspect_ == aspect::Aspect::square)
            return write_png(path, picture);
        const aspect::Scaled s = aspect::scale(picture);
        return write_png(path, s.width, s.height, s.pixels.data(), s.colours);
    }

    std::string dir_;
    aspect::Aspect aspect_;
    std::string failure_;
    int count_ = 0;
    std::vector<uint8_t> last_;
    int width_ = 0, height_ = 0;
};

// Whether the folder holds a picture named as this sink names them.
bool holds_pictures(const std::string& dir)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name.size() == 10 && name.ends_with(".png") &&
            name.substr(0, 6).find_first_not_of("0123456789") == std::string_view::npos) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace

std::unique_ptr<Sink> open_frames(const std::string& dir, aspect::Aspect aspect, std::string& why)
{
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        why = std::strerror(errno);
        return nullptr;
    }
    struct stat st{};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = "not a folder";
        return nullptr;
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    if (holds_pictures(dir)) {
        why = "it holds the pictures of an earlier run; choose an empty folder";
        return nullptr;
    }
    return std::make_unique<Frames>(dir, aspect);
}
