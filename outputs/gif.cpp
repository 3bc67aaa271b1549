#include "outputs/gif.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace gif {

// GIF's LZW, greedy as every encoder is: the longest string of pixels the
// table knows goes out as its code, and that string with the next pixel
// becomes the next code. Codes are as wide as the decoder, one code behind,
// needs them; a full table is cleared and begun again.
//
// The table is looked up directly, by a string's code and the next pixel;
// clearing it unsets only the codes it was given. Most of every frame is
// runs of one colour: the strings of one colour alone are kept by length as
// well, so that a run goes in as many steps as it takes codes rather than
// pixels; the codes are the same either way.
class Lzw {
public:
    // Room for the table of 256 colours; its memory is touched only as
    // far as the colours coded need, so a film of few never touches the rest.
    Lzw() { longer_.reserve(std::size_t(max_codes) << 8); }

    // The codes go into `out` from its start, which grows to what they may
    // take; returns how many bytes they do take.
    std::size_t code(const uint8_t* pixels, std::size_t count, int code_size, std::vector<uint8_t>& out)
    {
        unset();  // what the image before left
        code_size_ = code_size;
        clear_ = 1u << code_size;
        if (const std::size_t need = std::size_t(clear_) * max_codes; longer_.size() < need)
            longer_.resize(need, 0);
        // At most a code a pixel, a clear each time the table fills and one
        // at each end, none wider than 12 bits; and a word's slack.
        if (const std::size_t most = (count + count / 1024 + 8) * 12 / 8 + 8; out.size() < most)
            out.resize(most);
        out_ = out.data();
        written_ = 0;
        bits_ = 0;
        bit_count_ = 0;
        reset();
        put(clear_);
        if (count == 0) {
            put(clear_ + 1);
            return flush();
        }
        unsigned current = pixels[0];  // the code of the string matched so far
        std::size_t run = 1;           // its length, when it is of one colour alone; else 0
        for (std::size_t i = 1; i < count;) {
            const uint8_t s = pixels[i];
            if (run > 0 && s == last_[current]) {
                const std::size_t n = run_of(s, pixels + i, count - i);
                i += n;
                // The longest run the table knows, as often as it fits; then the rest.
                const std::vector<uint16_t>& codes = runs_[s];
                for (run += n; run > codes.size() - 1;) {
                    const std::size_t longest = codes.size() - 1;
                    emit(codes[longest]);
                    add(codes[longest], s);
                    run -= longest;
                }
                current = codes[run];
                continue;
            }
            // Down the table while it knows the string with the next pixel.
            for (unsigned longer; i < count && (longer = longer_[slot(current, pixels[i])]) != 0; ++i) {
                current = longer;
                run = 0;
            }
            if (i == count)
                break;
            emit(current);
            add(current, pixels[i]);
            current = pixels[i++];
            run = 1;
        }
        emit(current);
        put(clear_ + 1);
        return flush();
    }

private:
    static constexpr unsigned max_codes = 4096;  // 12 bits

    // By pixel first: the strings a frame's few colours extend lie together.
    static std::size_t slot(unsigned code, uint8_t pixel) { return std::size_t(pixel) * max_codes + code; }

    void unset()
    {
        for (unsigned c = clear_ + 2; c < next_; ++c)
            longer_[slot(prefix_[c], last_[c])] = 0;
        next_ = clear_ + 2;
    }

    void reset()
    {
        unset();
        for (unsigned s = 0; s < clear_; ++s) {
            last_[s] = uint8_t(s);
            alone_[s] = true;
            runs_[s].assign({0, uint16_t(s)});
        }
        next_ = clear_ + 2;
        known_ = clear_ + 2;
        width_ = code_size_ + 1;
        first_ = true;
    }

    void add(unsigned prefix, uint8_t symbol)
    {
        longer_[slot(prefix, symbol)] = uint16_t(next_);
        prefix_[next_] = uint16_t(prefix);
        last_[next_] = symbol;
        alone_[next_] = alone_[prefix] && last_[prefix] == symbol;
        if (alone_[next_])
            runs_[symbol].push_back(uint16_t(next_));
        if (++next_ == max_codes) {
            put(clear_);
            reset();
        }
    }

    // A code of the pixels. The decoder defines a code after each but the
    // first since a clear, and reads the next as wide as its codes then need.
    void emit(unsigned code)
    {
        put(code);
        if (!first_ && known_ < max_codes) {
            ++known_;
            if (known_ == 1u << width_ && width_ < 12)
                ++width_;
        }
        first_ = false;
    }

    // How many of the `left` pixels from `p` on are `s`, eight at a time:
    // the first byte of a word that differs is its lowest set bit's.
    static std::size_t run_of(uint8_t s, const uint8_t* p, std::size_t left)
    {
        static_assert(std::endian::native == std::endian::little);
        const uint64_t eight = s * 0x0101010101010101ull;
        std::size_t n = 0;
        for (uint64_t v; n + 8 <= left; n += 8) {
            std::memcpy(&v, p + n, 8);
            if (v != eight)
                return n + std::size_t(std::countr_zero(v ^ eight) / 8);
        }
        while (n < left && p[n] == s)
            ++n;
        return n;
    }

    // The last bits, to a whole byte; how many bytes the codes take.
    std::size_t flush()
    {
        for (; bit_count_ > 0; bit_count_ -= 8, bits_ >>= 8)
            out_[written_++] = uint8_t(bits_);
        return written_;
    }

    // Codes are packed from the lowest bit of each byte up, four bytes at a time.
    void put(unsigned code)
    {
        bits_ |= uint64_t(code) << bit_count_;
        bit_count_ += width_;
        if (bit_count_ >= 32) {
            for (int b = 0; b < 4; ++b)
                out_[written_ + std::size_t(b)] = uint8_t(bits_ >> (8 * b));
            written_ += 4;
            bits_ >>= 32;
            bit_count_ -= 32;
        }
    }

    int code_size_ = 2;
    unsigned clear_ = 4;
    unsigned next_ = 6;   // the next code to define
    unsigned known_ = 0;  // the codes the decoder holds
    int width_ = 0;       // of the next code
    bool first_ = true;   // no code since the last clear
    // [slot(code, pixel)]: the code of that string and that pixel, or 0 for none.
    std::vector<uint16_t> longer_;
    // Per code: the string it extends, its string's last pixel, and whether
    // all its pixels are that one.
    std::array<uint16_t, max_codes> prefix_{};
    std::array<uint8_t, max_codes> last_{};
    std::array<bool, max_codes> alone_{};
    std::array<std::vector<uint16_t>, 256> runs_;  // [s][n]: the code of n times s
    uint8_t* out_ = nullptr;
    std::size_t written_ = 0;
    uint64_t bits_ = 0;
    int bit_count_ = 0;
};

namespace {

void put16(std::vector<uint8_t>& out, int v)
{
    out.push_back(uint8_t(v & 0xff));
    out.push_back(uint8_t(v >> 8 & 0xff));
}

}  // namespace

int code_size(int symbols)
{
    int bits = 2;
    while ((1 << bits) < symbols)
        ++bits;
    return bits;
}

Coder::Coder() : lzw_(std::make_unique<Lzw>()) {}
Coder::~Coder() = default;

void Coder::encode(const uint8_t* pixels, std::size_t count, int code_size, std::vector<uint8_t>& out)
{
    const std::size_t bytes = lzw_->code(pixels, count, code_size, codes_);
    out.reserve(out.size() + bytes + bytes / 255 + 3);
    out.push_back(uint8_t(code_size));
    for (std::size_t at = 0; at < bytes; at += 255) {
        const std::size_t n = std::min<std::size_t>(255, bytes - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), codes_.begin() + std::ptrdiff_t(at), codes_.begin() + std::ptrdiff_t(at + n));
    }
    out.push_back(0);
}

std::vector<uint8_t> file(int width, int height, std::span<const raster::Rgb> colours,
                          std::span<const Frame> frames)
{
    constexpr int longest = 65535;  // what a frame's delay holds
    // A frame of one transparent pixel: it only carries time.
    static constexpr uint8_t nothing[] = {2, 2, 0x44, 0x01, 0};  // clear, 0, end
    // The table holds every colour and every transparent number the frames use.
    std::size_t entries = std::max<std::size_t>(colours.size(), 2);
    for (const Frame& f : frames)
        entries = std::max(entries, std::size_t(f.transparent + 1));
    int bits = 1;
    while ((std::size_t(1) << bits) < entries)
        ++bits;

    std::size_t size = 1024;  // the file's own blocks, and some frames that only carry time
    for (const Frame& f : frames)
        size += f.data.size() + 20;
    std::vector<uint8_t> out;
    out.reserve(size);
    out.insert(out.end(), {'G', 'I', 'F', '8', '9', 'a'});
    put16(out, width);
    put16(out, height);
    out.push_back(uint8_t(0x80 | (bits - 1) << 4 | (bits - 1)));
    out.push_back(0);  // background
    out.push_back(0);  // no pixel aspect: the pictures are what a viewer should show
    for (std::size_t i = 0; i < (std::size_t(1) << bits); ++i) {
        const raster::Rgb c = i < colours.size() ? colours[i] : raster::Rgb{0, 0, 0};
        out.insert(out.end(), {c.r, c.g, c.b});
    }
    static constexpr uint8_t forever[] = {0x21, 0xff, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E',
                                          '2', '.', '0', 3, 1, 0, 0, 0};
    out.insert(out.end(), std::begin(forever), std::end(forever));

    auto control = [&](int64_t delay, int transparent) {
        out.insert(out.end(), {0x21, 0xf9, 4, uint8_t(1 << 2 | (transparent >= 0 ? 1 : 0))});
        put16(out, int(delay));
        out.push_back(uint8_t(transparent >= 0 ? transparent : 0));
        out.push_back(0);
    };
    auto descriptor = [&](int left, int top, int w, int h) {
        out.push_back(0x2c);
        put16(out, left);
        put16(out, top);
        put16(out, w);
        put16(out, h);
        out.push_back(0);  // the film's one table, not interlaced
    };
    for (const Frame& f : frames) {
        control(std::min<int64_t>(f.delay, longest), f.transparent);
        descriptor(f.left, f.top, f.width, f.height);
        out.insert(out.end(), f.data.begin(), f.data.end());
        // A wait longer than a frame can hold goes on in frames that change nothing.
        for (int64_t more = f.delay - longest; more > 0; more -= longest) {
            control(std::min<int64_t>(more, longest), 0);
            descriptor(0, 0, 1, 1);
            out.insert(out.end(), std::begin(nothing), std::end(nothing));
        }
    }
    out.push_back(0x3b);
    return out;
}

}  // namespace gif
