// The first frames of the real vantrel on the built game: its texture pages decode on worker threads
// during the start-up, and the first frame, which uploads them, is pixel for pixel the frame of the same
// game with its pages stored already decoded; so is a frame well after it, once the decodes no page
// took are gone. The start-up's log keeps its lines and order, the uploads after the main loop begins.
#if defined(VANTREL_BUILT_GAME_ASSETS) && defined(VANTREL_EXECUTABLE)
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "gpu/image.h"
#include "support/decoded_pages.h"
#include "support/process_bundle.h"
#include "support/window_close.h"

namespace {

constexpr int64_t FIRST_FRAME_LATER_STEP = 120;

std::string FirstFrame_ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct FirstFrameRun {
    RunResult result;
    std::string first, later;  // the pictured frames' PNG files
    bool pictured = false;
    bool closed = false;
};

// Starts the game with its start-up log on, waits for the pictured frames by their numbers and closes
// its window as a window manager does.
FirstFrameRun FirstFrame_Play(bool decodedPages)
{
    FirstFrameRun run;
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        return run;
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Bundle bundle(VANTREL_EXECUTABLE);
    for (const char* name : {"game.unx", "audiogroup1.dat", "audiogroup2.dat"})
        std::filesystem::copy_file(std::string(VANTREL_BUILT_GAME_ASSETS) + "/" + name, bundle.Asset(name));
    if (decodedPages) {
        std::string file = FirstFrame_ReadFile(bundle.Asset("game.unx"));
        std::vector<uint8_t> raw = GameFile_WithDecodedPages(std::vector<uint8_t>(file.begin(), file.end()));
        std::ofstream(bundle.Asset("game.unx"), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(raw.data()), std::streamsize(raw.size()));
    }
    std::ofstream(bundle.File("alsoft.conf")) << "[general]\ndrivers = wave\n[wave]\nfile = " << bundle.File("out.wav") << "\n";
    bundle.SetEnv("ALSOFT_CONF", bundle.File("alsoft.conf"));
    bundle.SetEnv("VANTREL_FRAME_WAIT", "0");
    bundle.SetEnv("VANTREL_FRAME_SHOTS", "0:" + bundle.File("first.png") + "," + std::to_string(FIRST_FRAME_LATER_STEP) + ":" +
                                             bundle.File("later.png") + "," + std::to_string(FIRST_FRAME_LATER_STEP + 1) + ":" +
                                             bundle.File("after.png"));
    std::vector<unsigned long> own = WindowClose_FindTitled(display, "VANTREL");
    pid_t game = bundle.Start({"-debugoutput", "x"});
    run.pictured = bundle.WaitForFile(game, "after.png");
    Window window = WindowClose_FindNewTitled(display, "VANTREL", own);
    run.closed = window && WindowClose_Send(window);
    if (!run.closed)
        kill(game, SIGKILL);
    XCloseDisplay(display);
    XSetErrorHandler(previous);
    run.result = bundle.Wait(game);
    run.first = FirstFrame_ReadFile(bundle.File("first.png"));
    run.later = FirstFrame_ReadFile(bundle.File("later.png"));
    return run;
}

// A pictured frame's texels; empty when it cannot be read.
std::vector<uint8_t> FirstFrame_Texels(const std::string& png)
{
    int32_t w = 0, h = 0;
    const uint8_t* texels =
        png.empty() ? nullptr : PNG_Decode(reinterpret_cast<const uint8_t*>(png.data()), int64_t(png.size()), &w, &h, false);
    std::vector<uint8_t> out;
    if (texels)
        out.assign(texels, texels + size_t(w) * size_t(h) * 4);
    PNG_FreeDecoded();
    return out;
}

size_t FirstFrame_Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

TEST(FirstFrameProcess, PagesDecodedAheadDrawTheFramesOfPagesStoredDecoded)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    FirstFrameRun png = FirstFrame_Play(false), raw = FirstFrame_Play(true);
    for (const FirstFrameRun* run : {&png, &raw}) {
        SCOPED_TRACE(run == &png ? "PNG pages" : "pages stored decoded");
        ASSERT_TRUE(run->pictured) << run->result.out << run->result.err;
        EXPECT_TRUE(run->closed);
        EXPECT_EQ(run->result.status, 0) << run->result.err;
    }
    std::vector<uint8_t> first = FirstFrame_Texels(png.first);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == FirstFrame_Texels(raw.first)) << "the first frame";
    std::vector<uint8_t> later = FirstFrame_Texels(png.later);
    ASSERT_FALSE(later.empty());
    EXPECT_TRUE(later == FirstFrame_Texels(raw.later)) << "frame " << FIRST_FRAME_LATER_STEP;

    // The pages are uploaded, each once, only as the frames draw them, after the start-up's lines.
    const std::string& out = png.result.out;
    size_t loop = out.find("Entering main loop.\n");
    ASSERT_NE(loop, std::string::npos) << out;
    size_t uploads = FirstFrame_Count(out, "Texture #3 ");
    EXPECT_GE(uploads, 1u) << out;
    EXPECT_LE(uploads, 5u) << "the built game has five pages";
    EXPECT_GT(out.find("Texture #3 "), loop);
    for (const char* line : {"Get Resolution\n", "Create Window\n", "Init Graphics\n", "Do The Work\n",
                             "Finished PrepareGame() \n"})
        EXPECT_LT(out.find(line), loop) << line;
    EXPECT_EQ(out.find("PNG error"), std::string::npos);
    EXPECT_EQ(FirstFrame_Count(raw.result.out, "Texture #3 "), 0u) << "stored decoded, nothing is decoded";
}

} // namespace
#endif
