// Explore mode as a user or a script runs it: the real program, headless,
// its keyboard a script, keeping pictures, a film and traces.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "images.h"
#include "run.h"

namespace {

const std::string vantrel = VANTREL_BINARY;

// The graphics page of a picture: explore mode's has its panel beside it.
std::vector<uint8_t> page(const Photo& picture)
{
    std::vector<uint8_t> p;
    for (int y = 0; y < std::min(picture.height, 350); ++y)
        p.insert(p.end(), picture.at(0, y), picture.at(0, y) + std::size_t(std::min(picture.width, 640)) * 3);
    return p;
}

// A script that presses these keys one after another, one a picture.
std::string script(const std::vector<std::string>& keys)
{
    std::string s;
    for (std::size_t i = 0; i < keys.size(); ++i)
        s += (i ? "," : "") + std::to_string(i + 1) + ":" + keys[i];
    return s;
}

std::vector<std::string> times(int n, const std::string& key) { return std::vector<std::string>(std::size_t(n), key); }

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the panel said last on a line that begins with `start`, from the trace.
std::string panel_said(const std::string& trace, const std::string& start)
{
    std::istringstream in(trace);
    std::string line, said;
    while (std::getline(in, line))
        if (line.rfind("panel_text ", 0) == 0) {
            // panel_text COLUMN ROW COLOUR TEXT
            std::istringstream words(line);
            std::string name, column, row, colour;
            words >> name >> column >> row >> colour;
            std::string text;
            std::getline(words, text);
            if (text.size() > 1 && text.substr(1).rfind(start, 0) == 0)
                said = text.substr(1);
        }
    return said;
}

TEST(ExploreRun, AtAScenesOwnEyeThePictureIsTheShowsFrame)
{
    // The show's pictures, and explore mode's at frames of each scene: the
    // sixth frame of the spiral (corners behind the eye; 1 goes there from
    // the first view), the circling eye at i = 90, the sphere, and the
    // lattice at i = 40 (points behind the eye), with what is behind the eye
    // in the show's own colour (B).
    const std::string show = temp_dir(), explored = temp_dir();
    ASSERT_EQ(run(vantrel, {"--headless", "--aspect", "square", "--frames", show}).status, 0);
    const auto keys = std::vector<std::string>{"1", "B"} + times(5, ".") + std::vector<std::string>{"2"} + times(90, ".") +
                      std::vector<std::string>{"3", "4"} + times(40, ".");
    RunResult r =
        run(vantrel, {"--headless", "--explore", "--keys", script(keys), "--aspect", "square", "--frames", explored});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");

    const auto shown = frames_in(show), seen = frames_in(explored);
    ASSERT_EQ(seen.size(), 1 + keys.size() + 1);  // the start, a picture a key, the text screen at the end
    std::vector<std::vector<uint8_t>> show_pages;
    for (const auto& path : shown)
        show_pages.push_back(page(read_photo(path).value_or(Photo{})));
    for (std::size_t at : {std::size_t(2 + 6), std::size_t(2 + 6 + 1 + 90), std::size_t(2 + 6 + 1 + 90 + 1),
                           std::size_t(2 + 6 + 1 + 90 + 2 + 40)}) {
        SCOPED_TRACE(seen[at - 1]);
        const Photo picture = read_photo(seen[at - 1]).value_or(Photo{});
        EXPECT_EQ(picture.width, 1280);
        EXPECT_EQ(picture.height, 350);
        EXPECT_NE(std::find(show_pages.begin(), show_pages.end(), page(picture)), show_pages.end())
            << "no picture of the show is this one";
    }
}

TEST(ExploreRun, AScriptedSessionPlaysStepsAndKeepsItsFilmAndTraces)
{
    const std::string dir = temp_dir();
    // The circled pyramid's path played until the 51st key test, two steps
    // back (a comma cannot be scripted: < is the same key) and a vertex picked; then the lattice, turned and nearer and back.
    // Each key comes as it is due or, while nothing plays, at once.
    RunResult r = run(vantrel, {"--headless", "--explore", "--keys",
                                "1:2,2:Space,51:Space,52:<,53:<,54:Tab,55:4,56:Left,57:Left,58:Up,59:PgUp,60:-",
                                "--trace", dir + "/trace", "--trace-points", dir + "/points", "--record",
                                dir + "/film.gif"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string trace = read_file(dir + "/trace");

    // Playing moves a frame a picture, a key test each: from the frame at
    // i = 0, shown again at the third test, to i = 48 at the 51st. Then
    // two steps back.
    std::istringstream in(trace);
    std::string line;
    std::vector<std::string> frames;
    while (std::getline(in, line))
        if (line.rfind("panel_text 0 1 ", 0) == 0)
            frames.push_back(line.substr(line.find("frame")));
    ASSERT_FALSE(frames.empty());
    EXPECT_NE(std::find(frames.begin(), frames.end(), "frame 49 of 361, i = 48"), frames.end());
    EXPECT_EQ(std::find(frames.begin(), frames.end(), "frame 50 of 361, i = 49"), frames.end());
    EXPECT_NE(std::find(frames.begin(), frames.end(), "frame 47 of 361, i = 46"), frames.end());
    EXPECT_EQ(panel_said(trace, "vertex"), "vertex 1 of 6");
    // The lattice, from its start (3, 0, 0): twice Left, once Up, a step nearer and one back.
    EXPECT_EQ(panel_said(trace, "frame"), "frame 1 of 90, i = 0");
    EXPECT_NE(trace.find("panel_text 26 4 15  10\n"), std::string::npos) << "theta 10";
    EXPECT_EQ(trace.find("panel_text 46 4 15 -5\n"), std::string::npos) << "phi stays within 0 .. 180";
    EXPECT_NE(trace.find("panel_text 6 4 15  3\n"), std::string::npos) << "rho back at 3";

    // The points' trace starts with the first scene's pyramid, seen from
    // outside (rho 40, theta 30, phi 60).
    const std::string points = read_file(dir + "/points");
    EXPECT_EQ(points.rfind("eye v11 -0.5 v12 -0.43301266 v13 -0.75 v21 0.8660254 ", 0), 0u) << points.substr(0, 200);
    EXPECT_NE(points.find("\nmoveto world 20 0 25 eye "), std::string::npos);

    // The film is of explore mode's picture, the panel beside the page:
    // two 4:3 screens side by side.
    const std::string film = read_file(dir + "/film.gif");
    ASSERT_GT(film.size(), 10u);
    EXPECT_EQ(film.substr(0, 6), "GIF89a");
    EXPECT_EQ(uint8_t(film[6]) | uint8_t(film[7]) << 8, 1280);
    EXPECT_EQ(uint8_t(film[8]) | uint8_t(film[9]) << 8, 480);
}

TEST(ExploreRun, WithNobodyToTypeItEndsAtOnce)
{
    // No script, standard input not a terminal: a headless run has no keyboard.
    RunResult r = run(vantrel, {"--headless", "--explore"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST(ExploreRun, TheShowsPointsTraceHasALineForEveryPoint)
{
    const std::string dir = temp_dir();
    RunResult r = run(vantrel, {"--headless", "--trace-points", dir + "/points"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(dir + "/points");
    std::string line;
    int eyes = 0, points = 0;
    std::string first_point;
    while (std::getline(in, line)) {
        if (line.rfind("eye ", 0) == 0)
            ++eyes;
        else if (++points == 1)
            first_point = line;
    }
    EXPECT_EQ(eyes, 180 + 361 + 1 + 90);
    EXPECT_EQ(points, 180 * 10 + 361 * 12 + 198135 + 90 * 1331);
    // coeff(1, 2, 3): the corner (20, 0, 25) lies behind the eye.
    EXPECT_EQ(first_point.rfind("moveto world 20 0 25 eye ", 0), 0u) << first_point;

    RunResult refused = run(vantrel, {"--headless", "--trace-points", dir + "/no/such/folder"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("cannot create the points' trace"), std::string::npos) << refused.err;
}

}  // namespace
