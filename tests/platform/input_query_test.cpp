// Asynchronous dialogs under Xvfb: requests shown one at a time in call order, answered by xdotool and
// reaching a handler of the dialog event 63 through the request pass with their result maps.
#include "dialog_fixture.h"

#include <cstring>

#include "support/async_fixture.h"
#include "platform/dialog_builtins.h"
#include "platform/input_query.h"
#include "platform/window_dialog.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

constexpr int kFirstX = 120, kSecondX = 360, kButtonY = 200;

double Call(Builtin f, std::vector<RValue> args)
{
    RValue result = Builtin_CallFunction(f, std::move(args));
    EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
    return result.real;
}

std::string Id(double id)
{
    char text[32];
    snprintf(text, sizeof text, "%g", id);
    return text;
}

class InputQueryTest : public DialogFixtureOn<AsyncFixture> {
protected:
    // The label of the box on screen, "" when none shows.
    static std::string ShownLabel()
    {
        CDialogWindow* dialog = Dialog();
        for (int32_t i = 0; dialog->visible && i < dialog->widgetCount; i++)
            if (dialog->widgets[i].kind == DIALOG_LABEL)
                return dialog->widgets[i].text;
        return "";
    }
    // The events performed since the last call, after one more pass. (The game window's exposure, when
    // a box leaves it, runs a tick of the main loop and with it a pass.)
    static std::vector<SeenEvent> Pass()
    {
        Async_ProcessRequests();
        std::vector<SeenEvent> seen = s_seen;
        s_seen.clear();
        return seen;
    }
    void Answer(std::vector<std::string> click)
    {
        ASSERT_TRUE(DrainUntil([this] { return Viewable(); }));
        DrainWhileXdoTool(Steps({click}));
    }
};

// The input the box was asked over is gone: a key held then gives no event once the box has its turn.
bool QueryInputHeld()
{
    for (int k = 0; k < IO_KEY_COUNT; k++)
        if (g_Input.live.keyDown[k] || g_Input.frame.keyDown[k])
            return true;
    return false;
}

TEST_F(InputQueryTest, MessagesShowOneAtATimeInCallOrder)
{
    IO_KeyDownEvent(0x20, 0, ' ');
    double first = Call(F_ShowMessageAsync, {V_String("first")});
    EXPECT_FALSE(QueryInputHeld()) << "show_message_async clears the input";
    double second = Call(F_ShowMessageAsync, {V_String("second")});
    double third = Call(F_ShowMessageAsync, {V_Real(3)});
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, first + 2);
    EXPECT_EQ(ShownLabel(), "first") << "only the oldest request shows";
    EXPECT_TRUE(Pass().empty()) << "nothing is answered yet";

    Answer(XdoTool_Click(240, 210));
    std::vector<SeenEvent> seen = Pass();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].number, 63);
    EXPECT_EQ(seen[0].entries, (MapEntries{{"id", Id(first)}, {"status", "1"}}));
    EXPECT_EQ(ShownLabel(), "second");

    // The window manager's close answers with status 0.
    ASSERT_TRUE(DrainUntil([this] { return Viewable(); }));
    DialogFixture_SendClose(m_client, g_Window.dialogWindow);
    ASSERT_TRUE(DrainUntil([second] { return InputQuery_ShownId() != int32_t(second); }));
    seen = Pass();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].entries, (MapEntries{{"id", Id(second)}, {"status", "0"}}));
    EXPECT_EQ(ShownLabel(), "3");

    Answer(XdoTool_Click(240, 210));
    seen = Pass();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].entries, (MapEntries{{"id", Id(third)}, {"status", "1"}}));
    EXPECT_EQ(ShownLabel(), "");
    EXPECT_EQ(InputQuery_ShownId(), -1);
}

TEST_F(InputQueryTest, PromptsAndQuestionsAnswerTheirTextValueAndStatus)
{
    struct Case {
        const char* name;
        Builtin builtin;
        std::vector<std::vector<std::string>> steps;
        MapEntries answer; // without "id"
    };
    const Case cases[] = {
        {"get_integer_async with OK", F_GetIntegerAsync, {XdoTool_Type("42abc"), XdoTool_Click(kFirstX, kButtonY)},
            {{"result", "42abc"}, {"value", "42"}, {"status", "1"}}},
        {"get_integer_async cancelled", F_GetIntegerAsync, {XdoTool_Type("42"), XdoTool_Click(kSecondX, kButtonY)},
            {{"result", ""}, {"value", "0"}, {"status", "0"}}},
        {"get_string_async with OK", F_GetStringAsync, {XdoTool_Type("bob"), XdoTool_Click(kFirstX, kButtonY)},
            {{"result", "dbob"}, {"value", "0"}, {"status", "1"}}},
        {"show_question_async YES", F_ShowQuestionAsync, {XdoTool_Click(kFirstX, kButtonY)},
            {{"result", "1"}, {"value", "1"}, {"status", "1"}}},
        {"show_question_async NO", F_ShowQuestionAsync, {XdoTool_Click(kSecondX, kButtonY)},
            {{"result", ""}, {"value", "0"}, {"status", "0"}}},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args = {V_String("prompt")};
        if (c.builtin != F_ShowQuestionAsync)
            args.push_back(V_String(c.builtin == F_GetStringAsync ? "d" : ""));
        IO_KeyDownEvent(0x20, 0, ' ');
        double id = Call(c.builtin, args);
        EXPECT_FALSE(QueryInputHeld()) << c.name << " clears the input";
        std::vector<std::string> steps = XdoTool_FindWindow(m_title);
        for (const auto& step : c.steps)
            steps.insert(steps.end(), step.begin(), step.end());
        ASSERT_TRUE(DrainUntil([this] { return Viewable(); })) << c.name;
        DrainWhileXdoTool(steps);
        std::vector<SeenEvent> seen = Pass();
        ASSERT_EQ(seen.size(), 1u) << c.name;
        MapEntries expected = c.answer;
        expected["id"] = Id(id);
        EXPECT_EQ(seen[0].entries, expected) << c.name;
        DrainUntil([this] { return !Viewable(); });
    }
}

TEST_F(InputQueryTest, LoginAnswersUserAndPasswordOrNothingWithoutAUserName)
{
    double id = Call(F_GetLoginAsync, {V_String(""), V_String("")});
    ASSERT_TRUE(DrainUntil([this] { return Viewable(); }));
    DrainWhileXdoTool(OnDialog([] {
        std::vector<std::string> steps = XdoTool_Type("bob");
        for (const auto& part : {XdoTool_Click(200, 95), XdoTool_Type("pw"), XdoTool_Click(kFirstX, kButtonY)})
            steps.insert(steps.end(), part.begin(), part.end());
        return steps;
    }()));
    std::vector<SeenEvent> seen = Pass();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].entries,
        (MapEntries{{"id", Id(id)}, {"username", "bob"}, {"password", "pw"}, {"status", "4"}}));

    // OK with an empty user name is answered as Cancel, the password not read.
    DrainUntil([this] { return !Viewable(); });
    id = Call(F_GetLoginAsync, {V_String(""), V_String("secret")});
    ASSERT_TRUE(DrainUntil([this] { return Viewable(); }));
    DrainWhileXdoTool(OnDialog(XdoTool_Click(kFirstX, kButtonY)));
    seen = Pass();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].entries, (MapEntries{{"id", Id(id)}, {"username", ""}, {"password", ""}, {"status", "0"}}));

    // The defaults fill the fields, each cut to 1,024 bytes.
    std::string longUser(2000, 'u'), longPassword(1500, 'p');
    Call(F_GetLoginAsync, {V_String(longUser.c_str()), V_String(longPassword.c_str())});
    ASSERT_TRUE(Dialog()->visible);
    EXPECT_EQ(std::string(Dialog()->widgets[2].text), longUser.substr(0, 1024));
    EXPECT_EQ(std::string(Dialog()->widgets[3].text), longPassword.substr(0, 1024));
}

// A blocking box shown over an asynchronous one takes its callback; the request's box comes back when
// the blocking one closes, and is answered as usual.
TEST_F(InputQueryTest, BlockingBoxGivesTheScreenBackToTheShownRequest)
{
    double id = Call(F_ShowMessageAsync, {V_String("waiting")});
    ASSERT_TRUE(DrainUntil([this] { return Viewable(); }));
    RValue answer = V_Real(-1);
    WhileXdoTool(Steps({XdoTool_Click(kFirstX, kButtonY)}), [&] {
        RValue args[1] = {V_String("blocking?")};
        F_ShowQuestion(answer, nullptr, nullptr, 1, args);
        RValue_Release(&args[0]);
    });
    EXPECT_EQ(answer.real, 1);
    EXPECT_TRUE(Pass().empty()) << "the covered request is not answered by the blocking box";
    EXPECT_EQ(ShownLabel(), "waiting");
    EXPECT_EQ(InputQuery_ShownId(), int32_t(id));
    Answer(XdoTool_Click(240, 210));
    std::vector<SeenEvent> seen = Pass();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].entries, (MapEntries{{"id", Id(id)}, {"status", "1"}}));
}

// Defaults longer than the shared buffer keep its last byte for the terminator.
TEST_F(InputQueryTest, DefaultsAreCutToTheSharedBuffer)
{
    std::string huge(10000, 'h');
    Call(F_GetStringAsync, {V_String("prompt"), V_String(huge.c_str())});
    ASSERT_TRUE(Dialog()->visible);
    EXPECT_EQ(std::strlen(Dialog_SharedText()), size_t(DIALOG_TEXT_SIZE - 1));
    Dialog_Hide(Dialog(), 0);
    std::vector<SeenEvent> seen = Pass();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].entries.at("status"), "0");

    char* answer = nullptr;
    Dialog_CopyDefault(Dialog_SharedText(), DIALOG_TEXT_SIZE, "old");
    g_RunCommand.running = false; // no box can wait: the prompt answers its default at once
    Dialog_GetString("t", "p", huge.c_str(), &answer);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(std::string(answer), huge.substr(0, DIALOG_TEXT_SIZE - 1));
    MemoryManager::Free(answer);
}

// A request freed without its event (the list emptied at the end of a game) leaves the queue with it.
TEST_F(InputQueryTest, FreedRequestsLeaveTheQueue)
{
    Call(F_ShowMessageAsync, {V_String("one")});
    Call(F_ShowMessageAsync, {V_String("two")});
    AsyncQueue_FreeAll();
    Dialog_Hide(Dialog(), 1);
    EXPECT_EQ(InputQuery_ShownId(), -1);
    EXPECT_TRUE(Pass().empty());
    double id = Call(F_ShowMessageAsync, {V_String("three")});
    EXPECT_EQ(ShownLabel(), "three") << "an empty queue shows the new request at once";
    Dialog_Hide(Dialog(), 1);
    std::vector<SeenEvent> seen = Pass();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].entries, (MapEntries{{"id", Id(id)}, {"status", "1"}}));
}

} // namespace
