// The event, alarm and game-speed builtins on real objects and instances, and the miscellaneous registration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "data/data_setup.h"
#include "data/ds_builtin_call.h"
#include "data/file_builtins.h"
#include "instance/alarm_speed_builtins.h"
#include "instance/event_builtins.h"
#include "instance/instance_setup.h"
#include "instance/perform_event.h"
#include "instance/variable_builtins.h"
#include "extension/extension_setup.h"
#include "gpu/gif_writer.h"
#include "gpu/gpu_setup.h"
#include "os/timing.h"
#include "platform/platform_builtins.h"
#include "platform/platform_setup.h"
#include "runner/run_state.h"
#include "script/builtin_table.h"
#include "debugger/debug_builtins.h"
#include "script/event.h"
#include "support/room_fixture.h"
#include "support/builtin_calls.h"
#include "debugger/debugger_setup.h"

namespace {

// The start-up's "Misc.." line: the event rows, the runner's external calls, then the rest of the family,
// whose window, debugger, GIF, alarm, variable, clipboard and game-speed rows their own folders register.
void RegisterMiscLine()
{
    // The order of these calls is the order of the rows in the table, which the MiscRegistration
    // tests compare entry by entry with kMiscRows. Moving a call here fails them even when the
    // same rows are entered.
    EventBuiltins_Register();
    External_RegisterFunctions();
    Platform_RegisterWindowFunctions();
    Debug_RegisterFunctions();
    Gif_RegisterFunctions();
    AlarmBuiltins_Register();
    VariableBuiltins_Register();
    Misc_RegisterFunctions();
    Platform_RegisterClipboardFunctions();
    Misc_RegisterDateFunctions();
    GameSpeedBuiltins_Register();
    Misc_RegisterExtensionFunctions();
}

RValue CallMisc(const char* name, CInstance* self, std::vector<RValue> args)
{
    // The rows are entered on demand: a test may find the table empty, because RowsOf and other
    // registration tests free it when they end. Only whether the name was found matters here; the
    // index itself is not used.
    int32_t index = -1;
    if (!Code_Function_Find(name, &index))
        RegisterMiscLine();
    return Builtin_CallKeeping(name, std::move(args), self);
}

double CallMiscReal(const char* name, CInstance* self, std::vector<RValue> args)
{
    // A result of another kind is reported as a failure with the builtin's name, but the call
    // still returns, so the caller's own checks run as well.
    RValue result = CallMisc(name, self, std::move(args));
    EXPECT_EQ(RValue_Kind(&result), VALUE_REAL) << name;
    return result.real;
}

// The event globals as they stood while a handler ran, with the instance it ran on. They are
// copied because the globals move on with the next event.
struct HandlerRun {
    int32_t object, type, number;
    CInstance* self;
};

// The objects form a chain, child under parent under grand, with lone outside it. Handler body 0
// appends to m_runs, so a test attaches that body to an event, triggers it and then reads which
// handlers ran, in what order and on which instance.
class EventBuiltins : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        m_grand = Object_Add("obj_grand");
        m_parent = Object_Add("obj_parent");
        m_child = Object_Add("obj_child");
        m_lone = Object_Add("obj_lone");
        Object_SetParent(m_parent, m_grand);
        Object_SetParent(m_child, m_parent);
        // A body is given only self and other. The object whose handler is running has to come
        // from the globals, and it can differ from self's own object when the handler is
        // inherited.
        SetBody(0, [this](CInstance* self, CInstance*) { m_runs.push_back({g_EventObject, g_EventType, g_EventNumber, self}); });
        // -1 stands for no running object, so a test starts as if outside an event.
        g_EventObject = -1;
    }
    void TearDown() override
    {
        RoomFixture::TearDown();
        // The event globals outlive the fixture, so they are set back to 0 for the tests that
        // follow.
        g_EventObject = g_EventType = g_EventNumber = 0;
    }

    int32_t m_grand = 0, m_parent = 0, m_child = 0, m_lone = 0;
    std::vector<HandlerRun> m_runs;
};

} // namespace

// Each case runs once through the builtin and once through the direct entry.
TEST_F(EventBuiltins, UserEventsAreOtherEventsFromTen)
{
    // User event n is the other event 10 + n, so the handlers at 10 and 25 answer user events 0
    // and 15, the first and the last. User event 3 looks for number 13, finds no handler and must
    // pass without a record.
    AddEvent(m_lone, EVENT_OTHER, 10, 0, {m_lone});
    AddEvent(m_lone, EVENT_OTHER, 25, 0, {m_lone});
    CInstance* self = Add(m_lone);
    for (bool direct : {false, true}) {
        m_runs.clear();
        for (int n : {0, 15, 3}) {
            if (direct)
                F_EventUser(self, self, n);
            else
                CallMisc("event_user", self, {V_Real(n)});
        }
        ASSERT_EQ(m_runs.size(), 2u) << "user event 3 has no handler";
        EXPECT_EQ(m_runs[0].type, EVENT_OTHER);
        EXPECT_EQ(m_runs[0].number, 10);
        EXPECT_EQ(m_runs[1].number, 25);
        EXPECT_EQ(m_runs[1].self, self);
    }
    m_runs.clear();
    // event_perform takes the event number as it is, without adding 10, so 25 and 10 reach the
    // same two handlers directly.
    CallMisc("event_perform", self, {V_Real(EVENT_OTHER), V_Real(25)});
    F_EventPerform(self, self, EVENT_OTHER, 10);
    ASSERT_EQ(m_runs.size(), 2u);
    EXPECT_EQ(m_runs[0].number, 25);
    EXPECT_EQ(m_runs[1].number, 10);
}

TEST_F(EventBuiltins, InheritedRunsTheRunningObjectsParent)
{
    // The child inherits the parent's Create handler, which calls event_inherited; the grandparent's
    // handler records.
    AddEvent(m_grand, EVENT_CREATE, 0, 0, {m_grand});
    // The handler body captures this flag by reference, so one registered body can go through the
    // builtin in the first pass and through the direct entry in the second.
    bool direct = false;
    // The list names the objects that answer the event with this handler. With m_child in it, the
    // child runs the parent's handler as its own.
    AddEvent(m_parent, EVENT_CREATE, 0, 1, {m_parent, m_child});
    SetBody(1, [&](CInstance* self, CInstance* other) {
        if (direct)
            F_EventInherited(self, other);
        else
            CallMisc("event_inherited", self, {});
    });
    CInstance* child = Add(m_child);
    for (bool d : {false, true}) {
        direct = d;
        m_runs.clear();
        // The handler found for the child belongs to m_parent, so m_parent is the running object
        // and event_inherited goes on to m_grand, with self still the child. If the search began
        // at self's object instead, it would find m_parent's handler again and call itself without
        // end.
        PerformEvent(child, child, m_child, EVENT_CREATE, 0);
        ASSERT_EQ(m_runs.size(), 1u) << direct;
        EXPECT_EQ(m_runs[0].object, m_grand);
        EXPECT_EQ(m_runs[0].type, EVENT_CREATE);
        EXPECT_EQ(m_runs[0].self, child);
    }

    // Without a parent, or without a running object, nothing runs.
    m_runs.clear();
    CInstance* lone = Add(m_lone);
    // The lone object gets a recording handler for the same event, so a wrong fallback to the
    // caller's own object would show up in m_runs.
    AddEvent(m_lone, EVENT_CREATE, 0, 0, {m_lone});
    for (int32_t running : {m_lone, m_grand, -1, 4000}) {
        // No event is being performed here, so the globals are set by hand. m_lone and m_grand are
        // objects without a parent, -1 is no object and 4000 is an index that no object has.
        g_EventObject = running;
        g_EventType = EVENT_CREATE;
        g_EventNumber = 0;
        CallMisc("event_inherited", lone, {});
        F_EventInherited(lone, lone);
    }
    EXPECT_TRUE(m_runs.empty());
}

TEST_F(EventBuiltins, PerformObjectRunsAnotherObjectsHandlerOnSelf)
{
    // The instance belongs to m_child, which has no Step handler of its own, so a run can only
    // come from m_lone's. Number 2 has no handler, so the third call adds nothing to the two runs.
    AddEvent(m_lone, EVENT_STEP, 1, 0, {m_lone});
    CInstance* self = Add(m_child);
    CallMisc("event_perform_object", self, {V_Real(m_lone), V_Real(EVENT_STEP), V_Real(1)});
    F_EventPerformObject(self, self, m_lone, EVENT_STEP, 1);
    CallMisc("event_perform_object", self, {V_Real(m_lone), V_Real(EVENT_STEP), V_Real(2)});
    ASSERT_EQ(m_runs.size(), 2u);
    for (const HandlerRun& run : m_runs) {
        EXPECT_EQ(run.object, m_lone);
        EXPECT_EQ(run.self, self);
    }
}

TEST_F(EventBuiltins, AlarmsOutsideTheTwelveAreIgnored)
{
    CInstance* self = Add(m_lone);
    // The twelve alarms get distinct values, 100 to 111, so that a stray write into one of them is
    // seen by the last loop.
    for (int i = 0; i < 12; ++i)
        CallMisc("alarm_set", self, {V_Real(i), V_Real(100 + i)});
    EXPECT_EQ(CallMiscReal("alarm_get", self, {V_Real(3)}), 103);
    EXPECT_EQ(CallMiscReal("alarm_get", self, {V_Real(12)}), -1);
    EXPECT_EQ(CallMiscReal("alarm_get", self, {V_Real(-1)}), -1);
    // Had index 12 or -1 fallen back to slot 0, as it does for the alarm variable, alarm 0 would
    // now read 5 and not 100.
    CallMisc("alarm_set", self, {V_Real(12), V_Real(5)});
    CallMisc("alarm_set", self, {V_Real(-1), V_Real(5)});
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(CallMiscReal("alarm_get", self, {V_Real(i)}), 100 + i) << i;
}

namespace {

// The timer is process-wide. The member's initializer copies it before the test body runs and
// TearDown puts it back, so a speed set here does not reach later tests.
struct GameSpeed : ::testing::Test {
    FrameTimer saved = g_GameTimer;
    void TearDown() override { g_GameTimer = saved; }
};

void SetSpeed(double value, double unit)
{
    // The builtin is called without an instance, since the speed belongs to the game.
    RValue r = CallMisc("game_set_speed", nullptr, {V_Real(value), V_Real(unit)});
    RValue_Release(&r);
}

double GetSpeed(double unit)
{
    return CallMiscReal("game_get_speed", nullptr, {V_Real(unit)});
}

} // namespace

TEST_F(GameSpeed, RatesAndUnits)
{
    // Unit 0 counts frames per second and unit 1 microseconds per frame. Either one can be read
    // whichever was written: 20000 microseconds per frame is 1000000 / 20000 = 50 frames per
    // second.
    SetSpeed(60, 0);
    EXPECT_EQ(GetSpeed(0), 60);
    EXPECT_DOUBLE_EQ(GetSpeed(1), 1000000.0 / 60);
    SetSpeed(20000, 1);
    EXPECT_EQ(GetSpeed(0), 50);
    EXPECT_EQ(GetSpeed(1), 20000);
    SetSpeed(30, 2);
    EXPECT_EQ(GetSpeed(0), 50) << "an unknown unit changes nothing";

    for (double unit : {0.0, 1.0}) {
        // Starting from 60 makes the 0 a real change. In either unit 0 means a rate of 0, and the
        // microseconds then read 0 too, where a plain 1000000 / 0 would give infinity.
        SetSpeed(60, 0);
        SetSpeed(0, unit);
        EXPECT_EQ(GetSpeed(0), 0) << unit;
        EXPECT_EQ(GetSpeed(1), 0) << unit;
        EXPECT_EQ(g_GameTimer.fixedRate, 0);
    }
}

TEST_F(GameSpeed, BadValuesChangeNothing)
{
    SetSpeed(60, 0);
    EXPECT_EQ(Raised([] { SetSpeed(-1, 0); }), "game_set_speed() - game time can't run backwards");
    EXPECT_EQ(GetSpeed(0), 60);
    {
        // Within this scope the error sets g_ErrorFlag and the call returns normally, so the
        // builtin itself has to leave before it stores the rate.
        CatchingScope catching;
        SetSpeed(-5, 1);
        EXPECT_TRUE(g_ErrorFlag);
        EXPECT_EQ(GetSpeed(0), 60);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is not less than 0, so the check for negative values does not stop it. It needs its own
    // test, or the rate would become NaN.
    SetSpeed(nan, 0);
    SetSpeed(nan, 1);
    EXPECT_EQ(GetSpeed(0), 60);
}

// A rate whose frame would last longer than int64 microseconds is clamped, so the timer's tick
// converts a finite interval (UBSan watches the conversion).
TEST_F(GameSpeed, SlowRatesAreClampedSoTheFrameIntervalFits)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Unclamped, 1e300 microseconds per frame lies far past int64, whose limit is about 9.2e18. An
    // infinite frame time would give a rate of 0, the same as a stopped game, hence the check that
    // the rate stays above 0. 1e-300 frames per second is the same case written in the other unit.
    for (auto [value, unit] : {std::pair{1e300, 1.0}, std::pair{inf, 1.0}, std::pair{1e-300, 0.0}}) {
        SetSpeed(value, unit);
        EXPECT_GT(g_GameTimer.fixedRate, 0) << value;
        // The start is taken before the two ticks, so the last check shows that the timer moves on
        // by exactly one interval per tick.
        int64_t start = g_GameTimer.last;
        FrameTimer_Tick(&g_GameTimer);
        FrameTimer_Tick(&g_GameTimer);
        EXPECT_GT(g_GameTimer.interval, 0) << value;
        // 2^40 microseconds is a little under 13 days.
        EXPECT_LE(g_GameTimer.interval, int64_t(1) << 40) << value;
        EXPECT_EQ(g_GameTimer.last - start, 2 * g_GameTimer.interval);
    }
    // At the other end an infinite rate is allowed: its frame lasts 1000000 / infinity = 0
    // microseconds.
    SetSpeed(inf, 0);
    FrameTimer_Tick(&g_GameTimer);
    EXPECT_EQ(g_GameTimer.interval, 0);
}

// A row as plain data. The name is a copied string, because RowsOf frees the table before its
// caller looks at the result.
struct RegisteredRow {
    std::string name;
    int32_t count;
    bool operator==(const RegisteredRow& o) const { return name == o.name && count == o.count; }
};

// With this operator a failed comparison prints readable rows, such as alarm_set/2.
std::ostream& operator<<(std::ostream& out, const RegisteredRow& row)
{
    return out << row.name << "/" << row.count;
}

// Every row a routine enters into an empty table, with the launch switches set for the call.
std::vector<RegisteredRow> RowsOf(void (*routine)(), bool newFormat, bool steam)
{
    bool savedFormat = GameData_NewFormat, savedSteam = g_SteamMode;
    GameData_NewFormat = newFormat;
    g_SteamMode = steam;
    // Rows left by an earlier test would stand in front of the routine's own, so the table is
    // emptied first.
    Code_Function_Free();
    routine();
    std::vector<RegisteredRow> rows;
    for (int32_t i = 0; i < g_BuiltinFunctions.count; ++i)
        rows.push_back({g_BuiltinFunctions.rows[i].name, g_BuiltinFunctions.rows[i].argCount});
    // The table is left empty. CallMisc registers the rows again when a later test calls a builtin
    // by name.
    Code_Function_Free();
    GameData_NewFormat = savedFormat;
    g_SteamMode = savedSteam;
    return rows;
}

std::vector<RegisteredRow> Without(std::vector<RegisteredRow> rows, const std::string& prefix)
{
    // rfind with position 0 can match at the start of the name only, so this drops the names that
    // begin with the prefix. The rows come in by value, so the expected lists stay whole.
    std::erase_if(rows, [&](const RegisteredRow& r) { return r.name.rfind(prefix, 0) == 0; });
    return rows;
}

// The whole table for a new-format game outside Steam, in order. An argument count of -1 means any
// number. The tests for the other launches take the external_, gif_ and gc_ groups out of this
// list by prefix, so it is the one place to edit when a row changes.
const std::vector<RegisteredRow> kMiscRows = {
    {"event_inherited", 0}, {"event_perform", 2}, {"event_user", 1}, {"event_perform_object", 3},
    {"external_define", -1}, {"external_call", -1}, {"external_free", 1},
    {"window_handle", 0}, {"window_device", 0},
    {"show_debug_message", 1}, {"show_debug_overlay", 1}, {"debug_event", 1}, {"debug_get_callstack", 0},
    {"gif_add_surface", 3}, {"gif_save", 2}, {"gif_save_buffer", 1}, {"gif_open", -1},
    {"alarm_set", 2}, {"alarm_get", 1},
    {"variable_global_exists", 1}, {"variable_global_get", 1}, {"variable_global_set", 2},
    {"variable_instance_exists", 2}, {"variable_instance_get", 2}, {"variable_instance_set", 3},
    {"variable_instance_get_names", 1}, {"variable_instance_names_count", 1}, {"variable_struct_exists", 2},
    {"variable_struct_get", 2}, {"variable_struct_set", 3}, {"variable_struct_set_pre", 3},
    {"variable_struct_set_post", 3}, {"variable_struct_get_names", 1}, {"variable_struct_names_count", 1},
    {"variable_struct_remove", 2},
    {"gc_collect", 0}, {"gc_enable", 1}, {"gc_is_enabled", 0}, {"gc_get_stats", 0}, {"gc_target_frame_time", 1},
    {"gc_get_target_frame_time", 1},
    {"clipboard_has_text", 0}, {"clipboard_set_text", 1}, {"clipboard_get_text", 0},
    {"date_current_datetime", 0}, {"date_create_datetime", 6}, {"date_valid_datetime", 6}, {"date_inc_year", 2},
    {"date_inc_month", 2}, {"date_inc_week", 2}, {"date_inc_day", 2}, {"date_inc_hour", 2},
    {"date_inc_minute", 2}, {"date_inc_second", 2}, {"date_get_year", 1}, {"date_get_month", 1},
    {"date_get_week", 1}, {"date_get_day", 1}, {"date_get_hour", 1}, {"date_get_minute", 1},
    {"date_get_second", 1}, {"date_get_weekday", 1}, {"date_get_day_of_year", 1}, {"date_get_hour_of_year", 1},
    {"date_get_minute_of_year", 1}, {"date_get_second_of_year", 1}, {"date_year_span", 2},
    {"date_month_span", 2}, {"date_week_span", 2}, {"date_day_span", 2}, {"date_hour_span", 2},
    {"date_minute_span", 2}, {"date_second_span", 2}, {"date_compare_datetime", 2}, {"date_compare_date", 2},
    {"date_compare_time", 2}, {"date_date_of", 1}, {"date_time_of", 1}, {"date_datetime_string", 1},
    {"date_date_string", 1}, {"date_time_string", 1}, {"date_days_in_month", 1}, {"date_days_in_year", 1},
    {"date_leap_year", 1}, {"date_is_today", 1}, {"date_set_timezone", 1}, {"date_get_timezone", 0},
    {"game_set_speed", 2}, {"game_get_speed", 2}, {"extension_get_string", 2}};

const std::vector<RegisteredRow> kFileRows = {
    {"file_bin_open", 2}, {"file_bin_rewrite", 1}, {"file_bin_close", 1}, {"file_bin_position", 1},
    {"file_bin_size", 1}, {"file_bin_seek", 2}, {"file_bin_read_byte", 1}, {"file_bin_write_byte", 2},
    {"file_text_open_from_string", 1}, {"file_text_open_read", 1}, {"file_text_open_write", 1},
    {"file_text_open_append", 1}, {"file_text_close", 1}, {"file_text_read_string", 1}, {"file_text_read_real", 1},
    {"file_text_readln", 1}, {"file_text_eof", 1}, {"file_text_eoln", 1}, {"file_text_write_string", 2},
    {"file_text_write_real", 2}, {"file_text_writeln", 1},
    {"file_exists", 1}, {"file_delete", 1}, {"file_rename", 2}, {"file_copy", 2}, {"directory_exists", 1},
    {"directory_create", 1}, {"directory_destroy", 1}, {"file_find_first", 2}, {"file_find_next", 0},
    {"file_find_close", 0}, {"file_attributes", 2}, {"filename_name", 1}, {"filename_path", 1},
    {"filename_dir", 1}, {"filename_drive", 1}, {"filename_ext", 1}, {"filename_change_ext", 2},
    {"parameter_count", 0}, {"parameter_string", 1}, {"environment_get_variable", 1},
    {"ini_open_from_string", 1}, {"ini_open", 1}, {"ini_close", 0}, {"ini_read_string", 3}, {"ini_read_real", 3},
    {"ini_write_string", 3}, {"ini_write_real", 3}, {"ini_key_exists", 2}, {"ini_section_exists", 1},
    {"ini_key_delete", 2}, {"ini_section_delete", 1},
    {"http_post_string", 2}, {"http_get", 1}, {"http_get_file", 2}, {"http_request", 4},
    {"http_get_request_crossorigin", 0}, {"http_set_request_crossorigin", 1},
    {"json_encode", 1}, {"json_decode", 1}, {"json_stringify", 1}, {"json_parse", 1},
    {"zip_unzip", 2}, {"load_csv", 1}};

TEST(MiscRegistration, EveryRowInOrderWithItsCount)
{
    // New format on and Steam off is the launch in which none of the groups is left out.
    EXPECT_EQ(RowsOf(RegisterMiscLine, true, false), kMiscRows);
}

TEST(MiscRegistration, SteamLaunchesAndOldGameFilesLoseTheirGroups)
{
    // Steam mode drops the external_ rows and an old format drops the gif_ and gc_ rows. The last
    // case shows that the two switches act independently.
    EXPECT_EQ(RowsOf(RegisterMiscLine, true, true), Without(kMiscRows, "external_"));
    EXPECT_EQ(RowsOf(RegisterMiscLine, false, false), Without(Without(kMiscRows, "gif_"), "gc_"));
    EXPECT_EQ(RowsOf(RegisterMiscLine, false, true),
              Without(Without(Without(kMiscRows, "gif_"), "gc_"), "external_"));
}

TEST(FileRegistration, SixtyFourRowsInOrderAndTheSlotsCleared)
{
    ASSERT_EQ(kFileRows.size(), 64u);
    // Two slots are marked as used by hand, with no file behind them, to show that registration
    // resets both file tables.
    g_TextFiles[3].mode = 1;
    g_BinaryFiles[5].open = true;
    EXPECT_EQ(RowsOf(dstest::RegisterFileFamily, true, false), kFileRows);
    EXPECT_EQ(g_TextFiles[3].mode, 0);
    EXPECT_FALSE(g_BinaryFiles[5].open);
}
