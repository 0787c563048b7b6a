// The contact-sheet game the builder writes, run by the vantrel executable under the X server: each chosen
// frame appears in the window as the art stage drew it (its opaque pixels exactly, within 2 per channel, the
// rest blended over the grey), at its origin, with grey just beyond its box.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "built_art.h"
#include "gamebuild/contact_game.h"
#include "support/child_start.h"
#include "support/temp_dir.h"
#include "support/window_close.h"

namespace {

const char kMesaDriver[] = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so";

int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The top-level window of that title, or 0.
Window FindWindow(Display* display, const std::string& title)
{
    Window root, parent, *children = nullptr, found = 0;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count && found == 0; i++) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name != nullptr) {
            if (title == name)
                found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// The window's pixels as 0xRRGGBB, rows from the top; empty when it cannot be read.
std::vector<uint32_t> Grab(Display* display, Window window, int w, int h)
{
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    pixels.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            pixels[size_t(y) * size_t(w) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu;
    XDestroyImage(image);
    return pixels;
}

// A sprite's origin as the game's manifest declares it ("sprite N name size=WxH origin=X,Y ...").
bool ManifestOrigin(int sprite, int& x, int& y)
{
    std::istringstream manifest(ReadWholeFile(VANTREL_GAME_DATA_DIR "/game.manifest"));
    const std::string head = "sprite " + std::to_string(sprite) + " ";
    for (std::string line; std::getline(manifest, line);) {
        if (line.compare(0, head.size(), head) != 0)
            continue;
        const size_t at = line.find(" origin=");
        return at != std::string::npos && std::sscanf(line.c_str() + at, " origin=%d,%d", &x, &y) == 2;
    }
    return false;
}

int Channel(uint32_t rgb, int c)
{
    return int((rgb >> (16 - 8 * c)) & 0xFF);
}

class ContactSheetWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(art.Load(VANTREL_BUILT_STAGES "/art")) << "the art stage's pages cannot be read";
        ASSERT_TRUE(std::filesystem::exists(VANTREL_BUILT_STAGES "/contact/game.unx"));
    }
    BuiltArt art;
};

} // namespace

TEST_F(ContactSheetWindow, EveryChosenFrameIsDrawnAtItsOriginOnGrey)
{
    namespace fs = std::filesystem;
    TempDir dir;
    // A title of seven characters unique to this run, in place of the game's name.
    std::string title = std::to_string(100000 + getpid() % 100000);
    title = "CS" + title.substr(title.size() - 5);
    fs::copy_file(VANTREL_EXECUTABLE, dir.File("vantrel"));
    fs::create_directories(dir.File("assets"));
    fs::create_directories(dir.File("home"));
    std::string game = ReadWholeFile(VANTREL_BUILT_STAGES "/contact/game.unx");
    const std::string name("\x07\0\0\0VANTREL\0", 12);
    const size_t at = game.find(name);
    ASSERT_NE(at, std::string::npos) << "the contact game names the game as VANTREL";
    game.replace(at + 4, 7, title);
    std::ofstream(dir.File("assets/game.unx"), std::ios::binary) << game;
    std::ofstream(dir.File("alsoft.conf")) << "[general]\ndrivers=wave\n[wave]\nfile=" << dir.File("out.wav") << "\n";

    const std::string exe = dir.File("vantrel");
    ChildStart child;
    child.args = {exe};
    child.set = {{"HOME", dir.File("home")}, {"ALSOFT_CONF", dir.File("alsoft.conf")}};
    if (access(kMesaDriver, R_OK) == 0)
        child.set.emplace_back("LD_PRELOAD", kMesaDriver);
    child.out = child.err = dir.File("out.txt");
    child.directory = "/";
    pid_t pid = ChildStart_Run(child);
    ASSERT_GT(pid, 0);

    // The window once a frame shows: grey in its corner and the first element's centre drawn.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    constexpr int W = 1024, H = 768;
    std::vector<uint32_t> window;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Window found = FindWindow(display, title)) {
            window = Grab(display, found, W, H);
            const ContactElement& e = CONTACT_ELEMENTS[0];
            if (!window.empty() && window[0] == CONTACT_GREY && window[size_t(e.y) * W + size_t(e.x)] != CONTACT_GREY) {
                // Read until two reads a moment apart agree, so nothing is caught half drawn on a busy
                // machine.
                for (int settle = 0; settle < 20; settle++) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    std::vector<uint32_t> again = Grab(display, found, W, H);
                    bool same = again == window;
                    window = std::move(again);
                    if (same)
                        break;
                }
                break;
            }
        }
        window.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    XCloseDisplay(display);
    XSetErrorHandler(previous);
    const bool closed = WindowClose_Titled(title);
    int status = 0;
    for (int wait = 0; wait < 1500 && waitpid(pid, &status, WNOHANG) == 0; wait++)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_EQ(window.size(), size_t(W) * H) << "no frame shown\n" << ReadWholeFile(dir.File("out.txt"));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadWholeFile(dir.File("out.txt"));

    auto pixel = [&](int x, int y) { return window[size_t(y) * W + size_t(x)]; };
    auto grey = [&](int x, int y) {
        for (int c = 0; c < 3; c++)
            if (std::abs(Channel(pixel(x, y), c) - 0x80) > 2)
                return false;
        return true;
    };
    for (const ContactElement& e : CONTACT_ELEMENTS) {
        SCOPED_TRACE("sprite " + std::to_string(e.sprite) + " frame " + std::to_string(e.frame));
        ASSERT_TRUE(art.frames.count(e.sprite) && size_t(e.frame) < art.frames[e.sprite].size());
        ASSERT_TRUE(art.boxes.count(e.sprite));
        const Frame& f = art.frames[e.sprite][size_t(e.frame)];
        const std::vector<int>& box = art.boxes[e.sprite];
        int ox = -1, oy = -1;
        ASSERT_TRUE(ManifestOrigin(e.sprite, ox, oy));
        const int left = e.x - ox, top = e.y - oy;
        // Every pixel of the frame over the room's grey: opaque ones as the frame holds them, the others
        // blended as alpha blending makes them.
        int drawn = 0, wrong = 0;
        for (int y = 0; y < f.h; y++)
            for (int x = 0; x < f.w; x++) {
                const uint8_t* source = art.Pixel(f, x, y);
                drawn += source[3] != 0;
                const uint32_t shown = pixel(left + x, top + y);
                for (int c = 0; c < 3; c++) {
                    const double want = (source[c] * source[3] + 0x80 * (255 - source[3])) / 255.0;
                    if (std::abs(Channel(shown, c) - want) > 2.5) {
                        if (wrong++ == 0)
                            ADD_FAILURE() << "at (" << x << ", " << y << ") the frame holds " << int(source[0]) << ","
                                          << int(source[1]) << "," << int(source[2]) << "," << int(source[3])
                                          << ", the window " << std::hex << shown;
                        break;
                    }
                }
            }
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(wrong, 0) << "of " << f.w * f.h << " pixels";
        // One pixel beyond the box, all round, the room's grey shows.
        int notGrey = 0;
        for (int x = box[0] - 1; x <= box[2] + 1; x++)
            notGrey += !grey(left + x, top + box[1] - 1) + !grey(left + x, top + box[3] + 1);
        for (int y = box[1]; y <= box[3]; y++)
            notGrey += !grey(left + box[0] - 1, top + y) + !grey(left + box[2] + 1, top + y);
        EXPECT_EQ(notGrey, 0);
    }
}
