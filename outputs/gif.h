// The GIF file format as the recording writes it: frames of LZW-coded
// colour numbers in one table of colours, and the file around them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "screen/picture.h"

namespace gif {

// `height` rows of `width` colour numbers, `stride` apart, with eight bytes
// after the last that may be read.
struct Region {
    const uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;
};

// The code size for colour numbers below `symbols`: at least 2, as GIF has it.
int code_size(int symbols);

// GIF's LZW, greedy as every encoder is, so that the same pixels code to the
// same bits as elsewhere; but a run of one colour, which is most of every
// frame, goes in as many steps as it takes codes rather than pixels.
//
// The strings that one string becomes by repeating its last symbol are all
// in the table up to some length (every prefix of a string in the table is
// in it), so they are kept as a chain: a run then moves along the chain to
// where it ends instead of looking up each pixel.
class Lzw {
public:
    Lzw();
    // Appends the image data (code size, sub-blocks, terminator) to `out`;
    // false, and `out` as it was, where it would take more than `limit` bytes.
    bool encode(const Region& region, int code_size, std::vector<uint8_t>& out, std::size_t limit = SIZE_MAX);

private:
    static constexpr unsigned max_codes = 4096;  // 12 bits

    void reset();
    void put(unsigned code);
    void emit(unsigned code);
    void add(unsigned prefix, uint8_t symbol);

    // The strings that start a chain: a string's code and a symbol other
    // than its last give the longer string's code. Open addressing, small
    // enough to stay in the processor's nearest cache.
    static constexpr uint32_t slot_count = 8192;
    static uint32_t slot(uint32_t key) { return (key * 2654435761u) >> 19; }
    int child(unsigned code, uint8_t symbol) const
    {
        const uint32_t key = (code << 8 | symbol) + 1;
        for (uint32_t at = slot(key);; at = (at + 1) & (slot_count - 1)) {
            const uint32_t v = slots_[at];
            if (v >> 12 == key)
                return int(v & 0xfff);
            if (v == 0)
                return -1;
        }
    }

    int code_size_ = 2;
    unsigned clear_ = 4;
    unsigned next_ = 0;          // the next code to define
    unsigned decoder_size_ = 0;  // the codes a decoder holds: its code width follows it
    int width_ = 3;              // that width
    bool first_ = true;          // no code since the last clear
    std::vector<uint32_t> slots_;    // (key << 12 | code), 0 when free
    std::vector<uint32_t> defined_;  // the slots to free at a clear
    // Per code: its last symbol, the first code of its chain, its place in
    // the chain (from 1), and the next code of the chain (0: none yet).
    std::array<uint8_t, max_codes> last_{};
    std::array<uint16_t, max_codes> head_{}, place_{}, after_{};
    std::array<uint16_t, max_codes> tail_{};  // per chain, by its head: its last code
    // The chains of runs alone, by symbol: [n] is n times the symbol.
    std::vector<std::vector<uint16_t>> runs_;
    std::vector<uint8_t> touched_;   // symbols whose runs grew since the last clear
    std::vector<uint8_t> bytes_;     // the codes, packed
    std::size_t used_ = 0;           // of bytes_
    uint64_t bits_ = 0;
    int bit_count_ = 0;
};

struct Frame {
    int left = 0, top = 0, width = 1, height = 1;
    int64_t delay = 0;     // hundredths; longer than a frame holds is split when written
    int transparent = -1;  // the number that leaves the screen as it was, or none
    std::vector<uint8_t> data;  // from encode()
};

// The whole file: a `width` × `height` screen in `colours` that loops forever.
std::vector<uint8_t> file(int width, int height, std::span<const raster::Rgb> colours,
                          const std::deque<Frame>& frames);

// The same file as pieces to be written one after the other: the frames'
// data where they are, and the bytes around them, so that a film of most of
// a megabyte is not copied once more to be written.
struct Pieces {
    std::vector<uint8_t> around;                    // what the pieces not of a frame point into
    std::vector<std::span<const uint8_t>> pieces;  // valid while `around` and the frames are
    std::size_t size = 0;                           // their bytes in all
};
Pieces pieces(int width, int height, std::span<const raster::Rgb> colours, const std::deque<Frame>& frames);

}  // namespace gif
