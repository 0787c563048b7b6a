// The opening fight end to end: the real vantrel with the built game and a fresh home, played from a
// recorded input file of Space presses, reaches the play room, and its picture of a chosen frame shows
// the experience numbers in red.
#if defined(VANTREL_BUILT_GAME_ASSETS) && defined(VANTREL_EXECUTABLE)
#include "game_numbers.h"
#include "built_game_fixture.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "gpu/image.h"
#include "support/process_bundle.h"
#include "support/window_close.h"

namespace {


std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A frame the executable pictured (VANTREL_FRAME_SHOTS) as 0xRRGGBB pixels, rows top first; empty when
// the file is missing or unreadable.
struct Capture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Capture ReadShot(const std::string& file)
{
    Capture c;
    std::string png = ReadFile(file);
    int32_t width = -1, height = -1;
    const uint8_t* texels =
        png.empty() ? nullptr
                    : PNG_Decode(reinterpret_cast<const uint8_t*>(png.data()), int64_t(png.size()), &width, &height, false);
    if (texels && width > 0 && height > 0) {
        c.width = width;
        c.height = height;
        c.pixels.resize(size_t(width) * size_t(height));
        for (size_t i = 0; i < c.pixels.size(); i++)
            c.pixels[i] = uint32_t(texels[4 * i]) << 16 | uint32_t(texels[4 * i + 1]) << 8 | texels[4 * i + 2];
    }
    PNG_FreeDecoded();
    return c;
}

struct Box {
    int count = 0, left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// The pixels of [x0, x1) x [y0, y1) that pass the test, with their bounding box.
template <class Test>
Box Within(const Capture& c, int x0, int y0, int x1, int y1, Test test)
{
    Box box;
    for (int y = std::max(y0, 0); y < std::min(y1, c.height); y++)
        for (int x = std::max(x0, 0); x < std::min(x1, c.width); x++)
            if (test(c.At(x, y))) {
                box.count++;
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// The numbers' red, also where the screen effect's colour separation and the glyphs' edges let some
// of the background through.
bool Reddish(uint32_t p)
{
    int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
    return r >= 120 && r >= 2 * std::max(g, b);
}
bool Bright(uint32_t p)
{
    return (p >> 16 & 255) > 170 && (p >> 8 & 255) > 170 && (p & 255) > 170;
}

// The frame pictured: the last press lands by frame 150 and the play room shows from between frames 160
// and 200; a hundred frames on, its bar stands (the playback is the same every run, so the frame number
// is too). Every further frame costs the sanitized game as much as its start.
constexpr int64_t SHOWN_STEP = 300;

TEST(ShipProcess, TheOpeningFightWonWithSpaceLeadsToThePlayRoomWithRedExperienceNumbersOnTheBar)
{
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        GTEST_SKIP() << "needs an X display";
    // Other programs' windows may vanish while they are looked at: their errors are not this test's.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Bundle bundle(VANTREL_EXECUTABLE);
    for (const char* name : {"game.unx", "audiogroup1.dat", "audiogroup2.dat"})
        std::filesystem::copy_file(std::string(VANTREL_BUILT_GAME_ASSETS) + "/" + name, bundle.Asset(name));
    // The sound library writes a wave file rather than look for a device.
    std::ofstream(bundle.File("alsoft.conf"))
        << "[general]\ndrivers = wave\n[wave]\nfile = " << bundle.File("out.wav") << "\n";
    bundle.SetEnv("ALSOFT_CONF", bundle.File("alsoft.conf"));
    // The frame after the pictured one marks that picture as whole.
    bundle.SetEnv("VANTREL_FRAME_SHOTS", std::to_string(SHOWN_STEP) + ":" + bundle.File("shown.png") + "," +
                                             std::to_string(SHOWN_STEP + 1) + ":" + bundle.File("after.png"));
    bundle.SetEnv("VANTREL_FRAME_WAIT", "0");

    // A fresh home holds no save: the game opens in the opening room, whose enemy has 15 hit points and
    // whose ship hits for 1. Fifteen presses, each its own press and release, then nothing.
    std::vector<GamePlaybackFrame> frames(60);
    for (int press = 0; press < 15; press++) {
        GamePlaybackFrame down;
        down.keysDown = down.keysPressed = {KEY_SPACE};
        frames.push_back(down);
        GamePlaybackFrame up;
        up.keysReleased = {KEY_SPACE};
        frames.push_back(up);
        frames.resize(frames.size() + 4);
    }
    std::vector<uint8_t> records = GameHarness_PlaybackRecords(frames);
    std::ofstream(bundle.File("input.rec"), std::ios::binary)
        .write(reinterpret_cast<const char*>(records.data()), std::streamsize(records.size()));

    std::vector<unsigned long> own = WindowClose_FindTitled(display, "VANTREL");
    pid_t game = bundle.Start({"-playback", bundle.File("input.rec")});
    ASSERT_GT(game, 0);
    // Waits for the frame by its number: however slowly the machine runs, the picture is of that frame.
    bool pictured = bundle.WaitForFile(game, "after.png");
    Window window = WindowClose_FindNewTitled(display, "VANTREL", own);
    // Closed as a window manager closes it.
    if (!window || !WindowClose_Send(window))
        kill(game, SIGKILL);
    XCloseDisplay(display);
    XSetErrorHandler(previous);
    RunResult r = bundle.Wait(game);
    ASSERT_TRUE(pictured) << "the game ended before frame " << SHOWN_STEP << "\n" << r.out << r.err;
    EXPECT_NE(window, 0u) << "no window titled VANTREL";
    EXPECT_EQ(r.status, 0) << r.err;
    Capture shown = ReadShot(bundle.File("shown.png"));
    ASSERT_GE(shown.width, 1024);
    ASSERT_GE(shown.height, 768);
    // The play room: the sidebar's light panel, where the opening room shows its starfield.
    EXPECT_GT(Within(shown, 100, 75, 200, 100, Bright).count, 2000) << "the play room is shown";
    // The numbers start at x 54, over the experience bar (48..260); left of the bar the sidebar's strip
    // holds no red (the play field's stars, beyond it, take a red fringe from the screen effect).
    Box numbers = Within(shown, 48, 312, 260, 340, Reddish);
    EXPECT_GT(numbers.count, 30) << "red numbers from (54, 315)";
    EXPECT_GE(numbers.left, 52);
    EXPECT_LE(numbers.left, 57);
    EXPECT_GE(numbers.top, 312);
    EXPECT_LE(numbers.bottom, 335);
    EXPECT_EQ(Within(shown, 0, 300, 48, 345, Reddish).count, 0);
}

} // namespace
#endif
