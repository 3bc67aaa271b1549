// The real program, run headless as a user or a script would run it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <cstdlib>
#include <sstream>

#include "images.h"
#include "paths.h"
#include "run.h"

namespace {

const std::string vantrel = VANTREL_BINARY;
const std::string title = "The Vantrel show\ncoded by Velkaris\ne-mail : velkaris@example.org\n";
const std::string failure = "\nBGI Error: Graphics not initialized (use 'initgraph')\n\n";

// What one scene did, read from the trace between initgraph and closegraph.
struct Scene {
    int flips = 0;  // setvisualpage calls: frames
    int points = 0;
    int key_tests = 0;
    std::vector<std::string> lines;
    std::string first(const std::string& call) const
    {
        for (const auto& l : lines)
            if (l.rfind(call + " ", 0) == 0 || l == call)
                return l;
        return "";
    }
};

std::vector<Scene> scenes_of(const std::string& trace)
{
    std::vector<Scene> scenes;
    std::istringstream in(trace);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("initgraph", 0) == 0) {
            scenes.emplace_back();
            inside = true;
        }
        if (!inside)
            continue;
        Scene& s = scenes.back();
        s.lines.push_back(line);
        s.flips += line.rfind("setvisualpage", 0) == 0;
        s.points += line.rfind("putpixel", 0) == 0;
        s.key_tests += line == "bioskey 1";
        if (line == "closegraph")
            inside = false;
    }
    return scenes;
}

struct Traced {
    RunResult result;
    std::string trace;
    std::vector<Scene> scenes;
};

Traced traced_run(std::vector<std::string> args, const std::string& input = "")
{
    std::string dir = temp_dir();
    args.insert(args.begin(), {"--headless", "--trace", dir + "/trace"});
    Traced t;
    t.result = run(vantrel, args, input);
    t.trace = read_file(dir + "/trace");
    t.scenes = scenes_of(t.trace);
    return t;
}

TEST(Run, TitleAndFarewellOnRedirectedOutput)
{
    RunResult r = run(vantrel, {"--headless"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, title + "Thanks\n");  // no control codes in a redirected output
    EXPECT_EQ(r.err, "");
}

TEST(Run, HelpAndVersion)
{
    RunResult help = run(vantrel, {"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--window", "--tty", "--headless", "--fullscreen", "--scale", "--speed", "--keys",
                               "--trace", "--frames", "--record", "--aspect", "-v, --verbose", "-h, --help", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    for (const char* key : {"Alt+Enter", "Pause", "Print Screen"})
        EXPECT_NE(help.out.find(key), std::string::npos) << key;
    EXPECT_EQ(run(vantrel, {"-h"}).out, help.out);
    RunResult version = run(vantrel, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("vantrel ", 0), 0u);
}

TEST(Run, BadInputStopsBeforeAnythingRuns)
{
    std::string dir = temp_dir();
    // Bad options, status 2; outputs that cannot be made, status 1.
    const struct {
        std::vector<std::string> args;
        std::string says;
        int status;
    } table[] = {
        {{"--bogus"}, "vantrel: unknown option '--bogus'", 2},
        {{"--keys"}, "vantrel: option '--keys' needs a value", 2},
        {{"--keys", "3:a,2:b"}, "bad key \"2:b\"", 2},
        {{"--speed", "-1"}, "vantrel: option '--speed' takes a number from 0.01 to 1000", 2},
        {{"--record", "show.png"}, "vantrel: option '--record' takes a file name ending in .gif", 2},
        {{"--headless", "now"}, "vantrel: unexpected operand 'now'", 2},
        {{"--trace", dir + "/no/such/folder/trace"}, "cannot create trace file", 1},
        {{"--frames", dir + "/no/such/folder"}, "cannot write pictures to", 1},
        {{"--frames", "/proc/version"}, "cannot write pictures to", 1},
    };
    for (const auto& row : table) {
        RunResult r = run(vantrel, row.args);
        EXPECT_EQ(r.status, row.status) << row.says;
        EXPECT_EQ(r.out, "") << row.says;
        EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), row.status == 2 ? 2 : 1) << r.err;
    }
}

TEST(Run, GraphicsThatCannotOpenEndTheRunWithTheMessage)
{
    const struct {
        std::vector<std::string> args;
        const char* says;
    } table[] = {
        {{"--window"}, "cannot open graphics"},  // where no display can be reached
        {{"--tty"}, "no terminal to draw in"},   // without a controlling terminal
    };
    for (const auto& row : table) {
        RunResult r = run(vantrel, row.args, "", {"DISPLAY", "WAYLAND_DISPLAY"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, title + failure);
        EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
        // The reason in the display's words, not the service that noticed.
        EXPECT_EQ(r.err.rfind("vantrel: cannot open graphics: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(Run, AnOptionTheDisplayDoesNotUseIsSaidToBeIgnored)
{
    const struct {
        std::vector<std::string> args;
        std::string err;
    } table[] = {
        {{"--fullscreen"}, "vantrel: option '--fullscreen' is ignored by the headless display: only the window uses it\n"},
        {{"--scale=nearest", "--tty-graphics", "kitty", "--fullscreen", "--fullscreen"},
         "vantrel: option '--fullscreen' is ignored by the headless display: only the window uses it\n"
         "vantrel: option '--scale' is ignored by the headless display: only the window uses it\n"
         "vantrel: option '--tty-graphics' is ignored by the headless display: only the terminal uses it\n"},
        {{"-v"}, "vantrel: option '--verbose' is ignored by the headless display: only the terminal uses it\n"},
        {{"--speed", "2", "--aspect", "square"}, ""},
    };
    for (const auto& row : table) {
        std::vector<std::string> args = {"--headless", "--keys", "0:a,0:b,0:c,0:d,0:e"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const RunResult r = run(vantrel, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(r.out, title + "Thanks\n");
    }
}

TEST(Run, TraceShowsEveryCallInOrder)
{
    Traced t = traced_run({});
    ASSERT_EQ(t.result.status, 0);
    EXPECT_EQ(t.trace.rfind("clrscr\nputs The Vantrel show\nputs coded by Velkaris\n"
                            "puts e-mail : velkaris@example.org\ngetch\ninitgraph 9 1\nsetcolor 15\n"
                            "circle 100 100 50\nsetactivepage 0\nsetvisualpage 1\nsetfillstyle 1 0\n"
                            "bar 0 0 639 349\n",
                            0),
              0u);
    EXPECT_TRUE(t.trace.ends_with("getch\nclosegraph\nclrscr\nputs Thanks\n"));
}

TEST(Scenes, LeftToRunEachDrawsAllItsFrames)
{
    Traced t = traced_run({});
    ASSERT_EQ(t.result.status, 0);
    ASSERT_EQ(t.scenes.size(), 4u);
    EXPECT_EQ(t.scenes[0].flips, 180);
    EXPECT_EQ(t.scenes[1].flips, 361);
    EXPECT_EQ(t.scenes[2].flips, 0);
    EXPECT_EQ(t.scenes[2].points, 198135);
    EXPECT_EQ(t.scenes[2].key_tests, 198135);
    EXPECT_EQ(t.scenes[3].flips, 90);
    EXPECT_EQ(t.scenes[3].points, 90 * 1331);
    // Each scene ends with its wait for a key and closes graphics.
    for (const auto& s : t.scenes) {
        ASSERT_GE(s.lines.size(), 2u);
        EXPECT_EQ(s.lines[s.lines.size() - 2], "getch");
        EXPECT_EQ(s.lines.back(), "closegraph");
    }
}

TEST(Scenes, PixelsWhereTheGeometrySaysTheyAre)
{
    Traced t = traced_run({});
    ASSERT_EQ(t.scenes.size(), 4u);
    // The pole of the sphere, first point of every pass.
    EXPECT_EQ(t.scenes[2].first("putpixel"), "putpixel 320 271 15");
    // The lattice's first frame, seen from (0, 0, 3): the corner (-2, -2, -2)
    // at depth 5 lands 20 pixels left of and 20 below the centre.
    EXPECT_EQ(t.scenes[3].first("putpixel"), "putpixel 300 195 15");
    // The page counter carries across scenes: 541 flips, so the lattice
    // starts on page 1 and shows page 0.
    EXPECT_EQ(t.scenes[3].first("setactivepage"), "setactivepage 1");
    EXPECT_EQ(t.scenes[3].first("setvisualpage"), "setvisualpage 0");
    EXPECT_EQ(t.scenes[0].first("setactivepage"), "setactivepage 0");
    EXPECT_EQ(t.scenes[0].first("setvisualpage"), "setvisualpage 1");
}

// Every pixel coordinate the run hands to the graphics services, pinned: a
// change of arithmetic in the scenes or the pipeline that moves one pixel
// shows here.
TEST(Scenes, EveryPixelOfTheRunIsPinned)
{
    Traced t = traced_run({});
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : t.trace) {
        h ^= c;
        h *= 1099511628211ull;
    }
    EXPECT_EQ(t.trace.size(), 8468848u);
    EXPECT_EQ(h, 0x1f3a5ffe2023d0feull) << std::hex << h;
}

TEST(Scenes, KeysEndScenesAsThePcDid)
{
    const struct {
        const char* why;
        std::string keys;
        std::array<int, 4> passes;  // frames, or points of the sphere
    } table[] = {
        {"one key ends the scene after its first frame; the next runs on", "0:a,0:b", {1, 361, 198135, 90}},
        {"typed-ahead keys end one scene each after its first pass", "0:a,0:b,0:c,0:d,0:e", {1, 1, 1, 1}},
        {"an arrow's scan code is the next scene's key: it runs to its end and closes at once",
         "0:a,0:Up,1000:z", {1, 361, 1000 - 362, 90}},
        {"when another key ends that scene, its getch takes the scan code and the key ends the next",
         "0:a,0:Up,5:b", {1, 4, 1, 90}},
        {"keys beyond the fifteen of the buffer are lost", "0:a,0:b,0:c,0:d,0:e,0:f,0:g,0:h,0:i,0:j,0:k,0:l,0:m,0:n,0:o,0:p,0:q",
         {1, 1, 1, 1}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.why);
        Traced t = traced_run({"--keys", row.keys});
        ASSERT_EQ(t.result.status, 0);
        ASSERT_EQ(t.scenes.size(), 4u);
        EXPECT_EQ(t.scenes[0].flips, row.passes[0]);
        EXPECT_EQ(t.scenes[1].flips, row.passes[1]);
        EXPECT_EQ(t.scenes[2].points, row.passes[2]);
        EXPECT_EQ(t.scenes[3].flips, row.passes[3]);
    }
}

TEST(Scenes, StandardInputIsReadAtTheWaitsWhileTheKeyTestWatchesTheKeyboard)
{
    // Redirected input feeds the title page and the ends of scenes, and ends
    // no scene: every scene runs its full length.
    Traced t = traced_run({}, "abcdef");
    ASSERT_EQ(t.result.status, 0);
    ASSERT_EQ(t.scenes.size(), 4u);
    EXPECT_EQ(t.scenes[0].flips, 180);
    EXPECT_EQ(t.scenes[3].flips, 90);
}

// The parts of the show's trace: its title page up to the key that leaves
// it, each scene from initgraph to closegraph, and the farewell.
struct ShowTrace {
    std::string title, farewell;
    std::vector<std::string> scenes;
};

ShowTrace parts_of(const std::string& trace)
{
    ShowTrace t;
    const std::size_t key = trace.find("getch\n") + 6;
    t.title = trace.substr(0, key);
    std::size_t at = key;
    for (std::size_t end; (end = trace.find("closegraph\n", at)) != std::string::npos; at = end + 11)
        t.scenes.push_back(trace.substr(at, end + 11 - at));
    t.farewell = trace.substr(at);
    return t;
}

// The show played from scene `from` on, in `rounds` rounds; `at_title`: it
// ends on a title page nobody can leave.
std::string show_from(const ShowTrace& full, int from, int rounds, bool at_title)
{
    std::string s;
    for (int i = 0; i < rounds; ++i) {
        s += full.title;
        for (int n = from; n <= 4; ++n)
            s += full.scenes[std::size_t(n) - 1];
        s += full.farewell;
    }
    return at_title ? s + full.title : s;
}

TEST(Show, SceneAndLoopPlayTheFullShowsScenes)
{
    const Traced full = traced_run({});
    ASSERT_EQ(full.result.status, 0);
    const ShowTrace parts = parts_of(full.trace);
    ASSERT_EQ(parts.scenes.size(), 4u);
    ASSERT_EQ(parts.farewell, "clrscr\nputs Thanks\n");
    const struct {
        std::vector<std::string> args;
        int from;
        bool looped;  // played again to a title page that nobody leaves
    } table[] = {
        {{"--scene", "1"}, 1, false},
        {{"--scene", "2"}, 2, false},
        // The pages flip on as after the scenes left out: the trace is the
        // full show's from that scene on, page for page.
        {{"--scene=3"}, 3, false},
        {{"--scene", "4"}, 4, false},
        {{"--loop"}, 1, true},
        {{"--loop", "--scene", "3"}, 3, true},
        {{"--loop", "--scene", "4"}, 4, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.args[0] + " " + row.args.back());
        const Traced t = traced_run(row.args);
        ASSERT_EQ(t.result.status, 0);
        EXPECT_EQ(t.result.out, title + (row.looped ? "Thanks\n" + title : "Thanks\n"));
        EXPECT_TRUE(t.trace == show_from(parts, row.from, 1, row.looped));
    }
}

TEST(Show, ALoopPlaysTheWholeShowAgainWhileKeysCome)
{
    // The keys typed ahead end the first round's scenes after a pass each;
    // the last leaves the second title page, and that round plays in full.
    const Traced t = traced_run({"--loop", "--keys", "0:a,0:b,0:c,0:d,0:e,0:f"});
    ASSERT_EQ(t.result.status, 0);
    EXPECT_EQ(t.result.out, title + "Thanks\n" + title + "Thanks\n" + title);
    ASSERT_EQ(t.scenes.size(), 8u);
    const int flips[] = {1, 1, 0, 1, 180, 361, 0, 90};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(t.scenes[i].flips, flips[i]) << "scene " << i;
    EXPECT_EQ(t.scenes[2].points, 1);
    EXPECT_EQ(t.scenes[6].points, 198135);

    // Kept as it was shown, round after round: the pictures' refreshes go on
    // from one round to the next, and the film is whole.
    const std::string dir = temp_dir();
    ASSERT_EQ(run(vantrel, {"--headless", "--loop", "--keys", "0:a,0:b,0:c,0:d,0:e,0:f", "--frames", dir + "/f",
                            "--record", dir + "/film.gif"})
                  .status,
              0);
    const std::vector<std::string> pictures = frames_in(dir + "/f");
    ASSERT_GT(pictures.size(), 1000u);  // the second round in full
    for (std::size_t i = 1; i < pictures.size(); ++i)
        ASSERT_LT(std::stoll(pictures[i - 1].substr(dir.size() + 3)), std::stoll(pictures[i].substr(dir.size() + 3)));
    const std::string film = read_file(dir + "/film.gif");
    EXPECT_EQ(film.substr(0, 6), "GIF89a");
    EXPECT_TRUE(film.ends_with(";"));
}

// The refresh a picture of --frames was shown at, from its name.
int64_t refresh_of(const std::string& path)
{
    return std::stoll(path.substr(path.rfind('/') + 1));
}

// The list beside the pictures: each file with how long it stayed.
struct Listed {
    std::string file;
    double seconds;
};

std::vector<Listed> list_of(const std::string& dir)
{
    std::istringstream in(read_file(dir + "/frames.ffconcat"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "ffconcat version 1.0");
    std::vector<Listed> list;
    while (std::getline(in, line)) {
        if (line.rfind("file '", 0) == 0 && line.back() == '\'')
            list.push_back({dir + "/" + line.substr(6, line.size() - 7), -1});
        else if (line.rfind("duration ", 0) == 0 && !list.empty())
            list.back().seconds = std::stod(line.substr(9));
        else if (line.rfind("option framerate ", 0) == 0)
            continue;
        else
            ADD_FAILURE() << "not a line of the list: " << line;
    }
    // The concat demuxer gives the last file no time of its own: it is
    // listed once more.
    if (list.size() >= 2 && list.back().seconds < 0 && list.back().file == list[list.size() - 2].file)
        list.pop_back();
    else
        ADD_FAILURE() << "the last picture is not listed twice";
    return list;
}

TEST(Frames, NamedByTheirRefreshAndListedWithHowLongEachStayed)
{
    const struct {
        std::vector<std::string> args;
        double pace;  // refreshes a second
    } table[] = {
        {{}, 70.086},
        {{"--speed", "2"}, 2 * 70.086},
        {{"--keys", "0:a,0:b,0:c,0:d,0:e"}, 70.086},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.args.empty() ? "the show" : row.args[1]);
        const std::string dir = temp_dir();
        std::vector<std::string> args = {"--headless", "--frames", dir};
        args.insert(args.end(), row.args.begin(), row.args.end());
        ASSERT_EQ(run(vantrel, args).status, 0);
        const std::vector<std::string> pictures = frames_in(dir);
        const std::vector<Listed> list = list_of(dir);
        ASSERT_EQ(list.size(), pictures.size());
        ASSERT_GE(list.size(), 3u);
        EXPECT_EQ(refresh_of(pictures[0]), 1);  // the title page, at the first refresh
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].file, pictures[i]);
            if (i + 1 < list.size()) {
                EXPECT_NEAR(list[i].seconds, double(refresh_of(pictures[i + 1]) - refresh_of(pictures[i])) / row.pace,
                            1e-6);
            }
        }
        // The farewell stays a second at the end, as in the recording.
        EXPECT_NEAR(list.back().seconds, 1, 1e-6);
    }
}


TEST(Frames, FfmpegMakesAFilmOfThemWithTheRunsTiming)
{
    const std::string ffprobe = on_path("ffprobe");
    if (ffprobe.empty())
        GTEST_SKIP() << "needs ffmpeg: scripts/deps.sh --tests";
    const std::string dir = temp_dir();
    ASSERT_EQ(run(vantrel, {"--headless", "--keys", "0:a,0:b,0:c,0:d,0:e", "--frames", dir + "/f"}).status, 0);
    // Each picture at the time the run showed it, as the concat demuxer
    // plays them (the last once more, to give it its time).
    RunResult r = run(ffprobe, {"-v", "error", "-safe", "0", "-f", "concat", "-i", dir + "/f/frames.ffconcat",
                                "-show_entries", "packet=pts_time", "-of", "csv=p=0"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream times(r.out);
    double at = 0;
    std::string line;
    for (const Listed& l : list_of(dir + "/f")) {
        ASSERT_TRUE(std::getline(times, line)) << r.out;
        EXPECT_NEAR(std::stod(line), at, 1e-4) << l.file;
        at += l.seconds;
    }
    ASSERT_TRUE(std::getline(times, line)) << r.out;
    EXPECT_FALSE(std::getline(times, line)) << r.out;
}

TEST(Frames, TheScenesPicturesAreTheFullShowsAtTheirTimes)
{
    const std::string full_dir = temp_dir();
    ASSERT_EQ(run(vantrel, {"--headless", "--frames", full_dir}).status, 0);
    const std::vector<std::string> full = frames_in(full_dir);
    ASSERT_EQ(full.size(), 1054u);
    // Where each scene's pictures begin among the full show's, after the title.
    const std::size_t scene_starts[] = {1, 181, 542, 963};
    // The refreshes that each held picture stayed: title and scenes' ends a
    // second of wait and the refresh it was shown at.
    EXPECT_EQ(refresh_of(full[1]) - refresh_of(full[0]), 71);
    EXPECT_EQ(refresh_of(full[181]) - refresh_of(full[180]), 71);
    for (int scene = 1; scene <= 4; ++scene) {
        SCOPED_TRACE(scene);
        const std::string dir = temp_dir();
        ASSERT_EQ(run(vantrel, {"--headless", "--scene", std::to_string(scene), "--frames", dir}).status, 0);
        const std::vector<std::string> part = frames_in(dir);
        const std::size_t from = scene_starts[scene - 1];
        ASSERT_EQ(part.size(), 1 + full.size() - from);
        EXPECT_EQ(read_file(part[0]), read_file(full[0]));
        // Each picture is the full show's, shown as long after the title.
        const int64_t shift = refresh_of(full[from]) - refresh_of(part[1]);
        for (std::size_t i = 1; i < part.size(); ++i) {
            ASSERT_EQ(read_file(part[i]), read_file(full[from + i - 1])) << part[i];
            ASSERT_EQ(refresh_of(part[i]) + shift, refresh_of(full[from + i - 1]));
        }
        EXPECT_EQ(refresh_of(part[1]) - refresh_of(part[0]), 71);
    }
}

TEST(Frames, OnePictureForEachRefreshThatChangedIt)
{
    std::string dir = temp_dir();
    RunResult r = run(vantrel, {"--headless", "--frames", dir});
    ASSERT_EQ(r.status, 0);
    // The title; the first scene's circle, the empty page first flipped to,
    // 178 frames and the last shown one at its wait, less one frame that
    // looks like the one before it (180); the second scene's 360 shown flips
    // and the one at its wait, its cleared page being the empty one its first
    // flip shows (361); 420 refreshes of the sphere building up and the
    // finished sphere (421); the lattice's cleared page, which its first flip
    // keeps on screen, 88 flips and its wait (90); the farewell.
    const std::vector<std::string> pictures = frames_in(dir);
    EXPECT_EQ(pictures.size(), 1 + 180 + 361 + 421 + 90 + 1);
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(read_file(pictures[0]).substr(1, 3), "PNG");
}

TEST(Frames, AWaitOnAQuietPipeShowsWhatWasDrawn)
{
    // The title page is on the screen while the program waits for a key
    // from a pipe that stays quiet, as it was on the PC.
    std::string dir = temp_dir();
    RunResult r = run("/bin/bash", {"-c", R"(
        mkfifo "$1/keys" || exit 1
        "$0" --headless --frames "$1/frames" < "$1/keys" > /dev/null & exec 3> "$1/keys"
        for _ in $(seq 500); do [[ -e $1/frames/000001.png ]] && break; sleep 0.01; done
        [[ -e $1/frames/000001.png ]] || echo "no picture while waiting"
        exec 3>&-; wait)", vantrel, dir});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST(Frames, AKeyDuringTheFirstFrameShowsNoneOfTheScene)
{
    std::string dir = temp_dir();
    // Each scene ends after its first pass; none of their frames is shown,
    // and the title goes as soon as it came: the first scene's circle, then
    // empty pages and the text screen, empty but for its cursor (the lines
    // went to the pipe).
    RunResult r = run(vantrel, {"--headless", "--keys", "0:a,0:b,0:c,0:d,0:e", "--frames", dir});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(frames_in(dir).size(), 3u);
}

TEST(Frames, AFolderWithPicturesOfAnEarlierRunIsRefused)
{
    std::string dir = temp_dir();
    ASSERT_EQ(run(vantrel, {"--headless", "--keys", "0:a,0:b,0:c,0:d,0:e", "--frames", dir}).status, 0);
    RunResult again = run(vantrel, {"--headless", "--frames", dir});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("holds the pictures of an earlier run"), std::string::npos) << again.err;
    EXPECT_EQ(frames_in(dir).size(), 3u);
    // The list alone is an earlier run's too.
    const std::string listed = temp_dir();
    std::ofstream(listed + "/frames.ffconcat") << "ffconcat version 1.0\n";
    EXPECT_EQ(run(vantrel, {"--headless", "--frames", listed}).status, 1);
}

TEST(Frames, WhatCouldNotBeKeptIsSaidAndFailsTheRun)
{
    // Files of at most 2 KB: the pictures of the sphere are larger, and the
    // first of them fails as on a full disk. No broken picture stays.
    std::string dir = temp_dir();
    RunResult frames = run("/bin/bash", {"-c", "ulimit -f 2; exec \"$0\" --headless --frames \"$1\"",
                                         vantrel, dir + "/frames"});
    EXPECT_EQ(frames.status, 1);
    const std::string says = "cannot write " + dir + "/frames/";
    const std::size_t at = frames.err.find(says);
    ASSERT_NE(at, std::string::npos) << frames.err;
    const std::string failed = dir + "/frames/" + frames.err.substr(at + says.size(), 10);
    // Nothing after the failure, nor the failed one.
    const std::vector<std::string> kept = frames_in(dir + "/frames");
    ASSERT_FALSE(kept.empty());
    EXPECT_LT(refresh_of(kept.back()), refresh_of(failed));
    EXPECT_NE(frames.err.find("File too large"), std::string::npos) << frames.err;

    RunResult trace = run(vantrel, {"--headless", "--trace", "/dev/full"});
    EXPECT_EQ(trace.status, 1);
    EXPECT_NE(trace.err.find("cannot write trace /dev/full"), std::string::npos) << trace.err;
}

// The file-size limit cuts every output as a full disk does: a write error,
// said, with status 1 (the kernel's SIGXFSZ that comes with it ends nothing).
TEST(Outputs, AWriteCutByTheFileSizeLimitIsAWriteError)
{
    const struct {
        const char* option;
        const char* name;
        const char* says;
    } table[] = {
        {"--trace", "trace", "cannot write trace "},
        {"--trace-points", "points", "cannot write the points' trace "},
        {"--record", "film.gif", " is incomplete: File too large"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.option);
        const std::string path = temp_dir() + "/" + row.name;
        RunResult r = run("/bin/bash", {"-c", "ulimit -f 100; exec \"$0\" --headless \"$1\" \"$2\"", vantrel,
                                        row.option, path});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// The smallest rectangle around what is not black.
struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
Box lit(const Image& p)
{
    Box b;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (!(colour_at(p, x, y) == raster::Rgb{0, 0, 0})) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

TEST(Recording, EveryFrameIsThePictureTheRunShowedThen)
{
    const std::string gifsicle = on_path("gifsicle");
    if (gifsicle.empty())
        GTEST_SKIP() << "needs gifsicle: scripts/deps.sh --tests";
    for (const std::string aspect : {"square", "4:3"}) {
        SCOPED_TRACE(aspect);
        const std::string dir = temp_dir(), film = dir + "/film.gif";
        // Standard output on the screen, so that the title and the farewell
        // are in the pictures; the waits for keys end at once, on the closed
        // input.
        RunResult r = run("/bin/sh",
                          {"-c",
                           "exec \"$0\" --headless --aspect \"$2\" --frames \"$1/frames\" --record \"$1/film.gif\" "
                           "</dev/null >/dev/null",
                           vantrel, dir, aspect});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // gifsicle reads it, and finds it loops forever.
        RunResult info = run(gifsicle, {"--info", film});
        EXPECT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find("loop forever"), std::string::npos);

        // White, black and (at 4:3) their greys; light grey for the text
        // screen and (at 4:3) its greys, blended across both axes of its
        // 720 × 400; a number for "unchanged".
        const int colours = aspect == "square" ? 4 : 128;
        // From the title on: its refresh and a second of wait, then each
        // scene's refreshes and its wait of one refresh and a second, and the
        // farewell held a second more. The scenes change the picture at every
        // refresh: 180 and 361 flips, 198,135 points at 471 a refresh, 90 flips.
        const int64_t refreshes = 71 + (180 + 71) + (361 + 71) + (198135 / 471 + 71) + (90 + 71);
        const double expected = double(refreshes) / 70.086 * 100 + 100;
        // Each frame is one of the run's pictures, in the order they came;
        // the frames that last about a second are the title, the last picture
        // of each scene and the farewell.
        const int held_at[] = {1, 181, 542, 963, 1053, 1054};
        std::vector<int> held;
        int picture = 1;
        std::size_t frame = 0;
        bool lost = false;
        Image png;
        const std::vector<std::string> pictures = frames_in(dir + "/frames");
        ASSERT_EQ(pictures.size(), 1054u);
        const Decoded played = read_gif(film, [&](const Decoded::Frame& f, const Image& screen) {
            const std::size_t i = frame++;
            if (lost)
                return;
            auto load = [&](int n) {
                png = in_the_middle(read_png(pictures[std::size_t(n) - 1]).value_or(Image{}), screen.width,
                                    screen.height);
            };
            if (i == 0)
                load(picture);
            while (!(screen == png) && picture < 1054)
                load(++picture);
            lost = !(screen == png);
            EXPECT_FALSE(lost) << "frame " << i << " is no picture of the run after " << picture;
            if (f.delay >= 90)
                held.push_back(picture);
            else  // a picture that changed at every refresh, in frames a browser keeps
                EXPECT_TRUE(f.delay == 2 || f.delay == 3) << "frame " << i << ": " << f.delay;
        });
        ASSERT_FALSE(lost);
        EXPECT_EQ(played.table, colours);
        EXPECT_EQ(picture, 1054);
        EXPECT_EQ(held, std::vector<int>(std::begin(held_at), std::end(held_at)));
        EXPECT_NEAR(played.total(), expected, expected * 0.01);
        EXPECT_LT(played.frames.size(), 1054u);  // fewer frames than pictures: quick ones merged

        // The title really is on the first picture.
        EXPECT_GE(lit(read_png(pictures[0]).value_or(Image{})).right, 0);
        // The first scene's circle, seen as the monitor showed it: round at
        // 4:3, flattened in the page's own pixels (350 rows for 480).
        const Box circle = lit(read_png(pictures[1]).value_or(Image{}));
        const int across = circle.right - circle.left + 1, down = circle.bottom - circle.top + 1;
        EXPECT_EQ(across, 101);
        if (aspect == "4:3")
            EXPECT_NEAR(down, across, 1);
        else
            EXPECT_NEAR(down, across * 350 / 480, 1);
    }
}

// The whole show's film, byte for byte: its pictures are pinned by the
// scenes' tests, and this pins what the recording makes of them (which
// pictures become frames, their rectangles and form, the colours' numbers,
// the coding), so that a change meant only to make the film faster or
// plainer is seen to make the same film.
TEST(Recording, TheWholeShowsFilmIsTheSameByteForByte)
{
    struct Pinned {
        std::string aspect;
        std::size_t bytes;
        uint64_t digest;  // FNV-1a of the file
    };
    for (const Pinned& pinned : {Pinned{"4:3", 828310, 0xbdf75cf43a8dba3dull},
                                 Pinned{"square", 371595, 0x43ef5ba72b9b6f82ull}}) {
        SCOPED_TRACE(pinned.aspect);
        const std::string dir = temp_dir();
        RunResult r = run("/bin/sh",
                          {"-c", "exec \"$0\" --headless --aspect \"$2\" --record \"$1/film.gif\" </dev/null >/dev/null",
                           vantrel, dir, pinned.aspect});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string film = read_file(dir + "/film.gif");
        uint64_t digest = 14695981039346656037ull;
        for (const char c : film) {
            digest ^= uint8_t(c);
            digest *= 1099511628211ull;
        }
        EXPECT_EQ(film.size(), pinned.bytes);
        EXPECT_EQ(digest, pinned.digest) << std::hex << digest;
    }
}

TEST(Recording, AFailedWriteIsReportedAtTheEnd)
{
    // A full disk, under a name that ends as a recording's must.
    const std::string full = temp_dir() + "/full.gif";
    ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
    RunResult r = run(vantrel, {"--headless", "--record", full});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, title + "Thanks\n");
    EXPECT_EQ(r.err, "vantrel: the recording " + full + " is incomplete: No space left on device\n");
}

}  // namespace
