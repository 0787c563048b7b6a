// Script exceptions: throws without a try, the handler search over contexts built as data, the
// try entries, the unhandled-exception handler and the uncaught report.
#include "object/js_call.h"
#include "object/js_exception.h"

#include <unistd.h>

#include "object/object_setup.h"
#include "runner/run_state.h"
#include "script/builtin_table.h"
#include "instance/construct_entries.h"
#include "instance/instance_setup.h"
#include "script/runtime_error.h"
#include "core/gc.h"
#include "js_fixture.h"
#include "support/builtin_calls.h"

namespace {

// Throws script values and follows them to a handler or to the uncaught report. Without a try in
// any context, the throw raises a runtime error whose text Throw returns; with one, it returns
// normally and leaves the place to resume in the JS_ globals. Contexts are built by hand and put
// in g_pCurrentExec, where the search starts, so tests that set it must clear it again. The
// remaining tests cover the entries that add and remove try records, the handler for unhandled
// exceptions and the report that ends the process.
class JSException : public JSTest {
public:
    static std::string Throw(RValue value)
    {
        // Holds a value of its own so that the native has a valid place to write; the tests look
        // at the raised text and the globals instead.
        RValue result = V_Real(-1);
        return Raised([&] { F_JS_Throw(result, nullptr, nullptr, 1, &value); });
    }
};

// Does nothing when called; it stands for a callable whose address can be recognised later.
void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

TEST_F(JSException, UncaughtThrowsRaiseTheRuntimeError)
{
    EXPECT_EQ(Throw(V_Real(5)), "Unable to find a handler for exception 5\nNO CALLSTACK\n");
    // The exception stays active after the runtime error, and its value stays readable in the
    // global.
    EXPECT_TRUE(JS_ExceptionActive);
    EXPECT_FALSE(JS_HandlerFound);
    EXPECT_EQ(JS_ExceptionValue.real, 5.0);

    ScriptObjectsOn();
    RValue message = V_String("boom");
    RValue error = V_Kind(VALUE_UNDEFINED);
    F_JS_Error(error, nullptr, nullptr, 1, &message);
    RValue_Release(&message);
    // An Error has a callstack member, empty here, and the report prints it in place of "NO
    // CALLSTACK".
    EXPECT_EQ(Throw(error), "Unable to find a handler for exception Error: boom\n\n");
}

// Throws a second exception while the first one is being turned into text for its report.
void ThrowsFromToString(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue seven = V_Real(7);
    F_JS_Throw(result, nullptr, nullptr, 1, &seven);
}

TEST_F(JSException, AValueWithoutTextIsReportedOnce)
{
    // No prototype: no toString, so its own message stands in.
    ZyObjectBase* error = Keep(JS_NewPlainObject());
    // Cutting the prototype removes any inherited toString, so the message member is the text that
    // remains.
    error->m_prototype = nullptr;
    error->AddString("message", "own words", 0);
    EXPECT_EQ(Throw(Obj(error)), "Unable to find a handler for exception own words\nNO CALLSTACK\n");
    // A toString that throws is not called a second time, and nothing re-enters.
    ZyObjectBase* thrower = Keep(JS_NewPlainObject());
    thrower->AddObject("toString", Keep(JS_NewBuiltinFunction(ThrowsFromToString, 0, false)), 6);
    // The 7 thrown by toString does not replace the original exception: the report names the value
    // "[[unknown]]" and comes once.
    EXPECT_EQ(Throw(Obj(thrower)), "Unable to find a handler for exception [[unknown]]\nNO CALLSTACK\n");
    // Nor is an uncaught value that has no text dropped: the runtime error still comes.
    ZyObjectBase* silent = Keep(JS_NewPlainObject());
    RValue value = Obj(silent);
    // Inside this scope the raised error returns to the test, which then reads the flag. The text
    // is left unchecked, because this value has none to offer.
    CatchingScope catching;
    RValue result = V_Real(0);
    F_JS_Throw(result, nullptr, nullptr, 1, &value);
    EXPECT_TRUE(g_ErrorFlag);
}

// Two contexts as the interpreter leaves them: the outer one two frames deep, its older frame
// holding a try record; the inner one started from it without any record.
struct Contexts {
    RValue outerStack[16] = {};
    RValue innerStack[8] = {};
    // Translates a byte position in the code into an instruction index; the entry used is the
    // position divided by four.
    int32_t positions[32] = {};
    TryRecord record{};
    VMFrame outerOlder{};
    VMFrame outerCurrent{};
    VMFrame innerFrame{};
    VMExec outer{};
    VMExec inner{};
    CInstance* callerSelf = reinterpret_cast<CInstance*>(Keep(JS_NewPlainObject()));

    Contexts(int32_t catchOffset, int32_t finallyOffset)
    {
        // Distinct values show which entry was read: position 40 uses entry 10 and gives 110,
        // position 60 uses entry 15 and gives 115.
        for (int i = 0; i < 32; i++)
            positions[i] = 100 + i;
        // After the three null pointers come the stack offset 5, the catch and finally positions,
        // the argument count 3 and the arguments' offset 2. A position of -1 means that the part
        // is absent.
        record = TryRecord{nullptr, nullptr, nullptr, 5, catchOffset, finallyOffset, 3, 2};
        // The record sits on the older frame, so the search has to look past the current frame,
        // and unwinding has to remove that frame.
        outerOlder.pTryHead = &record;
        outerCurrent.pCaller = &outerOlder;
        // A frame stores the self of its caller, which becomes the context's self again when the
        // frame is popped.
        outerCurrent.pSelf = callerSelf;
        outerCurrent.position = 12;
        outer.pFrame = &outerCurrent;
        // Counts the frames above the first, so two frames give depth 1.
        outer.frameDepth = 1;
        outer.pStackBase = outerStack;
        outer.pPositionMap = positions;
        outer.positionMapCount = 32;
        outer.position = 80;
        // The link that leads the search from the inner context, which has no record, to the outer
        // one.
        inner.pPrev = &outer;
        inner.pFrame = &innerFrame;
        inner.pStackBase = innerStack;
        g_pCurrentExec = &inner;
    }
    ~Contexts()
    {
        outerOlder.pTryHead = nullptr; // the record lives here, not on the heap
        // The contexts are locals of the test, so the global must not keep pointing at them once
        // they are gone.
        g_pCurrentExec = nullptr;
    }
};

TEST_F(JSException, TheSearchFindsTheOuterContextsCatch)
{
    Contexts c(40, -1);
    // Nothing is raised when a handler is found; the throw returns and leaves the resume state to
    // be read.
    EXPECT_EQ(Throw(V_Real(5)), "<none>");
    EXPECT_TRUE(JS_HandlerFound);
    EXPECT_EQ(JS_HandlerContext, &c.outer);
    EXPECT_EQ(c.outer.position, 40);
    EXPECT_EQ(c.outer.instruction, 110);
    // The record holds offsets and not pointers, and they are applied to the stack base of the
    // context that owns it.
    EXPECT_EQ(JS_ResumeStack, c.outerStack + 5);
    EXPECT_EQ(JS_ResumeArguments, c.outerStack + 2);
    EXPECT_EQ(JS_ResumeArgCount, 3);
    // The target's frame is current again and keeps its record; the inner context is left as it was.
    EXPECT_EQ(c.outer.pFrame, &c.outerOlder);
    EXPECT_EQ(c.outer.frameDepth, 0);
    // Popping the newer frame restored the self stored in it.
    EXPECT_EQ(c.outer.pSelf, c.callerSelf);
    EXPECT_EQ(c.outerOlder.pTryHead, &c.record);
    EXPECT_EQ(c.inner.pFrame, &c.innerFrame);
}

TEST_F(JSException, FinallyWhenThereIsNoCatch)
{
    Contexts c(-1, 60);
    Throw(V_Real(5));
    EXPECT_TRUE(JS_HandlerFound);
    // With -1 for the catch, the finally position is taken instead.
    EXPECT_EQ(c.outer.position, 60);
    EXPECT_EQ(c.outer.instruction, 115);
}

TEST_F(JSException, NoTargetLeavesEveryFrameInPlace)
{
    // A record with neither part is no target, so the throw ends like one without any try.
    Contexts c(-1, -1);
    EXPECT_EQ(Throw(V_Real(5)), "Unable to find a handler for exception 5\nNO CALLSTACK\n");
    EXPECT_FALSE(JS_HandlerFound);
    // The frames are unwound after a target is known and not during the search; otherwise the
    // failed search would have lost the current frame here.
    EXPECT_EQ(c.outer.pFrame, &c.outerCurrent);
    EXPECT_EQ(c.outer.frameDepth, 1);
    EXPECT_EQ(c.outer.position, 80);
    EXPECT_EQ(c.outerOlder.pTryHead, &c.record);
}

TEST_F(JSException, TryEntries)
{
    RValue stack[8] = {};
    VMFrame frame{};
    VMExec context{};
    context.pFrame = &frame;
    context.pStackBase = stack;
    context.pArgs = stack + 1;
    context.argCount = 2;
    // Invented addresses, used here as marks to compare and not as real instances.
    CInstance* self = reinterpret_cast<CInstance*>(0x10);
    CInstance* other = reinterpret_cast<CInstance*>(0x20);
    context.pSelf = self;
    context.pOther = other;
    g_pCurrentExec = &context;
    RValue result = V_Kind(VALUE_UNDEFINED);
    // The two arguments lie on the context's own stack, at 3 and 4. One is a real and the other an
    // integer, and both kinds must be read as positions.
    stack[3] = V_Real(24);
    stack[4] = V_Int32(-1);
    F_JS_TryHook(result, self, other, 2, stack + 3);
    ASSERT_NE(frame.pTryHead, nullptr);
    EXPECT_EQ(frame.pTryHead->catchOffset, 24);
    EXPECT_EQ(frame.pTryHead->finallyOffset, -1);
    // The stack is to resume behind the two arguments: 3 + 2 = 5. The arguments' offset 1 is the
    // distance of pArgs from the stack base.
    EXPECT_EQ(frame.pTryHead->stackOffset, 5);
    EXPECT_EQ(frame.pTryHead->argumentsOffset, 1);
    EXPECT_EQ(frame.pTryHead->argCount, 2);

    // Cleared so that the checks below can tell that removing the record puts both back from it.
    context.pSelf = context.pOther = nullptr;
    F_JS_TryUnhook(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(frame.pTryHead, nullptr);
    EXPECT_EQ(context.pSelf, self);
    EXPECT_EQ(context.pOther, other);
    F_JS_TryUnhook(result, nullptr, nullptr, 0, nullptr); // none left: nothing

    // finish_finally searches again while the exception is active and yields its value.
    F_JS_TryHook(result, self, other, 2, stack + 3);
    // With no active exception, finish_finally does not search and yields undefined: the block was
    // reached in the normal way.
    JS_ExceptionActive = false;
    F_JS_FinishFinally(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(RValue_Kind(&result), uint32_t{VALUE_UNDEFINED});
    // The old value is released before it is overwritten, as plain assignment would drop its
    // reference.
    RValue_Release(&JS_ExceptionValue);
    JS_ExceptionValue = V_Real(9);
    JS_ExceptionActive = true;
    F_JS_FinishFinally(result, nullptr, nullptr, 0, nullptr);
    EXPECT_TRUE(JS_HandlerFound);
    EXPECT_EQ(JS_HandlerContext, &context);
    // The search used the record hooked above, whose catch is at 24. This context has no position
    // map, so the byte position alone is checked.
    EXPECT_EQ(context.position, 24);
    EXPECT_EQ(result.real, 9.0);
    F_JS_FinishCatch(result, nullptr, nullptr, 0, nullptr);
    // Finishing the catch ends the exception and forgets the handler's context, so a later
    // finish_finally would not search again.
    EXPECT_FALSE(JS_ExceptionActive);
    EXPECT_EQ(JS_HandlerContext, nullptr);

    // Popping the frame frees its records.
    VM_PopFrame(&context);
    EXPECT_EQ(frame.pTryHead, nullptr);
    // The context had a single frame, so nothing is current after the pop.
    EXPECT_EQ(context.pFrame, nullptr);
    g_pCurrentExec = nullptr;
}

TEST_F(JSException, TheUnhandledExceptionHandler)
{
    GCObjectContainer* container = g_GCRootContainer;
    ZyObjectBase* first = JS_NewBuiltinFunction(Nothing, 1, false);
    GCLocalRoot keepFirst(&first); // not in the container: the handler's own root is looked for there
    RValue argument = Obj(first);
    RValue result = V_Kind(VALUE_UNSET);
    F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &argument);
    // The call returns the handler that was set before; at first there is none, hence undefined.
    EXPECT_EQ(RValue_Kind(&result), uint32_t{VALUE_UNDEFINED});
    EXPECT_EQ(JS_UnhandledExceptionHandler.obj, first);
    // Setting a handler adds it to the root container, which keeps it alive while the global alone
    // refers to it.
    EXPECT_NE(container->m_objects->Find(first), nullptr);

    RValue undefined = V_Kind(VALUE_UNDEFINED);
    // Undefined removes the handler: the old one is returned and its root is taken out of the
    // container again.
    F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &undefined);
    EXPECT_EQ(result.obj, first);
    EXPECT_EQ(RValue_Kind(&JS_UnhandledExceptionHandler), uint32_t{VALUE_UNDEFINED});
    EXPECT_EQ(container->m_objects->Find(first), nullptr);

    RValue text = V_String("f");
    EXPECT_EQ(Raised([&] { F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &text); }),
              "argument needs to be callable");
    RValue_Release(&text);
    // Null is refused, unlike undefined, which is the one value that clears the handler.
    RValue null = V_Kind(VALUE_NULL);
    EXPECT_EQ(Raised([&] { F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &null); }),
              "argument needs to be callable");
    RValue plain = Obj(Keep(JS_NewPlainObject()));
    EXPECT_EQ(Raised([&] { F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &plain); }),
              "argument needs to be callable");
    // An array fails in the callable test itself and so has a different message from the values
    // above.
    RValue array = V_Kind(VALUE_ARRAY);
    EXPECT_EQ(Raised([&] { F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &array); }),
              "unhandled type for JS_IsCallable 2");
    RValue bad = V_Real(100777);
    EXPECT_EQ(Raised([&] { F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &bad); }),
              "attempting to call invalid function with script index 100777");
    // None of the refused arguments changed the handler, which is still undefined from the removal
    // above.
    EXPECT_EQ(RValue_Kind(&JS_UnhandledExceptionHandler), uint32_t{VALUE_UNDEFINED});

    // A builtin row by index becomes a method calling it.
    Code_Function_Add("probe_builtin", Nothing, 0, false);
    int32_t row = -1;
    // Must succeed before the row is used, since -1 names no builtin.
    ASSERT_TRUE(Code_Function_Find("probe_builtin", &row));
    RValue index = V_Int32(row);
    F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &index);
    ASSERT_EQ(RValue_Kind(&JS_UnhandledExceptionHandler), uint32_t{VALUE_OBJECT});
    // The handler is now a new method object and not the number, so the native is looked for
    // inside it.
    EXPECT_EQ(static_cast<CScriptRef*>(JS_UnhandledExceptionHandler.obj)->m_builtin, Nothing);
    EXPECT_NE(container->m_objects->Find(JS_UnhandledExceptionHandler.obj), nullptr);
    // Empties the table of builtins, so that the added row does not remain for later tests.
    Code_Function_Free();
}

TEST_F(JSException, TheEntriesAreFoundByName)
{
    // Entries are spread over five registration calls, and the names looked up below come from
    // these groups together.
    JS_RegisterRuntimeEntries();
    ConstructEntries_RegisterInstanceEntry();
    JS_RegisterLiteralEntries();
    ConstructEntries_RegisterConstructEntry();
    JS_RegisterPropertyEntries();
    for (const char* name : {"@@try_hook@@", "@@try_unhook@@", "@@throw@@", "@@finish_catch@@", "@@finish_finally@@",
                             "@@NewQSLObject@@", "@@CopyStatic@@", "@@GetInstance@@", "@@instanceof@@"}) {
        int32_t row = -1;
        EXPECT_TRUE(Code_Function_Find(name, &row)) << name;
    }
    RValue handler = Obj(Keep(JS_NewBuiltinFunction(Nothing, 1, false)));
    // Calls by name through the table, which shows that the name leads to the working native and
    // not merely to a row.
    Builtin_CallKeeping("exception_unhandled_handler", {handler});
    EXPECT_EQ(JS_UnhandledExceptionHandler.obj, handler.obj);
    Code_Function_Free();
}

TEST(JSExceptionDeathTest, AnUncaughtThrowEndsTheProcessWithItsReport)
{
    // The throw runs in a child process, because the report ends with an exit. The pattern is
    // matched against the child's standard error, so standard output is redirected there. The exit
    // code must be 1; if the statement simply ran to its end, the test would fail.
    EXPECT_EXIT(
        {
            g_TestRunMode = true;
            dup2(STDERR_FILENO, STDOUT_FILENO); // the report is logged to the standard output
            RValue five = V_Real(5);
            RValue result = V_Real(0);
            try {
                // No context and no handler exist, so the throw surfaces as a C++ exception, which
                // the catch passes to the final report.
                F_JS_Throw(result, nullptr, nullptr, 1, &five);
            } catch (const ZyQSLException& e) {
                HandleUncaughtException(e);
            }
        },
        ::testing::ExitedWithCode(1), "Unable to find a handler for exception 5");
}

} // namespace
