#include "outputs/frames.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "outputs/place.h"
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
        std::string why;
        if (!write(dir_ + name, picture, why))
            failure_ = "cannot write " + dir_ + name + ": " + why + "; no further pictures were written";
    }

    void cut_short(std::string_view why) override
    {
        cut_short_ = "the pictures in " + dir_ + " are incomplete: " + std::string(why);
    }

    std::string failure() const override { return failure_.empty() ? cut_short_ : failure_; }

private:
    bool write(const std::string& path, const Picture& picture, std::string& why) const
    {
        if (aspect_ == aspect::Aspect::square)
            return write_png(path, picture, why);
        return write_png(path, aspect::scale(picture), why);
    }

    std::string dir_;
    aspect::Aspect aspect_;
    std::string failure_;
    std::string cut_short_;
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
        if (is_picture_name(e->d_name)) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// What is wrong with `dir` as a folder that exists; empty when nothing is.
std::string unfit_folder(const std::string& dir)
{
    struct stat st{};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "not a folder";
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    if (holds_pictures(dir))
        return "it holds the pictures of an earlier run; choose an empty folder";
    return "";
}

}  // namespace

bool is_picture_name(std::string_view name)
{
    return name.size() == 10 && name.ends_with(".png") &&
           name.substr(0, 6).find_first_not_of("0123456789") == std::string_view::npos;
}

bool can_write_frames(const std::string& dir, std::string& why)
{
    struct stat st{};
    if (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(dir.c_str(), &st) != 0) {
        char to[4096];
        const ssize_t n = ::readlink(dir.c_str(), to, sizeof to - 1);
        why = "it is a symbolic link to " + (n > 0 ? std::string(to, std::size_t(n)) : std::string("nothing")) +
              ", which does not exist";
        return false;
    }
    if (::stat(dir.c_str(), &st) == 0) {
        why = unfit_folder(dir);
        return why.empty();
    }
    if (errno != ENOENT) {
        why = std::strerror(errno);
        return false;
    }
    // Only the last component is made: the folder above must be there.
    const std::string above = folder_of(dir);
    if (::stat(above.c_str(), &st) != 0 || ::access(above.c_str(), W_OK | X_OK) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

std::unique_ptr<Sink> open_frames(const std::string& dir, aspect::Aspect aspect, std::string& why)
{
    auto frames = std::make_unique<Frames>(dir, aspect);  // before anything is made: memory may be short
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        why = std::strerror(errno);
        return nullptr;
    }
    why = unfit_folder(dir);
    if (!why.empty())
        return nullptr;
    return frames;
}
