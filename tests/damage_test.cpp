// What the machine keeps of where a page changed: outputs compare only that
// much of each picture, so a pixel outside it would be a change lost.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "fixture.h"
#include "pc/damage.h"
#include "pc/raster.h"
#include "scenes/scenes.h"

namespace {

using raster::Page;

// Each row's lit columns, first to last.
Damage::Rows extent(const Page& page)
{
    Damage::Rows r{};
    for (int y = 0; y < raster::height; ++y)
        for (int x = 0; x < raster::width; ++x)
            if (page[std::size_t(y) * raster::width + std::size_t(x)] != 0)
                r[std::size_t(y)].add(x, x);
    return r;
}

// Every pixel of `page` that differs from `was` lies in `within`.
void expect_within(const Page& page, const Page& was, const Damage::Rows& within, const char* what)
{
    for (int y = 0; y < raster::height; ++y)
        for (int x = 0; x < raster::width; ++x) {
            const std::size_t i = std::size_t(y) * raster::width + std::size_t(x);
            if (page[i] != was[i]) {
                const Span s = within[std::size_t(y)];
                ASSERT_TRUE(x >= s.left && x <= s.right) << what << ": pixel (" << x << ", " << y << ") is outside";
            }
        }
}

TEST(Damage, ALinesRowsAreTheColumnsItLightsThere)
{
    struct Line {
        int x0, y0, x1, y1;
    };
    std::vector<Line> lines = {
        {10, 10, 10, 10},       {0, 0, 639, 349},       {639, 349, 0, 0},      {5, 300, 600, 301},
        {320, 0, 321, 349},     {-500, 175, 1200, 176}, {100, -50, 120, 400},  {-32768, -32768, 32767, 32767},
        {32767, -3, -32768, 2}, {700, 10, 800, 20},     {-10, -10, -1, 349},   {639, 0, 0, 349},
        {300, 100, 200, 100},   {50, 60, 50, 10},       {-1, 175, 640, 175},   {0, 349, 3, -20000},
    };
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> near(-200, 850), far(-32768, 32767);
    for (int i = 0; i < 3000; ++i) {
        auto& d = i % 3 ? near : far;
        lines.push_back({d(rng), d(rng), d(rng), d(rng)});
    }
    for (const Line& l : lines) {
        auto page = std::make_unique<Page>();
        raster::line(*page, l.x0, l.y0, l.x1, l.y1, 15);
        Damage damage;
        damage.line(l.x0, l.y0, l.x1, l.y1);
        const Damage::Rows lit = extent(*page);
        for (int y = 0; y < raster::height; ++y) {
            const Span s = damage.ink()[std::size_t(y)];
            const Span want = lit[std::size_t(y)];
            ASSERT_TRUE(want.empty() ? s.empty() : s == want)
                << "line (" << l.x0 << ", " << l.y0 << ") to (" << l.x1 << ", " << l.y1 << "), row " << y << ": "
                << s.left << ".." << s.right << ", lit " << want.left << ".." << want.right;
            ASSERT_EQ(damage.touched()[std::size_t(y)], s);
        }
    }
}

// Drawing of every kind, in black and in colours, with the page shown now
// and then: what changed since it was shown is always within what the
// damage says, and all that is not black within its ink.
TEST(Damage, WhatChangedSinceThePageWasShownIsNeverOutsideIt)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> x(-100, 740), y(-100, 450), colour(0, 15), op(0, 9);
    auto page = std::make_unique<Page>(), shown = std::make_unique<Page>();
    Damage damage;
    for (int step = 0; step < 4000; ++step) {
        const int c = colour(rng) < 5 ? 0 : colour(rng);
        switch (op(rng)) {
        case 0: {
            // What a scene does before each picture: the page cleared.
            raster::fill(*page, 0, 0, 639, 349, 0);
            damage.fill(0, 0, 639, 349, 0);
            break;
        }
        case 1: {
            const int t = y(rng), b = y(rng);
            raster::fill(*page, -5, t, 700, b, uint8_t(c));
            damage.fill(-5, t, 700, b, uint8_t(c));
            break;
        }
        case 2: {
            const int l = x(rng), t = y(rng), r = x(rng), b = y(rng);
            raster::fill(*page, l, t, r, b, uint8_t(c));
            damage.fill(l, t, r, b, uint8_t(c));
            break;
        }
        case 3: {
            const int cx = x(rng), cy = y(rng), rx = x(rng) / 8, ry = y(rng) / 8;
            raster::ellipse(*page, cx, cy, rx, ry, uint8_t(c));
            damage.rect(cx - rx, cy - ry, cx + rx, cy + ry);
            break;
        }
        case 4:
            *shown = *page;
            damage.shown();
            break;
        case 5:
            if (step % 50 == 0) {
                (*page)[std::size_t(rng() % page->size())] = uint8_t(c);
                damage.anything();
            }
            break;
        case 6:
        case 7: {
            const int px = x(rng), py = y(rng);
            raster::plot(*page, px, py, uint8_t(c));
            damage.pixel(px, py);
            break;
        }
        default: {
            const int x0 = x(rng), y0 = y(rng), x1 = x(rng), y1 = y(rng);
            raster::line(*page, x0, y0, x1, y1, uint8_t(c));
            damage.line(x0, y0, x1, y1);
            break;
        }
        }
        expect_within(*page, *shown, damage.touched(), "changed since shown");
        static const Page black{};
        expect_within(*page, black, damage.ink(), "not black");
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// Each scene run through the machine, with an output that checks every
// picture against the one before: where it says a picture may differ is
// all the places where it does.
TEST(Damage, EveryPictureOfEachSceneSaysWhereItDiffersFromTheOneBefore)
{
    struct Check final : Sink {
        std::vector<uint8_t> last;
        int pictures = 0, told = 0;
        void frame(const Picture& p, int64_t) override
        {
            const std::size_t n = std::size_t(p.width) * std::size_t(p.height);
            ++pictures;
            if (p.changed && last.size() == n) {
                ++told;
                for (int y = 0; y < p.height; ++y)
                    for (int x = 0; x < p.width; ++x) {
                        const std::size_t i = std::size_t(y) * std::size_t(p.width) + std::size_t(x);
                        const Span s = p.changed[y];
                        if (p.pixels[i] != last[i] && (x < s.left || x > s.right))
                            ADD_FAILURE() << "picture " << pictures << ": (" << x << ", " << y << ") changed";
                    }
            }
            last.assign(p.pixels, p.pixels + n);
        }
    };
    for (void (*scene)() : {show_0, show_1, show_2, show_3}) {
        ::Setup s;
        s.script = std::vector<ScriptedKey>{};
        auto check = std::make_unique<Check>();
        Check* c = check.get();
        s.sinks.push_back(std::move(check));
        TestMachine t(std::move(s));
        scene();
        // All but the first picture of the scene's pages, which follows the text screen.
        EXPECT_GT(c->pictures, 80);
        EXPECT_EQ(c->told, c->pictures - 1);
        if (testing::Test::HasFailure())
            return;
    }
}

}  // namespace
