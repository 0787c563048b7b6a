// The debugger's records written into a buffer: values, struct members, globals, the instance record,
// the paused state with no flags and the depth limit of the call stack.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/object_base.h"
#include "core/run_state.h"
#include "core/script_ref.h"
#include "data/buffer.h"
#include "debugger/debug_records.h"
#include "debugger/debug_state.h"
#include "draw/draw_setup.h"
#include "script/code_variable.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"
#include "support/builtin_rows.h"
#include "support/debug_client.h"
#include "support/gc_test_roots.h"
#include "support/script_values.h"
#include "support/room_fixture.h"
#include "support/vm_fixture.h"

namespace {

// What the writer puts into a fresh buffer, as a reply to read.
DebugReply Written(const std::function<void(IBuffer*)>& write)
{
    IBuffer* buffer = Buffer_Make(64, BUFFER_GROW, 1);
    write(buffer);
    DebugReply r;
    // Only the bytes up to the write position are taken, so a test of Left() being 0 at the end
    // proves that the writer added nothing more.
    r.bytes.assign(reinterpret_cast<char*>(buffer->m_data), size_t(buffer->m_position));
    Buffer_Destroy(buffer);
    return r;
}

// A getter that answers 42 without looking at the instance or its arguments. The number is stored
// nowhere, so finding it in a record proves that the getter was called. Value and kind both have
// to be set for the result to be a real.
void GetterOf42(CInstance*, CInstance*, RValue& result, int, RValue**)
{
    result.real = 42;
    result.kind = VALUE_REAL;
}

} // namespace

class DebugRecordsTest : public RoomFixture {
protected:
    void TearDown() override
    {
        // The instance record test leaves the new format switched on after its loop; without this
        // reset the tests that follow in the same process would write the longer record.
        GameData_NewFormat = false;
        RoomFixture::TearDown();
    }
    GCTestRootContainer m_roots; // what the case keeps lives through every collection
};

// Every record starts with a word for the kind, and the kind decides what follows: 8 bytes for a
// real or a 64-bit integer, 4 for a 32-bit integer, a string for text and nothing for undefined.
TEST_F(DebugRecordsTest, ValueRecordsByKind)
{
    // Every byte of this number is different, so a swapped byte order or a lost upper half would
    // show in the comparison.
    RValue int64 = V_Int64(0x0102030405060708ll);
    DebugReply r = Written([&](IBuffer* b) { Debug_WriteValue(&int64, b); });
    EXPECT_EQ(r.bytes, DebugWire_Le32(10) + DebugWire_Le64(0x0102030405060708ull));

    RValue undefined = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(Written([&](IBuffer* b) { Debug_WriteValue(&undefined, b); }).bytes, DebugWire_Le32(5));

    // A string value without a string record must not be followed; the text "<null>" is sent in
    // its place and the kind stays 1.
    RValue noRecord = V_Kind(VALUE_STRING);
    noRecord.str = nullptr;
    r = Written([&](IBuffer* b) { Debug_WriteValue(&noRecord, b); });
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.String(), "<null>");

    RValue text = V_String("hi");
    r = Written([&](IBuffer* b) { Debug_WriteValue(&text, b); });
    r.U32();
    EXPECT_EQ(r.String(), "hi");
    RValue_Release(&text);

    RValue real = V_Real(2.5);
    r = Written([&](IBuffer* b) { Debug_WriteValue(&real, b); });
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.F64(), 2.5);

    RValue int32 = V_Int32(-3);
    EXPECT_EQ(Written([&](IBuffer* b) { Debug_WriteValue(&int32, b); }).bytes, DebugWire_Le32(7) + DebugWire_Le32(-3));

    ZyObjectBase* object = Keep(ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
    RValue structValue = V_Kind(VALUE_OBJECT);
    structValue.obj = object;
    r = Written([&](IBuffer* b) { Debug_WriteValue(&structValue, b); });
    // A struct is sent by address, with its members left out: the kind 6, the 8-byte address and a
    // word of 0. The debugger can use the address to ask for the members later.
    EXPECT_EQ(r.bytes, DebugWire_Le32(6) + DebugWire_Le64(uint64_t(uintptr_t(object))) + DebugWire_Le32(0));
}

// The single count of 3 covers two members of the object and one of its prototype, so a reader
// cannot tell from the count where the inherited part begins. The accessor appears as a plain real
// holding what its getter returned.
TEST_F(DebugRecordsTest, StructMembersOwnThenPrototypeUnderOneCountAccessorsByTheirGetter)
{
    ZyObjectBase* prototype = Keep(ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
    prototype->AddReal("inherited", 3, 0);
    ZyObjectBase* object = Keep(ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
    object->AddReal("own", 1, 0);
    object->AddAccessor("computed", false, GetterOf42, nullptr, 0);
    ZyObjectBase::SetPrototype(object, prototype);

    DebugReply r = Written([&](IBuffer* b) { Debug_WriteStructMembers(b, object, true); });
    ASSERT_EQ(r.U32(), 3u);
    // The object's own two members may come in either order, so values are looked up by name. The
    // order is recorded only to check that the inherited member comes last.
    std::map<std::string, double> members;
    std::vector<std::string> order;
    for (int i = 0; i < 3; i++) {
        std::string name = r.String();
        EXPECT_EQ(r.U32(), 0u) << name;
        members[name] = r.F64();
        order.push_back(name);
    }
    EXPECT_EQ(members["own"], 1.0);
    EXPECT_EQ(members["computed"], 42.0);
    EXPECT_EQ(members["inherited"], 3.0);
    EXPECT_EQ(order.back(), "inherited") << "the prototype's come after the object's own";
    EXPECT_EQ(r.Left(), 0u);
    // With the last argument false the members are suppressed, but a count of 0 is still written
    // so that whatever follows stays in place.
    EXPECT_EQ(Written([&](IBuffer* b) { Debug_WriteStructMembers(b, object, false); }).bytes, DebugWire_Le32(0));
}

// Of the five slots set, two are sent. The method at 100003, the null object at 100004 and the low
// key 50 are left out, and the count written ahead of the entries must already reflect that.
TEST_F(DebugRecordsTest, GlobalsLeaveOutMethodsNullObjectsAndBuiltinKeys)
{
    // The global object is shared by the whole process, so the original is kept here and put back
    // at the end of the case.
    ZyObjectBase* saved = g_GlobalObject;
    ZyObjectBase* globals = Keep(ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
    g_GlobalObject = globals;
    ZyObjectBase* method = Keep(new CScriptRef(0, VALUE_UNSET));
    ZyObjectBase* member = Keep(ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
    auto set = [&](int32_t key, RValue value) { *globals->GetOrAddSlot(key) = value; };
    set(100002, V_Real(5));
    RValue m = V_Kind(VALUE_OBJECT);
    m.obj = method;
    set(100003, m);
    RValue null = V_Kind(VALUE_OBJECT);
    null.obj = nullptr;
    set(100004, null);
    set(50, V_Real(1));
    RValue s = V_Kind(VALUE_OBJECT);
    s.obj = member;
    set(100007, s);

    DebugReply r = Written([](IBuffer* b) { Debug_WriteGlobals(b, true); });
    ASSERT_EQ(r.U32(), 2u);
    std::map<int32_t, uint32_t> kinds;
    for (int i = 0; i < 2; i++) {
        // Keys are sent less 100000: slot 100002 arrives as 2 and slot 100007 as 7.
        int32_t key = r.I32();
        uint32_t kind = r.U32();
        kinds[key] = kind;
        // The bytes after the kind depend on it: an object has its address and a word of 0, a real
        // has 8 bytes. Taking the wrong branch would misread every entry after this one.
        if (kind == VALUE_OBJECT) {
            EXPECT_EQ(r.U64(), uint64_t(uintptr_t(member)));
            EXPECT_EQ(r.I32(), 0);
        } else {
            EXPECT_EQ(r.F64(), 5.0);
        }
    }
    EXPECT_EQ(kinds, (std::map<int32_t, uint32_t>{{2, 0u}, {7, uint32_t(VALUE_OBJECT)}}));
    g_GlobalObject = saved;
}

// The record is a fixed run of 4-byte fields, numbered from 1 in the comments and messages below.
// Values set beforehand serve as markers: hspeed is field 9, sprite_index 14, the alarms 23 to 34
// and the scaled sprite sizes 53 to 56.
TEST_F(DebugRecordsTest, TheInstanceRecordHasItsFieldsInOrder)
{
    int32_t object = Object_Add("obj_record");
    CInstance* in = Add(object);
    in->i_x = 12.5f;
    in->i_y = -4;
    in->i_hspeed = 3;
    in->i_layer = 6;
    in->SetAlarm(2, 77);
    // The record reads several fields through the real builtin variables.
    Rows_Init();
    int32_t sprite = Sprite_Create();
    CSprite* record = Sprite_Data(sprite);
    record->m_width = 32;
    record->m_height = 16;
    record->m_xOrigin = 8;
    record->m_yOrigin = 3;
    in->i_spriteindex = sprite;
    // The two scales differ in size and sign, so swapping them or dropping a sign changes the
    // result: 32 * 2 = 64, 16 * -1 = -16, 8 * 2 = 16 and 3 * -1 = -3.
    in->i_imagescalex = 2;
    in->i_imagescaley = -1;
    // Both formats share the first 79 fields. The new one adds only the layer, as a float, between
    // them and the count of variables.
    for (bool newFormat : {false, true}) {
        GameData_NewFormat = newFormat;
        DebugReply r = Written([&](IBuffer* b) { Debug_WriteInstance(b, in); });
        EXPECT_EQ(r.U32(), uint32_t(in->i_id));
        EXPECT_EQ(r.U32(), uint32_t(object));
        EXPECT_EQ(r.F32(), 12.5f);
        EXPECT_EQ(r.F32(), -4.0f);
        r.Raw(4 * 4); // direction, friction, gravity, gravity_direction
        EXPECT_EQ(r.F32(), 3.0f) << "hspeed";
        r.Raw(4 * 4);
        EXPECT_EQ(r.I32(), sprite) << "sprite_index";
        r.Raw(4 * 8); // 15-22
        std::vector<int32_t> alarms;
        for (int i = 0; i < 12; i++)
            alarms.push_back(r.I32());
        EXPECT_EQ(alarms[2], 77);
        EXPECT_EQ(r.U32(), 0xFFFFFFFFu) << "path_index without path data";
        for (int i = 36; i <= 41; i++)
            EXPECT_EQ(r.U32(), 0u) << "field " << i;
        r.Raw(4 * 11); // 42-52
        // The sprite's size and origin, each times its image scale once.
        EXPECT_EQ(r.F32(), 64.0f) << "width";
        EXPECT_EQ(r.F32(), -16.0f) << "height";
        EXPECT_EQ(r.F32(), 16.0f) << "x origin";
        EXPECT_EQ(r.F32(), -3.0f) << "y origin";
        for (int i = 57; i <= 74; i++)
            EXPECT_EQ(r.U32(), 0u) << "field " << i << " without a body";
        EXPECT_EQ(r.U32(), 0xFFFFFFFFu) << "timeline_index";
        r.U32();
        EXPECT_EQ(r.F32(), -1.0f) << "timeline_speed";
        EXPECT_EQ(r.F32(), -1.0f) << "timeline_position";
        r.U32();
        if (newFormat) {
            EXPECT_EQ(r.F32(), 6.0f) << "layer";
        }
        EXPECT_EQ(r.U32(), 0u) << "no variables";
        EXPECT_EQ(r.Left(), 0u) << newFormat;
        EXPECT_FALSE(r.shortRead);
    }
    // Without a sprite the four read 0.
    in->i_spriteindex = -1;
    // The sprite index is -1 and the scales are still 2 and -1, so the zeros come from the missing
    // sprite. Skipping 52 fields of 4 bytes leads straight to field 53.
    DebugReply r = Written([&](IBuffer* b) { Debug_WriteInstance(b, in); });
    r.Raw(4 * 52);
    for (int i = 53; i <= 56; i++)
        EXPECT_EQ(r.F32(), 0.0f) << "field " << i;
    // The sprite and the provided builtin variables are global, so both are cleared before other
    // tests run.
    Sprite_Free();
    BuiltinVariable_ClearProvided();
}

// With no code running, all ones takes the place of the code address, and the globals count
// follows at once: the pc, the two references and the locals that a running script would have are
// absent.
TEST_F(DebugRecordsTest, ThePausedStateWithoutFlagsWhileNothingRuns)
{
    DebugReply r = Written([](IBuffer* b) { Debug_WritePausedState(b, 0); });
    EXPECT_EQ(r.U64(), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(r.U32(), 0u) << "globals";
    EXPECT_EQ(r.String(), "");
    for (int i = 0; i < 6; i++)
        r.U32();
    EXPECT_EQ(r.U32(), 0u) << "instances";
    EXPECT_EQ(r.U32(), 0u) << "graphics";
    EXPECT_EQ(r.U32(), 0u) << "surfaces";
    EXPECT_EQ(r.String(), "") << "error text";
    EXPECT_EQ(r.Left(), 0u);

    // Writing the text also clears it, so the first write gives "fatal!" and the second an empty
    // string. A later status would otherwise report the same error again.
    Debug_SetErrorText("fatal!");
    r = Written([](IBuffer* b) { Debug_WriteErrorText(b); });
    EXPECT_EQ(r.String(), "fatal!");
    r = Written([](IBuffer* b) { Debug_WriteErrorText(b); });
    EXPECT_EQ(r.String(), "") << "sent once";
}

class DebugCallStackTest : public VMFixture {};

namespace {
// The builtin has no way to hand its captures back to the test, so they are kept here and read
// after the run has ended.
DebugReply s_captured;
DebugReply s_flagsZero;

// A builtin called at the bottom of the recursion: writes the paused state there.
void CaptureState(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // The state must be written now, while the whole chain of calls is still active; once the run
    // returns to the test the stack is empty. The same moment is written twice, with the call
    // stack flag and without any flag.
    s_captured = Written([](IBuffer* b) { Debug_WritePausedState(b, DEBUG_FLAG_CALL_STACK); });
    s_flagsZero = Written([](IBuffer* b) { Debug_WritePausedState(b, 0); });
    result.real = 0;
    result.kind = VALUE_REAL;
}
} // namespace

// The depth exceeds the frame limit on purpose. The frames sent must be the innermost ones, with
// the outermost callers left out rather than the other way round.
TEST_F(DebugCallStackTest, ARunOneHundredAndFiftyCallsDeepSendsAHundredFrames)
{
    Code_Function_Add("debug_capture_state", CaptureState, 0, false);
    int32_t capture = -1;
    // The index of the registered builtin is needed before the scripts are built, because the last
    // script calls it by number.
    ASSERT_TRUE(Code_Function_Find("debug_capture_state", &capture));
    // Script k calls script k + 1; the last calls the builtin that writes the state.
    constexpr int kDepth = 150;
    for (int k = 0; k < kDepth; k++) {
        GDBytecode a;
        // Script numbers start at 100000, so unit 0 calls 100001 and unit 148 calls 100149. For
        // unit 149, k + 1 equals the depth and the call goes to the builtin instead.
        a.Call(k + 1 < kDepth ? 100000 + k + 1 : capture, 0);
        a.Ret(GD_V);
        AddScript(Unit(a, 0, 0, 0, "qsl_Script_chain"), "chain");
    }
    // An earlier capture is dropped first, so bytes found after the run can only come from this
    // one.
    s_captured = DebugReply{};
    RunReal(m_units[0]);
    DebugReply& r = s_captured;
    ASSERT_FALSE(r.bytes.empty());
    EXPECT_EQ(r.U64(), uint64_t(uintptr_t(m_units.back()->m_buffer->m_code))) << "the innermost unit";
    r.U32();             // pc
    r.U32();             // self: none
    r.U32();
    r.U32();             // other: none
    r.U32();
    EXPECT_EQ(r.U32(), 0u) << "locals without the flag";
    EXPECT_EQ(r.U32(), 0u) << "no self instance";
    EXPECT_EQ(r.U32(), 0u) << "arguments of the running code";
    EXPECT_EQ(r.U32(), uint32_t(DEBUG_CALL_STACK_FRAMES));
    // Each frame names its caller's code: the units from the innermost caller outward.
    for (int i = 0; i < DEBUG_CALL_STACK_FRAMES; i++) {
        // Frame 0 is the caller of the innermost unit: 150 - 2 - 0 is unit 148. With 100 frames
        // the last is 150 - 2 - 99, unit 49, and units 48 down to 0 are not sent.
        EXPECT_EQ(r.U64(), uint64_t(uintptr_t(m_units[size_t(kDepth - 2 - i)]->m_buffer->m_code))) << i;
        EXPECT_EQ(r.U32(), 8u) << "the return pc, after the call";
        // Self and other are read in turn. A reference whose first word is all ones means none and
        // has one more word, which must be taken too or the argument count below would be read
        // from the wrong place.
        for (int ref = 0; ref < 2; ref++)
            if (r.U32() == 0xFFFFFFFFu)
                r.U32();
        EXPECT_EQ(r.U32(), 0u) << "no arguments";
        EXPECT_EQ(r.U32(), 0u) << "no locals";
        // After the first short read every later value would fail as well, so the loop stops
        // instead of reporting the same fault for all remaining frames.
        if (r.shortRead)
            break;
    }
    EXPECT_EQ(r.U32(), 0u) << "globals";

    // With flags 0: code, pc, two references, no locals, no instance, no call stack, no globals, the
    // console text, six counts, no instances, graphics or surfaces, and the error text.
    DebugReply& z = s_flagsZero;
    // Without its flag the call stack is one word of all ones, not a count of 0, so a stack that
    // was not asked for differs from an empty one. The console text is empty and is sent as length
    // 1 and its zero byte.
    std::string expected = DebugWire_Le64(uint64_t(uintptr_t(m_units.back()->m_buffer->m_code))) +
                           DebugWire_Le32(8) + DebugWire_Le32(0xFFFFFFFF) + DebugWire_Le32(0x00FFFFFF) +
                           DebugWire_Le32(0xFFFFFFFF) + DebugWire_Le32(0x00FFFFFF) + DebugWire_Le32(0) +
                           DebugWire_Le32(0) + DebugWire_Le32(0xFFFFFFFF) + DebugWire_Le32(0) +
                           DebugWire_Le32(1) + std::string(1, '\0');
    // The parts after the fixed start are 24 bytes for six counts, 12 for three words of 0 and 5
    // for an empty error text. Checking the size first keeps substr from being called with an
    // offset past the end.
    ASSERT_GE(z.bytes.size(), expected.size() + 24 + 12 + 5);
    EXPECT_EQ(z.bytes.substr(0, expected.size()), expected);
    // The six counts are skipped without a check on their values. The comparison then runs to the
    // end of the bytes, so anything written after the error text would fail it.
    EXPECT_EQ(z.bytes.substr(expected.size() + 24), DebugWire_Le32(0) + DebugWire_Le32(0) + DebugWire_Le32(0) +
                                                         DebugWire_Le32(1) + std::string(1, '\0'));
}
