// The kitty graphics protocol: the picture as PNG, sent in chunks of base64
// under one image id for each of its slots, so that each frame replaces the
// one before and the terminal holds one image a slot.
#include <algorithm>

#include "formats/png.h"
#include "targets/terminal_pixels.h"

namespace terminal {

namespace {

// Ours alone, so that the end deletes no other program's image: the first
// slot's, the others' following it.
constexpr long image_id = 1447121490;
constexpr std::size_t chunk = 4096;             // the protocol's largest

class Kitty final : public PixelDrawing {
public:
    void begin(std::string&) override {}

    bool draw(const Image& picture, int factor, std::string& out, int slot) override
    {
        png_.clear();
        if (!encode_png(picture, png_, factor))
            return false;
        text_.clear();
        base64(png_.data(), png_.size(), text_);
        // Placed at the cursor, which stays; no answers (they would arrive
        // as keys).
        for (std::size_t at = 0; at < text_.size(); at += chunk) {
            const bool last = at + chunk >= text_.size();
            out += "\x1b_G";
            if (at == 0)
                out += "a=T,f=100,i=" + std::to_string(image_id + slot) + ",p=1,C=1,";
            out += last ? "q=2,m=0;" : "q=2,m=1;";
            out.append(text_, at, std::min(chunk, text_.size() - at));
            out += "\x1b\\";
        }
        return true;
    }

    void remove(std::string& out) override
    {
        for (int slot = 0; slot < picture_slots; ++slot)
            out += "\x1b_Ga=d,d=I,i=" + std::to_string(image_id + slot) + ",q=2\x1b\\";
    }
    void end(std::string&) override {}

private:
    std::vector<uint8_t> png_;
    std::string text_;
};

}  // namespace

std::unique_ptr<PixelDrawing> kitty_drawing() { return std::make_unique<Kitty>(); }

}  // namespace terminal
