// The thrown error struct: headers by event kind, script name, stack texts, and the uncaught end.
#include "instance/instance_setup.h"
#include "room/room_setup.h"
#include "script/runtime_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "anim/timeline_table.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/text.h"
#include "core/script_ref.h"
#include "instance/object_table.h"
#include "room/room_table.h"
#include "runner/run_state.h"
#include "object/js_exception.h"
#include "script/event.h"
#include "script/stack_trace.h"
#include "support/gc_test_roots.h"
#include "support/script_values.h"
#include "support/temp_dir.h"
#include "anim/anim_setup.h"

namespace {

// obj_ship's Step event, with scr_fire (line 3) called from the Step code (line 12).
class RuntimeError : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_ship = Object_Add("obj_ship");
        // The error's header text is built from these globals. Type 3 with number 0 prints as the
        // Step event, and action 0 prints as number 1.
        g_EventObject = m_ship;
        g_EventType = 3;
        g_EventNumber = 0;
        g_EventAction = 0;
        m_outer = {nullptr, "qsl_Object_obj_ship_Step_0", 12};
        m_inner = {&m_outer, "qsl_Script_scr_fire", 3};
        // The frames link from callee to caller, so the innermost one is the head. The global
        // takes the address of the head pointer, not the head itself.
        m_head = &m_inner;
        g_pStackTraceHead = &m_head;
    }
    void TearDown() override
    {
        // The frames are members of this fixture, so the global must let go of them before they
        // are destroyed.
        g_pStackTraceHead = nullptr;
        g_EventObject = g_EventType = g_EventNumber = 0;
        Object_FreeAll();
        Room_Free();
        TimeLine_Free();
    }

    // The error struct of RaiseError (message), kept for the test.
    static RValue Throw(const char* message)
    {
        try {
            // The message goes through %s so that a percent sign in it is not read as a format.
            RaiseError("%s", message);
        } catch (ZyQSLException& e) {
            return e.value;
        }
        return V_Kind(VALUE_UNDEFINED);
    }

    static std::string Text(const RValue& error, const char* member)
    {
        RValue* v = V_Member(error, member);
        // A missing or non-string member becomes a marker text, so the comparison fails with a
        // readable message instead of a crash.
        return v && RValue_Kind(v) == VALUE_STRING ? V_Text(*v) : "<not a string>";
    }

    VariableNamesScope m_names;
    int32_t m_ship = 0;
    StackTraceFrame m_outer{};
    StackTraceFrame m_inner{};
    StackTraceFrame* m_head = nullptr;

    GCTestRootContainer m_roots; // made before SetUp, gone after TearDown
};

TEST_F(RuntimeError, StructOfAnObjectEvent)
{
    RValue error;
    try {
        RaiseError("Illegal Buffer Index %d", 7);
        FAIL() << "no exception";
    } catch (ZyQSLException& e) {
        error = e.value;
    }
    ASSERT_EQ(RValue_Kind(&error), VALUE_OBJECT);
    EXPECT_STREQ(error.obj->m_className, "ZyQSLException");
    EXPECT_EQ(Text(error, "message"), "Illegal Buffer Index 7");
    EXPECT_EQ(Text(error, "longMessage"),
              "ERROR in\naction number 1\nof  Step Event0\nfor object obj_ship:\n\n\nIllegal Buffer Index 7");
    EXPECT_EQ(Text(error, "script"), "qsl_Script_scr_fire");
    RValue* line = V_Member(error, "line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(RValue_Kind(line), VALUE_REAL);
    EXPECT_EQ(line->real, 0.0);
    RValue* stack = V_Member(error, "stacktrace");
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(RValue_Kind(stack), VALUE_ARRAY);
    ASSERT_EQ(stack->arr->m_length, 2);
    EXPECT_EQ(V_Text(stack->arr->m_items[0]), "qsl_Script_scr_fire (line 3)");
    EXPECT_EQ(V_Text(stack->arr->m_items[1]), "qsl_Object_obj_ship_Step_0 (line 12)");

    // The prototype has its own bracketed class name, supplies toString and ends the chain.
    ZyObjectBase* prototype = error.obj->m_prototype;
    ASSERT_NE(prototype, nullptr);
    EXPECT_STREQ(prototype->m_className, "[[ZyQSLException]]");
    EXPECT_EQ(prototype->m_prototype, nullptr);
    RValue* toString = prototype->FindValue("toString");
    ASSERT_NE(toString, nullptr);
    EXPECT_EQ(RValue_Kind(toString), VALUE_OBJECT);
    EXPECT_EQ(toString->flags, 6u);
    EXPECT_EQ(toString->obj->m_objectKind, OBJECT_KIND_SCRIPTREF);
}

TEST_F(RuntimeError, HeadersByEventKind)
{
    int32_t room = Room_Add();
    int32_t timeline = TimeLine_Add();
    struct Row {
        int32_t type, number, object;
        const char* expected;
    };
    // The object field is a timeline index for the timeline event and an object index for the last
    // two rows. The room row takes its name from g_RoomBeingCreated and is the one text here that
    // ends in a newline. Object 57 was not added, so it prints as <undefined>, and Other event 10
    // prints as user event 0.
    const Row rows[] = {
        {EVENT_TYPE_TIMELINE, 40, timeline, "ERROR in\naction number 1\nat time step40\nof time line __newtimeline0:\n\n\nboom"},
        {EVENT_TYPE_ROOM_CREATION, 0, 0, "FATAL ERROR in Room Creation Code for room __newroom0\n\n\nboom\n"},
        {0, 0, 57, "ERROR in\naction number 1\nof Create Event\nfor object <undefined>:\n\n\nboom"},
        {7, 10, 0, "ERROR in\naction number 1\nof Other Event: User Defined 0\nfor object obj_ship:\n\n\nboom"},
    };
    g_RoomBeingCreated = room;
    for (const Row& row : rows) {
        g_EventType = row.type;
        g_EventNumber = row.number;
        g_EventObject = row.object;
        RValue error = Throw("boom");
        EXPECT_EQ(Text(error, "longMessage"), row.expected);
    }
    // TearDown does not touch this global, so the test puts it back itself.
    g_RoomBeingCreated = -1;
}

TEST_F(RuntimeError, FramesWithoutLinesOrNames)
{
    // A line of -1 leaves out the "(line n)" part, while a null name is replaced by <undefined>
    // and keeps its line.
    m_inner.line = -1;
    m_outer.name = nullptr;
    RValue error = Throw("x");
    RValue* stack = V_Member(error, "stacktrace");
    ASSERT_EQ(stack->arr->m_length, 2);
    EXPECT_EQ(V_Text(stack->arr->m_items[0]), "qsl_Script_scr_fire");
    EXPECT_EQ(V_Text(stack->arr->m_items[1]), "<undefined> (line 12)");

    // Without any stack the error still has both members, so code that catches it can read them
    // without a check.
    g_pStackTraceHead = nullptr;
    error = Throw("x");
    EXPECT_EQ(Text(error, "script"), "unknown");
    EXPECT_EQ(V_Member(error, "stacktrace")->arr->m_length, 0);
}

TEST_F(RuntimeError, ErrorStructTextUsesItsToString)
{
    RValue error = Throw("m");
    char* printed = RValue_ToNewText(&error);
    std::string s = printed;
    // The text is newly allocated for the caller. It is copied into a string first and then
    // returned to the memory manager it came from.
    MemoryManager::Free(printed);
    // A search with rfind from position 0 can match only at 0, which makes this a test for the
    // beginning of the text.
    EXPECT_EQ(s.rfind("{ ", 0), 0u) << s;
    EXPECT_NE(s.find("message : m"), std::string::npos) << s;
}

// Runs the uncaught end in a child process with its standard output in a file; returns that output.
class UncaughtException : public RuntimeError {
protected:
    std::string Output() const
    {
        std::ifstream in(m_out);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Called inside EXPECT_EXIT, so it redirects the child process and leaves the parent's output
    // alone. If the file cannot be opened, abort ends the child by a signal, which none of the
    // expected exit codes match.
    void RedirectOutput() const
    {
        if (!std::freopen(m_out.c_str(), "w", stdout))
            std::abort();
        g_TestRunMode = true;
    }
    TempDir m_dir;
    // Built from m_dir, so it has to be declared after it: members are initialised in order of
    // declaration.
    std::string m_out = m_dir.Path() + "/stdout.txt";
};

TEST_F(UncaughtException, ErrorStructPrintsBetweenRulersAndExitsWithOne)
{
    EXPECT_EXIT(
        {
            RedirectOutput();
            try {
                RaiseError("Illegal Buffer Index %d", 7);
            } catch (const ZyQSLException& e) {
                HandleUncaughtException(e);
            }
        },
        ::testing::ExitedWithCode(1), "");
    const std::string ruler(92, '#');
    // The message has no newline of its own, so the closing ruler follows on the same line. The
    // frames come next, innermost first, and then an empty line.
    EXPECT_EQ(Output(), "ERROR!!! :: " + ruler + "\n" +
                            "ERROR in\naction number 1\nof  Step Event0\nfor object obj_ship:\n\n\nIllegal Buffer Index 7" +
                            ruler + "\n" + "qsl_Script_scr_fire (line 3)\n" + "qsl_Object_obj_ship_Step_0 (line 12)\n" +
                            "\n");
}

TEST_F(UncaughtException, OtherThrownValuesPrintTheirText)
{
    EXPECT_EXIT(
        {
            RedirectOutput();
            ZyQSLException thrown;
            thrown.value = V_Real(2.5);
            HandleUncaughtException(thrown);
        },
        ::testing::ExitedWithCode(1), "");
    // A value that is no error struct gets neither rulers nor stack lines, even though the
    // fixture's frames are in place.
    EXPECT_EQ(Output(), "ERROR!!! :: 2.5\n\n");
}

// Handlers installed by exception_unhandled_handler, as compiled functions.
void HandlerReturningThree(CInstance*, CInstance*, RValue& result, int argc, RValue** args)
{
    // Gives 3 only for a single argument that is an object, so a wrong call shows up as exit code
    // 99.
    result = V_Real(argc == 1 && RValue_Kind(args[0]) == VALUE_OBJECT ? 3 : 99);
}

// Leaves the result as the caller prepared it, which has to count as exit code 0.
void HandlerReturningNothing(CInstance*, CInstance*, RValue&, int, RValue**)
{
}

void HandlerThatThrows(CInstance*, CInstance*, RValue&, int, RValue**)
{
    RaiseError("handler failed");
}

// A handler that makes an object before it reads the error it was given: the error lives only in the
// thrown exception while the handler runs.
void HandlerReadingTheErrorAfterMaking(CInstance*, CInstance*, RValue& result, int argc, RValue** args)
{
    // The new object is not kept; the allocation is there to give the collector a chance to run.
    // If that took the error struct, the message check below would fail and give 99.
    ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    RValue* message = argc == 1 ? V_Member(*args[0], "message") : nullptr;
    result = V_Real(message && RValue_Kind(message) == VALUE_STRING && V_Text(*message) == "the original" ? 5 : 99);
}

// Installs the handler as a game does, through exception_unhandled_handler, which makes it a root.
void InstallHandler(ZyAccessorFunction function)
{
    CScriptRef* ref = new CScriptRef(0, VALUE_UNSET);
    ref->m_compiledFunction = function;
    RValue handler = V_Kind(VALUE_OBJECT);
    handler.obj = ref;
    // Receives the builtin's result, which no test here needs, so it is released at once.
    RValue old = V_Kind(VALUE_UNDEFINED);
    F_ExceptionUnhandledHandler(old, nullptr, nullptr, 1, &handler);
    RValue_Release(&old);
}

TEST_F(UncaughtException, HandlerResultIsTheExitCode)
{
    const struct {
        ZyAccessorFunction handler;
        int code;
    } rows[] = {{HandlerReturningThree, 3}, {HandlerReturningNothing, 0}};
    // Each row runs in its own child process, so the handler of one is not installed for the next,
    // and reopening the output file for writing empties it.
    for (const auto& row : rows) {
        EXPECT_EXIT(
            {
                RedirectOutput();
                InstallHandler(row.handler);
                try {
                    RaiseError("unseen");
                } catch (const ZyQSLException& e) {
                    HandleUncaughtException(e);
                }
            },
            ::testing::ExitedWithCode(row.code), "");
        // With a working handler in place the standard error report is not printed.
        EXPECT_EQ(Output(), "");
    }
}

TEST_F(UncaughtException, FailingHandlerReportsTheOriginalError)
{
    EXPECT_EXIT(
        {
            RedirectOutput();
            InstallHandler(HandlerThatThrows);
            try {
                RaiseError("the original");
            } catch (const ZyQSLException& e) {
                HandleUncaughtException(e);
            }
        },
        ::testing::ExitedWithCode(1), "");
    std::string out = Output();
    // The original message directly followed by the closing ruler is the standard report, so a
    // handler that throws leads back to it and to exit code 1.
    EXPECT_NE(out.find("the original" + std::string(92, '#')), std::string::npos) << out;
    EXPECT_EQ(out.find("handler failed"), std::string::npos) << out;
}

TEST_F(UncaughtException, TheErrorLivesWhileTheHandlerMakesObjects)
{
    EXPECT_EXIT(
        {
            RedirectOutput();
            InstallHandler(HandlerReadingTheErrorAfterMaking);
            GCStressScope everyObject(1);
            try {
                RaiseError("the original");
            } catch (const ZyQSLException& e) {
                HandleUncaughtException(e);
            }
        },
        ::testing::ExitedWithCode(5), "");
}

} // namespace
