// Print Screen in the browser's build: what the screen shows at 4:3, as the
// native program saves it, handed to the browser as a download of
// vantrel-NNN.png (a page has no folder of its own to write to).
#include <emscripten.h>

#include <cstdio>
#include <vector>

#include "outputs/print_screen.h"
#include "screen/resample.h"

namespace {

// The browser's PNG of the RGBA pixels, downloaded as `name`; 0 where there
// is no page to download from (Node.js).
EM_JS(int, download_png, (const uint8_t* rgba, int width, int height, const char* name), {
    if (typeof document === 'undefined')
        return 0;
    const shot = document.createElement('canvas');
    shot.width = width;
    shot.height = height;
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    shot.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
    const file = UTF8ToString(name);
    shot.toBlob((blob) => {
        const a = document.createElement('a');
        a.href = URL.createObjectURL(blob);
        a.download = file;
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    }, 'image/png');
    return 1;
});

int saved = 0;

}  // namespace

std::string print_screen(const Picture& picture, const std::string&)
{
    const Image image = aspect::scale(picture);
    std::vector<uint8_t> rgba;
    rgba.reserve(image.pixels.size() * 4);
    for (const uint8_t index : image.pixels) {
        const raster::Rgb& c = image.colours[index];
        rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
    }
    char name[32];
    std::snprintf(name, sizeof name, "vantrel-%03d.png", saved + 1);
    if (!download_png(rgba.data(), image.width, image.height, name))
        return std::string("cannot save the screen as ") + name + ": there is no page to download it from";
    ++saved;
    return std::string("the screen is saved as ") + name + " (a download)";
}
