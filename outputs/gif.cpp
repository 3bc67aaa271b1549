#include "outputs/gif.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace gif {
namespace {

// How many pixels from `p` on, before `end`, are `symbol`. Reads up to
// eight bytes past `end`, which every region has to spare.
inline std::size_t run_length(const uint8_t* p, const uint8_t* end, uint8_t symbol)
{
    const uint64_t pattern = symbol * 0x0101010101010101ull;
    std::size_t n = 0;
    for (;;) {
        uint64_t v;
        std::memcpy(&v, p + n, 8);
        if (const uint64_t diff = v ^ pattern) {
            n += std::size_t(std::countr_zero(diff) / 8);
            break;
        }
        n += 8;
        if (p + n >= end)
            break;
    }
    return std::min(n, std::size_t(end - p));
}

int table_bits(std::size_t entries)
{
    int bits = 1;
    while ((std::size_t(1) << bits) < entries)
        ++bits;
    return bits;
}

void put16(std::vector<uint8_t>& out, int v)
{
    out.push_back(uint8_t(v & 0xff));
    out.push_back(uint8_t(v >> 8 & 0xff));
}

void put_table(std::vector<uint8_t>& out, std::span<const raster::Rgb> colours, int bits)
{
    for (std::size_t i = 0; i < (std::size_t(1) << bits); ++i) {
        const raster::Rgb c = i < colours.size() ? colours[i] : raster::Rgb{0, 0, 0};
        out.insert(out.end(), {c.r, c.g, c.b});
    }
}

}  // namespace

int code_size(int symbols)
{
    int bits = 2;
    while ((1 << bits) < symbols)
        ++bits;
    return bits;
}

Lzw::Lzw() : slots_(slot_count, 0), runs_(256)
{
    for (std::size_t s = 0; s < runs_.size(); ++s)
        runs_[s] = {0, uint16_t(s)};
}

void Lzw::reset()
{
    for (uint32_t i : defined_)
        slots_[i] = 0;
    defined_.clear();
    for (uint8_t s : touched_)
        runs_[s].resize(2);
    touched_.clear();
    for (unsigned c = 0; c < clear_; ++c) {
        last_[c] = uint8_t(c);
        head_[c] = uint16_t(c);
        place_[c] = 1;
        after_[c] = 0;
        tail_[c] = uint16_t(c);
    }
    next_ = clear_ + 2;
    decoder_size_ = clear_ + 2;
    width_ = code_size_ + 1;
    first_ = true;
}

inline void Lzw::put(unsigned code)
{
    bits_ |= uint64_t(code) << bit_count_;
    bit_count_ += width_;
    // Four bytes out whenever that many are full; written every time, kept
    // only then, which costs less than deciding.
    const uint32_t low = uint32_t(bits_);
    std::memcpy(&bytes_[used_], &low, 4);  // little-endian, as GIF packs its codes
    const int full = bit_count_ >= 32 ? 32 : 0;
    used_ += std::size_t(full / 8);
    bits_ >>= full;
    bit_count_ -= full;
}

// A code of the pixels. A decoder defines a code after each but the first
// since a clear, one step behind the encoder, and reads the next code as
// wide as the codes it then holds need.
inline void Lzw::emit(unsigned code)
{
    put(code);
    if (!first_ && decoder_size_ < max_codes) {
        ++decoder_size_;
        if (decoder_size_ == 1u << width_ && width_ < 12)
            ++width_;
    }
    first_ = false;
}

inline void Lzw::add(unsigned prefix, uint8_t symbol)
{
    const unsigned n = next_;
    last_[n] = symbol;
    if (last_[prefix] == symbol) {
        // The prefix is its chain's last string, or this one would exist.
        const unsigned head = head_[prefix];
        head_[n] = uint16_t(head);
        place_[n] = uint16_t(place_[prefix] + 1);
        after_[prefix] = uint16_t(n);
        tail_[head] = uint16_t(n);
        if (head < clear_) {
            if (runs_[symbol].size() == 2)
                touched_.push_back(symbol);
            runs_[symbol].push_back(uint16_t(n));
        }
    } else {
        head_[n] = uint16_t(n);
        place_[n] = 1;
        tail_[n] = uint16_t(n);
        const uint32_t key = (prefix << 8 | symbol) + 1;
        uint32_t at = slot(key);
        while (slots_[at])
            at = (at + 1) & (slot_count - 1);
        slots_[at] = key << 12 | n;
        defined_.push_back(at);
    }
    after_[n] = 0;
    if (++next_ == max_codes) {
        // The table is full: start again rather than code on with old strings.
        put(clear_);
        reset();
    }
}

bool Lzw::encode(const Region& region, int code_size, std::vector<uint8_t>& out, std::size_t limit)
{
    code_size_ = code_size;
    clear_ = 1u << code_size;
    reset();
    used_ = 0;
    bits_ = 0;
    bit_count_ = 0;
    // Room for the codes of a row: at most a code and a clear a pixel.
    const std::size_t room = std::size_t(region.width) * 4 + 16;
    if (bytes_.size() < room)
        bytes_.resize(room);
    put(clear_);

    // The code of the string matched so far, or none.
    int current = -1;
    for (int y = 0; y < region.height; ++y) {
        if (used_ > limit)
            return false;
        if (bytes_.size() < used_ + room)
            bytes_.resize(std::max(bytes_.size() * 2, used_ + room));
        const uint8_t* p = region.pixels + y * region.stride;
        const uint8_t* const end = p + region.width;
        while (p < end) {
            const uint8_t s = *p;
            if (current < 0) {
                current = s;
                ++p;
                continue;
            }
            if (last_[unsigned(current)] != s) {
                if (const int longer = child(unsigned(current), s); longer >= 0) {
                    current = longer;
                } else {
                    emit(unsigned(current));
                    add(unsigned(current), s);
                    current = s;
                }
                ++p;
                continue;
            }
            // A run of the symbol the string ends with: along its chain.
            const std::size_t more = run_length(p, end, s);
            p += more;
            const unsigned head = head_[unsigned(current)];
            if (head < clear_) {
                // Runs alone: the longest run the table knows, then the rest afresh.
                const std::vector<uint16_t>& codes = runs_[s];
                std::size_t total = place_[unsigned(current)] + more;
                while (total > codes.size() - 1) {
                    const std::size_t longest = codes.size() - 1;
                    emit(codes[longest]);
                    add(codes[longest], s);
                    total -= longest;
                }
                current = codes[total];
                continue;
            }
            const std::size_t reach = place_[tail_[head]] - place_[unsigned(current)];
            if (more <= reach) {
                for (std::size_t k = 0; k < more; ++k)
                    current = after_[unsigned(current)];
                continue;
            }
            // To the chain's end; the next pixel starts a string afresh, and
            // the rest of the run goes on as a run alone.
            p -= more - reach - 1;
            current = tail_[head];
            emit(unsigned(current));
            add(unsigned(current), s);
            current = s;
        }
    }
    if (current >= 0)
        emit(unsigned(current));
    put(clear_ + 1);
    while (bit_count_ > 0) {
        bytes_[used_++] = uint8_t(bits_);
        bits_ >>= 8;
        bit_count_ -= 8;
    }
    if (used_ + used_ / 255 + 3 > limit)
        return false;

    out.push_back(uint8_t(code_size));
    for (std::size_t at = 0; at < used_; at += 255) {
        const std::size_t n = std::min<std::size_t>(255, used_ - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), bytes_.begin() + std::ptrdiff_t(at), bytes_.begin() + std::ptrdiff_t(at + n));
    }
    out.push_back(0);
    return true;
}

Pieces pieces(int width, int height, std::span<const raster::Rgb> colours, const std::deque<Frame>& frames)
{
    constexpr int longest = 65535;  // what a frame's delay holds
    // A frame of one transparent pixel: it only carries time.
    static constexpr uint8_t nothing[] = {2, 2, 0x44, 0x01, 0};  // clear, 0, end
    // The table holds every colour and every transparent number the frames use.
    std::size_t entries = std::max<std::size_t>(colours.size(), 2);
    for (const Frame& f : frames)
        entries = std::max(entries, std::size_t(f.transparent + 1));
    const int global_bits = table_bits(entries);

    // The bytes around the frames' own, one piece after another: each piece
    // is where it starts in them, or a frame's data.
    Pieces r;
    std::vector<uint8_t>& out = r.around;
    struct Piece {
        std::size_t at, size;
        const std::vector<uint8_t>* data;  // or null: `size` bytes of `out` from `at`
    };
    std::vector<Piece> order;
    std::size_t from = 0;
    auto cut = [&] {
        if (out.size() > from)
            order.push_back({from, out.size() - from, nullptr});
        from = out.size();
    };
    out.insert(out.end(), {'G', 'I', 'F', '8', '9', 'a'});
    put16(out, width);
    put16(out, height);
    out.push_back(uint8_t(0x80 | (global_bits - 1) << 4 | (global_bits - 1)));
    out.push_back(0);  // background
    out.push_back(0);  // no pixel aspect: the pictures are what a viewer should show
    put_table(out, colours, global_bits);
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
        cut();
        order.push_back({0, f.data.size(), &f.data});
        r.size += f.data.size();
        // A wait longer than a frame can hold goes on in frames that change nothing.
        for (int64_t more = f.delay - longest; more > 0; more -= longest) {
            control(std::min<int64_t>(more, longest), 0);
            descriptor(0, 0, 1, 1);
            out.insert(out.end(), std::begin(nothing), std::end(nothing));
        }
    }
    out.push_back(0x3b);
    cut();
    r.size += out.size();
    r.pieces.reserve(order.size());
    for (const Piece& p : order)
        r.pieces.push_back(p.data ? std::span<const uint8_t>(*p.data)
                                  : std::span<const uint8_t>(out).subspan(p.at, p.size));
    return r;
}

std::vector<uint8_t> file(int width, int height, std::span<const raster::Rgb> colours,
                          const std::deque<Frame>& frames)
{
    const Pieces p = pieces(width, height, colours, frames);
    std::vector<uint8_t> out;
    out.reserve(p.size);
    for (const auto piece : p.pieces)
        out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

}  // namespace gif
