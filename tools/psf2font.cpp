// Build-time tool: turns a gzipped PSF1 console font of 8 × 14 glyphs into a
// C++ table of the printable ASCII characters, found through the font's
// Unicode map.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: psf2font FONT.psf.gz OUT.cpp\n");
        return 2;
    }
    gzFile in = gzopen(argv[1], "rb");
    if (!in) {
        std::fprintf(stderr, "psf2font: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> data;
    unsigned char chunk[4096];
    int n;
    while ((n = gzread(in, chunk, sizeof chunk)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    gzclose(in);

    if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04) {
        std::fprintf(stderr, "psf2font: %s is not a PSF1 font\n", argv[1]);
        return 1;
    }
    const int mode = data[2], height = data[3];
    const int glyphs = (mode & 1) ? 512 : 256;
    if (height != 14 || data.size() < std::size_t(4 + glyphs * height)) {
        std::fprintf(stderr, "psf2font: %s has no 8x14 glyphs\n", argv[1]);
        return 1;
    }
    // Unicode map: for each glyph, 16-bit code points up to 0xFFFF.
    std::map<unsigned, int> glyph_of;
    if (mode & 2) {
        std::size_t at = 4 + std::size_t(glyphs) * height;
        for (int g = 0; g < glyphs && at + 1 < data.size(); ++g) {
            for (;;) {
                unsigned u = data[at] | (data[at + 1] << 8);
                at += 2;
                if (u == 0xFFFF || at + 1 >= data.size())
                    break;
                if (u != 0xFFFE)
                    glyph_of.emplace(u, g);
            }
        }
    } else {
        for (unsigned u = 0; u < 256; ++u)
            glyph_of.emplace(u, int(u));
    }

    FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "psf2font: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "// Generated from %s at build time; do not edit.\n", argv[1]);
    std::fprintf(out, "#include \"pc/font.h\"\n\nnamespace font {\n\n");
    std::fprintf(out, "const std::array<Glyph, 95> ascii = {{\n");
    for (unsigned c = 32; c < 127; ++c) {
        auto it = glyph_of.find(c);
        std::fprintf(out, "    {{");
        for (int row = 0; row < height; ++row) {
            unsigned bits = it == glyph_of.end() ? 0 : data[4 + std::size_t(it->second) * height + row];
            std::fprintf(out, "0x%02X%s", bits, row + 1 < height ? ", " : "");
        }
        std::fprintf(out, "}},\n");
    }
    std::fprintf(out, "}};\n\n}  // namespace font\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
