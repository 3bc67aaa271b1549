// The GIF file format as the recording writes it: frames of LZW-coded
// colour numbers in one table of colours, and the file around them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "screen/picture.h"

namespace gif {

// The code size for colour numbers below `symbols`: at least 2, as GIF has it.
int code_size(int symbols);

class Lzw;
// Appends the image data of `count` colour numbers, each below
// 2^`code_size`, to `out`: the code size, the LZW codes in sub-blocks, the
// terminator. Its table is kept from one image to the next, so a film's
// frames do not each make it anew.
class Coder {
public:
    Coder();
    ~Coder();
    Coder(const Coder&) = delete;
    Coder& operator=(const Coder&) = delete;
    void encode(const uint8_t* pixels, std::size_t count, int code_size, std::vector<uint8_t>& out);

private:
    std::unique_ptr<Lzw> lzw_;
    std::vector<uint8_t> codes_;  // before they are cut into sub-blocks
};

struct Frame {
    int left = 0, top = 0, width = 1, height = 1;
    int64_t delay = 0;     // hundredths; longer than a frame holds is split when written
    int transparent = -1;  // the number that leaves the screen as it was, or none
    std::vector<uint8_t> data;  // from encode()
};

// The whole file: a `width` × `height` screen in `colours` that loops forever.
std::vector<uint8_t> file(int width, int height, std::span<const raster::Rgb> colours,
                          std::span<const Frame> frames);

}  // namespace gif
