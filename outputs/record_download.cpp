// The page's film: begun and ended by its Record button, made as --record
// makes its film (the same pictures, the same refresh clock), and handed to
// the browser as a download of vantrel.gif (a page has no folder of its own
// to write to).
#include <emscripten.h>

#include <new>
#include <optional>

#include "outputs/record.h"

namespace {

// The film's bytes, downloaded as vantrel.gif; 0 where there is no page to
// download from (Node.js).
EM_JS(int, download_film, (const uint8_t* bytes, int size), {
    if (typeof document === 'undefined')
        return 0;
    const blob = new Blob([HEAPU8.slice(bytes, bytes + size)], {type: 'image/gif'});
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = 'vantrel.gif';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    if (Module.onFilm)
        Module.onFilm('saved', size);
    return 1;
});

// The page is told that a film begins or that it could not be made.
EM_JS(void, film_news, (const char* what), {
    if (typeof document !== 'undefined' && Module.onFilm)
        Module.onFilm(UTF8ToString(what), 0);
});

class PageRecording final : public Sink {
public:
    PageRecording(double refreshes_per_second, aspect::Aspect aspect)
        : refreshes_per_second_(refreshes_per_second), aspect_(aspect)
    {
    }

    void frame(const Picture& picture, int64_t refresh) override
    {
        if (film_)
            film_->frame(picture, refresh);
    }

    void finish(int64_t refresh) override
    {
        if (film_)
            end(refresh);
    }

    void toggle(const Picture& picture, int64_t refresh)
    {
        if (film_) {
            end(refresh);
            return;
        }
        film_.emplace(refreshes_per_second_, aspect_);
        if (picture.pixels)
            film_->frame(picture, refresh);
        film_news("recording");
    }

private:
    void end(int64_t refresh)
    {
        try {
            const std::vector<uint8_t> bytes = film_->finish(refresh);
            film_.reset();
            if (!download_film(bytes.data(), int(bytes.size())))
                film_news("failed");
        } catch (const std::bad_alloc&) {
            film_.reset();
            film_news("failed");
        }
    }

    double refreshes_per_second_;
    aspect::Aspect aspect_;
    std::optional<Filming> film_;
};

}  // namespace

PageFilm open_page_film(double refreshes_per_second, aspect::Aspect aspect)
{
    auto recording = std::make_unique<PageRecording>(refreshes_per_second, aspect);
    PageRecording* film = recording.get();
    return {std::move(recording), [film](const Picture& picture, int64_t refresh) { film->toggle(picture, refresh); }};
}
