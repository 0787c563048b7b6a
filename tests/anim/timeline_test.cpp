// The timeline table, the moments of a timeline, the timeline builtins and moments that hold more
// than one script.
#include "anim/timeline_builtins.h"
#include "anim/timeline_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/function_object.h"
#include "core/script_ref.h"
#include "anim/timeline_step.h"
#include "script/script.h"
#include "support/script_values.h"
#include "anim/anim_setup.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// Log of the scripts that ran. Each script body below appends its own number, so a comparison with
// this list checks both which scripts ran and in what order.
std::vector<int> g_ran;

void ScriptA(CInstance*, CInstance*, RValue&, int, RValue**) { g_ran.push_back(0); }
void ScriptB(CInstance*, CInstance*, RValue&, int, RValue**) { g_ran.push_back(1); }
void ScriptC(CInstance*, CInstance*, RValue&, int, RValue**) { g_ran.push_back(2); }

// Gives each test three live scripts and an otherwise empty timeline table. Timelines are reached
// in two ways: through the script builtins, using Call and Real, and through the table functions
// directly, so a test can change state by one route and check it by the other.
class Timelines : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_ran.clear();
        CompiledFunction functions[3] = {ScriptA, ScriptB, ScriptC};
        for (int i = 0; i < 3; i++) {
            // The three entries carry the same name, so only the function pointer tells the
            // scripts apart.
            m_entries[i] = GameFunctionEntry{"qsl_Script_t", functions[i], nullptr};
            m_scripts[i] = new CScript();
            m_scripts[i]->m_function = &m_entries[i];
        }
        // The global table borrows the fixture's own arrays, so it must not outlive them; TearDown
        // puts an empty table back.
        g_Scripts = ScriptTable{m_scripts, m_names, 3};
    }
    void TearDown() override
    {
        // Order matters: the timelines go first, then the script table is emptied, and only then
        // are the scripts deleted, so neither can still point at a deleted script.
        TimeLine_Free();
        g_Scripts = ScriptTable{};
        for (CScript* script : m_scripts)
            delete script;
    }

    static RValue Call(Builtin f, std::vector<RValue> args, RValue preset = V_Kind(VALUE_UNDEFINED))
    {
        // The preset doubles as the result slot. A builtin that writes no result hands the preset
        // back, which is how a test sees that the result was left alone.
        f(preset, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return preset;
    }
    static double Real(Builtin f, std::vector<double> numbers)
    {
        std::vector<RValue> args;
        for (double n : numbers)
            args.push_back(V_Real(n));
        RValue r = Call(f, args);
        // -12345 stands for a result that is not a real, so it cannot be mistaken for the 0, 1 and
        // -1 that the tests expect as answers.
        return RValue_Kind(&r) == VALUE_REAL ? r.real : -12345;
    }
    static std::vector<int32_t> Steps(int32_t index)
    {
        std::vector<int32_t> out;
        const CTimeLine* timeline = TimeLine_Data(index);
        // A missing timeline yields an empty list, because the null check stands before the count
        // in the loop condition.
        for (int32_t i = 0; timeline && i < CTimeLine::GetCount(timeline); i++)
            out.push_back(CTimeLine::GetMomentTime(timeline, i));
        return out;
    }
    // Runs every moment in order; the scripts that ran.
    static std::vector<int> RunAll(int32_t index)
    {
        g_ran.clear();
        for (int32_t i = 0; i < CTimeLine::GetCount(TimeLine_Data(index)); i++)
            TimeLine_PerformMoment(nullptr, nullptr, index, i);
        return g_ran;
    }

    GameFunctionEntry m_entries[3]{};
    CScript* m_scripts[3]{};
    char* m_names[3]{};
};

TEST_F(Timelines, MomentsStayInStepOrderAndShareASlotForOneStep)
{
    int32_t t = static_cast<int32_t>(Real(F_TimelineAdd, {}));
    EXPECT_EQ(Real(F_TimelineMaxMoment, {double(t)}), 0);
    EXPECT_EQ(Real(F_TimelineSize, {double(t)}), 0);
    // Steps are added out of order, 30 before 10, so that the order seen later must come from the
    // timeline and not from the calls.
    Real(F_TimelineMomentAddScript, {double(t), 30, 100000});
    Real(F_TimelineMomentAddScript, {double(t), 10, 100001});
    EXPECT_EQ(Real(F_TimelineMaxMoment, {double(t)}), 30);
    EXPECT_EQ(Real(F_TimelineSize, {double(t)}), 2);
    // A plain index and an index raised by 100000 reach the same script: 2 here and 100002 on the
    // next call both end in ScriptC.
    Real(F_TimelineMomentAddScript, {double(t), 20, 2});
    Real(F_TimelineMomentAddScript, {double(t), 10, 100002});
    // Four scripts were added but only three moments exist, since the second script for step 10
    // joined the moment already there.
    EXPECT_EQ(Steps(t), (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(RunAll(t), (std::vector<int>{1, 2, 2, 0})); // step 10 runs both, in the order added

    // A method value is its script id.
    RValue method = V_Kind(VALUE_OBJECT);
    auto* ref = static_cast<CScriptRef*>(FunctionObject_NewNative(nullptr, 0));
    // With the script set and the builtin pointer null, the method value stands for script 0, so
    // performing its moment must log 0.
    ref->m_script = m_scripts[0];
    ref->m_builtin = nullptr;
    method.obj = ref;
    Call(F_TimelineMomentAddScript, {V_Real(t), V_Real(40), method});
    g_ran.clear();
    // The last argument is a position in the sorted moments, not a step: with steps 10, 20, 30 and
    // 40, step 40 sits at position 3.
    TimeLine_PerformMoment(nullptr, nullptr, t, 3);
    EXPECT_EQ(g_ran, (std::vector<int>{0}));

    Real(F_TimelineMomentClear, {double(t), 10});
    Real(F_TimelineMomentClear, {double(t), 25}); // no moment there
    EXPECT_EQ(Steps(t), (std::vector<int32_t>{20, 30, 40}));
    // What remains is step 20 with script 2, step 30 with script 0 and step 40 with the method,
    // also script 0.
    EXPECT_EQ(RunAll(t), (std::vector<int>{2, 0, 0}));
    // Clearing drops the moments but keeps the timeline, so its size becomes 0 while it still
    // exists.
    Real(F_TimelineClear, {double(t)});
    EXPECT_EQ(Real(F_TimelineSize, {double(t)}), 0);
    EXPECT_EQ(Real(F_TimelineExists, {double(t)}), 1);
}

TEST_F(Timelines, MomentLookupsByPosition)
{
    int32_t t = TimeLine_Add();
    CTimeLine* timeline = TimeLine_Data(t);
    // On an empty timeline the two searches give their "none" answers: the moment count, here 0,
    // for the search forwards and -1 for the search backwards.
    EXPECT_EQ(timeline->FindMomentAtOrAfter(3), 0);
    EXPECT_EQ(timeline->FindMomentAtOrBefore(3), -1);
    for (int32_t step : {30, 10, 20})
        timeline->AddMomentScript(step, 0);
    // The sorted steps are 10, 20, 30 at positions 0, 1, 2. For 20.5 the next moment is 30 at
    // position 2 and the previous one is 20 at position 1; an exact hit such as 20 gives position
    // 1 both ways. Past the end, 31 gives 3, the count.
    struct Case {
        double position;
        int32_t after, before;
    } cases[] = {{20, 1, 1}, {20.5, 2, 1}, {31, 3, 2}, {5, 0, -1}, {19.9, 1, 0}, {100, 3, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(timeline->FindMomentAtOrAfter(c.position), c.after) << c.position;
        EXPECT_EQ(timeline->FindMomentAtOrBefore(c.position), c.before) << c.position;
    }
    // A NaN position gets the same answer as one past the last step, the moment count.
    EXPECT_EQ(timeline->FindMomentAtOrAfter(__builtin_nan("")), 3);
    // Indexes just outside the range on either side, 3 and -1, give 0 instead of reading beyond
    // the moments.
    EXPECT_EQ(CTimeLine::GetMomentTime(timeline, 3), 0);
    EXPECT_EQ(CTimeLine::GetMomentEvent(timeline, -1), 0u);
}

TEST_F(Timelines, DeletionEmptiesTheSlotAndMovesNothing)
{
    for (int i = 0; i < 4; i++)
        TimeLine_Add();
    // The moment on slot 2 is a marker: if deleting slot 1 shifted the later timelines down, step
    // 5 would turn up under another index.
    TimeLine_Data(2)->AddMomentScript(5, 1);
    EXPECT_EQ(Real(F_TimelineDelete, {1}), 1);
    // The table's size still counts the emptied slot, 4, while the count of existing timelines
    // falls to 3.
    EXPECT_EQ(TimeLine_Number(), 4);
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_EQ(std::string(TimeLine_Name(1)), "<undefined>");
    EXPECT_EQ(std::string(TimeLine_Name(2)), "__newtimeline2");
    EXPECT_EQ(Steps(2), (std::vector<int32_t>{5}));
    EXPECT_EQ(TimeLine_Find("__newtimeline3"), 3);
    EXPECT_EQ(TimeLine_CountExisting(), 3);
    // A new timeline goes to the end of the table; the emptied slot 1 is not used again, so an old
    // index cannot come to mean a new timeline.
    EXPECT_EQ(TimeLine_Add(), 4);

    // Three ways to be missing: the deleted slot 1, a negative index, and 9, which lies past the
    // last slot, 4.
    for (double missing : {1.0, -1.0, 9.0}) {
        EXPECT_EQ(Real(F_TimelineSize, {missing}), -1);
        EXPECT_EQ(Real(F_TimelineMaxMoment, {missing}), -1);
        EXPECT_EQ(Real(F_TimelineExists, {missing}), 0);
        Real(F_TimelineMomentAddScript, {missing, 1, 0}); // nothing
        EXPECT_EQ(Raised([&] { Real(F_TimelineDelete, {missing}); }), "Trying to delete non-existing timeline.");
        // Deleting a missing timeline is tried twice: first for the error text, then under this
        // scope, where the call returns and its result, 0, can be read.
        CatchingScope catching;
        EXPECT_EQ(Real(F_TimelineDelete, {missing}), 0);
    }
    // Five slots less the deleted one; none of the calls on missing indexes created a timeline.
    EXPECT_EQ(TimeLine_CountExisting(), 4);
}

TEST_F(Timelines, MomentAddIsDeprecated)
{
    int32_t t = TimeLine_Add();
    testing::internal::CaptureStdout();
    // The arguments are valid, an existing timeline and script 0, so the empty timeline afterwards
    // shows that the builtin adds nothing at all.
    RValue result = Call(F_TimelineMomentAdd, {V_Real(t), V_Real(1), V_Real(0)});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "timeline_moment_add :: deprecated function\n");
    EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
    EXPECT_EQ(CTimeLine::GetCount(TimeLine_Data(t)), 0);
}

}  // namespace
