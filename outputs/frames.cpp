#include "outputs/frames.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "outputs/place.h"
#include "outputs/png.h"
#include "outputs/text_file.h"

namespace {

// The list of the pictures with how long each stayed, as ffmpeg's concat
// demuxer reads it: `ffmpeg -safe 0 -f concat -i DIR/frames.ffconcat` makes
// a film of them with the run's timing. Each picture is read at the pace of
// the refreshes, else its time would be cut to a 25th of a second (which
// the demuxer allows only when told that the list is safe).
constexpr std::string_view list_name = "frames.ffconcat";

class Frames final : public Sink {
public:
    Frames(std::string dir, aspect::Aspect aspect, double pace)
        : dir_(std::move(dir)), aspect_(aspect), pace_(pace)
    {
    }

    bool open_list(std::string& why)
    {
        std::FILE* f = TextFile::open(dir_ + "/" + std::string(list_name), why);
        if (!f)
            return false;
        list_.emplace(f);
        std::fputs("ffconcat version 1.0\n", f);
        return true;
    }

    void frame(const Picture& picture, int64_t refresh) override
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
        // Named by the refresh it was shown at, so that the names keep the
        // time: a gap between two is a picture that stayed.
        char name[32];
        std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(refresh));
        std::string why;
        const bool written = write(dir_ + "/" + name, picture, why);
        stayed_until(refresh);
        if (!written) {
            failure_ = "cannot write " + dir_ + "/" + name + ": " + why + "; no further pictures were written";
            return;
        }
        list(name);
        last_name_ = name;
        shown_at_ = refresh;
    }

    void finish(int64_t refresh) override
    {
        // The last picture stays a second after the end, as in the
        // recording; after a failure the list ends with the last there is.
        if (failure_.empty())
            stayed_until(refresh, 1.0);
        // The demuxer gives the last file of a list no time of its own:
        // named once more, it stays as long as the list says.
        if (!last_name_.empty())
            list(last_name_.c_str());
        if (std::string why = list_->close(); !why.empty() && failure_.empty())
            failure_ = "cannot write " + dir_ + "/" + std::string(list_name) + ": " + why;
    }

    void cut_short(std::string_view why) override
    {
        cut_short_ = "the pictures in " + dir_ + " are incomplete: " + std::string(why);
    }

    std::string failure() const override { return failure_.empty() ? cut_short_ : failure_; }

private:
    void list(const char* name)
    {
        std::fprintf(list_->get(), "file '%s'\noption framerate %.6f\n", name, pace_);
    }

    // The picture shown last stayed until `refresh`, and `more` seconds.
    void stayed_until(int64_t refresh, double more = 0)
    {
        if (last_name_.empty())
            return;
        std::fprintf(list_->get(), "duration %.6f\n", double(refresh - shown_at_) / pace_ + more);
    }

    bool write(const std::string& path, const Picture& picture, std::string& why) const
    {
        if (aspect_ == aspect::Aspect::square)
            return write_png(path, picture, why);
        return write_png(path, aspect::scale(picture), why);
    }

    std::string dir_;
    aspect::Aspect aspect_;
    double pace_;  // refreshes a second
    std::optional<TextFile> list_;
    std::string failure_;
    std::string cut_short_;
    std::string last_name_;  // of the picture shown last; empty before the first
    int64_t shown_at_ = 0;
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
        if (is_frames_name(e->d_name)) {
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

bool is_frames_name(std::string_view name)
{
    if (name == list_name)
        return true;
    if (name.size() < 10 || !name.ends_with(".png"))
        return false;
    return name.substr(0, name.size() - 4).find_first_not_of("0123456789") == std::string_view::npos;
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

std::unique_ptr<Sink> open_frames(const std::string& dir, aspect::Aspect aspect, double pace, std::string& why)
{
    auto frames = std::make_unique<Frames>(dir, aspect, pace);  // before anything is made: memory may be short
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        why = std::strerror(errno);
        return nullptr;
    }
    why = unfit_folder(dir);
    if (!why.empty() || !frames->open_list(why))
        return nullptr;
    return frames;
}
