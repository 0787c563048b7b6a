// The opening fight end to end: the real vantrel with the built game and a fresh home, played from a
// recorded input file of Space presses, reaches the play room, and a capture of its window by xwd shows
// the experience numbers in red.
#if defined(VANTREL_BUILT_GAME_ASSETS) && defined(VANTREL_EXECUTABLE)
#include "built_game_fixture.h"

#include <X11/XWDFile.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "support/process_bundle.h"
#include "support/window_close.h"

namespace {

constexpr int32_t KEY_SPACE = 32;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program on PATH, "" when there is none.
std::string OnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0)
            return dir + "/" + name;
    return "";
}

// A window's picture as xwd writes it, turned into 0xRRGGBB pixels, rows top first.
struct Capture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

uint32_t BigEndian(const std::string& data, size_t at)
{
    return uint32_t(uint8_t(data[at])) << 24 | uint32_t(uint8_t(data[at + 1])) << 16 |
           uint32_t(uint8_t(data[at + 2])) << 8 | uint32_t(uint8_t(data[at + 3]));
}

// Reads a 32-bit true-colour dump (the X server's 24-bit depth); an empty capture for anything else.
Capture ReadXwd(const std::string& data)
{
    Capture c;
    if (data.size() < sz_XWDheader)
        return c;
    auto field = [&](int index) { return BigEndian(data, size_t(index) * 4); };
    // Fields in XWDFileHeader order: header_size 0, file_version 1, pixmap_format 2, pixmap_depth 3,
    // pixmap_width 4, pixmap_height 5, byte_order 7, bits_per_pixel 11, bytes_per_line 12,
    // red/green/blue masks 14-16, ncolors 19.
    uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7), bits = field(11),
             stride = field(12), redMask = field(14), greenMask = field(15), blueMask = field(16), colours = field(19);
    if (field(1) != XWD_FILE_VERSION || field(2) != ZPixmap || bits != 32 || width == 0 || height == 0 ||
        width > 8192 || height > 8192 || stride < width * 4)
        return c;
    size_t start = size_t(headerSize) + size_t(colours) * sz_XWDColor;
    if (data.size() < start + size_t(stride) * height)
        return c;
    auto shift = [](uint32_t mask) {
        int s = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            s++;
        }
        return s;
    };
    c.width = int(width);
    c.height = int(height);
    c.pixels.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            size_t at = start + size_t(y) * stride + size_t(x) * 4;
            uint32_t word = 0;
            for (int i = 0; i < 4; i++) {
                uint32_t byte = uint8_t(data[at + size_t(i)]);
                word |= byteOrder == LSBFirst ? byte << (8 * i) : byte << (8 * (3 - i));
            }
            uint32_t r = (word & redMask) >> shift(redMask), g = (word & greenMask) >> shift(greenMask),
                     b = (word & blueMask) >> shift(blueMask);
            c.pixels[size_t(y) * width + x] = (r & 255) << 16 | (g & 255) << 8 | (b & 255);
        }
    return c;
}

// `xwd` of one window into a file, read back.
Capture CaptureWindow(const std::string& xwd, Window window, const std::string& file)
{
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    std::string command = "'" + xwd + "' -silent -id " + id + " -out '" + file + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return {};
    return ReadXwd(ReadFile(file));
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

// The play room is on screen once the sidebar's light panel is: the opening room is starfield there.
bool ShowsPlayRoom(const Capture& c)
{
    return c.width >= 1024 && c.height >= 768 && Within(c, 100, 75, 200, 100, Bright).count > 2000;
}

TEST(ShipProcess, TheOpeningFightWonWithSpaceLeadsToThePlayRoomWithRedExperienceNumbersOnTheBar)
{
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        GTEST_SKIP() << "needs an X display";
    std::string xwd = OnPath("xwd");
    if (xwd.empty()) {
        XCloseDisplay(display);
        GTEST_SKIP() << "xwd (x11-apps) is not installed: scripts/deps installs it";
    }
    // Other programs' windows may vanish while they are looked at: their errors are not this test's.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Bundle bundle(VANTREL_EXECUTABLE);
    for (const char* name : {"game.unx", "audiogroup1.dat", "audiogroup2.dat"})
        std::filesystem::copy_file(std::string(VANTREL_BUILT_GAME_ASSETS) + "/" + name, bundle.Asset(name));
    // The sound library writes a wave file rather than look for a device.
    std::ofstream(bundle.File("alsoft.conf"))
        << "[general]\ndrivers = wave\n[wave]\nfile = " << bundle.File("out.wav") << "\n";
    bundle.SetEnv("ALSOFT_CONF", bundle.File("alsoft.conf"));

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
    Window window = 0;
    Capture shown;
    bool reached = false;
    for (int wait = 0; wait < 240 && !reached; wait++) {
        if (!window)
            for (unsigned long candidate : WindowClose_FindTitled(display, "VANTREL")) {
                XWindowAttributes attributes;
                if (std::find(own.begin(), own.end(), candidate) == own.end() &&
                    XGetWindowAttributes(display, candidate, &attributes) && attributes.map_state == IsViewable)
                    window = candidate;
            }
        if (window)
            reached = ShowsPlayRoom(CaptureWindow(xwd, window, bundle.File("poll.xwd")));
        if (!reached)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    if (reached) {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        shown = CaptureWindow(xwd, window, bundle.File("play.xwd"));
    }
    // Closed as a window manager closes it.
    if (!window || !WindowClose_Send(window))
        kill(game, SIGKILL);
    XCloseDisplay(display);
    XSetErrorHandler(previous);
    RunResult r = bundle.Wait(game);
    ASSERT_NE(window, 0u) << "no window titled VANTREL\n" << r.out << r.err;
    ASSERT_TRUE(reached) << "the play room never showed\n" << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_GE(shown.width, 1024);
    ASSERT_GE(shown.height, 768);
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
