// The question, login and get-string boxes under Xvfb: their layout, typing and the caret driven by
// xdotool, and the blocking builtins answered by an xdotool child while the main thread waits in them.
#include "dialog_fixture.h"

#include <X11/keysym.h>

#include <poll.h>

#include <cstring>
#include <memory>

#include "core/memory_manager.h"
#include "platform/dialog_builtins.h"
#include "platform/input_query.h"
#include "platform/window_dialog.h"
#include "platform/platform_setup.h"
#include "net/net_signatures.h"
#include "net/zy_server.h"
#include "net/zy_socket.h"
#include "debugger/debug_link.h"
#include "debugger/debug_state.h"
#include "debugger/debug_packets.h"
#include "support/builtin_calls.h"
#include "support/net_peer.h"
#include "support/script_values.h"
#include "debugger/debugger_setup.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// Centres of the buttons of a 480 x 240 box: "YES"/"OK" at (70, 180), "NO"/"Cancel" at (310, 180).
constexpr int kFirstX = 120, kSecondX = 360, kButtonY = 200;

struct WidgetRow {
    int32_t kind, x, y, width, height;
    const char* text;
};

std::vector<WidgetRow> Widgets(const CDialogWindow* dialog)
{
    std::vector<WidgetRow> rows;
    for (int32_t i = 0; i < dialog->widgetCount; i++) {
        const DialogWidget& w = dialog->widgets[i];
        rows.push_back({w.kind, w.x, w.y, w.kind == DIALOG_LABEL ? 0 : w.width, w.kind == DIALOG_LABEL ? 0 : w.height,
            w.text});
    }
    return rows;
}

bool operator==(const WidgetRow& a, const WidgetRow& b)
{
    return a.kind == b.kind && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height
           && std::strcmp(a.text, b.text) == 0;
}

void PrintTo(const WidgetRow& w, std::ostream* out)
{
    *out << "{" << w.kind << ", " << w.x << ", " << w.y << ", " << w.width << ", " << w.height << ", \"" << w.text
         << "\"}";
}

void Ignore(int) {}

bool AnyKeyDown()
{
    for (int i = 0; i < IO_KEY_COUNT; i++)
        if (g_Input.live.keyDown[i] || g_Input.frame.keyDown[i])
            return true;
    return false;
}

// Serves the debugger's server until it counts no client, each pass once a client's socket has something
// to read (a peer that closed its end has); false when a client still stays after 30 passes.
bool ServeUntilNoClient(DbgServer* debugger)
{
    zyServer* server = debugger->server;
    for (int pass = 0; pass < 30 && server->clientCount > 0; pass++) {
        std::vector<pollfd> watch;
        for (int32_t i = 1; i < server->tableEnd; i++)
            if (server->clients[i] != nullptr && server->clients[i]->fd >= 0)
                watch.push_back({server->clients[i]->fd, POLLIN, 0});
        poll(watch.data(), watch.size(), 1000);
        debugger->Process();
    }
    return server->clientCount == 0;
}

class DialogPromptTest : public DialogFixture {};

TEST_F(DialogPromptTest, BoxesLayOutTheirWidgets)
{
    char user[DIALOG_LOGIN_SIZE] = "bob";
    char password[DIALOG_LOGIN_SIZE] = "pw";
    char field[DIALOG_TEXT_SIZE] = "typed";
    const int B = DIALOG_BUTTON, F = DIALOG_TEXT_FIELD, L = DIALOG_LABEL;
    struct Case {
        const char* name;
        std::function<bool()> show;
        const char* title;
        std::vector<WidgetRow> widgets;
    };
    const Case cases[] = {
        {"question", [] { return Dialog_ShowQuestion(Dialog(), "asked", "really?", Ignore, false); }, "asked",
            {{L, 240, 40, 0, 0, "really?"}, {B, 70, 180, 100, 40, "YES"}, {B, 310, 180, 100, 40, "NO"}}},
        {"get string",
            [&] { return Dialog_ShowGetString(Dialog(), "prompted", "name?", field, Ignore, false); }, "prompted",
            {{L, 20, 60, 0, 0, "name?"}, {F, 20, 84, 440, 30, "typed"}, {B, 70, 180, 100, 40, "OK"},
                {B, 310, 180, 100, 40, "Cancel"}}},
        {"login", [&] { return Dialog_ShowLogin(Dialog(), user, password, Ignore); }, "Login",
            {{L, 20, 60, 0, 0, "Username"}, {L, 20, 100, 0, 0, "Password"}, {F, 110, 40, 350, 30, "bob"},
                {F, 110, 80, 350, 30, "pw"}, {B, 70, 180, 100, 40, "OK"}, {B, 310, 180, 100, 40, "Cancel"}}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.show()) << c.name;
        EXPECT_EQ(Widgets(Dialog()), c.widgets) << c.name;
        EXPECT_TRUE(Dialog()->widgets[0].centred == (std::strcmp(c.name, "question") == 0)) << c.name;
        ASSERT_NE(Dialog()->activeField == nullptr, c.widgets.size() > 3) << c.name << ": the first field types";
        if (Dialog()->activeField) {
            EXPECT_EQ(Dialog()->activeField, &Dialog()->widgets[std::strcmp(c.name, "login") == 0 ? 2 : 1]);
        }
        XSync(g_Window.display, False);
        char* name = nullptr;
        ASSERT_TRUE(XFetchName(m_client, g_Window.dialogWindow, &name));
        EXPECT_STREQ(name, c.title) << c.name;
        XFree(name);
    }
    EXPECT_EQ(Dialog()->widgets[3].text, password) << "a field edits its caller's buffer in place";
    EXPECT_TRUE(Dialog()->widgets[3].masked);
    EXPECT_FALSE(Dialog()->widgets[2].masked);
}

TEST_F(DialogPromptTest, TypingAppendsPrintableAndKeypadKeysAndRemovesTheLastByte)
{
    struct Case {
        const char* name;
        std::string start;
        std::vector<std::string> keys;
        std::string text;
    };
    std::string nearlyFull(1020, 'a');
    const Case cases[] = {
        {"printable", "", {"type", "--window", "%1", "--delay", "5", "Ab1 ~"}, "Ab1 ~"},
        {"keypad and the keys that type nothing",
            "x", {"key", "--window", "%1", "--delay", "5", "KP_Add", "KP_Multiply", "Shift_L", "Left", "F1"}, "x+*"},
        {"BackSpace and Delete", "abcd", {"key", "--window", "%1", "--delay", "5", "BackSpace", "Delete"}, "ab"},
        {"BackSpace on nothing", "", {"key", "--window", "%1", "BackSpace"}, ""},
        {"beyond 1,022 bytes", nearlyFull, {"type", "--window", "%1", "--delay", "5", "xyz"}, nearlyFull + "xy"},
    };
    for (const Case& c : cases) {
        char* buffer = Dialog_SharedText();
        Dialog_CopyDefault(buffer, DIALOG_TEXT_SIZE, c.start.c_str());
        ASSERT_TRUE(Dialog_ShowGetString(Dialog(), m_title.c_str(), "type", buffer, Ignore, false));
        DrainWhileXdoTool(Steps({c.keys}));
        EXPECT_EQ(std::string(buffer), c.text) << c.name;
        const DialogWidget* field = Dialog()->activeField;
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(Dialog()->textLength, int32_t(c.text.size())) << c.name;
        // 440 pixels show 48 characters.
        EXPECT_EQ(field->scroll, c.text.size() > 48 ? int32_t(c.text.size()) - 48 : 0) << c.name;
        Dialog_Hide(Dialog(), 0);
        XSync(g_Window.display, False);
        DrainUntil([&] { return !Viewable(); });
    }
}

// Both fields stand at x 110 and 350 wide: 38 characters show, and the caret follows the click.
TEST_F(DialogPromptTest, LoginFieldsScrollMaskAndMoveTheCaret)
{
    std::string longName(45, 'u');
    char user[DIALOG_LOGIN_SIZE];
    char password[DIALOG_LOGIN_SIZE] = "pw";
    Dialog_CopyDefault(user, DIALOG_LOGIN_SIZE, longName.c_str());
    ASSERT_TRUE(Dialog_ShowLogin(Dialog(), user, password, Ignore));
    const DialogWidget* userField = &Dialog()->widgets[2];
    EXPECT_EQ(userField->scroll, 7);
    auto caretAt = [this](int x, int y) {
        return DrainUntil([&] { return PixelAt(x, y) == 0; });
    };
    // The user field's caret after its 45 characters, 7 scrolled away: x 110 + 4 + 9 × 38.
    EXPECT_TRUE(caretAt(456, 55)) << "no caret at the end of the user name";
    ASSERT_TRUE(DrainUntil([this] { return Viewable(); }));
    DrainWhileXdoTool(OnDialog(XdoTool_Click(200, 95)));
    EXPECT_EQ(Dialog()->activeField, &Dialog()->widgets[3]);
    EXPECT_EQ(Dialog()->textLength, 2);
    EXPECT_TRUE(caretAt(110 + 4 + 9 * 2, 95)) << "no caret after the password";
    EXPECT_EQ(PixelAt(456, 55), 0xFFFFFFu) << "the old caret is erased";
    EXPECT_EQ(PixelAt(110, 60), 0u) << "the user field lost the focus border";
    EXPECT_EQ(PixelAt(110, 100), 0x80u) << "the password field has it";
    Dialog_Hide(Dialog(), 0);

    // A masked "ab" draws as the unmasked "**" does.
    char stars[DIALOG_LOGIN_SIZE] = "**";
    char masked[DIALOG_LOGIN_SIZE] = "ab";
    ASSERT_TRUE(Dialog_ShowLogin(Dialog(), stars, masked, Ignore));
    DrainUntil([&] { return Viewable() && HasInk(112, 42, 18, 26); });
    EXPECT_EQ(Pixels(112, 42, 18, 26), Pixels(112, 82, 18, 26));
    EXPECT_TRUE(HasInk(112, 82, 18, 26));
    EXPECT_FALSE(HasInk(133, 82, 100, 26)) << "two characters, two stars";
}

RValue Call(Builtin f, std::vector<RValue> args)
{
    return Builtin_CallFunction(f, std::move(args));
}

std::string Text(const RValue& v)
{
    return RValue_Kind(&v) == VALUE_STRING ? V_Text(v) : "<not a string>";
}

// Each builtin waits in its box while xdotool types and clicks; all of them clear the input after.
TEST_F(DialogPromptTest, BlockingPromptsAnswerWhatTheBoxHolds)
{
    struct Case {
        const char* name;
        Builtin builtin;
        const char* defaultText;
        std::vector<std::vector<std::string>> steps;
        const char* text;  // string answers
        double value;      // real answers
    };
    const Case cases[] = {
        {"get_string cancelled after typing", F_GetString, "", {XdoTool_Type("abc"), XdoTool_Click(kSecondX, kButtonY)},
            "abc", 0},
        {"get_string with a default and OK", F_GetString, "x", {XdoTool_Type("abc"), XdoTool_Click(kFirstX, kButtonY)},
            "xabc", 0},
        {"get_integer of an empty field", F_GetInteger, "", {XdoTool_Click(kFirstX, kButtonY)}, nullptr, 0},
        {"get_integer of 42abc", F_GetInteger, "", {XdoTool_Type("42abc"), XdoTool_Click(kFirstX, kButtonY)}, nullptr,
            42},
    };
    for (const Case& c : cases) {
        std::vector<std::string> steps = XdoTool_FindWindow(m_title);
        for (const auto& step : c.steps)
            steps.insert(steps.end(), step.begin(), step.end());
        IO_KeyDownEvent(XK_a, 0, 'a');
        IO_Update();
        ASSERT_TRUE(AnyKeyDown());
        RValue result;
        WhileXdoTool(steps, [&] { result = Call(c.builtin, {V_String("prompt"), V_String(c.defaultText)}); });
        if (c.text) {
            EXPECT_EQ(Text(result), c.text) << c.name;
        } else {
            ASSERT_EQ(RValue_Kind(&result), VALUE_REAL) << c.name;
            EXPECT_EQ(result.real, c.value) << c.name;
        }
        RValue_Release(&result);
        EXPECT_FALSE(AnyKeyDown()) << c.name;
        EXPECT_FALSE(Dialog()->visible) << c.name;
    }
}

TEST_F(DialogPromptTest, ShowQuestionAnswersYesNoAndZeroForAClosedBox)
{
    struct Case {
        const char* name;
        std::vector<std::string> click; // none: the window manager's close
        double answer;
    };
    const Case cases[] = {
        {"YES", XdoTool_Click(kFirstX, kButtonY), 1},
        {"NO", XdoTool_Click(kSecondX, kButtonY), 0},
        {"YES again", XdoTool_Click(kFirstX, kButtonY), 1},
        {"closed", {}, 0},
    };
    for (const Case& c : cases) {
        RValue result;
        std::thread closer;
        if (c.click.empty()) {
            // xdotool only finds the box; then a client of this test asks the window to close.
            closer = std::thread([this] {
                XdoToolChild find(XdoTool_FindWindow(m_title));
                find.Reap(20000);
                Display* client = XOpenDisplay(nullptr);
                DialogFixture_SendClose(client, g_Window.dialogWindow);
                XCloseDisplay(client);
            });
            DialogWatchdog watchdog(g_Window.dialogWindow, 20);
            result = Call(F_ShowQuestion, {V_String("sure?")});
            closer.join();
            EXPECT_FALSE(watchdog.Stop());
        } else {
            WhileXdoTool(Steps({c.click}), [&] { result = Call(F_ShowQuestion, {V_String("sure?")}); });
        }
        ASSERT_EQ(RValue_Kind(&result), VALUE_REAL) << c.name;
        EXPECT_EQ(result.real, c.answer) << c.name;
    }
}

// The label's text, as the box shows it while the pump waits. The click that answers the box starts
// only once the pump has waited with the box up: on a busy machine a click sent as soon as the window
// maps can close the box before the pump waits even once, and the label would go unseen.
std::string s_shownLabel;
std::vector<std::string> s_answerSteps;
std::unique_ptr<XdoToolChild> s_answer;
std::thread::id s_pumpThread;

int RecordLabel(unsigned microseconds)
{
    CDialogWindow* dialog = Window_GetDialog();
    if (std::this_thread::get_id() == s_pumpThread && dialog->visible && dialog->widgetCount > 0
        && dialog->widgets[0].kind == DIALOG_LABEL) {
        s_shownLabel = dialog->widgets[0].text;
        if (!s_answer)
            s_answer = std::make_unique<XdoToolChild>(s_answerSteps);
    }
    return usleep(microseconds);
}

TEST_F(DialogPromptTest, ShowMessageShowsAnyValueWithHashLineBreaks)
{
    struct Case {
        RValue value;
        const char* shown;
    };
    Case cases[] = {
        {V_Real(3), "3"},
        {V_String("a#b"), "a\nb"},
        {V_String("a\\#b"), "a#b"},
    };
    s_pumpThread = std::this_thread::get_id();
    Timing_SetSleepFunction(RecordLabel);
    for (Case& c : cases) {
        s_shownLabel = "<not shown>";
        s_answerSteps = Steps({XdoTool_Click(240, 210)});
        IO_KeyDownEvent(XK_a, 0, 'a');
        XSync(g_Window.display, False);
        DialogWatchdog watchdog(g_Window.dialogWindow, 20);
        Call(F_ShowMessage, {c.value});
        ASSERT_TRUE(s_answer && s_answer->Started()) << c.shown;
        EXPECT_EQ(s_answer->Reap(20000), 0) << "xdotool did not finish its steps";
        s_answer.reset();
        EXPECT_FALSE(watchdog.Stop()) << "the box was never answered";
        EXPECT_EQ(s_shownLabel, c.shown);
        EXPECT_FALSE(AnyKeyDown()) << c.shown;
    }
}

// With a debugger connected its thread serves it while the main thread waits in the box, and the show
// builtins tell it that a box is up.
TEST_F(DialogPromptTest, DebuggerIsServedWhileABlockingBoxWaits)
{
    Debug_SetPort(0);
    DbgServer* server = new DbgServer(true);
    ASSERT_TRUE(server->Start());
    DebugMessages_Clear();
    GameData_NewFormat = true;
    g_GameHeader.quiet = 0;
    struct Case {
        const char* name;
        Builtin builtin;
        std::vector<RValue> args;
        bool announced;
        int okX, okY;
    };
    Case cases[] = {
        {"show_message", F_ShowMessage, {V_String("m")}, true, 240, 210},
        {"show_question", F_ShowQuestion, {V_String("q")}, true, kFirstX, kButtonY},
        {"get_string", F_GetString, {V_String("p"), V_String("")}, false, kFirstX, kButtonY},
    };
    for (Case& c : cases) {
        // The server accepts before it reads: were the previous case's closed peer still counted when this
        // case's peer connects, that one would be refused. Served until it has seen that peer leave.
        ASSERT_TRUE(ServeUntilNoClient(server)) << c.name;
        DebugMessages_Clear();
        // The previous case's peer has left; the box is shown as if the next were already there.
        Debug_SetConnected(true);
        std::string greeting, acknowledgement;
        std::thread peer([&] {
            XdoToolChild find(XdoTool_FindWindow(m_title));
            find.Reap(20000);
            NetPeer client;
            if (client.Connect(g_DebugLink.port)) {
                greeting = client.Read(18, 5000);
                client.Send(NetPeer_Answer());
                acknowledgement = client.Read(12, 5000);
            }
            XdoToolChild answer(OnDialog(XdoTool_Click(c.okX, c.okY)));
            answer.Reap(20000);
        });
        DialogWatchdog watchdog(g_Window.dialogWindow, 20);
        RValue result = Call(c.builtin, c.args);
        peer.join();
        EXPECT_FALSE(watchdog.Stop()) << c.name;
        RValue_Release(&result);
        EXPECT_EQ(greeting, std::string(NET_GREETING, 18)) << c.name;
        EXPECT_EQ(acknowledgement, NetPeer_Acknowledgement()) << c.name;
        ASSERT_EQ(g_DebugMessages.count, c.announced ? 1 : 0) << c.name;
        if (c.announced) {
            EXPECT_EQ(g_DebugMessages.records[0].kind, 1);
            EXPECT_STREQ(g_DebugMessages.records[0].text, "Show modal dialog");
        }
    }
    DebugMessages_Clear();
    delete server;
    Debug_SetPort(DEBUG_DEFAULT_PORT);
    GameData_NewFormat = false;
}

} // namespace
