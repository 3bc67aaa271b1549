// One line a point, every value as the program stored it: floats in the
// shortest decimal that reads back as the same float, so that a line can be
// checked against the pipeline bit for bit.
//
//   eye v11 -0.5 v12 -0.5566704 ... v43 50 d 50 c1 320 c2 175
//   putpixel world 10 0 0 eye -5 -5.566704 43.36586 screen 314.2351 168.5817 pixel 314 168
#include "outputs/points.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "decimal/shortest.h"
#include "outputs/text_file.h"

namespace {

constexpr const char* eye_names[12] = {"v11", "v12", "v13", "v21", "v22", "v23",
                                       "v32", "v33", "v43", "d",   "c1",  "c2"};

class PointTrace final : public Sink {
public:
    PointTrace(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}

    bool wants_points() const override { return true; }

    void point(const TracedPoint& p) override
    {
        char line[512];
        char* at = line;
        char* const end = line + sizeof line;
        auto word = [&](std::string_view w) {
            std::memcpy(at, w.data(), w.size());
            at += w.size();
        };
        auto number = [&](float v) {
            *at++ = ' ';
            at = decimal::shortest(at, v);
        };
        auto whole = [&](int v) {
            *at++ = ' ';
            at = std::to_chars(at, end, v).ptr;
        };
        // Compared as bits: a setting that changes only its sign of zero changes.
        if (!has_eye_ || std::memcmp(p.eye.data(), eye_.data(), sizeof eye_) != 0) {
            has_eye_ = true;
            eye_ = p.eye;
            word("eye");
            for (std::size_t i = 0; i < eye_.size(); ++i) {
                *at++ = ' ';
                word(eye_names[i]);
                number(eye_[i]);
            }
            *at++ = '\n';
        }
        word(p.operation);
        word(" world");
        for (float v : p.world)
            number(v);
        word(" eye");
        for (float v : p.viewed)
            number(v);
        word(" screen");
        for (float v : p.screen)
            number(v);
        word(" pixel");
        for (int16_t v : p.pixel)
            whole(v);
        *at++ = '\n';
        std::fwrite(line, 1, std::size_t(at - line), file_.get());
    }

    void finish(int64_t) override
    {
        if (std::string why = file_.close(); !why.empty())
            failure_ = "cannot write the points' trace " + path_ + ": " + why;
    }

    std::string failure() const override { return failure_; }

private:
    TextFile file_;
    std::string path_;
    std::string failure_;
    bool has_eye_ = false;
    std::array<float, 12> eye_{};
};

}  // namespace

std::unique_ptr<Sink> open_point_trace(const std::string& path, std::string& why)
{
    std::FILE* f = TextFile::open(path, why);
    if (!f)
        return nullptr;
    return std::make_unique<PointTrace>(f, path);
}
