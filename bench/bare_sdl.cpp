// The least a program can do to animate a 640 × 350 picture in a window:
// upload one streaming texture and present it, 70 times a second, in the
// window size the demonstration opens with. What the demonstration costs
// while it animates is measured against this (bench/window_bench.sh).
//
// usage: bare_sdl [SECONDS]   (default 5); prints the CPU time it used.
#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

// Each pass drains the window's events, draws the next picture straight into the locked texture,
// stretches it over the window and sleeps until that frame is due; at the end the processor time
// is set against the wall time of the loop.
int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    // Set before SDL_Init, so that Ctrl-C ends the process in the usual way instead of arriving as
    // an SDL_QUIT event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_sdl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("bare_sdl", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 960,
                                          SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, 350)
                 : nullptr;
    // A failed window or renderer leaves the texture null too, so this one test covers all three.
    if (!texture) {
        std::fprintf(stderr, "bare_sdl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The copy fills this logical area, so 350 rows are stretched over 480; at 1280 × 960 each
    // logical unit is two window pixels.
    SDL_RenderSetLogicalSize(renderer, 640, 480);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);

    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration<double>(1 / 70.086);
    const auto start = clock::now();
    // The fraction is dropped: 5 s gives int(350.43), 350 frames.
    const int frames = int(seconds * 70.086);
    bool quit = false;
    for (int f = 0; f < frames && !quit; ++f) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            quit |= e.type == SDL_QUIT;
        void* pixels = nullptr;
        int pitch = 0;
        SDL_LockTexture(texture, nullptr, &pixels, &pitch);
        for (int y = 0; y < 350; ++y) {
            // The pitch counts bytes and may exceed 640 × 4, so the row is found before the cast
            // to pixels.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
            for (int x = 0; x < 640; ++x)
                row[x] = (x + f) % 64 == 0 || (y + f) % 64 == 0 ? 0xffffffffu : 0xff000000u;
        }
        SDL_UnlockTexture(texture);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        // Deadlines count from the start, not from the last frame, so lateness doesn't add up;
        // after a late frame the sleep returns at once.
        std::this_thread::sleep_until(start + std::chrono::duration_cast<clock::duration>(period * (f + 1)));
    }
    const double wall = std::chrono::duration<double>(clock::now() - start).count();

    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const double cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    std::printf("renderer %s: %d frames in %.2f s, CPU %.2f s (%.0f%% of a core)\n", info.name, frames, wall, cpu,
                100 * cpu / wall);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
