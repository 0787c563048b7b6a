// The phone terminal, a shell of an object that no with-block over the phone reaches.
#include "phone_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS

#include <cstdlib>

#include "instance/object.h"
#include "instance/object_table.h"
#include "script/code_unit.h"
#include "script/event.h"
#include "script/link_record.h"

namespace {

constexpr int32_t OBJ_TERMINAL = 39, OBJ_WALL = 38;

// Both statics outlive a test case, so a test that reads the counter has to zero it just before
// the creation it measures.
int s_parentPreCreates = 0;
CInstance* s_parentPreCreateSelf = nullptr;

// Takes the parameters a compiled event function receives, so a GameFunctionEntry can hold it in
// place of the real Pre-Create. It only records the call and its self.
void CountingPreCreate(CInstance* self, CInstance*, RValue&, int, RValue**)
{
    s_parentPreCreates++;
    s_parentPreCreateSelf = self;
}

class PhoneTerminal : public PhoneTest {
protected:
    double NamesOf(CInstance* instance)
    {
        return std::atof(CallWith("variable_instance_names_count", {Real(instance->i_id)}).c_str());
    }
};

TEST_F(PhoneTerminal, AWithOverThePhoneNeverVisitsTheTerminal)
{
    ASSERT_NE(Object_Data(OBJ_TERMINAL), nullptr);
    EXPECT_EQ(Object_Data(OBJ_TERMINAL)->m_parent, nullptr);
    CInstance* terminal = Create(OBJ_TERMINAL, 100, 100);
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(NamesOf(terminal), 0) << "no game code gave it a variable";
    EXPECT_EQ(GameHarness::InstancesOf(OBJ_PHONE), std::vector<CInstance*>{m_phone});
    SetProgress("vure_rank", 1);
    // Cleared here so that the single call counted below can only come from the "bye" request.
    DialogueCalls().clear();
    Request("bye");
    EXPECT_EQ(DialogueCalls().size(), 1u);
    EXPECT_EQ(Boxes(), 1);
    EXPECT_EQ(Variable(terminal, "myTextbox"), "undefined");
}

// With a parent whose Pre-Create counts, one new terminal runs it once, on itself.
TEST_F(PhoneTerminal, APreCreateOfAParentRunsOncePerTerminal)
{
    CEvent* parentPreCreate = Object_Data(OBJ_WALL)->GetOwnEvent(EVENT_PRECREATE, 0);
    ASSERT_NE(parentPreCreate, nullptr);
    GameFunctionEntry probe{"counting_pre_create", CountingPreCreate, nullptr};
    // The swap edits the object table's own code unit and not a copy, so the real entry is kept to
    // be put back by hand.
    GameFunctionEntry* realParent = parentPreCreate->code->m_compiled;
    parentPreCreate->code->m_compiled = &probe;
    Object_Data(OBJ_TERMINAL)->m_parent = Object_Data(OBJ_WALL);
    s_parentPreCreates = 0;

    CInstance* made = Create(OBJ_TERMINAL, 0, 0);

    // Parent and code are restored before the first assertion on the result: a failing ASSERT_NE
    // returns at once, and the code unit would keep pointing at the local probe.
    Object_Data(OBJ_TERMINAL)->m_parent = nullptr;
    parentPreCreate->code->m_compiled = realParent;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(s_parentPreCreates, 1);
    EXPECT_EQ(s_parentPreCreateSelf, made);
}

} // namespace
#endif
