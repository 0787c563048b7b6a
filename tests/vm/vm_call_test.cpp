// Calls from bytecode: builtins with their state, scripts by id, extensions and function values.
#include <gtest/gtest.h>

#include "core/array.h"
#include "core/builtin_record.h"
#include "core/script_ref.h"
#include "instance/method_builtins.h"
#include "object/js_call.h"
#include "core/object_model.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "vm/vm_buffer.h"
#include "vm/vm_handlers.h"
#include "vm/vm_opcodes.h"
#include "support/gc_test_roots.h"
#include "script/stack_trace.h"
#include "script/code_tables.h"
#include "support/vm_fixture.h"

namespace {

class VMCallTest : public VMFixture {
public:
    // A unit that calls the script "twice" (argument doubled) by its index as a value, on self, with 21.
    CCode* TwiceByIndex()
    {
        GDBytecode twice;
        twice.PushVar(-13, 0);
        twice.PushVar(-13, 0);
        twice.Add();
        twice.Ret(GD_V);
        int32_t id = AddScript(Unit(twice, 1), "twice");
        Code_Function_Add("method", F_Method, 2, false);
        GDBytecode byIndex;
        byIndex.PushD(21);
        byIndex.PushImmediate(-1); // on self
        byIndex.PushI(id);
        byIndex.CallV(1);
        byIndex.Ret(GD_V);
        return Unit(byIndex);
    }
};

struct BuiltinSeen {
    const BuiltinFunctionRecord* row;
    std::string traceName;
    int32_t traceLine;
    int argc;
    double sum;
};
BuiltinSeen g_Seen;

void Sum(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double total = 0;
    for (int i = 0; i < argc; i++)
        total += args[i].real;
    StackTraceFrame* node = g_pStackTraceHead ? *g_pStackTraceHead : nullptr;
    g_Seen = BuiltinSeen{g_CurrentBuiltin, node && node->name ? node->name : "", node ? node->line : 0, argc, total};
    result = V_Real(total);
}

void Throws(RValue&, CInstance*, CInstance*, int, RValue*)
{
    g_CurrentArrayOwner = 55; // a builtin may leave the owner changed; the call puts it back
    RaiseError("thrown by the builtin");
}

TEST_F(VMCallTest, ABuiltinRunsOnItsRowWithATraceNodeAndItsArgumentsGiveWayToTheResult)
{
    StackTraceFrame* head = nullptr;
    g_pStackTraceHead = &head;
    Code_Function_Add("sum", Sum, -1, false);
    Code_Function_Add("throws", Throws, 0, false);
    GDBytecode a;
    a.PushImmediate(100); // stays below the call
    a.PushD(2);
    a.PushD(1);           // argument 0 on top
    a.Call(0, 2);
    a.Add();
    a.Ret(GD_V);
    EXPECT_EQ(RunReal(Unit(a)), 103.0);
    EXPECT_EQ(g_Seen.row, &g_BuiltinFunctions.rows[0]);
    EXPECT_EQ(g_Seen.traceName, "sum");
    EXPECT_EQ(g_Seen.traceLine, -1);
    EXPECT_EQ(g_Seen.argc, 2);
    EXPECT_EQ(g_CurrentBuiltin, nullptr);
    EXPECT_EQ(head, nullptr);
    GDBytecode b;
    b.Call(1, 0);
    b.Ret(GD_V);
    g_CurrentArrayOwner = 9;
    // The call puts back the run's owner, its self, which the run leaves in place.
    // A real object: the run marks its self when the builtin's error collects.
    ZyObjectBase* selfObject = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    GCLocalRoot keepSelf(&selfObject);
    auto* self = reinterpret_cast<CInstance*>(selfObject);
    const auto selfOwner = int64_t(reinterpret_cast<intptr_t>(self));
    std::string message = Raised([&] {
        RValue r = RunUnit(Unit(b), {}, self);
        RValue_Release(&r);
    });
    EXPECT_EQ(message, "thrown by the builtin");
    EXPECT_EQ(g_CurrentBuiltin, nullptr);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(g_CurrentArrayOwner, selfOwner);
    g_CurrentArrayOwner = 0;
    g_pStackTraceHead = nullptr;
}

// The scratch text a builtin's call made.
std::vector<const char*> g_ScratchSeen;
void TakesScratch(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_ScratchSeen.push_back(ZyScratch_Alloc(32));
    result = V_Real(double(g_ScratchSeen.size()));
}

// Each builtin call ends the life of the scratch texts made for it, in both the checked and the fast
// form, so a loop of calls reuses one place instead of growing the area.
TEST_F(VMCallTest, EveryBuiltinCallFromBytecodeSpendsItsScratchTexts)
{
    Code_Function_Add("takes_scratch", TakesScratch, 0, false);
    GDBytecode a;
    for (int i = 0; i < 3; i++) {
        a.Call(0, 0);
        a.Popz(GD_V);
    }
    a.Call(0, 0);
    a.Ret(GD_V);
    for (bool fast : {false, true}) {
        g_ScratchSeen.clear();
        CCode* code = Unit(a);
        if (!fast) {
            // The generic handler in place of the pre-decoded fast call.
            VMBuffer::Prepare(code->m_buffer);
            auto* handlers = const_cast<uint8_t*>(code->m_buffer->m_handlers);
            for (int32_t i = 0; i < VMBuffer_InstructionCount(code->m_buffer); i++)
                if (VM_HandlerAt(handlers[i]) == VM_CallBuiltinFast)
                    handlers[i] = uint8_t(OP_CALL & 0x1F);
        }
        EXPECT_EQ(RunReal(code), 4.0) << fast;
        ASSERT_EQ(g_ScratchSeen.size(), 4u);
        for (const char* seen : g_ScratchSeen)
            EXPECT_EQ(seen, g_ScratchSeen[0]) << fast;
    }
}

TEST_F(VMCallTest, WithoutCompiledCodeTheTraceNodeGoesOnTheRuntimesOwnList)
{
    g_pStackTraceHead = nullptr;
    Code_Function_Add("sum", Sum, -1, false);
    GDBytecode a;
    a.PushD(1);
    a.Call(0, 1);
    a.Ret(GD_V);
    EXPECT_EQ(RunReal(Unit(a)), 1.0);
    EXPECT_EQ(g_Seen.row, &g_BuiltinFunctions.rows[0]);
}

TEST_F(VMCallTest, ExtensionCallsReachTheExtensionBranch)
{
    GDBytecode a;
    a.PushImmediate(7);
    a.PushD(1);
    a.PushD(2);
    a.Call(500000, 2); // extension 0: no package answers, the result is undefined
    a.Ret(GD_V);
    RValue r = RunUnit(Unit(a));
    EXPECT_EQ(RValue_Kind(&r), VALUE_UNDEFINED);
    GDBytecode b; // the two arguments gave way to the one result: 7 is next
    b.PushImmediate(7);
    b.PushD(1);
    b.PushD(2);
    b.Call(500000, 2);
    b.Popz(GD_V);
    b.Ret(GD_V);
    EXPECT_EQ(RunReal(Unit(b)), 7.0);
}

TEST_F(VMCallTest, ScriptsByIdByTheFirstValueWithoutBytecodeAndMissing)
{
    GDBytecode difference;
    difference.PushVar(-13, 0);
    difference.PushVar(-13, 1);
    difference.Sub();
    difference.Ret(GD_V);
    int32_t id = AddScript(Unit(difference, 2), "difference");
    int32_t none = AddScript(nullptr, "compiled_only");

    GDBytecode byFirst;
    byFirst.PushD(3);            // argument 1
    byFirst.PushD(10);           // argument 0
    byFirst.PushI(id);           // the script
    byFirst.Call(499999, 3);
    byFirst.Ret(GD_V);
    EXPECT_EQ(RunReal(Unit(byFirst)), 7.0);

    // The id taken from the stack is read as a builtin's integer argument: the low 32 bits of a large
    // number, and an argument's type error for a value that is no number.
    RValue undefinedId = {{0}, 0, VALUE_UNDEFINED};
    const struct {
        const char* what;
        bool fromArgument; // the id is the unit's argument 0, else the number pushed
        double id;
        const char* error; // null: the script runs
    } ids[] = {
        {"the id", false, double(id), nullptr},
        {"2^32 above the id", false, 4294967296.0 + id, nullptr},
        {"undefined", true, 0, " argument 1 incorrect type (undefined) expecting a Number (ZyGI32)"},
    };
    for (const auto& c : ids) {
        GDBytecode byValue;
        byValue.PushD(3);
        byValue.PushD(10);
        if (c.fromArgument)
            byValue.PushVar(-13, 0);
        else
            byValue.PushD(c.id);
        byValue.Call(499999, 3);
        byValue.Ret(GD_V);
        std::vector<RValue> arguments;
        if (c.fromArgument)
            arguments.push_back(undefinedId);
        if (c.error)
            EXPECT_EQ(RunError(Unit(byValue), arguments), c.error) << c.what;
        else
            EXPECT_EQ(RunReal(Unit(byValue), arguments), 7.0) << c.what;
    }

    // A script declared with three arguments and called with one sees the other two undefined.
    GDBytecode lastOfThree;
    lastOfThree.PushVar(-13, 2);
    lastOfThree.Ret(GD_V);
    int32_t three = AddScript(Unit(lastOfThree, 3), "last_of_three");
    GDBytecode withOne;
    withOne.PushD(4);
    withOne.Call(three, 1);
    withOne.Ret(GD_V);
    RValue missingArgument = RunUnit(Unit(withOne));
    EXPECT_EQ(RValue_Kind(&missingArgument), VALUE_UNDEFINED);

    GDBytecode noCode;
    noCode.PushD(5);
    noCode.Call(none, 1);        // pushes undefined; the argument stays
    noCode.Popz(GD_V);
    noCode.Ret(GD_V);
    EXPECT_EQ(RunReal(Unit(noCode)), 5.0);

    GDBytecode missing;
    missing.Call(100000 + 50, 0);
    missing.Ret(GD_V);
    EXPECT_EQ(RunError(Unit(missing)), "call to non-existent script\n");
}

// A script index called as a value becomes a method only the call holds once the stack gives it up;
// it must outlive the collections the call's locals start.
TEST_F(VMCallTest, AScriptIndexCalledAsAValueKeepsItsMethodThroughACollectionAtEveryAllocation)
{
    CCode* code = TwiceByIndex();
    ZyObjectBase* self = Keep(NewLocalsObject(0));
    double twiceTwentyOne = [&] {
        GCStressScope stress(1);
        RValue r = RunUnit(code, {}, reinterpret_cast<CInstance*>(self));
        return r.real;
    }();
    EXPECT_EQ(twiceTwentyOne, 42.0);
}

// callv: the function on top, the instance below, then the arguments.
TEST_F(VMCallTest, FunctionValueCalls)
{
    CCode* byIndex = TwiceByIndex();
    ZyObjectBase* self = NewLocalsObject(0); // any struct serves as the running self
    GCLocalRoot keepSelf(&self);
    RValue r = RunUnit(byIndex, {}, reinterpret_cast<CInstance*>(self));
    EXPECT_EQ(r.real, 42.0);
    GC_RemoveFromGenerations(self);
    ZyObjectBase::Destroy(self, false);
    self = nullptr;

    // A string is no function: a type error, or with bad references ignored only the function goes.
    GDBytecode byText;
    byText.PushD(4);
    byText.PushImmediate(-1);
    byText.PushS(0);
    byText.CallV(0);
    byText.Ret(GD_V);
    CCode* code = Unit(byText);
    static const char image[] = "....\x01\0\0\0\x0c\0\0\0\x02\0\0\0no\0";
    CodeStrings_SetTable(reinterpret_cast<const uint8_t*>(image), 4, 1);
    EXPECT_EQ(RunError(code), "Invalid callv target #2");
    g_VMBadRefsIgnore = true;
    EXPECT_EQ(RunReal(code), -1.0); // the instance value is left on top
    CodeStrings_SetTable(nullptr, 0, 0);
}

// Records the self a call runs with.
CInstance* g_CalledSelf;
void CalledSelf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    g_CalledSelf = self;
    result = V_Real(argc > 0 ? args[0].real * 10 : -1);
}

TEST_F(VMCallTest, FunctionValuesOfEveryForm)
{
    Code_Function_Add("method", F_Method, 2, false);
    Code_Function_Add("called_self", CalledSelf, -1, false);
    GDBytecode body; // reports its self through the builtin, then returns argument 0
    body.PushVar(-13, 0);
    body.Call(1, 1);
    body.Ret(GD_V);
    int32_t id = AddScript(Unit(body, 1), "reports_self");
    ZyObjectBase* caller = Keep(NewLocalsObject(0));
    ZyObjectBase* bound = Keep(NewLocalsObject(0));

    // A method bound to a struct runs with that struct as self, whatever instance the call names.
    RValue methodArgs[2] = {{{0}, 0, VALUE_OBJECT}, V_Real(id)};
    methodArgs[0].obj = bound;
    RValue method = V_Kind(VALUE_UNDEFINED);
    F_Method(method, nullptr, nullptr, 2, methodArgs);
    Keep(method);
    ASSERT_EQ(RValue_Kind(&method), VALUE_OBJECT);
    static RValue s_method;
    s_method = method;
    Code_Function_Add("the_method", [](RValue& result, CInstance*, CInstance*, int, RValue*) {
        RValue_InitCopy(&result, &s_method);
    }, 0, false);
    GDBytecode viaBound;
    viaBound.PushD(4);
    viaBound.PushImmediate(-1);
    viaBound.Call(2, 0); // the method value
    viaBound.CallV(1);
    viaBound.Ret(GD_V);
    g_CalledSelf = nullptr;
    RValue r = RunUnit(Unit(viaBound), {}, reinterpret_cast<CInstance*>(caller));
    EXPECT_EQ(r.real, 40.0);
    EXPECT_EQ(g_CalledSelf, reinterpret_cast<CInstance*>(bound));

    // A builtin-form method runs on the instance the call names, with the arguments.
    RValue builtinArgs[2] = {V_Kind(VALUE_UNDEFINED), V_Real(1)};
    RValue builtinMethod = V_Kind(VALUE_UNDEFINED);
    F_Method(builtinMethod, nullptr, nullptr, 2, builtinArgs);
    Keep(builtinMethod);
    ASSERT_EQ(RValue_Kind(&builtinMethod), VALUE_OBJECT);
    s_method = builtinMethod;
    g_CalledSelf = nullptr;
    RValue b = RunUnit(Unit(viaBound), {}, reinterpret_cast<CInstance*>(caller));
    EXPECT_EQ(b.real, 40.0);
    EXPECT_EQ(g_CalledSelf, reinterpret_cast<CInstance*>(caller));

    // A method with neither a script nor a builtin entry.
    RValue empty;
    empty.flags = 0;
    RValue_InitScriptRef(&empty);
    s_method = empty;
    EXPECT_EQ(Raised([&] {
                  RValue e = RunUnit(Unit(viaBound), {}, reinterpret_cast<CInstance*>(caller));
                  RValue_Release(&e);
              }),
              "Invalid callv target #1");

    // An unset function value is a reference error.
    GDBytecode unset;
    unset.PushImmediate(-1);
    unset.PushVar(-14, 100000); // target "nothing": stays unset
    unset.CallV(0);
    unset.Ret(GD_V);
    g_VMUnsetReadAllowed = true;
    // A reference error: with no try record anywhere it ends as an uncaught exception.
    EXPECT_EQ(RunError(Unit(unset)).rfind("Unable to find a handler for exception Invalid callv target\n", 0), 0u);
    s_method = V_Kind(VALUE_UNDEFINED);
    GC_RemoveFromGenerations(caller);
    ZyObjectBase::Destroy(caller, false);
}

// An error message with a code name longer than any message buffer is cut, not overrun.
TEST_F(VMCallTest, LongNamesAreCutInMessages)
{
    std::string name(5000, 'n');
    CCode* code = UnitOfWords({0x01000000u}, 0, 0, 0, name.c_str());
    std::string message = RunError(code);
    EXPECT_EQ(message.rfind("VM_ExecCode :: malformed bytecode in nnnn", 0), 0u);
    EXPECT_LT(message.size(), 1024u);
}

} // namespace

#include "script/code_variable.h"
#include "instance/method_call.h"

namespace {

// A method value of a bytecode script whose "length" exceeds the arguments passed: the run sees the
// padded arguments and replaces the first; the padded copies are counted, so the replaced value is
// released once (the sanitizer sees any second release) and the caller's value, which the call
// copied, stays as it was.
TEST_F(VMCallTest, AFunctionCallPaddedToItsLengthHandsTheFinalArgumentsBack)
{
    Code_Function_Add("method", F_Method, 2, false);
    Code_Variable_Init(0, 0, 0);
    int32_t lengthId = Code_Variable_FindOrAddSlot(nullptr, "length");
    GDBytecode assigns;
    assigns.Call(1, 0);
    assigns.PushVar(-13, 2);
    assigns.Ret(GD_V);
    Code_Function_Add("replace_first", [](RValue& result, CInstance*, CInstance*, int, RValue*) {
        RValue_Release(&g_ArgumentValues[0]);
        RValue_InitString(&g_ArgumentValues[0], "replaced");
        result = V_Real(0);
    }, 0, false);
    int32_t id = AddScript(Unit(assigns, 1), "assigns");
    RValue methodArgs[2] = {V_Kind(VALUE_UNDEFINED), V_Real(id)};
    RValue method = V_Kind(VALUE_UNDEFINED);
    F_Method(method, nullptr, nullptr, 2, methodArgs);
    Keep(method);
    ASSERT_EQ(RValue_Kind(&method), VALUE_OBJECT);
    RValue three = V_Real(3);
    method.obj->GetOrAddSlot(lengthId)[0] = three;
    RValue argument = V_String("original");
    RValue* pointers[1] = {&argument};
    RValue result = V_Real(0);
    CallMethodValue(nullptr, nullptr, result, 1, &method, pointers);
    EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
    ASSERT_EQ(RValue_Kind(&argument), VALUE_STRING);
    EXPECT_EQ(V_Text(argument), "original");
    RValue_Release(&argument);
    Code_Variable_Free();
}

} // namespace

namespace {

ZyObjectBase* g_PrototypeSeen;
void SeePrototype(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    g_PrototypeSeen = reinterpret_cast<ZyObjectBase*>(self)->m_prototype;
    result = V_Real(0);
}

// A function value's captured scope is the prototype of the locals its call makes: the body reads the
// scope's variables through the enclosing target, whether bytecode calls it as a value or compiled
// code calls it as a method value.
TEST_F(VMCallTest, AFunctionValueReadsItsCapturedScope)
{
    Code_Function_Add("method", F_Method, 2, false);
    Code_Variable_Init(0, 0, 0);
    int32_t enclosed = Code_Variable_FindOrAddSlot(nullptr, "enclosed");
    ZyObjectBase* scope = Keep(NewLocalsObject(enclosed - 100000 + 1));
    scope->m_slots[enclosed - 100000] = V_Real(5);
    GDBytecode body;
    body.PushVar(-12, enclosed);
    body.Ret(GD_V);
    int32_t id = AddScript(Unit(body), "reads_enclosed");
    RValue methodArgs[2] = {V_Kind(VALUE_UNDEFINED), V_Real(id)};
    RValue method = V_Kind(VALUE_UNDEFINED);
    F_Method(method, nullptr, nullptr, 2, methodArgs);
    Keep(method);
    ASSERT_EQ(RValue_Kind(&method), VALUE_OBJECT);
    auto* function = static_cast<CScriptRef*>(method.obj);
    function->m_value = RValue{{0}, 0, VALUE_OBJECT};
    function->m_value.obj = scope;

    RValue result = V_Real(0);
    CallMethodValue(nullptr, nullptr, result, 0, &method, nullptr);
    EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
    EXPECT_EQ(result.real, 5.0) << "as a method value";

    static RValue s_function;
    s_function = method;
    Code_Function_Add("the_function", [](RValue& out, CInstance*, CInstance*, int, RValue*) {
        RValue_InitCopy(&out, &s_function);
    }, 0, false);
    int32_t theFunction = -1;
    ASSERT_TRUE(Code_Function_Find("the_function", &theFunction));
    GDBytecode caller;
    caller.PushImmediate(-1);
    caller.Call(theFunction, 0);
    caller.CallV(0);
    caller.Ret(GD_V);
    ZyObjectBase* self = Keep(NewLocalsObject(0));
    RValue viaValue = RunUnit(Unit(caller), {}, reinterpret_cast<CInstance*>(self));
    EXPECT_EQ(RValue_Kind(&viaValue), VALUE_REAL);
    EXPECT_EQ(viaValue.real, 5.0) << "called as a value from bytecode";
    s_function = V_Kind(VALUE_UNDEFINED);
    Code_Variable_Free();
}

// A unit with statics runs with its static object as its self's prototype; the caller's comes back.
TEST_F(VMCallTest, AUnitWithStaticsLendsSelfItsStaticObjectForTheCall)
{
    Code_Function_Add("see_prototype", SeePrototype, 0, false);
    GDBytecode callee;
    callee.Call(0, 0);
    callee.Ret(GD_V);
    CCode* withStatics = Unit(callee, 0, 0, CODE_FLAG_STATICS);
    int32_t id = AddScript(withStatics, "has_statics");
    GDBytecode caller;
    caller.Call(id, 0);
    caller.Popz(GD_V);
    caller.Call(0, 0);
    caller.Ret(GD_V);
    ZyObjectBase* self = Keep(NewLocalsObject(0));
    ZyObjectBase* own = Keep(NewLocalsObject(0));
    self->m_prototype = own;
    g_PrototypeSeen = nullptr;
    RValue r = RunUnit(Unit(caller), {}, reinterpret_cast<CInstance*>(self));
    RValue_Release(&r);
    // The last builtin call ran in the caller: the prototype is the self's own again.
    EXPECT_EQ(g_PrototypeSeen, own);
    EXPECT_EQ(self->m_prototype, own);
    GDBytecode only;
    only.Call(id, 0);
    only.Ret(GD_V);
    RValue s = RunUnit(Unit(only), {}, reinterpret_cast<CInstance*>(self));
    RValue_Release(&s);
    EXPECT_EQ(g_PrototypeSeen, CCode::GetStaticObject(withStatics));
    EXPECT_EQ(self->m_prototype, own);
    self->m_prototype = nullptr;
    for (ZyObjectBase* o : {self, own}) {
        GC_RemoveFromGenerations(o);
        ZyObjectBase::Destroy(o, false);
    }
}

} // namespace

#include "core/rvalue.h"
#include "core/property_map.h"

namespace {

RValue g_BoundMethod;

// A bound method's "[[BoundArgs]]" come before the call's own arguments.
TEST_F(VMCallTest, BoundArgumentsComeFirst)
{
    Code_Function_Add("method", F_Method, 2, false);
    Code_Function_Add("the_method", [](RValue& result, CInstance*, CInstance*, int, RValue*) {
        RValue_InitCopy(&result, &g_BoundMethod);
    }, 0, false);
    GDBytecode digits; // argument 0 * 100 + argument 1 * 10 + argument 2
    digits.PushVar(-13, 0);
    digits.PushD(100);
    digits.Mul();
    digits.PushVar(-13, 1);
    digits.PushD(10);
    digits.Mul();
    digits.Add();
    digits.PushVar(-13, 2);
    digits.Add();
    digits.Ret(GD_V);
    int32_t id = AddScript(Unit(digits, 3), "digits");
    ZyObjectBase* self = Keep(NewLocalsObject(0));
    RValue methodArgs[2] = {{{0}, 0, VALUE_OBJECT}, V_Real(id)};
    methodArgs[0].obj = self;
    g_BoundMethod = V_Kind(VALUE_UNDEFINED);
    F_Method(g_BoundMethod, nullptr, nullptr, 2, methodArgs);
    Keep(g_BoundMethod);
    ASSERT_EQ(RValue_Kind(&g_BoundMethod), VALUE_OBJECT);
    ZyObjectBase* boundArgs = Keep(NewLocalsObject(0));
    RValue values = V_Real(0);
    for (int i = 0; i < 2; i++) {
        RValue v = V_Real(7 + i);
        RValue_AssignAt(&values, &v, nullptr, i);
    }
    *boundArgs->GetOrAddSlot(PROPERTY_CELL_ELEMENTS) = values;
    g_BoundMethod.obj->AddObject("[[BoundArgs]]", boundArgs, 6);
    if (!g_BoundMethod.obj->m_getHook)
        g_BoundMethod.obj->m_getHook = JS_GetOwnPropertyDefault;

    GDBytecode call;
    call.PushD(1);           // the call's own argument
    call.PushImmediate(-1);
    call.Call(1, 0);
    call.CallV(1);
    call.Ret(GD_V);
    EXPECT_EQ(RunReal(Unit(call)), 781.0);
    g_BoundMethod = V_Kind(VALUE_UNDEFINED);
    GC_RemoveFromGenerations(self);
    ZyObjectBase::Destroy(self, false);
}


// Under the stress switch every new collected object first runs a complete collection: structs that only
// the interpreter's stack, a call's arguments and the locals hold must all live through it.
void MakeMarked(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_InitStruct(&result);
    result.flags = 0;
    result.obj->AddReal("mark", argc > 0 ? args[0].real : 0, 0);
}

void SumMarks(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double total = 0;
    for (int i = 0; i < argc; i++) {
        RValue* mark = RValue_Kind(&args[i]) == VALUE_OBJECT ? args[i].obj->FindValue("mark") : nullptr;
        total += mark ? mark->real : -1000;
    }
    RValue made;
    RValue_InitStruct(&made); // one more collection while the arguments are on the stack
    RValue_Release(&made);
    result = V_Real(total);
}

TEST_F(VMCallTest, StackItemsArgumentsAndLocalsLiveThroughACollectionAtEveryAllocation)
{
    Code_Function_Add("make_marked", MakeMarked, 1, false);
    Code_Function_Add("sum_marks", SumMarks, -1, false);
    GDBytecode a;
    a.PushD(1);
    a.Call(0, 1);
    a.PopLocal(100000); // held by the locals alone
    for (double mark : {10.0, 100.0, 1000.0}) {
        a.PushD(mark);
        a.Call(0, 1); // held by the stack alone while the next ones are made
    }
    a.PushLocal(100000);
    a.Call(1, 4);
    a.Ret(GD_V);
    CCode* code = Unit(a, 0, 1);
    double total = [&] {
        GCStressScope stress(1);
        return RunReal(code);
    }();
    EXPECT_EQ(total, 1111.0);
}

} // namespace
