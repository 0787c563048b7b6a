// The conventions every game function keeps, on real game functions: its stack-trace frame under its
// own name and the array owner, restored on every exit; arguments not passed read undefined.
#include <gtest/gtest.h>

#include "core/array.h"
#include "core/object_base.h"
#include "game_fixture.h"
#include "instance/instance_ops.h"
#include "instance/object.h"
#include "instance/object_table.h"
#include "script/code_unit.h"
#include "script/code_variable.h"
#include "script/event.h"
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

namespace {

int s_parentPreCreates;
CInstance* s_parentPreCreateSelf;
void ParentPreCreateProbe(CInstance* self, CInstance*, RValue&, int, RValue**)
{
    s_parentPreCreates++;
    s_parentPreCreateSelf = self;
}

// A game object's Pre-Create performs its parent's Pre-Create and nothing else: with a parent whose
// Pre-Create is a probe, making the presence instance runs the probe once, on the new instance.
TEST_F(Conventions, PreCreatePerformsTheParentsPreCreateOnly)
{
    int32_t child = Object_Find("pelmoMurmel");
    int32_t parent = Object_Find("oWall");
    ASSERT_GE(child, 0);
    ASSERT_GE(parent, 0);
    CEvent* parentPreCreate = Object_Data(parent)->GetOwnEvent(EVENT_PRECREATE, 0);
    ASSERT_NE(parentPreCreate, nullptr);
    GameFunctionEntry probe{"parent_pre_create_probe", ParentPreCreateProbe, nullptr};
    GameFunctionEntry* realParent = parentPreCreate->code->m_compiled;
    CObject* savedParent = Object_Data(child)->m_parent;
    parentPreCreate->code->m_compiled = &probe;
    Object_Data(child)->m_parent = Object_Data(parent);
    s_parentPreCreates = 0;

    CInstance* made = Run_InstanceCreate(child, 0, 0);

    Object_Data(child)->m_parent = savedParent;
    parentPreCreate->code->m_compiled = realParent;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(s_parentPreCreates, 1);
    EXPECT_EQ(s_parentPreCreateSelf, made);
    EXPECT_EQ(m_game.InstanceReal(made, "Discord_initialized"), 0) << "the Create ran after the Pre-Create";
}

} // namespace
