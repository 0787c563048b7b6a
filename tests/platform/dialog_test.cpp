// The message and error boxes in the dialog window under Xvfb: answers from queued pointer events and
// the close request, the pumping of modal boxes, drawing read back from the server, label wrapping,
// and the font fallback down to dialogs disabled.
#include <gtest/gtest.h>
// After gtest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "data/async_post.h"
#include "net/net_setup.h"
#include "os/timing.h"
#include "platform/dialog.h"
#include "platform/dialog_builtins.h"
#include "platform/input_query.h"
#include "platform/input_state.h"
#include "platform/window.h"
#include "runner/game_header.h"
#include "runner/process_entry.h"
#include "runner/run_state.h"
#include "runner/window_events.h"
#include "platform/window_dialog.h"
#include "platform/platform_setup.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

// The dialog asks Xlib for its fonts through this one; a test can make the server seem to lack some.
static std::vector<std::string> s_fontsAsked;
static std::vector<std::string> s_fontsMissing;

XFontStruct* XLoadQueryFont(Display* display, const char* name)
{
    s_fontsAsked.push_back(name);
    for (const std::string& missing : s_fontsMissing)
        if (missing == name)
            return nullptr;
    using Load = XFontStruct* (*)(Display*, const char*);
    static Load real = reinterpret_cast<Load>(dlsym(RTLD_NEXT, "XLoadQueryFont"));
    return real(display, name);
}

namespace {

std::vector<int> s_answers;
int s_idlePasses;

// The pump sleeps a little on every pass that found no event. Should a box never answer, ending the
// game after a while ends the pump, and the running flag tells the test.
int CountIdlePass(unsigned microseconds)
{
    if (++s_idlePasses >= 200)
        g_RunCommand.running = false;
    return usleep(microseconds);
}

void RecordAnswer(int result)
{
    s_answers.push_back(result);
}

struct Point {
    int x, y;
};

// A game window of 800 x 600 puts the 480 x 240 dialog window wholly on the 1280 x 1024 screen, where a
// second client can read its pixels back.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_fontsAsked.clear();
        s_answers.clear();
        g_GameHeader.infoFlags = 0;
        g_GameHeader.displayName = "dialog game";
        CreateDesktopWindow(800, 600);
        ASSERT_NE(g_Window.display, nullptr);
        ASSERT_NE(Window_GetDialog(), nullptr);
        XSync(g_Window.display, False);
        Runner_DrainWindowEvents();
        IO_Clear();
        g_RunCommand.running = true;
        m_client = XOpenDisplay(nullptr);
        ASSERT_NE(m_client, nullptr);
        // Other tests' windows on the same server may cover the dialog: the server keeps what is drawn
        // under them, so reading the window back gives the dialog's own pixels.
        XSetWindowAttributes keep = {};
        keep.backing_store = Always;
        XChangeWindowAttributes(m_client, g_Window.dialogWindow, CWBackingStore, &keep);
        XSync(m_client, False);
        s_idlePasses = 0;
        Timing_SetSleepFunction(CountIdlePass);
    }
    void TearDown() override
    {
        if (m_client)
            XCloseDisplay(m_client);
        Window_Destroy();
        IO_Clear();
        g_RunCommand.running = false;
        g_GameHeader.displayName = nullptr;
        s_fontsMissing.clear();
        Timing_SetSleepFunction(nullptr);
    }
    static CDialogWindow* Dialog() { return Window_GetDialog(); }
    // Queues the events (first one first) ahead of whatever the server sends.
    static void Queue(std::vector<XEvent> events)
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            XPutBackEvent(g_Window.display, &*it);
    }
    static XEvent Pointer(int type, Point at, unsigned long window = g_Window.dialogWindow)
    {
        XEvent e = {};
        e.type = type;
        e.xany.display = g_Window.display;
        e.xany.window = window;
        if (type == MotionNotify) {
            e.xmotion.x = at.x;
            e.xmotion.y = at.y;
        } else {
            e.xbutton.button = 1;
            e.xbutton.x = at.x;
            e.xbutton.y = at.y;
        }
        return e;
    }
    static std::vector<XEvent> Click(Point at) { return {Pointer(ButtonPress, at), Pointer(ButtonRelease, at)}; }
    static XEvent Close(unsigned long window)
    {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.display = g_Window.display;
        e.xclient.window = window;
        e.xclient.message_type = g_Window.protocolsAtom;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(g_Window.deleteAtom);
        return e;
    }
    static std::vector<XEvent> Join(std::initializer_list<std::vector<XEvent>> parts)
    {
        std::vector<XEvent> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }
    XWindowAttributes DialogAttributes()
    {
        XSync(g_Window.display, False);
        XWindowAttributes attributes = {};
        EXPECT_TRUE(XGetWindowAttributes(m_client, g_Window.dialogWindow, &attributes));
        return attributes;
    }
    std::string DialogTitle()
    {
        XSync(g_Window.display, False);
        char* name = nullptr;
        std::string text = XFetchName(m_client, g_Window.dialogWindow, &name) && name ? name : "(none)";
        if (name)
            XFree(name);
        return text;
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
    // Whether any pixel of the rectangle of the dialog window is black.
    bool HasInk(int x, int y, unsigned w, unsigned h)
    {
        XSync(g_Window.display, False);
        XImage* image = XGetImage(m_client, g_Window.dialogWindow, x, y, w, h, AllPlanes, ZPixmap);
        EXPECT_NE(image, nullptr);
        if (image == nullptr)
            return false;
        bool ink = false;
        for (unsigned j = 0; j < h && !ink; j++)
            for (unsigned i = 0; i < w && !ink; i++)
                ink = (XGetPixel(image, int(i), int(j)) & 0xFFFFFF) == 0;
        XDestroyImage(image);
        return ink;
    }
    // Lets the server's map and exposure of the shown box reach the dialog.
    static void DrainUntilDrawn()
    {
        for (int i = 0; i < 50; i++) {
            XSync(g_Window.display, False);
            Runner_DrainWindowEvents();
            XWindowAttributes attributes = {};
            XGetWindowAttributes(g_Window.display, g_Window.dialogWindow, &attributes);
            if (attributes.map_state == IsViewable && i >= 2)
                return;
        }
    }
    Display* m_client = nullptr;
};

// Message box 480 x 240: "OK" at (190, 190). Error box 800 x 640: "Abort" at (30, 590), "Ignore" at (150, 590).
const Point kOk = {240, 210};
const Point kAbort = {80, 610};
const Point kIgnore = {200, 610};
const Point kNowhere = {600, 300};

TEST_F(DialogTest, ShowMessageWaitsForOkAndTitlesWithTheKeptCaption)
{
    Window_SetCaption("kept caption");
    Queue(Click(kOk));
    testing::internal::CaptureStdout();
    ShowMessage("hello there");
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("ShowMessage:"), std::string::npos);
    EXPECT_TRUE(g_RunCommand.running) << "the box never answered OK";
    EXPECT_FALSE(Dialog()->visible);
    EXPECT_EQ(DialogAttributes().map_state, IsUnmapped);
    EXPECT_EQ(DialogTitle(), "kept caption");
}

TEST_F(DialogTest, ErrorBoxAnswersWithTheButtonPressedAndReleasedOnIt)
{
    struct Case {
        const char* name;
        bool ignoreAllowed;
        std::vector<XEvent> events;
        std::vector<int> answers;
    };
    const Case cases[] = {
        {"Abort, and nothing more from a hidden box", true, Join({Click(kAbort), Click(kIgnore)}), {1}},
        {"Ignore", true, Click(kIgnore), {0}},
        {"no Ignore button without ignoring", false, Join({Click(kIgnore), Click(kAbort)}), {1}},
        {"released outside", true, Join({{Pointer(ButtonPress, kAbort), Pointer(ButtonRelease, kNowhere)}, Click(kIgnore)}), {0}},
        {"released outside, then over the button without a new press", true,
            Join({{Pointer(ButtonPress, kAbort), Pointer(ButtonRelease, kNowhere), Pointer(ButtonRelease, kAbort)},
                Click(kIgnore)}),
            {0}},
        {"moved off and back before the release", true,
            Join({{Pointer(ButtonPress, kAbort), Pointer(MotionNotify, kNowhere), Pointer(MotionNotify, kAbort),
                     Pointer(ButtonRelease, kAbort)},
                Click(kIgnore)}),
            {0}},
    };
    for (const Case& c : cases) {
        s_answers.clear();
        Queue(c.events);
        Dialog_ShowError(Dialog(), "the error text", RecordAnswer, c.ignoreAllowed);
        EXPECT_TRUE(g_RunCommand.running) << c.name;
        EXPECT_EQ(s_answers, c.answers) << c.name;
        EXPECT_FALSE(Dialog()->visible) << c.name;
        g_RunCommand.running = true;
        XSync(g_Window.display, True); // what the case left behind
    }
    XWindowAttributes attributes = DialogAttributes();
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 640);
    EXPECT_EQ(DialogTitle(), "Code Error...");
    XSizeHints hints = {};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(m_client, g_Window.dialogWindow, &hints, &supplied));
    EXPECT_EQ(hints.min_width, 800);
    EXPECT_EQ(hints.max_height, 640);
}

TEST_F(DialogTest, ErrorFormStopsOnAbortAndGoesOnAfterIgnore)
{
    struct Case {
        std::vector<XEvent> events;
        bool ignoreAllowed;
        bool stop;
    };
    const Case cases[] = {
        {Click(kAbort), true, true},
        {Click(kIgnore), true, false},
        {{Close(g_Window.dialogWindow)}, true, false}, // the window manager's close answers 0
        {Click(kAbort), false, true},
    };
    for (const Case& c : cases) {
        Queue(c.events);
        g_ErrorForm.text = "FATAL ERROR in something";
        g_ErrorForm.ignoreAllowed = c.ignoreAllowed;
        EXPECT_EQ(ErrorForm_Show(&g_ErrorForm), c.stop);
        EXPECT_TRUE(g_RunCommand.running);
        XSync(g_Window.display, True);
    }
    g_ErrorForm.text = nullptr;
}

TEST_F(DialogTest, WindowManagerCloseAnswersZeroOnce)
{
    testing::internal::CaptureStdout();
    // The second request reaches a box already hidden and must not answer again.
    Queue({Close(g_Window.dialogWindow), Close(g_Window.dialogWindow)});
    Dialog_ShowMessage(Dialog(), "t", "text", RecordAnswer, true);
    EXPECT_TRUE(g_RunCommand.running);
    Runner_DrainWindowEvents();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(s_answers, std::vector<int>{0});
    EXPECT_NE(out.find("Dialog Window closed\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Dialog Window closed\n"), out.rfind("Dialog Window closed\n"));
}

TEST_F(DialogTest, ClosingTheGameWindowEndsTheModalPump)
{
    testing::internal::CaptureStdout();
    Queue({Close(g_Window.window)});
    EXPECT_FALSE(Dialog_ShowMessage(Dialog(), "t", "text", RecordAnswer, true)) << "left unanswered";
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(g_RunCommand.running);
    EXPECT_NE(out.find("Window closed\n"), std::string::npos);
    EXPECT_TRUE(s_answers.empty());
}

// Outside the game and its splash nothing could wait for a modal box: none is put up, ShowMessage keeps
// its text in the log and the error form stops the game.
TEST_F(DialogTest, NoModalBoxWhileNothingRuns)
{
    g_RunCommand.running = false;
    EXPECT_FALSE(Dialog_ShowMessage(Dialog(), "t", "text", RecordAnswer, true));
    testing::internal::CaptureStdout();
    ShowMessage("Failed to define the constants.");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ShowMessage: Failed to define the constants.\n");
    g_ErrorForm.text = "error";
    g_ErrorForm.ignoreAllowed = true;
    EXPECT_TRUE(ErrorForm_Show(&g_ErrorForm));
    g_ErrorForm.text = nullptr;
    EXPECT_FALSE(Dialog()->visible);
    EXPECT_TRUE(s_answers.empty());
    XWindowAttributes attributes = DialogAttributes();
    EXPECT_EQ(attributes.map_state, IsUnmapped);
    EXPECT_EQ(attributes.width, 480) << "not even resized for the error box";

    // The splash pumps as the game does.
    g_Launch.splashShowing = true;
    Queue(Click(kOk));
    EXPECT_TRUE(Dialog_ShowMessage(Dialog(), "t", "text", RecordAnswer, true));
    g_Launch.splashShowing = false;
    EXPECT_EQ(s_answers, std::vector<int>{1});
}

// A box shown without waiting keeps drawing after its caller's text is gone.
TEST_F(DialogTest, LabelsDrawTheirOwnCopyOfTheText)
{
    {
        std::string text(100, 'w');
        EXPECT_TRUE(Dialog_ShowMessage(Dialog(), "t", text.c_str(), RecordAnswer, false));
    }
    DrainUntilDrawn();
    EXPECT_TRUE(Dialog()->visible);
    EXPECT_TRUE(HasInk(20, 28, 150, 13));
}

// A box opened without waiting is answered through the main loop's drain, which still gives the game
// window's events to the input state.
TEST_F(DialogTest, MainLoopRoutesDialogEventsToTheDialog)
{
    Dialog_ShowMessage(Dialog(), "t", "text", RecordAnswer, false);
    ASSERT_TRUE(Dialog()->visible);
    Queue({Pointer(ButtonPress, kOk), Pointer(ButtonRelease, kOk)});
    Runner_DrainWindowEvents();
    EXPECT_EQ(s_answers, std::vector<int>{1});
    EXPECT_FALSE(Dialog()->visible);
    EXPECT_FALSE(g_Input.live.mouseDown[0]) << "the dialog's pointer events never reach the game's input";
    EXPECT_FALSE(g_Input.live.mouseReleased[0]);
    Queue({Pointer(ButtonPress, {10, 20}, g_Window.window)});
    Runner_DrainWindowEvents();
    EXPECT_TRUE(g_Input.live.mouseDown[0]);
}

TEST_F(DialogTest, DrawsTheBoxAndRedrawsTheButtonItsPointerChanges)
{
    Dialog_ShowMessage(Dialog(), "t", "Some words to show", RecordAnswer, false);
    DrainUntilDrawn();
    ASSERT_EQ(DialogAttributes().map_state, IsViewable);
    XSetWindowAttributes plain = {};
    plain.override_redirect = True;
    plain.background_pixel = 0x00FF00;
    Window cover = XCreateWindow(m_client, DefaultRootWindow(m_client), 0, 0, 1280, 1024, 0, CopyFromParent,
        InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &plain);
    XMapRaised(m_client, cover);
    XSync(m_client, False);
    EXPECT_EQ(PixelAt(5, 5), 0xE0E0E0u) << "window background";
    EXPECT_EQ(PixelAt(195, 195), 0xC0C0C0u) << "button face";
    EXPECT_EQ(PixelAt(190, 200), 0u) << "button border";
    EXPECT_TRUE(HasInk(20, 28, 150, 13)) << "the label's first line stands on y 40 from x 20";
    EXPECT_FALSE(HasInk(20, 100, 150, 13)) << "and there is no second line";

    Queue({Pointer(MotionNotify, kOk)});
    Runner_DrainWindowEvents();
    EXPECT_EQ(PixelAt(190, 200), 0x40u) << "hovered border";
    Queue({Pointer(ButtonPress, kOk)});
    Runner_DrainWindowEvents();
    EXPECT_EQ(PixelAt(195, 195), 0xDD4814u) << "pressed face";
    Queue({Pointer(MotionNotify, kNowhere)});
    Runner_DrainWindowEvents();
    EXPECT_EQ(PixelAt(195, 195), 0xC0C0C0u) << "leaving the button lets go of it";
    EXPECT_EQ(PixelAt(190, 200), 0u);
    EXPECT_TRUE(s_answers.empty());
}

// The message label may use 480 - 40 pixels, 48 characters of 9 pixels.
TEST_F(DialogTest, MessageWrapsAtTheLastBreakBeforeCharacter48)
{
    std::string text;
    const char* words[] = {"alpha", "be,", "gamma.", "deltas", "epsilon", "zeta", "etaetaeta", "th", "iotas,"};
    for (int i = 0; text.size() < 150; i++)
        text += std::string(words[i % 9]) + (i % 4 == 3 ? "" : " ");
    text.resize(150);
    Dialog_ShowMessage(Dialog(), "t", text.c_str(), RecordAnswer, false);
    ASSERT_EQ(Dialog()->widgetCount, 2);
    const DialogWidget* label = &Dialog()->widgets[0];
    ASSERT_EQ(label->kind, DIALOG_LABEL);
    int32_t perLine = Dialog_LabelCharsPerLine(Dialog(), label);
    EXPECT_EQ(perLine, 48);

    std::string joined;
    int32_t position = 0;
    DialogLine line;
    int lines = 0;
    while (Dialog_NextLabelLine(label->text, perLine, &position, &line)) {
        lines++;
        ASSERT_LE(line.length, 48);
        joined += text.substr(size_t(line.start), size_t(line.length));
        if (position >= int32_t(text.size()))
            break;
        char last = text[size_t(line.start + line.length - 1)];
        EXPECT_TRUE(last == ' ' || last == ',' || last == '.') << "line " << lines << " ends in '" << last << "'";
        // No later break point among the first 48 characters was passed over.
        for (int32_t i = line.start + line.length; i < line.start + 48; i++)
            EXPECT_FALSE(text[size_t(i)] == ' ' || text[size_t(i)] == ',' || text[size_t(i)] == '.') << i;
    }
    EXPECT_EQ(joined, text);
    EXPECT_GE(lines, 4);
}

TEST(DialogLabelLines, BreaksHardLineEndsAndShortTexts)
{
    struct Case {
        const char* text;
        int32_t perLine;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"short\nwith a break", 48, {"short\nwith a break"}}, // fits: one line whatever it holds
        {"aaaa bbbb cccc", 8, {"aaaa ", "bbbb ", "cccc"}},
        {"xxxxxxxxxxxxxxxxxxxx", 8, {"xxxxxxxx", "xxxxxxxx", "xxxx"}}, // no break point: hard break
        {"ab\r\n\n\rcd efgh ijk", 6, {"ab", "cd ", "efgh ", "ijk"}},
        {"\r\n____\r\nFATAL", 6, {"", "____", "FATAL"}},
        {"one.two,three", 5, {"one.", "two,", "three"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        int32_t position = 0;
        DialogLine line;
        while (Dialog_NextLabelLine(c.text, c.perLine, &position, &line) && lines.size() < 20)
            lines.push_back(std::string(c.text + line.start, size_t(line.length)));
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

TEST_F(DialogTest, FontFallsBackFromTheMissing9x15ToFixed)
{
    Window_Destroy();
    s_fontsAsked.clear();
    s_fontsMissing = {"9x15"};
    CreateDesktopWindow(800, 600);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(s_fontsAsked, (std::vector<std::string>{"9x15", "fixed"}));
    EXPECT_TRUE(Dialog_IsEnabled(Dialog()));
    ASSERT_NE(Dialog()->font, nullptr);
    EXPECT_GT(Dialog()->font->ascent, 0);
}

// Under "fixed" (6 pixels a character) a question of 20 characters is 120 wide: it starts at
// 240 - 60 = 180, not where 9 pixels a character would put it (150).
TEST_F(DialogTest, OneLineQuestionStartsHalfItsFontWidthLeftOfTheMiddle)
{
    Window_Destroy();
    s_fontsMissing = {"9x15"};
    CreateDesktopWindow(800, 600);
    ASSERT_TRUE(Dialog_IsEnabled(Dialog()));
    XSetWindowAttributes keep = {};
    keep.backing_store = Always;
    XChangeWindowAttributes(m_client, g_Window.dialogWindow, CWBackingStore, &keep);
    const char* text = "MMMMMMMMMMMMMMMMMMMM";
    Dialog_ShowQuestion(Dialog(), "t", text, RecordAnswer, false);
    ASSERT_EQ(Dialog()->widgets[0].width, XTextWidth(Dialog()->font, text, 20));
    int start = 240 - Dialog()->widgets[0].width / 2;
    ASSERT_GT(start, 160);
    DrainUntilDrawn();
    ASSERT_EQ(DialogAttributes().map_state, IsViewable);
    EXPECT_FALSE(HasInk(140, 28, unsigned(start - 140), 14)) << "nothing left of the label's start";
    EXPECT_TRUE(HasInk(start, 28, 20, 14)) << "its first characters from x " << start;
    EXPECT_TRUE(HasInk(480 - start - 20, 28, 20, 14)) << "its last ones before x " << 480 - start;
}

TEST_F(DialogTest, WithoutAnyFontEveryBoxDoesNothing)
{
    Window_Destroy();
    s_fontsMissing = {"9x15", "fixed"};
    testing::internal::CaptureStdout();
    CreateDesktopWindow(800, 600);
    g_RunCommand.running = true;
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_FALSE(Dialog_IsEnabled(Dialog()));

    // A box that pumped would drain this close request and stop the game.
    Queue({Close(g_Window.window)});
    ShowMessage("lost?");
    Dialog_ShowMessage(Dialog(), "t", "text", RecordAnswer, true);
    g_ErrorForm.text = "error";
    g_ErrorForm.ignoreAllowed = true;
    bool stop = ErrorForm_Show(&g_ErrorForm);
    g_ErrorForm.text = nullptr;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Failed to load debug font: dialogs disabled\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ShowMessage: lost?\n"), std::string::npos) << "the message still reaches the log";
    EXPECT_TRUE(stop) << "an error nobody could answer stops the game";
    EXPECT_TRUE(g_RunCommand.running) << "no box waited";
    EXPECT_TRUE(s_answers.empty());
    EXPECT_FALSE(Dialog()->visible);
    EXPECT_EQ(DialogAttributes().map_state, IsUnmapped);
}

// Without a font the prompts answer at once: get_string its default, show_question the answer of the
// last box, show_message the log; asynchronous requests wait in their queue.
TEST_F(DialogTest, WithoutAnyFontPromptsAnswerAtOnceAndRequestsWait)
{
    // A question answered while boxes still showed sets the answer a disabled one repeats.
    Queue(Click({120, 200}));
    EXPECT_EQ(Dialog_Question("t", "first"), 1);
    Window_Destroy();
    s_fontsMissing = {"9x15", "fixed"};
    testing::internal::CaptureStdout();
    CreateDesktopWindow(800, 600);
    g_RunCommand.running = true;
    ASSERT_FALSE(Dialog_IsEnabled(Dialog()));
    Queue({Close(g_Window.window)}); // a box that pumped would stop the game on this

    auto call = [](BuiltinFunction builtin, std::vector<RValue> args) {
        return Builtin_CallFunction(builtin, std::move(args));
    };
    RValue text = call(F_GetString, {V_String("prompt"), V_String("the default")});
    RValue number = call(F_GetInteger, {V_String("prompt"), V_Real(12)});
    RValue answer = call(F_ShowQuestion, {V_String("second")});
    call(F_ShowMessage, {V_String("a#b")});
    double request = call(F_ShowMessageAsync, {V_String("queued")}).real;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(V_Text(text), "the default");
    EXPECT_EQ(number.real, 12);
    EXPECT_EQ(answer.real, 1);
    EXPECT_NE(out.find("ShowMessage: a\nb\n"), std::string::npos) << out;
    EXPECT_TRUE(g_RunCommand.running) << "no box waited";
    EXPECT_FALSE(Dialog()->visible);
    EXPECT_EQ(InputQuery_ShownId(), -1);
    bool queued = false;
    for (HTTP_REQ_CONTEXT* context = g_HttpRequestList; context; context = context->next)
        queued = queued || (context->id == int32_t(request) && context->status != HTTP_REQ_COMPLETE);
    EXPECT_TRUE(queued) << "the request stays in the list, unanswered";
    RValue_Release(&text);
    AsyncQueue_FreeAll();
}

} // namespace
