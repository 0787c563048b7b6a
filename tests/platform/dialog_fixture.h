// A game window whose dialog window is titled uniquely, so xdotool finds it and nothing else: the
// game window's own X name is changed away from the caption. A second client reads pixels back, and a
// watchdog closes a box nobody answers, so a failing test cannot hang the run.
#pragma once
#include <gtest/gtest.h>
// After gtest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/run_state.h"
#include "os/timing.h"
#include "platform/dialog.h"
#include "platform/input_state.h"
#include "platform/platform_setup.h"
#include "platform/window.h"
#include "runner/game_header.h"
#include "runner/process_entry.h"
#include "runner/run_state.h"
#include "runner/window_events.h"
#include "support/xdotool_child.h"

// Sends the window manager's close request for the window from a connection of its own.
inline void DialogFixture_SendClose(Display* client, unsigned long window)
{
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(client, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(client, "WM_DELETE_WINDOW", False));
    XSendEvent(client, window, False, NoEventMask, &e);
    XFlush(client);
}

// Closes the dialog window after the given time unless stopped first; tells whether it had to.
class DialogWatchdog {
public:
    DialogWatchdog(unsigned long window, int seconds)
    {
        m_thread = std::thread([this, window, seconds] {
            std::unique_lock<std::mutex> lock(m_lock);
            if (m_wake.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_stop; }))
                return;
            Display* client = XOpenDisplay(nullptr);
            if (client == nullptr)
                return;
            // Every box of a sequence may be waiting: keep closing until stopped.
            do {
                DialogFixture_SendClose(client, window);
                m_fired = true;
            } while (!m_wake.wait_for(lock, std::chrono::milliseconds(200), [this] { return m_stop; }));
            XCloseDisplay(client);
        });
    }
    ~DialogWatchdog() { Stop(); }
    // True when it had to close a box.
    bool Stop()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

template <class Base>
class DialogFixtureOn : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        static int s_count;
        m_title = "vantrel dialog " + std::to_string(getpid()) + " " + std::to_string(++s_count);
        GameData_NewFormat = false;
        g_GameHeader.infoFlags = 0;
        g_GameHeader.displayName = "dialog game";
        CreateDesktopWindow(800, 600);
        ASSERT_NE(g_Window.display, nullptr);
        ASSERT_NE(Window_GetDialog(), nullptr);
        Window_SetCaption(m_title.c_str());
        XStoreName(g_Window.display, g_Window.window, "dialog game window");
        XSync(g_Window.display, False);
        Runner_DrainWindowEvents();
        IO_Clear();
        g_RunCommand.running = true;
        m_client = XOpenDisplay(nullptr);
        ASSERT_NE(m_client, nullptr);
        XSetWindowAttributes keep = {};
        keep.backing_store = Always;
        XChangeWindowAttributes(m_client, g_Window.dialogWindow, CWBackingStore, &keep);
        XSync(m_client, False);
    }
    void TearDown() override
    {
        if (m_client)
            XCloseDisplay(m_client);
        Window_Destroy();
        IO_Clear();
        g_RunCommand.running = false;
        g_GameHeader.displayName = nullptr;
        Timing_SetSleepFunction(nullptr);
        Base::TearDown();
    }
    static CDialogWindow* Dialog() { return Window_GetDialog(); }
    // xdotool finding this test's box, then the steps.
    std::vector<std::string> Steps(std::initializer_list<std::vector<std::string>> steps) const
    {
        std::vector<std::string> all = XdoTool_FindWindow(m_title);
        for (const auto& step : steps)
            all.insert(all.end(), step.begin(), step.end());
        return all;
    }
    // The steps acting on the dialog window named by its id, for boxes not titled by the caption.
    static std::vector<std::string> OnDialog(std::vector<std::string> steps)
    {
        for (std::string& step : steps)
            if (step == "%1")
                step = std::to_string(g_Window.dialogWindow);
        return steps;
    }
    // Runs call on this thread while xdotool carries out the steps; the watchdog closes the box after
    // 20 s. Fails the test when xdotool failed or the watchdog had to act.
    void WhileXdoTool(const std::vector<std::string>& steps, const std::function<void()>& call)
    {
        // The server has carried out everything asked so far, a previous box's unmap included, before
        // xdotool looks: it must not find the last box still showing under the same title.
        XSync(g_Window.display, False);
        DialogWatchdog watchdog(g_Window.dialogWindow, 20);
        XdoToolChild xdotool(steps);
        ASSERT_TRUE(xdotool.Started());
        call();
        EXPECT_EQ(xdotool.Reap(20000), 0) << "xdotool did not finish its steps";
        EXPECT_FALSE(watchdog.Stop()) << "the box was never answered";
    }
    // Drains the main loop's events until done holds, at most 20,000 times with a 1 ms pause after each
    // (20 s at least; a busy machine, whose drains come slower, gets longer).
    static bool DrainUntil(const std::function<bool()>& done)
    {
        for (int drain = 0; drain < 20000; drain++) {
            if (done())
                return true;
            Runner_DrainWindowEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Runs the steps while the main loop drains, for boxes that do not wait.
    void DrainWhileXdoTool(const std::vector<std::string>& steps)
    {
        XSync(g_Window.display, False);
        XdoToolChild xdotool(steps);
        ASSERT_TRUE(xdotool.Started());
        EXPECT_TRUE(DrainUntil([&] { return xdotool.Finished(); }));
        EXPECT_EQ(xdotool.Reap(0), 0) << "xdotool did not finish its steps";
        XSync(g_Window.display, False);
        Runner_DrainWindowEvents();
    }
    // The pixel at (x, y) of the dialog window as the server shows it, 0xRRGGBB.
    unsigned long PixelAt(int x, int y)
    {
        XSync(g_Window.display, False);
        XImage* image = XGetImage(m_client, g_Window.dialogWindow, x, y, 1, 1, AllPlanes, ZPixmap);
        EXPECT_NE(image, nullptr);
        if (image == nullptr)
            return ~0ul;
        unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }
    // The rectangle's pixels, row by row.
    std::vector<unsigned long> Pixels(int x, int y, unsigned w, unsigned h)
    {
        XSync(g_Window.display, False);
        std::vector<unsigned long> pixels;
        XImage* image = XGetImage(m_client, g_Window.dialogWindow, x, y, w, h, AllPlanes, ZPixmap);
        EXPECT_NE(image, nullptr);
        if (image == nullptr)
            return pixels;
        for (unsigned j = 0; j < h; j++)
            for (unsigned i = 0; i < w; i++)
                pixels.push_back(XGetPixel(image, int(i), int(j)) & 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    }
    bool HasInk(int x, int y, unsigned w, unsigned h)
    {
        for (unsigned long pixel : Pixels(x, y, w, h))
            if (pixel == 0)
                return true;
        return false;
    }
    bool Viewable()
    {
        XSync(g_Window.display, False);
        XWindowAttributes attributes = {};
        XGetWindowAttributes(m_client, g_Window.dialogWindow, &attributes);
        return attributes.map_state == IsViewable;
    }

    std::string m_title;
    Display* m_client = nullptr;
};

using DialogFixture = DialogFixtureOn<::testing::Test>;
