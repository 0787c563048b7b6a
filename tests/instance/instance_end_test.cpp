// An ended instance's slot array kept for the next instance of its width: what the new instance's
// variables read, what the old values held, and windows of other widths.
#include "support/instance_world.h"

#include "core/property_map.h"
#include "core/rvalue.h"
#include "core/string_record.h"
#include "instance/record_pool.h"
#include "script/code_variable.h"
#include "support/script_values.h"

namespace {

class InstanceEnd : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        Code_Variable_Free();
        Code_Variable_Init(0, 0, 0);
        for (const char* name : {"hp", "name", "speed_bonus", "tag", "wide_a", "wide_b"})
            m_numbers.push_back(uint32_t(Code_Variable_FindOrAddSlot(nullptr, name) - VARIABLE_ID_USER_BASE));
        m_narrow = Object_Add("obj_narrow");
        m_wide = Object_Add("obj_wide");
    }
    void TearDown() override
    {
        InstanceWorld::TearDown();
        Code_Variable_Free();
    }
    // An instance outside the fixture's list, as the collector ends them.
    CInstance* Make(int32_t object)
    {
        auto* instance = new CInstance(0, 0, ++g_LastInstanceId, object, true);
        InstanceIdMap_Add(instance);
        return instance;
    }
    RValue* Variable(CInstance* instance, int32_t k)
    {
        return Object_ValueForId(instance, OBJECT_FIRST_SLOT_ID + int32_t(m_numbers[size_t(k)]));
    }
    void End(CInstance* instance)
    {
        InstanceIdMap_Remove(instance);
        instance->Unlink();
        Instance_Delete(instance);
    }
    std::vector<uint32_t> m_numbers;
    int32_t m_narrow = -1, m_wide = -1;
};

TEST_F(InstanceEnd, TheNextInstanceOfTheWidthGetsTheArrayWithNoneOfTheOldValues)
{
    CInstance* first = Make(m_narrow);
    RefString* text = RefString_Create("kite");
    RValue* name = Variable(first, 1);
    name->str = text;
    name->flags = 0;
    name->kind = VALUE_STRING;
    RefString_AddRef(text); // the test's own hold, to read the count after the end
    *Variable(first, 0) = V_Real(9);
    *Variable(first, 2) = V_Real(3);
    // The object's window now spans the three variables; the next instance starts with it.
    first->LeaveObjectLists();
    first->SetObjectIndex(m_narrow, true);
    RValue* array = first->m_slots;
    uint32_t width = first->m_slotCapacity;
    ASSERT_GE(width, 3u);
    ASSERT_EQ(Object_Data(m_narrow)->m_slotWidth, width);
    End(first);
    EXPECT_EQ(text->count, 1) << "the ended instance let its string go";
    CInstance* second = Make(m_narrow);
    EXPECT_EQ(second->m_slots, array) << "the kept array of that width";
    EXPECT_EQ(second->m_slotCount, width);
    for (int32_t k = 0; k < 3; k++)
        EXPECT_EQ(RValue_Kind(Variable(second, k)), VALUE_UNSET) << "variable " << k;
    CInstance* third = Make(m_narrow);
    EXPECT_NE(third->m_slots, array) << "one array serves one instance";
    End(second);
    End(third);
    RefString_Release(text);
}

TEST_F(InstanceEnd, AnArrayOfAnotherWidthIsNotHandedOut)
{
    CInstance* narrow = Make(m_narrow);
    *Variable(narrow, 0) = V_Real(1);
    *Variable(narrow, 1) = V_Real(2);
    CInstance* wide = Make(m_wide);
    for (int32_t k = 0; k < 6; k++)
        *Variable(wide, k) = V_Real(k);
    // Each object learns its window from its instance's end.
    narrow->LeaveObjectLists();
    narrow->SetObjectIndex(m_narrow, true);
    wide->LeaveObjectLists();
    wide->SetObjectIndex(m_wide, true);
    RValue* narrowArray = narrow->m_slots;
    uint32_t narrowWidth = narrow->m_slotCapacity;
    uint32_t wideWidth = wide->m_slotCapacity;
    ASSERT_NE(narrowWidth, wideWidth);
    // The narrow array ends last, so a pool blind to widths would hand it to the wide instance next.
    End(wide);
    End(narrow);
    CInstance* nextWide = Make(m_wide);
    EXPECT_NE(nextWide->m_slots, narrowArray);
    EXPECT_EQ(nextWide->m_slotCount, wideWidth);
    CInstance* nextNarrow = Make(m_narrow);
    EXPECT_EQ(nextNarrow->m_slots, narrowArray);
    for (CInstance* instance : {nextWide, nextNarrow})
        for (uint32_t k = 0; k < instance->m_slotCount; k++)
            EXPECT_EQ(RValue_Kind(&instance->m_slots[k]), VALUE_UNSET) << k;
    End(nextWide);
    End(nextNarrow);
}

} // namespace
