// Global-declared flags, saved globals and the value text of the instance dump.
#include "script/code_variable.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/property_map.h"
#include "core/rvalue.h"
#include "core/script_ref.h"
#include "data/buffer.h"
#include "data/buffer_fields.h"
#include "object/global_variables.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"
#include "support/gc_test_roots.h"
#include "support/script_values.h"

namespace {

// Puts the kind in first and the payload second, through the 64-bit member that shares storage
// with the others. A small payload can therefore be read back through a narrower member:
// Of(VALUE_INT32, 42) is later dumped as 42.
RValue Of(uint32_t kind, int64_t payload = 0)
{
    RValue r = V_Kind(kind);
    r.v64 = payload;
    return r;
}

// Fills the array with consecutive reals, so ArrayOf(2, 7) holds 7 and 8. The array is passed to
// Keep rather than released by the caller, so a test using this needs a live GCTestRootContainer:
// the fixture's m_roots or one of its own.
RValue ArrayOf(int count, double first)
{
    RValue r = Of(VALUE_ARRAY);
    r.arr = Keep(RefDynamicArrayOfRValue::Create());
    RefDynamicArrayOfRValue::Grow(r.arr, count);
    for (int i = 0; i < count; i++)
        r.arr->m_items[i] = V_Real(first + i);
    return r;
}

// Stands in for a real console by appending each formatted piece to a string, so that a test can
// compare the whole of a dump made through many Output calls.
class TextConsole : public tagIConsole {
public:
    bool IsOpen() override { return true; }
    int Output(const char* format, ...) override
    {
        // One call keeps at most 511 characters. The return value is still the full formatted
        // length, as vsnprintf reports it.
        char line[512];
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        text += line;
        return n;
    }
    std::string text;
};

std::string DumpText(const RValue& value)
{
    TextConsole console;
    Variable_WriteValueText(&console, &value);
    return console.text;
}

// Gives each test fresh names, cleared declared flags and a global object of its own. Variables
// are addressed by position: position p is id VARIABLE_ID_USER_BASE + p.
class Globals : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Names left over from another test would shift the ids. After a fresh start the first new
        // name gets position 0, which the tests rely on when they mix names with Global(p).
        Code_Variable_Free();
        Code_Variable_Init(3, 3, 0);
        Variable_Global_InitDeclared();
        // Three slots, one for each of the three globals passed to Code_Variable_Init above.
        // Saving writes that many values, and loading expects the same count.
        g_GlobalObject = Keep(ZyObjectBase::Alloc(3, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
    }
    void TearDown() override
    {
        // The pointer is dropped here because m_roots, which keeps the object alive, is destroyed
        // after this method returns.
        g_GlobalObject = nullptr;
        GlobalState_FreeDeclared();
        Code_Variable_Free();
    }
    // Asking for a position past the object's slots creates its cell in the property map. Use
    // HasCell when the question is whether a cell exists, since this call would change the answer.
    RValue* Global(int32_t p) { return Object_ValueForId(g_GlobalObject, VARIABLE_ID_USER_BASE + p); }
    bool HasCell(int32_t id) { return g_GlobalObject->m_propertyMap && g_GlobalObject->m_propertyMap->Find(id); }

    GCTestRootContainer m_roots; // made before SetUp, gone after TearDown
};

} // namespace

namespace {
// Only the address of this function matters: the test compares it with the one held by the method
// value and does not call it.
void SomeBuiltin(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    result = V_Real(5);
}
} // namespace

TEST_F(Globals, ReadsWritesAndTheBuiltinFallback)
{
    RValue out = V_Kind(VALUE_UNSET);
    // The first name added gets position 0, so Global(0) below is this same variable.
    int32_t hp = Code_Variable_FindOrAddSlot(nullptr, "hp");
    // A missing global reads as unset and leaves an unset cell behind.
    EXPECT_TRUE(Variable_Global_Get(hp, ARRAY_INDEX_NONE, &out, false, false));
    EXPECT_EQ(out.kind, VALUE_UNSET);
    EXPECT_TRUE(HasCell(hp));
    RValue three = V_Real(3);
    Variable_Global_Set(hp, ARRAY_INDEX_NONE, &three);
    // A first store gives the variable all three attribute bits.
    EXPECT_EQ(Global(0)->flags & VARIABLE_ATTRIBUTES, 0x7u);
    // Clearing the configurable bit turns 0x7 into 0x5. The next store must change the value but
    // leave the bit cleared, otherwise the delete further down would succeed.
    Global(0)->flags &= ~uint32_t{VARIABLE_CONFIGURABLE};
    RValue four = V_Real(4);
    Variable_Global_Set(hp, ARRAY_INDEX_NONE, &four);
    EXPECT_EQ(Global(0)->flags & VARIABLE_ATTRIBUTES, 0x5u);
    ASSERT_TRUE(Variable_Global_Get(hp, ARRAY_INDEX_NONE, &out, false, false));
    EXPECT_EQ(out.real, 4);

    // Not configurable: cannot be deleted; a configurable one is deleted and left unset; a missing one is "deleted".
    EXPECT_FALSE(Variable_ScopeChain_Delete(hp, ARRAY_INDEX_NONE));
    int32_t gone = Code_Variable_FindOrAddSlot(nullptr, "gone");
    Variable_ScopeChain_Set(gone, ARRAY_INDEX_NONE, &three);
    EXPECT_TRUE(Variable_ScopeChain_Delete(gone, ARRAY_INDEX_NONE));
    EXPECT_EQ(Object_ValueForId(g_GlobalObject, gone)->kind, VALUE_UNSET);
    EXPECT_TRUE(Variable_ScopeChain_Delete(Code_Variable_FindOrAddSlot(nullptr, "never"), ARRAY_INDEX_NONE));

    // An unassigned global named like a builtin function reads as a method value calling it.
    Code_Function_Add("some_builtin", SomeBuiltin, 0, false);
    int32_t named = Code_Variable_FindOrAddSlot(nullptr, "some_builtin");
    // Both ways of reading, the direct one and the scope chain, must fall back to the function in
    // the same way.
    for (bool chain : {false, true}) {
        // Reset on each pass, so that the method value from the first read cannot satisfy the
        // checks on the second.
        out = V_Kind(VALUE_UNSET);
        EXPECT_TRUE(chain ? Variable_ScopeChain_Get(named, ARRAY_INDEX_NONE, &out)
                          : Variable_Global_Get(named, ARRAY_INDEX_NONE, &out, false, false));
        ASSERT_EQ(RValue_Kind(&out), VALUE_OBJECT);
        ASSERT_EQ(out.obj->m_objectKind, OBJECT_KIND_SCRIPTREF);
        EXPECT_EQ(static_cast<CScriptRef*>(out.obj)->m_builtin, SomeBuiltin);
    }
    // The function table is not part of the fixture, so it is emptied here to keep the name out of
    // later tests.
    Code_Function_Free();

    // A global object with no variables reads nothing and writes nothing.
    g_GlobalObject->m_slotCount = 0;
    out = V_Kind(VALUE_UNSET);
    EXPECT_FALSE(Variable_Global_Get(hp, ARRAY_INDEX_NONE, &out, false, false));
    EXPECT_EQ(out.kind, VALUE_UNSET);
    g_GlobalObject->m_slotCount = 3;
}

TEST_F(Globals, TheScopeChainSearchesEachObject)
{
    // The outer object has a single slot. The first name below takes it, while the second, at
    // position 1, lies past the slots.
    ZyObjectBase* outer = Keep(ZyObjectBase::Alloc(1, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
    g_GlobalObject->m_scopeParent = outer;
    int32_t depth = Code_Variable_FindOrAddSlot(nullptr, "depth_level");
    RValue nine = V_Real(9);
    RValue_Assign(Object_ValueForId(outer, depth), &nine);
    RValue out = V_Kind(VALUE_UNSET);
    EXPECT_TRUE(Variable_ScopeChain_Get(depth, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.real, 9);
    // A write goes to the first object that holds the variable.
    RValue ten = V_Real(10);
    Variable_ScopeChain_Set(depth, ARRAY_INDEX_NONE, &ten);
    EXPECT_EQ(Object_ValueForId(outer, depth)->real, 10);
    EXPECT_EQ(Object_ValueForId(g_GlobalObject, depth)->kind, VALUE_UNSET);
    // An accessor without a getter reads undefined; one without a setter ignores the store and stays.
    ZyObjectBase* pair = Keep(ZyObjectBase::Alloc(2, VALUE_UNSET, OBJECT_KIND_TWO_SLOT, true));
    // Both slots of the pair are unset, so it has neither getter nor setter. The variable itself
    // exists, which is why the read gives undefined and not the unset of a missing variable.
    RValue accessor = V_Kind(VALUE_OBJECT);
    accessor.obj = pair;
    int32_t held = Code_Variable_FindOrAddSlot(nullptr, "held");
    RValue_Assign(Object_ValueForId(outer, held), &accessor);
    out = V_Kind(VALUE_UNSET);
    EXPECT_TRUE(Variable_ScopeChain_Get(held, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.kind, VALUE_UNDEFINED);
    // The store must not replace the accessor with the number 10; the kind and the object pointer
    // are both checked afterwards.
    Variable_ScopeChain_Set(held, ARRAY_INDEX_NONE, &ten);
    EXPECT_EQ(Object_ValueForId(outer, held)->kind, VALUE_OBJECT);
    EXPECT_EQ(Object_ValueForId(outer, held)->obj, pair);
    g_GlobalObject->m_scopeParent = nullptr;
}

// Runs without the fixture, so it makes and frees the flags itself. A flag's index is the id minus
// 100000: 109999 maps to the last one, 9999, while 99999 and 110000 fall just outside at -1 and
// 10000.
TEST(GlobalDeclared, OnlyLoadedFlagsAreSet)
{
    Variable_Global_InitDeclared();
    EXPECT_EQ(g_GlobalDeclared.length, 10000);
    for (int32_t id : {99999, 100000, 109999, 110000, -1, INT32_MAX})
        EXPECT_FALSE(Variable_Global_IsDeclared(id)) << id;
    g_GlobalDeclared.bytes[9999] = 1;
    EXPECT_TRUE(Variable_Global_IsDeclared(109999));
    EXPECT_FALSE(Variable_Global_IsDeclared(110000));
    GlobalState_FreeDeclared();
    EXPECT_FALSE(Variable_Global_IsDeclared(109999));
}

TEST_F(Globals, SavedGlobalsRoundTripUnderTheirIds)
{
    RValue_Assign(Global(0), &(const RValue&)V_Real(2.5));
    RValue text = V_String("ship");
    RValue_Assign(Global(1), &text);
    // The global holds its own reference after the assignment, so the local one can go before the
    // save.
    RValue_Release(&text);
    RValue array = ArrayOf(2, 7);
    RValue_Assign(Global(2), &array);
    g_GlobalDeclared.bytes[1] = 1;

    IBuffer buffer;
    Variable_Global_Save(&buffer);
    // s32 n, the values, s32 m, m flags.
    EXPECT_EQ(buffer.m_usedSize, 4 + (4 + 8) + (4 + 5) + (4 + 4 + 2 * (4 + 8)) + 4 + 4 * 10000);

    // The state is disturbed in both directions before loading. Flag 1 must come back, and flag 4,
    // set only after the save, must be cleared, so a load that merely added flags would fail.
    RValue_Assign(Global(0), &(const RValue&)V_Real(99));
    g_GlobalDeclared.bytes[1] = 0;
    g_GlobalDeclared.bytes[4] = 1;
    buffer.m_position = 0;
    ASSERT_TRUE(Variable_Global_Load(&buffer));
    EXPECT_EQ(Global(0)->real, 2.5);
    EXPECT_STREQ(Global(1)->str->text, "ship");
    ASSERT_EQ(RValue_Kind(Global(2)), VALUE_ARRAY);
    EXPECT_EQ(Global(2)->arr->m_length, 2);
    EXPECT_EQ(Global(2)->arr->m_items[1].real, 8);
    EXPECT_TRUE(Variable_Global_IsDeclared(100001));
    EXPECT_FALSE(Variable_Global_IsDeclared(100004));
}

// What variable_global_exists answers: the read succeeds and the value is set.
bool GlobalExists(int32_t p)
{
    // The read alone cannot tell: it also succeeds for a missing global and yields unset, so the
    // kind has to be checked too. The result is released because it may hold a reference.
    RValue out = V_Kind(VALUE_UNSET);
    bool exists = Variable_Global_Get(VARIABLE_ID_USER_BASE + p, ARRAY_INDEX_NONE, &out, false, false)
                  && RValue_Kind(&out) != VALUE_UNSET;
    RValue_Release(&out);
    return exists;
}

// Globals never set are saved as unset and come back unset, not as undefined; one set after the save
// is unset again by the load.
TEST_F(Globals, GlobalsUnsetAtTheSaveExistNoMoreAfterTheLoad)
{
    RValue_Assign(Global(0), &(const RValue&)V_Real(1));
    RValue_Assign(Global(2), &(const RValue&)V_Kind(VALUE_UNDEFINED));  // undefined is a set value
    const bool before[] = {true, false, true};
    for (int32_t p = 0; p < 3; p++)
        ASSERT_EQ(GlobalExists(p), before[p]) << p;

    IBuffer buffer;
    Variable_Global_Save(&buffer);
    for (int32_t p = 0; p < 3; p++)
        EXPECT_EQ(GlobalExists(p), before[p]) << "after the save " << p;
    RValue_Assign(Global(1), &(const RValue&)V_Real(7));
    buffer.m_position = 0;
    ASSERT_TRUE(Variable_Global_Load(&buffer));
    for (int32_t p = 0; p < 3; p++)
        EXPECT_EQ(GlobalExists(p), before[p]) << "after the load " << p;
    EXPECT_EQ(RValue_Kind(Global(2)), VALUE_UNDEFINED);
    // The load must consume exactly what the save wrote, or data following the block would be read
    // from the wrong place.
    EXPECT_EQ(buffer.Remaining(), 0);
}

// Globals past the object's slots live in its map: saving and loading make no cells there.
TEST_F(Globals, SaveAndLoadMakeNoCellsForMissingGlobals)
{
    // Replaces the fixture's object with one of a single slot: position 0 has a slot, while 1 and
    // 2 can only live in the map. Only 1 is given a value.
    g_GlobalObject = Keep(ZyObjectBase::Alloc(1, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
    RValue_Assign(Global(1), &(const RValue&)V_Real(2));
    ASSERT_TRUE(HasCell(VARIABLE_ID_USER_BASE + 1));
    IBuffer buffer;
    Variable_Global_Save(&buffer);
    EXPECT_FALSE(HasCell(VARIABLE_ID_USER_BASE + 2));
    buffer.m_position = 0;
    ASSERT_TRUE(Variable_Global_Load(&buffer));
    // This has to come before the GlobalExists calls below, because reading a missing global
    // leaves a cell behind.
    EXPECT_FALSE(HasCell(VARIABLE_ID_USER_BASE + 2));
    EXPECT_EQ(Global(1)->real, 2);
    EXPECT_FALSE(GlobalExists(0));
    EXPECT_TRUE(GlobalExists(1));
    EXPECT_FALSE(GlobalExists(2));
}

TEST_F(Globals, DamagedSavesChangeNothing)
{
    // The good block holds 1 while the live value becomes 5, so a load that applied even part of a
    // damaged block would show up as a changed value.
    RValue_Assign(Global(0), &(const RValue&)V_Real(1));
    IBuffer good;
    Variable_Global_Save(&good);
    RValue_Assign(Global(0), &(const RValue&)V_Real(5));

    // Another global count.
    IBuffer other;
    RValue four = V_Real(4);
    other.Write(BUFFER_S32, &four);
    EXPECT_EQ(Raised([&] { Variable_Global_Load(&other); }), "Save game format has changed");
    {
        // With the error caught, the load returns false and the failure shows in g_ErrorFlag.
        CatchingScope catching;
        EXPECT_FALSE(Variable_Global_Load(&other));
        EXPECT_TRUE(g_ErrorFlag);
    }

    // A flag count beyond the bytes left, a negative one, and a stream cut short.
    struct Cut {
        // Number of bytes copied from the front of the good block.
        int32_t keep;
        // Written after the copied bytes; zero means that no count is written at all.
        int32_t flagCount;
    };
    // The end of the values: 4 bytes for the global count and 12 for each of three values, a
    // 4-byte kind and 8 bytes of payload, 40 in all. The third case stops at 37, inside the last
    // value.
    const int32_t valuesEnd = 4 + 3 * 12;
    for (Cut cut : {Cut{valuesEnd, 20000}, Cut{valuesEnd, -1}, Cut{valuesEnd - 3, 0}}) {
        IBuffer bad;
        bad.WriteBytes(good.m_data, 1, cut.keep);
        if (cut.flagCount) {
            RValue count = V_Real(cut.flagCount);
            bad.Write(BUFFER_S32, &count);
        }
        bad.m_position = 0;
        // Set before every attempt, since the good block has this flag clear: a load that reached
        // the flags would reset it.
        g_GlobalDeclared.bytes[2] = 1;
        EXPECT_FALSE(Variable_Global_Load(&bad)) << cut.keep << " " << cut.flagCount;
        EXPECT_EQ(Global(0)->real, 5);
        EXPECT_EQ(g_GlobalDeclared.length, 10000);
        EXPECT_TRUE(Variable_Global_IsDeclared(100002));
    }
}

// Writes one value of each kind listed to a buffer and reads them back in order. The object's
// payload is not a real address, so saving must not follow it, and it comes back as null.
TEST(ValueSerialise, KindsRoundTrip)
{
    RValue values[] = {V_Real(1.5), Of(VALUE_BOOL), Of(VALUE_INT32, 0), Of(VALUE_INT64, -5), Of(VALUE_UNDEFINED),
                       Of(VALUE_OBJECT, 0x1234)};
    // A bool keeps its truth in the real member, so the payload is set there and not through Of.
    values[1].real = 1;
    values[2].v32 = -7;
    IBuffer buffer;
    for (const RValue& v : values)
        RValue_Serialise(&v, &buffer);
    buffer.m_position = 0;
    for (const RValue& v : values) {
        RValue back;
        ASSERT_TRUE(RValue_Deserialise(&back, &buffer));
        EXPECT_EQ(back.kind, v.kind);
        if (v.kind == VALUE_OBJECT)
            EXPECT_EQ(back.obj, nullptr);
        else if (v.kind == VALUE_INT32)
            EXPECT_EQ(back.v32, v.v32);
        else
            EXPECT_EQ(back.v64, v.v64);
    }
    // Everything has been read by now, so one more read must report failure instead of inventing a
    // value.
    RValue past;
    EXPECT_FALSE(RValue_Deserialise(&past, &buffer));
}

TEST(ValueText, DumpForms)
{
    GCTestRootContainer roots;
    RValue text = V_String("abc");
    RValue nullText = Of(VALUE_STRING);
    // A string record without text, living on the stack. It must outlast the dump and is not
    // released at the end, unlike the string made by V_String.
    RefString record{nullptr, 1, 0};
    nullText.str = &record;
    RValue flag = Of(VALUE_BOOL);
    flag.real = 1;
    // One element more than the dump prints: after 30 of them it ends with dots.
    RValue big = ArrayOf(31, 1);
    RValue empty = ArrayOf(0, 0);
    RValue nested = ArrayOf(2, 1);
    // The array now contains itself. The dump must notice this and print dots for the inner one,
    // or it would never end.
    RValue_Assign(&nested.arr->m_items[1], &nested);
    // Whole reals print without decimals and others with six; strings are quoted, and kinds with
    // no text form of their own share one fallback.
    const std::pair<RValue, std::string> cases[] = {
        {V_Real(3), "3"},
        {V_Real(-2), "-2"},
        {V_Real(2.5), "2.500000"},
        {V_Real(1e20), "-2147483648"},
        {text, "\"abc\""},
        {nullText, "\"(null)\""},
        {big, "{ 1 ,2 ,3 ,4 ,5 ,6 ,7 ,8 ,9 ,10 ,11 ,12 ,13 ,14 ,15 ,16 ,17 ,18 ,19 ,20 ,21 ,22 ,23 ,24 ,25 ,26 ,27 ,28 "
              ",29 ,30 ...  }"},
        {empty, "{  }"},
        {nested, "{ 1 ,{ ... } }"},
        {Of(VALUE_UNDEFINED), "undefined"},
        {Of(VALUE_UNSET), "unset"},
        {Of(VALUE_ITERATOR), "iterator"},
        {Of(VALUE_BOOL), "false"},
        {flag, "true"},
        {Of(VALUE_INT32, 42), "42"},
        {Of(VALUE_INT64, -9000000000), "-9000000000"},
        {Of(VALUE_VEC3), "UNKNOWN TYPE!!!"},
        {Of(VALUE_VEC4), "UNKNOWN TYPE!!!"},
        {Of(VALUE_VEC44), "UNKNOWN TYPE!!!"},
        {Of(VALUE_ACCESSOR), "UNKNOWN TYPE!!!"},
        {Of(VALUE_NULL), "UNKNOWN TYPE!!!"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(DumpText(value), expected) << expected;
    RValue object = Of(VALUE_OBJECT, 0x10);
    // How %p looks depends on the platform, so the expected text is formatted here with the same
    // specifier. The pointer is printed but not followed.
    char expected[64];
    std::snprintf(expected, sizeof(expected), "[[Object %p]]", object.ptr);
    EXPECT_EQ(DumpText(object), expected);
    RValue_Release(&text);
}

// The check reads the block as the load does, raises nothing and changes nothing; another global count is
// told apart from a damaged block.
TEST_F(Globals, CheckTellsAnotherFormatFromDamageAndKeepsNothing)
{
    RValue_Assign(Global(0), &(const RValue&)V_Real(2.5));
    IBuffer good;
    Variable_Global_Save(&good);
    RValue_Assign(Global(0), &(const RValue&)V_Real(4));
    good.m_position = 0;
    EXPECT_EQ(GlobalSave_Check(&good), GLOBAL_SAVE_OK);
    // A successful check leaves the position at the end of the block, just as a load does.
    EXPECT_EQ(good.Remaining(), 0);
    EXPECT_EQ(Global(0)->real, 4);

    IBuffer other;
    other.WriteArray(BUFFER_U8, good.m_data, good.m_usedSize);
    int32_t four = 4;
    // Only the leading global count is overwritten, 3 becoming 4, and everything after it stays
    // intact. The answer must therefore come from the count alone.
    std::memcpy(other.m_data, &four, 4);
    other.m_position = 0;
    EXPECT_EQ(GlobalSave_Check(&other), GLOBAL_SAVE_OTHER_FORMAT);
    // Every cut through the values and the flags' count and first flag; the flags after it are read
    // alike, so a few cuts among them stand for the rest.
    int32_t flagsEnd = good.m_usedSize;
    // Each flag is saved as 4 bytes, so the 10000 flags take up the last 40000 bytes of the block.
    int32_t flagsStart = flagsEnd - 4 * g_GlobalDeclared.length;
    ASSERT_GT(flagsStart, 4);
    std::vector<int32_t> cuts;
    // Starts from an empty buffer. Cuts of 0 to 3 bytes fall inside the global count itself and
    // must be reported as damage, not as another format.
    for (int32_t cut = 0; cut <= flagsStart + 4; cut++)
        cuts.push_back(cut);
    // Cuts at the middle flag, one byte into the last flag's predecessor's end, before the last
    // flag, and one byte short of the whole block.
    for (int32_t cut : {flagsStart + 4 * (g_GlobalDeclared.length / 2), flagsEnd - 5, flagsEnd - 4, flagsEnd - 1})
        cuts.push_back(cut);
    for (int32_t cut : cuts) {
        IBuffer part;
        part.WriteArray(BUFFER_U8, good.m_data, cut);
        part.m_position = 0;
        EXPECT_EQ(GlobalSave_Check(&part), GLOBAL_SAVE_DAMAGED) << cut;
    }
    EXPECT_EQ(Global(0)->real, 4);
}
