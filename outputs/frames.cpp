#include "outputs/frames.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "outputs/place.h"
#include "outputs/rows.h"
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
        // A flip to a picture like the last one changes nothing on the screen.
        if (!take(picture))
            return;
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

    // Keeps `picture` as the last one, and at the monitor's aspect brings its
    // image to it where it changed; false when nothing changed.
    bool take(const Picture& picture)
    {
        const std::size_t w = std::size_t(picture.width);
        const bool same_kind = picture.width == width_ && picture.height == height_ && *picture.palette == palette_ &&
                               (aspect_ == aspect::Aspect::square ||
                                aspect::shown_size(picture, aspect_) == std::pair{scaler_->to_width(), scaler_->to_height()});
        if (!same_kind) {
            last_.assign(picture.pixels, picture.pixels + w * std::size_t(picture.height));
            width_ = picture.width;
            height_ = picture.height;
            palette_ = *picture.palette;
            if (aspect_ == aspect::Aspect::monitor)
                scale_anew(picture);
            return true;
        }
        bool changed = false;
        for (int y = 0; y < picture.height; ++y) {
            uint8_t* was = &last_[std::size_t(y) * w];
            const uint8_t* now = picture.pixels + std::size_t(y) * w;
            const Span d = differing_part(now, was, picture.width);
            if (d.empty())
                continue;
            changed = true;
            std::memcpy(was + d.left, now + d.left, std::size_t(d.right - d.left + 1));
            if (aspect_ == aspect::Aspect::square)
                continue;
            // The image's pixels that read the source pixels that changed.
            const aspect::Axis &cols = scaler_->columns(), &rows = scaler_->rows();
            for (int sy = rows.out_first[std::size_t(y)]; sy <= rows.out_last[std::size_t(y)]; ++sy)
                dirty_[std::size_t(sy)].add(cols.out_first[std::size_t(d.left)], cols.out_last[std::size_t(d.right)]);
        }
        if (changed && aspect_ == aspect::Aspect::monitor)
            rescale(picture);
        return changed;
    }

    // The image made again from `picture` where `dirty_` says, and the
    // file's image with it.
    void rescale(const Picture& picture)
    {
        const std::size_t stride = std::size_t(image_.width);
        for (int sy = 0; sy < image_.height; ++sy)
            if (const Span d = dirty_[std::size_t(sy)]; !d.empty()) {
                uint8_t* at = &image_.pixels[std::size_t(sy) * stride + std::size_t(d.left)];
                scaler_->scale_span(picture, sy, d.left, d.right, row_.data());
                for (std::size_t x = 0; x < std::size_t(d.right - d.left + 1); ++x)
                    if (row_[x] != at[x]) {
                        --count_[at[x]];
                        ++count_[row_[x]];
                        at[x] = row_[x];
                    }
            }
        // The colours are numbered as they first came since the scaler was
        // made; once they fill the table a colour past them would take the
        // nearest one. A picture's own colours are few enough, numbered anew.
        if (scaler_->colours().size() >= 256) {
            scale_anew(picture);
            return;
        }
        bool same_colours = commonest() == commonest_;
        for (std::size_t n = 0; n < count_.size(); ++n)
            same_colours = same_colours && (count_[n] > 0) == in_file_[n];
        if (!same_colours) {
            number_colours();
            return;
        }
        for (int sy = 0; sy < image_.height; ++sy)
            if (const Span d = std::exchange(dirty_[std::size_t(sy)], Span{}); !d.empty()) {
                const std::size_t at = std::size_t(sy) * stride + std::size_t(d.left);
                for (std::size_t x = at; x <= at + std::size_t(d.right - d.left); ++x)
                    written_.pixels[x] = number_[image_.pixels[x]];
            }
    }

    // The whole image made from `picture`, its colours numbered anew.
    void scale_anew(const Picture& picture)
    {
        const auto [w, h] = aspect::shown_size(picture, aspect_);
        scaler_.emplace(picture.width, picture.height, w, h);
        image_.width = w;
        image_.height = h;
        image_.pixels.resize(std::size_t(w) * std::size_t(h));
        scaler_->scale(picture, image_.pixels.data());
        count_.fill(0);
        for (const uint8_t n : image_.pixels)
            ++count_[n];
        dirty_.assign(std::size_t(h), Span{});
        row_.resize(std::size_t(w));
        number_colours();
    }

    // The image's commonest colour, of two as common the one of lower value.
    uint8_t commonest() const
    {
        const std::vector<raster::Rgb>& colours = scaler_->colours();
        std::size_t best = 0;
        for (std::size_t n = 1; n < colours.size(); ++n)
            if (count_[n] > count_[best] || (count_[n] == count_[best] && value(colours[n]) < value(colours[best])))
                best = n;
        return uint8_t(best);
    }

    static uint32_t value(raster::Rgb c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

    // The file's colours are those the image uses: its commonest first,
    // which then runs on from the end of a row into the next row's filter
    // byte (0), and the others in the order of their values, so that the
    // file of a picture is the same whatever came before it. They change
    // seldom, and then the whole image is numbered again.
    void number_colours()
    {
        const std::vector<raster::Rgb>& colours = scaler_->colours();
        commonest_ = commonest();
        std::vector<uint8_t> used;
        for (std::size_t n = 0; n < colours.size(); ++n)
            if (count_[n] > 0)
                used.push_back(uint8_t(n));
        std::sort(used.begin(), used.end(), [&](uint8_t a, uint8_t b) {
            return std::pair{a != commonest_, value(colours[a])} < std::pair{b != commonest_, value(colours[b])};
        });
        in_file_.fill(false);
        written_.colours.clear();
        for (const uint8_t n : used) {
            number_[n] = uint8_t(written_.colours.size());
            in_file_[n] = true;
            written_.colours.push_back(colours[n]);
        }
        written_.width = image_.width;
        written_.height = image_.height;
        written_.pixels.resize(image_.pixels.size());
        for (std::size_t i = 0; i < image_.pixels.size(); ++i)
            written_.pixels[i] = number_[image_.pixels[i]];
        std::fill(dirty_.begin(), dirty_.end(), Span{});
    }

    bool write(const std::string& path, const Picture& picture, std::string& why)
    {
        if (aspect_ == aspect::Aspect::square)
            return write_png(path, picture, bytes_, why);
        return write_png(path, written_, bytes_, why);
    }

    std::string dir_;
    aspect::Aspect aspect_;
    double pace_;  // refreshes a second
    std::optional<TextFile> list_;
    std::string failure_;
    std::string cut_short_;
    std::string last_name_;  // of the picture shown last; empty before the first
    int64_t shown_at_ = 0;
    // The last picture written, and at the monitor's aspect its image as
    // written and how it is made.
    std::vector<uint8_t> last_;
    int width_ = 0, height_ = 0;
    raster::Palette palette_{};
    std::optional<aspect::Scaler> scaler_;
    Image image_;                   // in the scaler's numbers
    std::array<int, 256> count_{};  // of the image's pixels of each number
    std::vector<Span> dirty_;       // of each of the image's rows, the pixels to make again
    std::vector<uint8_t> row_;      // a row's pixels made again
    Image written_;                 // the image in the file's numbers
    std::array<uint8_t, 256> number_{};  // of each of the scaler's numbers in the file
    std::array<bool, 256> in_file_{};    // the scaler's numbers in the file's colours
    uint8_t commonest_ = 0;              // the scaler's number of the file's first colour
    std::vector<uint8_t> bytes_;    // of the file on its way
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
