// Builtin variables of script execution: arguments, fixed values, errors, events and the font page size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/array.h"
#include "core/rvalue.h"
#include "core/gc.h"
#include "core/object_base.h"
#include "runner/game_header.h"
#include "script/vm_state.h"
#include "script/event.h"
#include "script/runtime_error.h"
#include "script/builtin_variable.h"
#include "support/gc_test_roots.h"
#include "support/builtin_rows.h"
#include "support/script_values.h"

namespace {

// The tests compare this whole text with what Raised gives back, so a change to the message's
// wording has to be made here as well.
constexpr const char* ARGUMENT_ERROR = "illegal access of argument, argument is not provided to script";

// Puts a small argument area behind the globals that the builtin rows read, so a row can be tested
// without running a script. Each test starts with argument 0 as the real 10 and argument 1 as the
// string "two".
class ScriptVariables : public ::testing::Test {
protected:
    void SetUp() override
    {
        Rows_Init();
        m_args[0] = V_Real(10);
        m_args[1] = V_String("two");
        g_ArgumentValues = m_args;
        // The count is 2 although the array has three slots. Slot 2 is real memory just past the
        // end, so a write that ignores the count changes m_args[2], where a test can see it.
        g_ArgumentCount = 2;
    }
    void TearDown() override
    {
        // Releases whatever the test left in the slots, which may be another kind than SetUp
        // stored, such as the array that argument 0 becomes in the write test.
        for (RValue& v : m_args)
            RValue_Release(&v);
        g_ArgumentValues = nullptr;
        g_ArgumentCount = 0;
        g_ErrorOccurred = false;
        // These globals outlive the fixture. The page size test expects to read 1024 before it
        // writes its own value, so the number must be put back here.
        g_FontTexturePageSize = 1024;
        BuiltinVariable_ClearProvided();
    }
    // Declared before m_keepArgs, which takes the addresses of these slots. Members are destroyed
    // in reverse order, so the roots go before the values they point to.
    RValue m_args[3] = {V_Real(0), V_Real(0), V_Kind(VALUE_UNDEFINED)};
    // The argument area is the interpreter's stack in play, which every collection marks.
    GCLocalRoot m_keepArgs[3] = {GCLocalRoot(&m_args[0]), GCLocalRoot(&m_args[1]), GCLocalRoot(&m_args[2])};

    GCTestRootContainer m_roots; // made before SetUp, gone after TearDown
};

TEST_F(ScriptVariables, ArgumentsReadWithinTheCountAndRaiseOutsideIt)
{
    EXPECT_EQ(Rows_Real("argument_count"), 2);
    EXPECT_EQ(Rows_Real("argument", nullptr, 0), 10);
    RValue second = Rows_Get("argument1");
    EXPECT_EQ(V_Text(second), "two");
    EXPECT_EQ(second.str, m_args[1].str); // shared, not copied
    RValue_Release(&second);
    // The named row for slot 2 reads undefined, while the indexed form with the same index raises.
    EXPECT_EQ(Rows_Kind("argument2"), VALUE_UNDEFINED);
    EXPECT_EQ(Raised([] { Rows_Get("argument", nullptr, 2); }), ARGUMENT_ERROR);
    EXPECT_EQ(Raised([] { Rows_Get("argument", nullptr, -1); }), ARGUMENT_ERROR);
    // A read without an index raises, unlike a write without one, which goes to argument 0.
    EXPECT_EQ(Raised([] { Rows_Get("argument"); }), ARGUMENT_ERROR);
    CatchingScope catching;
    EXPECT_EQ(Rows_Kind("argument", nullptr, 5), VALUE_UNDEFINED);
}

TEST_F(ScriptVariables, ArgumentWritesStayInsideTheArgumentArea)
{
    EXPECT_TRUE(Rows_SetReal("argument", 7)); // no index: argument 0
    EXPECT_EQ(m_args[0].real, 7);
    EXPECT_TRUE(Rows_SetReal("argument", 8, nullptr, 1));
    EXPECT_EQ(m_args[1].real, 8);
    EXPECT_TRUE(Rows_SetReal("argument0", 5, nullptr, 2)); // element 2 of argument 0
    ASSERT_EQ(RValue_Kind(&m_args[0]), VALUE_ARRAY);
    // The slot held the real 7 until now. Storing element 2 turns it into an array of length 3,
    // covering indices 0 to 2.
    EXPECT_EQ(m_args[0].arr->m_length, 3);
    EXPECT_EQ(m_args[0].arr->m_items[2].real, 5);
    // Slots at or past the count are outside the area: raised, nothing written.
    EXPECT_EQ(Raised([] { Rows_SetReal("argument2", 1); }), ARGUMENT_ERROR);
    EXPECT_EQ(Raised([] { Rows_SetReal("argument", 1, nullptr, 2); }), ARGUMENT_ERROR);
    EXPECT_EQ(RValue_Kind(&m_args[2]), VALUE_UNDEFINED);
}

TEST_F(ScriptVariables, FixedValues)
{
    uint64_t bits;
    double nan = Rows_Real("NaN");
    // NaN compares unequal even to itself, so the bits are compared instead of the value.
    std::memcpy(&bits, &nan, sizeof bits);
    EXPECT_EQ(bits, 0x7FF8000000000000ull);
    EXPECT_TRUE(std::isinf(Rows_Real("infinity")));
    RValue invalid = Rows_Get("pointer_invalid");
    EXPECT_EQ(RValue_Kind(&invalid), VALUE_PTR);
    EXPECT_EQ(reinterpret_cast<intptr_t>(invalid.ptr), -1);
    RValue null = Rows_Get("pointer_null");
    EXPECT_EQ(RValue_Kind(&null), VALUE_PTR);
    EXPECT_EQ(null.ptr, nullptr);
    EXPECT_EQ(Rows_Kind("undefined"), VALUE_UNDEFINED);
    EXPECT_EQ(Rows_Real("argument_relative"), 0);
    EXPECT_EQ(Rows_Real("event_action"), 0);
    // debug_mode is the inverse of this header byte. TearDown does not restore the header, so the
    // test does.
    uint8_t saved = g_GameHeader.quiet;
    g_GameHeader.quiet = 0;
    EXPECT_EQ(Rows_Real("debug_mode"), 1);
    g_GameHeader.quiet = 1;
    EXPECT_EQ(Rows_Real("debug_mode"), 0);
    g_GameHeader.quiet = saved;
}

TEST_F(ScriptVariables, ErrorOccurredTakesAnyNumberKindAndErrorLastSharesItsString)
{
    struct Case {
        RValue value;
        bool set;
    } cases[] = {{V_Real(0.5), true}, {V_Real(0.49), false}, {V_Int32(3), true}, {V_Int64(0), false},
        {V_Bool(true), true}};
    for (const Case& c : cases) {
        // The flag starts as the opposite of the expected result, so a write that does nothing
        // fails the check. The cases 0.5 and 0.49 sit on either side of the switch to true.
        g_ErrorOccurred = !c.set;
        EXPECT_TRUE(Rows_Set("error_occurred", c.value));
        EXPECT_EQ(g_ErrorOccurred, c.set) << RValue_KindName(&c.value);
        EXPECT_EQ(Rows_Real("error_occurred"), c.set ? 1 : 0);
    }
    RValue text = V_String("boom");
    Rows_Set("error_last", text);
    // The test gives up its own reference before reading back, so error_last must have kept one of
    // its own.
    RValue_Release(&text);
    RValue last = Rows_Get("error_last");
    EXPECT_EQ(V_Text(last), "boom");
    RValue_Release(&last);
    // A number is not turned into text here: after writing 1 the row reads as an empty string.
    Rows_SetReal("error_last", 1);
    RValue empty = Rows_Get("error_last");
    EXPECT_EQ(V_Text(empty), "");
    RValue_Release(&empty);
}

TEST_F(ScriptVariables, EventsAsyncIndicesAndFontPageSize)
{
    g_EventType = 3;
    g_EventNumber = 1;
    g_EventObject = 4;
    EXPECT_EQ(Rows_Real("event_type"), 3);
    EXPECT_EQ(Rows_Real("event_number"), 1);
    EXPECT_EQ(Rows_Real("event_object"), 4);
    // Returns the event globals to idle values, which TearDown leaves alone.
    g_EventType = g_EventNumber = 0;
    g_EventObject = -1;
    EXPECT_EQ(Rows_Real("async_load"), -1);
    EXPECT_EQ(Rows_Real("event_data"), -1);
    EXPECT_EQ(Rows_Real("iap_data"), -1);
    EXPECT_EQ(Rows_Real("font_texture_page_size"), 1024);
    // The fraction is dropped, not rounded: 2048.7 reads back as 2048, not 2049.
    Rows_SetReal("font_texture_page_size", 2048.7);
    EXPECT_EQ(Rows_Real("font_texture_page_size"), 2048);
}

// Instance rows read undefined and refuse writes without an instance as self (no self, or a struct).
TEST_F(ScriptVariables, InstanceRowsNeedAnInstance)
{
    // A plain struct passed through the self pointer. The rows have to tell its kind before they
    // use any instance field.
    ZyObjectBase* structure = new ZyObjectBase(0, VALUE_UNSET);
    CInstance* selves[] = {nullptr, reinterpret_cast<CInstance*>(structure)};
    for (CInstance* self : selves) {
        for (const char* name : {"x", "alarm", "image_single", "path_speed", "layer", "phy_rotation", "phy_position_x"}) {
            EXPECT_EQ(Rows_Kind(name, self), VALUE_UNDEFINED) << name;
            EXPECT_FALSE(Rows_SetReal(name, 1, self)) << name;
        }
    }
    // Rows that ignore self work from a struct.
    EXPECT_EQ(Rows_Real("argument_count", reinterpret_cast<CInstance*>(structure)), 2);
    delete structure;
}

} // namespace
