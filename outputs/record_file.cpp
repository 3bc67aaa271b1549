// The recording as a file: the film, written when the run ends, where
// --record names it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "outputs/place.h"
#include "outputs/record.h"

namespace {

class Recording final : public Sink {
public:
    Recording(std::string path, double refreshes_per_second, aspect::Aspect aspect)
        : path_(std::move(path)), film_(refreshes_per_second, aspect)
    {
    }
    ~Recording() override
    {
        // Never finished (memory ran out on the way): no empty file is left.
        if (fd_ >= 0) {
            ::close(fd_);
            forget_file();
        }
    }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // The file, once all the rest is there: should memory be short, no
    // file is made (or emptied) for nothing.
    bool open(std::string& why)
    {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        created_ = fd_ >= 0;
        if (!created_ && errno == EEXIST)
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            why = std::strerror(errno);
        return fd_ >= 0;
    }

    void frame(const Picture& picture, int64_t refresh) override { film_.frame(picture, refresh); }

    void finish(int64_t refresh) override
    {
        if (fd_ < 0)
            return;
        bool written = false;
        try {
            written = write(film_.finish(refresh));
        } catch (const std::bad_alloc&) {
            failure_ = "out of memory";
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && failure_.empty())
            failure_ = std::strerror(errno);
        if (!written)
            forget_file();
    }

    void cut_short(std::string_view why) override { cut_short_ = why; }

    std::string failure() const override
    {
        const std::string& why = failure_.empty() ? cut_short_ : failure_;
        return why.empty() ? "" : "the recording " + path_ + " is incomplete: " + why;
    }

private:
    // A film that could not be made leaves no empty file behind, when the
    // run made the file (what was there before is not taken away).
    void forget_file() const
    {
        struct stat st{};
        if (created_ && ::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
            ::unlink(path_.c_str());
    }

    bool write(const std::vector<uint8_t>& bytes)
    {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failure_ = std::strerror(n < 0 ? errno : ENOSPC);
                return false;
            }
            done += std::size_t(n);
        }
        return true;
    }

    std::string path_;
    int fd_ = -1;
    bool created_ = false;  // the run made the file
    std::string failure_;
    std::string cut_short_;
    Filming film_;
};

}  // namespace

std::unique_ptr<Sink> open_recording(const std::string& path, double refreshes_per_second, aspect::Aspect aspect,
                                     std::string& why)
{
    auto recording = std::make_unique<Recording>(path, refreshes_per_second, aspect);
    if (!recording->open(why))
        return nullptr;
    return recording;
}

bool can_record_to(const std::string& path, std::string& why) { return can_create_file(path, why); }
