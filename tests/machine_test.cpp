#include <gtest/gtest.h>

#include "pc/console.h"
#include "pc/graphics.h"
#include "pc/input.h"
#include "scenes/graphmode.h"
#include "fixture.h"
#include "view/draw3d.h"
#include "view/viewing.h"

namespace {

template <class Pixels>
int lit(const Pixels& p)
{
    int n = 0;
    for (auto c : p)
        n += c != 0;
    return n;
}

// Black, as the program never does: the fill with the background.
void clear_drawing_page()
{
    pc::setfillstyle(0, 0);
    pc::bar(0, 0, 639, 349);
}

TEST(Graphics, OpeningClearsBothPagesAndShowsPageZero)
{
    TestMachine t;
    const pc::Video& v = machine().video();
    opengraph();
    pc::setcolor(4);
    pc::putpixel(5, 0, 3);
    pc::setactivepage(1);
    pc::putpixel(5, 0, 3);
    opengraph();
    EXPECT_TRUE(v.graphics());
    EXPECT_EQ(v.active(), 0);
    EXPECT_EQ(v.visual(), 0);
    EXPECT_EQ(v.colour(), 15);
    EXPECT_EQ(lit(v.page(0)) + lit(v.page(1)), 0);
    EXPECT_EQ(d, 50);
    EXPECT_EQ(c1, 320);
    EXPECT_EQ(c2, 175);
}

TEST(Graphics, PagesAreIndependentAndAFlipClearsOnlyTheDrawingPage)
{
    TestMachine t;
    const pc::Video& v = machine().video();
    opengraph();
    change_screen();
    const int first = v.active();  // the page this frame draws on
    EXPECT_EQ(v.visual(), 1 - first);
    pc::putpixel(10, 10, 15);
    EXPECT_EQ(v.page(first)[10 * 640 + 10], 15);
    EXPECT_EQ(lit(v.page(1 - first)), 0);

    change_screen();  // the frame just drawn is shown; the other page is cleared
    EXPECT_EQ(v.visual(), first);
    EXPECT_EQ(v.active(), 1 - first);
    EXPECT_EQ(v.page(first)[10 * 640 + 10], 15);
    pc::putpixel(20, 20, 15);
    change_screen();
    EXPECT_EQ(lit(v.page(first)), 0);
    EXPECT_EQ(lit(v.page(1 - first)), 1);
}

TEST(Graphics, PageCounterAlternatesAcrossItsWrap)
{
    // The counter is the run's: 65,538 flips take it past 32767 and round again.
    TestMachine t;
    t.fake->keep = false;
    const pc::Video& v = machine().video();
    opengraph();
    int previous = -1;
    for (int i = 0; i < 65538; ++i) {
        change_screen();
        ASSERT_NE(v.active(), previous) << "flip " << i;
        ASSERT_EQ(v.visual(), 1 - v.active());
        previous = v.active();
    }
}

TEST(Graphics, PointsOnTheDrawingPageAtTheirTruncatedPixels)
{
    TestMachine t;
    const pc::Video& v = machine().video();
    opengraph();
    coeff(50, 30, 50);
    putpixel_3d(10, 0, 0, 15);
    EXPECT_EQ(v.page(0)[168 * 640 + 314], 15);
    EXPECT_EQ(lit(v.page(0)), 1);

    // line_3d is moveto_3d then lineto_3d, and leaves the position at its end.
    clear_drawing_page();
    moveto_3d(0, 0, 0);
    lineto_3d(20, 0, 25);
    lineto_3d(0, 20, 25);
    const raster::Page by_parts = v.page(0);
    clear_drawing_page();
    line_3d(0, 0, 0, 20, 0, 25);
    lineto_3d(0, 20, 25);
    EXPECT_EQ(v.page(0), by_parts);
}

TEST(Graphics, FailingToOpenEndsTheRunAtTheNextOperation)
{
    ::Setup s;
    s.graphics_unavailable = "cannot open graphics: no display";
    TestMachine t(std::move(s));
    opengraph();  // the failure is not reported here
    try {
        pc::setcolor(15);
        FAIL() << "setcolor went on without graphics";
    } catch (const Exit& e) {
        EXPECT_EQ(e.status, 255);
    }
    EXPECT_EQ(t.stdout_text(), "\nBGI Error: Graphics not initialized (use 'initgraph')\n\n");
    EXPECT_EQ(t.stderr_text(), "vantrel: cannot open graphics: no display\n");
}

TEST(Keyboard, ExtendedKeysGiveZeroThenTheirScanCodeUnseenByTheKeyTest)
{
    TestMachine t;
    t.type(keys::extended(keys::scan::up));
    t.type({'x', 45});
    machine().monitor().refresh();  // the keys arrive at a refresh
    EXPECT_TRUE(pc::bioskey(1));
    EXPECT_EQ(pc::getch(), 0);
    EXPECT_TRUE(pc::bioskey(1));  // the x waits; the held scan code does not count
    EXPECT_EQ(pc::getch(), 72);
    EXPECT_EQ(pc::getch(), 'x');
    EXPECT_FALSE(pc::bioskey(1));
}

TEST(Keyboard, TypeAheadIsKeptUpToFifteenKeys)
{
    TestMachine t;
    for (int i = 0; i < 20; ++i)
        t.type({uint8_t('a' + i), 0});
    machine().monitor().refresh();
    std::string got;
    while (pc::bioskey(1))
        got += char(pc::getch());
    EXPECT_EQ(got, "abcdefghijklmno");
}

TEST(Keyboard, ScriptPressesKeysJustBeforeTheirKeyTest)
{
    ::Setup s;
    s.script = std::vector<ScriptedKey>{{0, {'a', 30}}, {3, {'b', 48}}, {3, {'c', 46}}, {9, {'d', 32}}};
    TestMachine t(std::move(s));
    EXPECT_TRUE(pc::bioskey(1));  // test 1: 'a' was pressed at start
    EXPECT_EQ(pc::getch(), 'a');
    EXPECT_FALSE(pc::bioskey(1));  // test 2
    EXPECT_TRUE(pc::bioskey(1));   // test 3
    EXPECT_EQ(pc::getch(), 'b');
    EXPECT_EQ(pc::getch(), 'c');
    // A wait with an empty buffer presses the next key at once.
    EXPECT_EQ(pc::getch(), 'd');
    EXPECT_FALSE(pc::bioskey(1));
    // Once the script is used up, getch goes on at once, as at the end of input.
    EXPECT_EQ(pc::getch(), -1);
    EXPECT_EQ(pc::getch(), -1);
}

TEST(Keyboard, AWaitWithoutAKeyboardEndsAtOnceAndIsShownForASecond)
{
    TestMachine t({}, /*keyboard=*/false);
    const int64_t before = machine().refresh();
    EXPECT_EQ(pc::getch(), -1);
    EXPECT_EQ(machine().refresh() - before, 1 + timing::Clock::refreshes(1.0));
}

TEST(Console, PutsWritesStandardOutputAndTheTextScreenUnlessRedirected)
{
    // The screen as the VGA shows it, with these lines written on it.
    auto screen_with = [](std::initializer_list<std::string_view> lines) {
        pc::TextScreen screen;
        for (std::string_view line : lines)
            screen.write_line(line);
        pc::TextScreen::Pixels pixels;
        screen.render(pixels);
        return std::vector<uint8_t>(pixels.begin(), pixels.end());
    };
    auto shown = [] {
        const Picture p = machine().video().picture();
        EXPECT_TRUE(p.text);
        return std::vector<uint8_t>(p.pixels, p.pixels + std::size_t(p.width) * std::size_t(p.height));
    };
    for (bool redirected : {false, true}) {
        ::Setup s;
        s.out_redirected = redirected;
        TestMachine t(std::move(s));
        pc::clrscr();
        pc::puts("The Vantrel show");
        pc::puts("Thanks");
        EXPECT_EQ(t.stdout_text(), "The Vantrel show\nThanks\n");
        EXPECT_EQ(shown(), redirected ? screen_with({}) : screen_with({"The Vantrel show", "Thanks"}));
        pc::clrscr();  // blank, the cursor at the top left
        EXPECT_EQ(shown(), screen_with({}));
    }
}

TEST(Console, AfterClosegraphTheTextScreenIsShownBeforeLinesReachTheTerminal)
{
    // The lines go to the terminal at once; were the picture still up, they
    // would be written on it. Redirected lines go elsewhere: no hurry there.
    for (bool terminal : {true, false}) {
        ::Setup s;
        s.out_is_terminal = terminal;
        s.screen = terminal ? stderr : nullptr;  // cleared by no one here
        TestMachine t(std::move(s));
        opengraph();
        change_screen();
        change_screen();
        ASSERT_FALSE(t.shown_text.back());
        pc::closegraph();
        pc::clrscr();
        EXPECT_EQ(t.shown_text.back(), terminal);
        pc::puts("Thanks");
        EXPECT_EQ(t.shown_text.back(), terminal);
        machine().monitor().refresh();  // the refresh shows the farewell all the same
        EXPECT_TRUE(t.shown_text.back());
    }
}

TEST(Refresh, TheScreenIsShownAtRefreshesOnlyWhenItChanged)
{
    TestMachine t;
    Machine& m = machine();
    pc::puts("title");
    m.monitor().refresh();  // the text screen
    m.monitor().refresh();  // nothing new
    ASSERT_EQ(t.shown.size(), 1u);
    EXPECT_TRUE(t.shown_text[0]);

    opengraph();
    pc::circle(100, 100, 50);  // on the shown page
    pc::setactivepage(1);
    pc::putpixel(1, 1, 15);  // on the hidden one: nothing new to show
    pc::setvisualpage(1);    // the refresh shows the circle, then the flip takes effect
    ASSERT_EQ(t.shown.size(), 2u);
    EXPECT_FALSE(t.shown_text[1]);
    EXPECT_GT(lit(t.shown[1].pixels), 1);
    pc::setvisualpage(1);  // the page flipped to, with its pixel
    ASSERT_EQ(t.shown.size(), 3u);
    EXPECT_EQ(lit(t.shown[2].pixels), 1);
    pc::setvisualpage(1);  // nothing changed
    EXPECT_EQ(t.shown.size(), 3u);
}

TEST(Refresh, KeyTestsPaceDrawingOnTheShownPage)
{
    TestMachine t;
    opengraph();
    const int64_t start = machine().refresh();
    for (int i = 0; i < timing::passes_per_refresh * 3; ++i) {
        pc::putpixel(int16_t(i % 640), int16_t(i / 640), 15);
        pc::bioskey(1);
    }
    EXPECT_EQ(machine().refresh() - start, 3);
    EXPECT_EQ(t.shown.size(), 3u);
}

}  // namespace

namespace {

using Kind = Event::Kind;
using std::chrono::milliseconds;

Event key(char c) { return {Kind::key, *keys::for_char(uint8_t(c))}; }

// An empty look at the target, `n` times: each is a wait of its own between them.
std::deque<std::vector<Event>> quiet(int n, std::deque<std::vector<Event>> then = {})
{
    std::deque<std::vector<Event>> batches(static_cast<std::size_t>(n));
    batches.insert(batches.end(), then.begin(), then.end());
    return batches;
}

TEST(Keyboard, EveryReadTakesTheSameWayToTheNextKey)
{
    // DOS's read, the BIOS's, and explore mode's wait (then the BIOS's read
    // of what came): what each gives for a key, and when none will come.
    const struct {
        const char* what;
        int (*read)();
        int key, none;
    } readers[] = {
        {"getch", [] { return pc::getch(); }, 'x', -1},
        {"read_keystroke", [] { return pc::read_keystroke(); }, 45 << 8 | 'x', 0},
        {"wait_input", [] { return pc::wait_input() ? pc::read_keystroke() : 0; }, 45 << 8 | 'x', 0},
    };
    enum class From { buffer, script, user, nobody, used_up_script };
    const struct {
        const char* what;
        From from;
    } sources[] = {
        {"a key in the buffer", From::buffer},
        {"the script's next key, pressed at once", From::script},
        {"a key the user types during the wait", From::user},
        {"no keyboard", From::nobody},
        {"a script that is used up", From::used_up_script},
    };
    for (const auto& reader : readers) {
        for (const auto& source : sources) {
            SCOPED_TRACE(std::string(reader.what) + ", " + source.what);
            ::Setup s;
            if (source.from == From::script)
                s.script = std::vector<ScriptedKey>{{1000, {'x', 45}}};
            if (source.from == From::used_up_script)
                s.script = std::vector<ScriptedKey>{};
            TestMachine t(std::move(s), source.from != From::nobody);
            if (source.from == From::buffer) {
                t.type({'x', 45});
                machine().monitor().refresh();
            }
            if (source.from == From::user)
                t.fake->later = quiet(3, {{{Kind::key, {'x', 45}}}});
            const int64_t before = machine().refresh();
            const bool comes = source.from != From::nobody && source.from != From::used_up_script;
            EXPECT_EQ(reader.read(), comes ? reader.key : reader.none);
            if (!comes) {
                // Gone on at once, the wait shown as a second of the picture.
                EXPECT_EQ(machine().refresh() - before, 1 + timing::Clock::refreshes(1.0));
            }
            EXPECT_EQ(t.fake->waited.count() > 0, source.from == From::user);
        }
    }
}

TEST(Pause, FreezesTheRunUntilAKeyThatTheProgramNeverGets)
{
    // The program waits for a key. The user pauses, two seconds later
    // presses x, which ends the pause and is thrown away, and a second
    // later y. The wait lasted that second: the pause is no part of it,
    // paced or not, so that neither the run nor its recording sees it.
    for (double speed : {1.0, 0.0}) {
        SCOPED_TRACE(speed);
        WallTime time;
        ::Setup s;
        s.time = &time;
        s.speed = speed;
        TestMachine t(std::move(s));
        t.fake->time = &time;
        opengraph();
        t.fake->later = quiet(1, {{{Kind::pause}}, {}, {}, {}, {}, {}, {}, {}, {}, {key('x')}, {}, {}, {key('y')}});
        const int64_t before = machine().refresh();
        EXPECT_EQ(pc::getch(), 'y');
        EXPECT_FALSE(pc::bioskey(1));
        EXPECT_EQ(t.fake->waited, milliseconds(250 * (1 + 9 + 3)));  // nine looks paused
        // The refresh that began the wait, then a second of it.
        EXPECT_NEAR(double(machine().refresh() - before), 1 + 70, 1);
    }
}

TEST(Pause, TheKeysAfterThePauseKeyInOneLookAreTakenInOrder)
{
    TestMachine t;
    opengraph();
    // Pause, a key that ends it, and one for the program, all at once;
    // Pause again while paused is no key to end it.
    t.typed = {{Kind::pause}, {Kind::pause}, key('x'), key('y')};
    machine().monitor().refresh();
    EXPECT_TRUE(pc::bioskey(1));
    EXPECT_EQ(pc::getch(), 'y');
    EXPECT_FALSE(pc::bioskey(1));
}

TEST(PrintScreen, KeepsWhatTheScreenShowsAndNeverReachesTheProgram)
{
    std::vector<Image> printed;
    std::vector<bool> text;
    ::Setup s;
    s.print_screen = [&](const Picture& p) {
        printed.push_back(image_of(p));
        text.push_back(p.text);
    };
    TestMachine t(std::move(s));
    pc::puts("Thanks");
    t.typed.push_back({Kind::print_screen});
    machine().monitor().refresh();  // the text screen is shown, then the key is seen
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_TRUE(text[0]);
    EXPECT_EQ(printed[0].width, pc::TextScreen::width);
    EXPECT_EQ(printed[0].pixels, t.shown.back().pixels);

    opengraph();
    pc::putpixel(5, 5, 15);
    machine().monitor().refresh();
    // A flip takes effect at the refresh, but its page is seen only from the
    // next: what the screen shows when the key comes is still page 0.
    pc::setactivepage(1);
    pc::putpixel(7, 7, 15);
    t.typed.push_back({Kind::print_screen});
    pc::setvisualpage(1);
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_FALSE(text[1]);
    EXPECT_EQ(printed[1].width, raster::width);
    EXPECT_EQ(printed[1].pixels[5 * 640 + 5], 15);
    EXPECT_EQ(lit(printed[1].pixels), 1);
    EXPECT_FALSE(pc::bioskey(1));
}

TEST(Finish, ADisplayThatClosesWithTheRunHoldsTheLastPictureUntilTheUserMoves)
{
    const struct {
        const char* what;
        std::deque<std::vector<Event>> later;
        bool ended = true;  // the program came to its end
        bool script = false;
        bool closes = true;
        milliseconds waited;
        int prints = 0;
    } table[] = {
        {"nobody moves", {}, true, false, true, milliseconds(3000)},
        {"a key", quiet(3, {{key('x')}}), true, false, true, milliseconds(750)},
        {"a click", quiet(2, {{{Kind::pointer, {}, 10, 10, 1}}}), true, false, true, milliseconds(500)},
        {"the close button", quiet(1, {{{Kind::quit}}}), true, false, true, milliseconds(250)},
        {"a pointer that only moves", quiet(1, {{{Kind::pointer, {}, 10, 10, 0}}}), true, false, true,
         milliseconds(3000)},
        {"Print Screen", quiet(1, {{{Kind::print_screen}}}), true, false, true, milliseconds(3000), 1},
        {"a run that was stopped", {}, false, false, true, milliseconds(0)},
        {"a scripted keyboard", {}, true, true, true, milliseconds(0)},
        {"a display that stays", {}, true, false, false, milliseconds(0)},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        WallTime time;
        int prints = 0;
        ::Setup s;
        s.time = &time;
        s.hold_last_picture = row.closes;
        if (row.script)
            s.script = std::vector<ScriptedKey>{};
        s.print_screen = [&](const Picture&) { ++prints; };
        TestMachine t(std::move(s));
        t.fake->time = &time;
        opengraph();  // no blinking cursor: the waits are the loop's own
        // Each look waits at most a quarter of a second.
        t.fake->later = row.later;
        EXPECT_TRUE(machine().finish(row.ended).empty());
        EXPECT_NEAR(double(t.fake->waited.count()), double(row.waited.count()), 250) << t.fake->waited.count();
        if (row.waited == milliseconds(3000)) {
            EXPECT_EQ(t.fake->waited, row.waited);
        }
        EXPECT_EQ(prints, row.prints);
    }
}

TEST(Cursor, BlinksOnTheTargetEverySixteenRefreshesWhileTheProgramWaits)
{
    struct Frames final : Sink {
        int* count;
        explicit Frames(int* c) : count(c) {}
        void frame(const Picture&, int64_t) override { ++*count; }
    };
    int frames = 0;
    WallTime time;
    ::Setup s;
    s.time = &time;
    s.sinks.push_back(std::make_unique<Frames>(&frames));
    TestMachine t(std::move(s));
    t.fake->time = &time;
    pc::puts("Thanks");
    t.fake->later = quiet(12, {{key('x')}});
    EXPECT_EQ(pc::getch(), 'x');
    // Shown steady, then hidden and shown again every 16 refreshes
    // (228 ms); what is kept of the screen has the cursor, once.
    const double phases = double(t.fake->waited.count()) / 1000 * 70.086 / 16;
    EXPECT_NEAR(double(t.shown.size()), phases, 1) << t.fake->waited.count();
    EXPECT_GE(t.shown.size(), 9u);
    using pc::TextScreen;
    const std::size_t at = (1 * TextScreen::cell_height + TextScreen::cursor_top) * TextScreen::width;
    for (std::size_t i = 0; i < t.shown.size(); ++i) {
        EXPECT_TRUE(t.shown_text[i]);
        EXPECT_EQ(t.shown[i].pixels[at], i % 2 ? 0 : TextScreen::foreground) << i;
    }
    EXPECT_EQ(frames, 1);
}

}  // namespace
