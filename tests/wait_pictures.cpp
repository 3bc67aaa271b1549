// What the native program shows at each of its waits for a key, and at its
// end: the demonstration run on a display that answers every wait with the
// space bar, each such picture written as a PNG of the page's own pixels
// (wait-1.png ... and end.png), as --frames --aspect square writes them;
// for the text screen also as it shows with its blinking cursor off
// (wait-1-cursor-off.png); what Print Screen saves of it
// (wait-1-4x3/vantrel-001.png); and in presents.json how many pictures the
// display was handed on the way to each from the key before it. The browser
// test holds the page against these.
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/main.h"
#include "outputs/png.h"
#include "outputs/print_screen.h"
#include "pc/machine.h"

namespace {

class Answering final : public Target {
public:
    explicit Answering(std::string dir) : dir_(std::move(dir)) {}

    void present(const Picture& picture) override
    {
        ++presents_;
        pixels_.assign(picture.pixels, picture.pixels + std::size_t(picture.width) * std::size_t(picture.height));
        shown_ = picture;
        shown_.pixels = pixels_.data();
        shown_palette_ = *picture.palette;
        shown_.palette = &shown_palette_;
    }
    void poll(std::vector<Event>& events) override
    {
        if (answer_) {
            events.push_back({Event::Kind::key, *keys::by_name("Space")});
            answer_ = false;
            presents_ = 0;
        }
    }
    void wait(std::chrono::milliseconds) override
    {
        if (answer_)
            return;
        keep("wait-" + std::to_string(++waits_));
        answer_ = true;
    }
    bool has_keyboard() const override { return true; }

    void keep(const std::string& name)
    {
        counts_.push_back(presents_);
        write(name, shown_);
        if (shown_.text) {
            write(name + "-cursor-off", pc::machine().video().text_without_cursor());
        }
        const std::string four_three = dir_ + "/" + name + "-4x3";
        ::mkdir(four_three.c_str(), 0777);
        std::printf("%s: %s\n", name.c_str(), print_screen(shown_, four_three).c_str());
    }

    void write(const std::string& name, const Picture& picture)
    {
        std::vector<uint8_t> bytes;
        if (std::string why; !write_png(dir_ + "/" + name + ".png", picture, bytes, why)) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
            throw pc::Exit{1};
        }
    }

    // How many pictures the display was handed between the key before each
    // of them and it.
    bool write_counts() const
    {
        std::FILE* f = std::fopen((dir_ + "/presents.json").c_str(), "w");
        if (!f)
            return false;
        for (std::size_t i = 0; i < counts_.size(); ++i)
            std::fprintf(f, "%s%d", i == 0 ? "[" : ", ", counts_[i]);
        std::fprintf(f, "]\n");
        return std::fclose(f) == 0;
    }

private:
    std::string dir_;
    std::vector<int> counts_;
    int presents_ = 0;
    std::vector<uint8_t> pixels_;
    Picture shown_;
    raster::Palette shown_palette_{};
    bool answer_ = false;
    int waits_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: wait_pictures DIR\n");
        return 2;
    }
    auto target = std::make_unique<Answering>(argv[1]);
    Answering* answering = target.get();
    pc::Setup setup;
    setup.target = std::move(target);
    // Standard output is the terminal, as the page's console is: the farewell
    // reaches the screen at once.
    setup.out = std::fopen("/dev/null", "w");
    setup.out_is_terminal = true;
    setup.screen = setup.out;
    pc::install(std::make_unique<pc::Machine>(std::move(setup)));
    int status = 0;
    try {
        app::main();
        pc::machine().finish();
        answering->keep("end");
        if (!answering->write_counts())
            throw pc::Exit{1};
    } catch (const pc::Exit& e) {
        status = e.status;
    }
    pc::install(nullptr);
    return status;
}
