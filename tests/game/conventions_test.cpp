// The conventions every game function keeps, on real game functions: its stack-trace frame under its
// own name and the array owner, restored on every exit; arguments not passed read undefined.
#include <gtest/gtest.h>

#include "core/array.h"
#include "core/object_base.h"
#include "game_fixture.h"
#include "script/globals.h"
#include "script/link_record.h"
#include "script/runtime_error.h"
#include "script/stack_trace.h"

void qsl_Script_pelmo_murmel_set_timestamps(CInstance*, CInstance*, RValue&, int, RValue**);

namespace {

class Conventions : public GameTest {};

TEST_F(Conventions, AnErrorInsideAnEventShowsTheScriptAboveTheHandlerAndTheCatchRestoresBoth)
{
    GameHarness::RecordNativeCalls();
    Take(m_game.CallScript("pelmo_murmel_create", {Text("app")}));
    GameHarness::Calls().clear();
    ASSERT_NE(g_pStackTraceHead, nullptr);
    StackTraceFrame* outer = *g_pStackTraceHead;
    int64_t outerOwner = g_CurrentArrayOwner;
    std::vector<std::string> stack;
    {
        // The handler's own frame, as an event handler holds it while it calls a script that catches.
        int handlerSelf = 0;
        ScriptFrameGuard handler(g_pStackTraceHead, "qsl_Object_probe_Step_0", &handlerSelf);
        int64_t handlerOwner = g_CurrentArrayOwner;
        RValue offset = Undefined();
        offset.kind = VALUE_ARRAY;
        offset.arr = RefDynamicArrayOfRValue::Create();
        RValue* arguments[] = {&offset};
        RValue result = Undefined();
        try {
            auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
            qsl_Script_pelmo_murmel_set_timestamps(global, global, result, 1, arguments);
            ADD_FAILURE() << "an array offset cannot be converted";
        } catch (ZyQSLException& exception) {
            RValue* texts = exception.value.obj->FindValue("stacktrace");
            ASSERT_NE(texts, nullptr);
            ASSERT_EQ(RValue_Kind(texts), VALUE_ARRAY);
            for (int32_t i = 0; i < texts->arr->m_length; i++)
                stack.push_back(GameHarness_Describe(&texts->arr->m_items[i]));
            RValue_Release(&exception.value);
        }
        RValue_Release(&offset);
        RValue_Release(&result);
        ASSERT_NE(*g_pStackTraceHead, nullptr);
        EXPECT_STREQ((*g_pStackTraceHead)->name, "qsl_Object_probe_Step_0") << "the handler's frame is innermost again";
        EXPECT_EQ(g_CurrentArrayOwner, handlerOwner);
        EXPECT_TRUE(GameHarness::Calls().empty()) << "the library is not called";
    }
    ASSERT_GE(stack.size(), 2u);
    EXPECT_EQ(stack[0], "\"qsl_Script_pelmo_murmel_set_timestamps (line 0)\"");
    EXPECT_EQ(stack[1], "\"qsl_Object_probe_Step_0 (line 0)\"");
    EXPECT_EQ(*g_pStackTraceHead, outer);
    EXPECT_EQ(g_CurrentArrayOwner, outerOwner);
}

} // namespace
