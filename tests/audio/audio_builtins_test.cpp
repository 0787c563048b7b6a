// The audio builtins: their rows in the function table, the no-audio rule and the music rows.
#include <utility>

#include "audio/audio_setup.h"
#include "audio/ogg_sync.h"
#include "support/audio_core_fixture.h"
#include "core/string_record.h"
#include "runner/run_state.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"

namespace {

// The expected rows as name and argument count. The position in this list is the expected row
// number, so inserting or moving an entry shifts what is required of each later row.
const std::pair<const char*, int32_t> kRows[] = {
    {"MCI_command", 1}, {"audio_listener_position", 3}, {"audio_listener_velocity", 3},
    {"audio_listener_orientation", 6}, {"audio_emitter_position", 4}, {"audio_emitter_velocity", 4},
    {"audio_system", 0}, {"audio_emitter_create", 0}, {"audio_emitter_free", 1}, {"audio_play_sound", 3},
    {"audio_play_sound_on", 4}, {"audio_play_sound_at", 9}, {"audio_falloff_set_model", 1},
    {"audio_stop_sound", 1}, {"audio_pause_sound", 1}, {"audio_resume_sound", 1}, {"audio_pause_all", 0},
    {"audio_resume_all", 0}, {"audio_is_playing", 1}, {"audio_is_paused", 1}, {"audio_exists", 1},
    {"audio_system_is_available", 0}, {"audio_sound_is_playable", 1}, {"audio_master_gain", 1},
    {"audio_emitter_exists", 1}, {"audio_get_type", 1}, {"audio_emitter_gain", 2}, {"audio_emitter_pitch", 2},
    {"audio_emitter_falloff", 4}, {"audio_channel_num", 1}, {"audio_play_music", 2}, {"audio_stop_music", 0},
    {"audio_pause_music", 0}, {"audio_resume_music", 0}, {"audio_music_is_playing", 0}, {"audio_music_gain", 2},
    {"audio_sound_gain", 3}, {"audio_sound_pitch", 2}, {"audio_stop_all", 0}, {"audio_sound_length", 1},
    {"audio_emitter_get_gain", 1}, {"audio_emitter_get_pitch", 1}, {"audio_emitter_get_x", 1},
    {"audio_emitter_get_y", 1}, {"audio_emitter_get_z", 1}, {"audio_emitter_get_vx", 1},
    {"audio_emitter_get_vy", 1}, {"audio_emitter_get_vz", 1}, {"audio_listener_set_position", 4},
    {"audio_listener_set_velocity", 4}, {"audio_listener_set_orientation", 7}, {"audio_listener_get_data", 1},
    {"audio_set_master_gain", 2}, {"audio_get_master_gain", 1}, {"audio_sound_get_gain", 1},
    {"audio_sound_get_pitch", 1}, {"audio_get_name", 1}, {"audio_sound_set_track_position", 2},
    {"audio_sound_get_track_position", 1}, {"audio_group_load", 1}, {"audio_group_unload", 1},
    {"audio_group_is_loaded", 1}, {"audio_group_load_progress", 1}, {"audio_group_name", 1},
    {"audio_group_stop_all", 1}, {"audio_group_set_gain", 3}, {"audio_create_buffer_sound", 6},
    {"audio_free_buffer_sound", 1}, {"audio_create_play_queue", 3}, {"audio_free_play_queue", 1},
    {"audio_queue_sound", 4}, {"audio_start_recording", 1}, {"audio_stop_recording", 1},
    {"audio_get_recorder_count", 0}, {"audio_get_recorder_info", 1}, {"audio_sound_get_listener_mask", 1},
    {"audio_sound_set_listener_mask", 2}, {"audio_emitter_get_listener_mask", 1},
    {"audio_emitter_set_listener_mask", 2}, {"audio_get_listener_mask", 0}, {"audio_set_listener_mask", 1},
    {"audio_get_listener_info", 1}, {"audio_get_listener_count", 0}, {"audio_create_sync_group", 1},
    {"audio_destroy_sync_group", 1}, {"audio_play_in_sync_group", 4}, {"audio_start_sync_group", 1},
    {"audio_pause_sync_group", 1}, {"audio_resume_sync_group", 1}, {"audio_stop_sync_group", 1},
    {"audio_sync_group_get_track_pos", 1}, {"audio_sync_group_debug", 1}, {"audio_sync_group_is_playing", 1},
    {"audio_create_stream", 1}, {"audio_destroy_stream", 1}, {"audio_debug", 1},
};

} // namespace

TEST(AudioRegistration, RowsInOrderWithTheirArgumentCounts)
{
    // The table is emptied first, so that row 0 is the first audio row and the count covers
    // nothing but audio builtins.
    Code_Function_Free();
    Audio_RegisterFunctions();
    // Pins the length of the expected list itself, so a row dropped both here and in the
    // registration is still noticed.
    ASSERT_EQ(std::size(kRows), 96u);
    // Fatal on a mismatch, because the loop below uses the list's length to index the registered
    // rows.
    ASSERT_EQ(Code_Function_Count(), int32_t(std::size(kRows)));
    for (int32_t i = 0; i < int32_t(std::size(kRows)); i++) {
        EXPECT_STREQ(g_BuiltinFunctions.rows[i].name, kRows[i].first) << i;
        EXPECT_EQ(Code_Function_GetArgCount(i), kRows[i].second) << kRows[i].first;
    }
    Code_Function_Free();
}

// Runs the builtins by name through the function table, as registered, on top of the audio core
// fixture. The tests therefore cover the row, its argument handling and the effect on the core
// together.
class AudioBuiltins : public AudioCoreTest {
public:
    void SetUp() override
    {
        AudioCoreTest::SetUp();
        // Earlier rows are dropped before registering, so a lookup by name cannot find a row left
        // behind by another test.
        Code_Function_Free();
        Audio_RegisterFunctions();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the rows go before the core they act on.
        Code_Function_Free();
        AudioCoreTest::TearDown();
    }

    // The result (Builtin_Unwritten when the builtin leaves it untouched); the caller releases it.
    RValue Call(const char* name, std::vector<RValue> args = {})
    {
        return Builtin_Call(name, std::move(args));
    }
    double Real(const char* name, std::vector<RValue> args = {})
    {
        RValue r = Call(name, std::move(args));
        // NaN equals nothing, itself included, so a result that is missing or of another kind
        // fails an equality check against any expected number.
        double v = RValue_Kind(&r) == VALUE_REAL ? r.real : std::nan("");
        // The number is copied out before the release, so string or object results do not leak
        // from calls whose result is ignored.
        RValue_Release(&r);
        return v;
    }
    static RValue N(double x)
    {
        RValue v{};
        v.kind = VALUE_REAL;
        v.real = x;
        return v;
    }
};

TEST_F(AudioBuiltins, PlayStopAndQueriesReachTheCore)
{
    int32_t snd = AddSound();
    // The second argument arrives as the priority, 10, and the third as the loop flag; both are
    // read back from the instance below.
    double id = Real("audio_play_sound", {N(snd), N(10), N(1)});
    // Instance ids start at a base of their own, so the returned id can be told from a sound index
    // such as snd.
    ASSERT_GE(id, AUDIO_INSTANCE_BASE);
    SSoundInstance* instance = Instance(int32_t(id));
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->loop);
    EXPECT_FLOAT_EQ(instance->priority, 10.0f);
    EXPECT_EQ(Real("audio_is_playing", {N(id)}), 1.0);
    EXPECT_EQ(Real("audio_exists", {N(id)}), 1.0);
    EXPECT_EQ(Real("audio_sound_is_playable", {N(snd)}), 1.0);
    EXPECT_NEAR(Real("audio_sound_length", {N(snd)}), 1.0, 1e-6);
    // A second instance of the same sound with the loop argument 0, showing that looping belongs
    // to the instance and not to the sound.
    double once = Real("audio_play_sound", {N(snd), N(1), N(0)});
    EXPECT_FALSE(Instance(int32_t(once))->loop);
    RValue name = Call("audio_get_name", {N(snd)});
    ASSERT_EQ(RValue_Kind(&name), uint32_t(VALUE_STRING));
    EXPECT_STREQ(name.str->text, ("snd" + std::to_string(snd)).c_str());
    // The string result belongs to the caller and is released only after its text has been
    // compared.
    RValue_Release(&name);
    Real("audio_stop_sound", {N(id)});
    // Stopping by instance id takes effect for the query at once, without mixing a block in
    // between.
    EXPECT_EQ(Real("audio_is_playing", {N(id)}), 0.0);
    EXPECT_EQ(Real("audio_system", {}), 1.0);
}

TEST_F(AudioBuiltins, TheMusicRowsAreDeprecated)
{
    struct Case {
        const char* name;
        int args;
    };
    // These five print the notice and leave the result unwritten; audio_music_is_playing is
    // checked on its own because it does write one.
    for (Case c : {Case{"audio_play_music", 2}, Case{"audio_stop_music", 0}, Case{"audio_pause_music", 0},
                   Case{"audio_resume_music", 0}, Case{"audio_music_gain", 2}}) {
        std::vector<RValue> args(size_t(c.args), N(1));
        RValue r{};
        EXPECT_EQ(Output([&] { r = Call(c.name, args); }), std::string(c.name) + " :: deprecated function\n");
        EXPECT_TRUE(Builtin_Unwritten(r)) << c.name;
        RValue_Release(&r);
    }
    // Called twice because the notice appears on each call, not just the first.
    for (int i = 0; i < 2; i++) {
        // Starts at -1, so the 0 must have been written by the builtin.
        double r = -1;
        EXPECT_EQ(Output([&] { r = Real("audio_music_is_playing"); }), "audio_music_is_playing :: deprecated function\n");
        EXPECT_EQ(r, 0.0);
    }
}

TEST_F(AudioBuiltins, TheNoAudioSwitchLeavesResultsAlone)
{
    int32_t snd = AddSound();
    // The first switch turns audio off for the builtins and the second says whether the system is
    // available. Both are set here, to show that the two are separate.
    Audio_SetSwitches(true, true);
    EXPECT_TRUE(Builtin_Unwritten(Call("audio_play_sound", {N(snd), N(1), N(0)})));
    EXPECT_TRUE(Builtin_Unwritten(Call("audio_exists", {N(snd)})));
    // Availability is still reported as 1 and playability as 0: these two rows write a result
    // under the switch, unlike audio_play_sound and audio_exists above.
    EXPECT_EQ(Real("audio_system_is_available", {}), 1.0);
    EXPECT_EQ(Real("audio_sound_is_playable", {N(snd)}), 0.0);
    // Even the deprecation notice is held back while the switch is on.
    EXPECT_EQ(Output([&] { Real("audio_stop_music"); }), "");
    // Stopping a recording is not covered by the switch: it still runs, prints its message and
    // returns -1 for a recorder that is not recording.
    EXPECT_EQ(Output([&] { EXPECT_EQ(Real("audio_stop_recording", {N(3)}), -1.0); }),
              "audio_stop_recording : recorder 3 is not currently recording\n");
    RValue text = Call("MCI_command", {N(0)});
    ASSERT_EQ(RValue_Kind(&text), uint32_t(VALUE_STRING));
    EXPECT_STREQ(text.str->text, "");
    RValue_Release(&text);
    // The play call above really did nothing: no instance was created in the core.
    EXPECT_EQ(g_Audio.instanceCount, 0);
    // The switches are global, so audio is turned back on for whatever runs next.
    Audio_SetSwitches(false, true);
}

TEST_F(AudioBuiltins, TheDebugRowsReplaceTheWholeOverlayWord)
{
    // Each case gives the call, the exact overlay word it must leave and the sync group chosen for
    // the view.
    struct Case {
        const char* name;
        double arg;
        uint32_t flags;
        int32_t chosen;   // the sync group the view draws; -9: not touched
    };
    const Case cases[] = {
        {"audio_debug", 1, 0x10, -9},
        {"audio_debug", 0, 0, -9},
        {"audio_sync_group_debug", 3, 0x20, 3},
        {"audio_sync_group_debug", -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.arg));
        // Four bits are set beforehand. After audio_debug(1) only 0x10 may remain, so 0x2, 0x20
        // and 0x100 must be gone: the row assigns the word and does not merge into it.
        g_DebugOverlayFlags = 0x2 | 0x10 | 0x20 | 0x100;
        // -9 is a marker no case passes as an argument, so finding it afterwards proves the row
        // left the chosen group alone.
        g_OggAudio.SetDebugSyncGroup(-9);
        Real(c.name, {N(c.arg)});
        EXPECT_EQ(g_DebugOverlayFlags, c.flags);
        EXPECT_EQ(g_OggAudio.DebugSyncGroup(), c.chosen);
    }
    g_DebugOverlayFlags = 0;
}

TEST_F(AudioBuiltins, SyncGroupRowsReachTheStreamManager)
{
    // The argument is the loop flag, and ids are handed out from 0, so the first group is 0 and
    // the second is 1.
    double g = Real("audio_create_sync_group", {N(1)});
    ASSERT_EQ(g, 0.0);
    ASSERT_NE(g_OggAudio.GetSyncGroup(0), nullptr);
    EXPECT_TRUE(g_OggAudio.GetSyncGroup(0)->looping);
    EXPECT_EQ(Real("audio_create_sync_group", {N(0)}), 1.0);
    EXPECT_FALSE(g_OggAudio.GetSyncGroup(1)->looping);
    int32_t snd = AddSound();
    // A sound that is not streamed is refused with -1 and a message, although group 0 exists.
    EXPECT_EQ(Output([&] { EXPECT_EQ(Real("audio_play_in_sync_group", {N(0), N(snd), N(1), N(0)}), -1.0); }),
              "Error: cannot play uncompressed sounds in a sync group\n");
    // A group that does not exist gives 0 instead, even for a streamed sound, so callers see two
    // different failure values.
    EXPECT_EQ(Real("audio_play_in_sync_group", {N(7), N(AddStreamed()), N(1), N(0)}), 0.0);
    EXPECT_EQ(Real("audio_sync_group_is_playing", {N(0)}), 0.0);
    // For a missing group the track position is -1, which cannot be confused with a group standing
    // at its start.
    EXPECT_EQ(Real("audio_sync_group_get_track_pos", {N(9)}), -1.0);
    Real("audio_destroy_sync_group", {N(0)});
    EXPECT_EQ(g_OggAudio.GetSyncGroup(0), nullptr);
    // The lowest free id is used again: group 1 still exists, yet the new group becomes 0. An id
    // kept from before the destroy would now name another group.
    EXPECT_EQ(Real("audio_create_sync_group", {N(1)}), 0.0);
    // With audio not available the playing flag reads 0.
    Audio_SetSwitches(false, false);
    EXPECT_EQ(Real("audio_sync_group_is_playing", {N(0)}), 0.0);
    Audio_SetSwitches(false, true);
}
