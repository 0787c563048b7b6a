// The menu end to end: the real vantrel with the built game in a scratch bundle, played from a
// recorded input file with the sound library writing a wave file.
#if defined(VANTREL_BUILT_GAME_ASSETS) && defined(VANTREL_EXECUTABLE)
#include "game_numbers.h"
#include "built_game_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>

#include <chrono>
#include <thread>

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

// Six empty frames, then one with the key pressed (and held), then one with it released.
void Tap(std::vector<GamePlaybackFrame>& frames, int32_t key)
{
    GameHarness_Tap(frames, key, 6);
}

// The menu's keys read the shop's pause, which the shop's own Create sets.
bool ShopSetsItsPause()
{
    struct Probe : BuiltGameTest {
        void TestBody() override {}
    } probe;
    if (!probe.Start())
        return false;
    BuiltGameTest::Builtin("room_goto", {Real(7)});
    probe.m_game.Step();
    CInstance* shop = GameHarness::FirstInstanceOf(41);
    bool set = shop && Take(probe.m_game.InstanceVariable(shop, "pause")) == "0";
    probe.m_game.Stop();
    return set;
}

TEST(MenuProcess, AMenuSessionSavesTheVolumesAndEnds)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(ShopSetsItsPause()) << "the shop's Create sets its pause, which the menu's keys read";
    Bundle bundle(VANTREL_EXECUTABLE);
    for (const char* name : {"game.unx", "audiogroup1.dat", "audiogroup2.dat"})
        std::filesystem::copy_file(std::string(VANTREL_BUILT_GAME_ASSETS) + "/" + name, bundle.Asset(name));
    // A game at level 2 opens in the play room.
    std::string saveDir = bundle.File("home/.config/VANTREL");
    std::filesystem::create_directories(saveDir);
    std::ofstream(saveDir + "/qor_save.sav") << "[Base Stats]\nPlvl=\"2.000000\"\n";

    std::string wave = bundle.File("out.wav");
    std::ofstream(bundle.File("alsoft.conf"))
        << "[general]\ndrivers = wave\nfrequency = 48000\nchannels = stereo\nsample-type = int16\nhrtf = false\n"
           "output-limiter = false\n[wave]\nfile = "
        << wave << "\n";
    bundle.SetEnv("ALSOFT_CONF", bundle.File("alsoft.conf"));

    // D opens the menu; Down twice and Enter raise the effects; Up three times reaches Exit Game.
    std::vector<GamePlaybackFrame> frames(90);
    Tap(frames, KEY_D);
    Tap(frames, KEY_DOWN);
    Tap(frames, KEY_DOWN);
    Tap(frames, KEY_ENTER);
    for (int i = 0; i < 3; i++)
        Tap(frames, KEY_UP);
    Tap(frames, KEY_ENTER);
    std::vector<uint8_t> records = GameHarness_PlaybackRecords(frames);
    std::ofstream(bundle.File("input.rec"), std::ios::binary)
        .write(reinterpret_cast<const char*>(records.data()), std::streamsize(records.size()));

    RunResult r = bundle.Run({"-playback", bundle.File("input.rec")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string save = ReadFile(saveDir + "/qor_save.sav");
    EXPECT_EQ(IniValue(save, "Options", "SFX_Volume"), "\"0.600000\"") << save;
    EXPECT_EQ(IniValue(save, "Options", "Music_Volume"), "\"0.500000\"") << save;
    EXPECT_EQ(IniValue(save, "Base Stats", "Plvl"), "\"2.000000\"") << save;
    ASSERT_FALSE(BuiltGameTest::BankIsSilent("audiogroup1.dat")) << "the game build refuses silent pieces";
    EXPECT_GT(BuiltGameTest::WavePeak(wave, 0), 1000) << "the menu's sounds are heard";
}

// Counts the full-screen requests for `window` that reached this connection (which selected the root
// window's substructure events) and takes them off its queue. With `wait`, reads until one arrives, up
// to a minute: the bound only ends a run whose executable never asks.
int FullScreenRequests(Display* display, Window window, bool wait)
{
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XSync(display, False);
    int requests = 0;
    for (int polls = 0; polls < 600; polls++) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.window == window && event.xclient.message_type == state &&
                (Atom(event.xclient.data.l[1]) == fullscreen || Atom(event.xclient.data.l[2]) == fullscreen))
                requests++;
        }
        if (!wait || requests > 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return requests;
}

// F11 is the runtime's own full-screen key, switched on by the game data's header flag.
TEST(MenuProcess, F11AsksTheWindowManagerForFullScreenOnce)
{
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        GTEST_SKIP() << "needs an X display";
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        GTEST_SKIP() << "the X server has no XTest";
    }
    // Other programs' windows may vanish while they are looked at: their errors are not this test's.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Bundle bundle(VANTREL_EXECUTABLE);
    for (const char* name : {"game.unx", "audiogroup1.dat", "audiogroup2.dat"})
        std::filesystem::copy_file(std::string(VANTREL_BUILT_GAME_ASSETS) + "/" + name, bundle.Asset(name));
    // The picture of a frame well into the main loop marks that start-up is over and events are pumped.
    constexpr int RUNNING_STEP = 30;
    bundle.SetEnv("VANTREL_FRAME_SHOTS", std::to_string(RUNNING_STEP) + ":" + bundle.File("running.png"));
    // Every request the executable sends from its first moment on reaches this connection: the executable
    // syncs after each, so by a pictured frame all it asked before is queued here.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    // This process may hold game windows of its own from earlier tests.
    std::vector<unsigned long> own = WindowClose_FindTitled(display, "VANTREL");
    pid_t game = bundle.Start({"-noaudio"});
    ASSERT_GT(game, 0);
    // Waits for the frame by its number, however slowly the machine runs.
    bundle.WaitForFile(game, "running.png");
    Window window = WindowClose_FindNewTitled(display, "VANTREL", own);
    int before = -1, after = -1;
    if (window) {
        before = FullScreenRequests(display, window, false);
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), attributes.width / 2, attributes.height / 2,
                              &x, &y, &child);
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, 0);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        KeyCode f11 = XKeysymToKeycode(display, XK_F11);
        XTestFakeKeyEvent(display, f11, True, 0);
        XTestFakeKeyEvent(display, f11, False, 30);
        XSync(display, False);
        after = FullScreenRequests(display, window, true);
    }
    // Closed as a window manager closes it; the close comes after the key, so a second request, if the
    // key asked twice, is sent before the executable ends.
    if (!window || !WindowClose_Send(window))
        kill(game, SIGKILL);
    RunResult r = bundle.Wait(game);
    if (window)
        after += FullScreenRequests(display, window, false);
    XCloseDisplay(display);
    XSetErrorHandler(previous);
    ASSERT_NE(window, 0u) << "no window titled VANTREL\n" << r.out << r.err;
    EXPECT_EQ(before, 0) << "nothing asked before the key";
    EXPECT_EQ(after, 1);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

} // namespace
#endif
