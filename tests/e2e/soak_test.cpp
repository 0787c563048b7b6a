// Long play in-process does not grow: from a mid-game save (level 50, points to spend, every ability
// and the phone owned, autosaves on) one deterministic minute of input (shots, an ability levelled up,
// the shop and the menu opened and closed, the phone answered and its pages turned) is played again and
// again. Over the last seconds of every simulated minute, each time after a full collection, the memory
// manager's bytes and blocks (less the game's bounded store of held texts), the live instances, ds containers, buffers, surfaces and sounds playing
// are sampled and the resident size reported; from minute 2 on none may grow and the bytes stay within
// 2 % of their level. The collector keeps up with play, and every minute's autosave leaves a pair the
// game trusts.
#include "built_game_fixture.h"

#include <algorithm>
#include <cstdio>

#include "core/gc.h"
#include "core/gc_deferred.h"
#include "core/gc_mark.h"
#include "core/gc_sweep.h"
#include "core/gc_table.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "data/buffer.h"
#include "data/ds_native.h"
#include "game/game_code.h"
#include "game/scripts/save_scripts.h"
#include "gpu/graphics.h"
#include "playthrough_schedule.h"
#include "support/script_values.h"

#ifndef VANTREL_SOAK_MINUTES
#define VANTREL_SOAK_MINUTES 10
#endif

namespace {

constexpr int STEPS_PER_MINUTE = 3600;
// Each minute is sampled once a second over its last ten seconds.
constexpr int SAMPLES_PER_MINUTE = 10, SAMPLE_EVERY = 60;
constexpr int32_t OBJ_SHOP = 41, OBJ_MENU = 42;

// Every ability owned, so a purchase levels one up instead of bringing new instances into play: the
// minutes repeat one load.
const char kMidGame[] =
    "[Base Stats]\nPlvl=\"50.000000\"\nAP=\"400.000000\"\nSP=\"40.000000\"\n"
    "[VODI Stats]\nVure Rank=\"0.000000\"\n"
    "[Abilities]\nAutofire=\"3.000000\"\nTurret_L=\"2.000000\"\nTurret_R=\"2.000000\"\n"
    "Support_Strike=\"1.000000\"\nConjured_Sword=\"1.000000\"\nGrenade_Launcher=\"1.000000\"\n"
    "Laser_Beam=\"1.000000\"\nBlackhole_Launcher=\"1.000000\"\n"
    "[Upgrades]\nCellphone=\"1.000000\"\n"
    "[Options]\nAuto_Saves=\"1.000000\"\nManual_Key=\"32.000000\"\n";

struct Sample {
    int64_t bytes;
    int64_t blocks;
    int64_t parked;         // dead objects kept for reuse by the per-kind pools (the highest)
    int64_t liveObjects;    // objects registered with the collector
    int64_t tableBytes;     // the collector's own lists: sized by the most objects it held or swept at once
    int64_t pooledBytes, pooledBlocks;  // the memory manager's figures before the pools were emptied (the highest)
    int64_t heldBlocks;                 // the game's held texts, left out of the figures above (the highest)
    int64_t heldBound;                  // the most their places and static texts can keep (the least)
    bool autosaved, saveValid, pairTrusted;
    int64_t instances, containers, buffers, surfaces, playing;
    long rssKiB;
};

// The minute's floor: each figure's least value over its samples, so the bullets, explosions and
// number pop-ups in flight at one moment do not read as growth; the resident size's highest.
void Sample_Lower(Sample& floor, const Sample& s)
{
    if (s.bytes < floor.bytes) {
        floor.bytes = s.bytes;
        floor.tableBytes = s.tableBytes;
    }
    floor.blocks = std::min(floor.blocks, s.blocks);
    floor.parked = std::max(floor.parked, s.parked);
    floor.liveObjects = std::min(floor.liveObjects, s.liveObjects);
    floor.pooledBytes = std::max(floor.pooledBytes, s.pooledBytes);
    floor.pooledBlocks = std::max(floor.pooledBlocks, s.pooledBlocks);
    floor.heldBlocks = std::max(floor.heldBlocks, s.heldBlocks);
    floor.heldBound = std::min(floor.heldBound, s.heldBound);
    floor.instances = std::min(floor.instances, s.instances);
    floor.containers = std::min(floor.containers, s.containers);
    floor.buffers = std::min(floor.buffers, s.buffers);
    floor.surfaces = std::min(floor.surfaces, s.surfaces);
    floor.playing = std::min(floor.playing, s.playing);
    floor.rssKiB = std::max(floor.rssKiB, s.rssKiB);
}

// The object table, the mark bitmap, the gray list, the remembered sets and extra roots, the context
// stack and the thread's deferred-release lists: each keeps the capacity of its busiest moment.
int64_t CollectorListBytes()
{
    const GCDeferredRelease& d = g_GCDeferredRelease;
    int64_t bytes = int64_t(g_GCObjectTable.capacity) * int64_t(sizeof(ZyObjectBase*) + sizeof(int32_t)) +
                    int64_t(g_GCMarkBitmap.wordCount) * int64_t(sizeof(uint32_t)) +
                    int64_t(g_GCGrayList.capacity) * int64_t(sizeof(GCGrayEntry)) +
                    int64_t(g_GCContextStack.capacity) * int64_t(sizeof(ZyObjectBase*)) +
                    int64_t(d.valueCapacity) * int64_t(sizeof(RValue*) + sizeof(uint8_t)) +
                    int64_t(d.arrayCapacity) * int64_t(sizeof(void*)) + int64_t(d.blockCapacity) * int64_t(sizeof(void*));
    for (const GCGeneration& g : g_GCGenerations) {
        bytes += int64_t(g.extraRootCapacity) * int64_t(sizeof(ZyObjectBase*));
        if (g.rememberedSet)
            bytes += int64_t(g.rememberedSet->m_capacity) * int64_t(sizeof(GCObjectSet::Element));
    }
    return bytes;
}

long ResidentKiB()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * 4;
}

// One minute of play; `minute` picks the ability bought.
std::vector<GamePlaybackFrame> Minute(int minute)
{
    std::vector<GamePlaybackFrame> f;
    PlaySchedule_Shots(f, 300, 4);
    // An ability button of the right-hand column.
    f.resize(f.size() + 10);
    PlaySchedule_Click(f, 868, 260 + 66 * (minute % 8));
    PlaySchedule_Shots(f, 200, 4);
    // The shop: opened by its icon, one row down and confirmed, then up past the top to its exit.
    PlaySchedule_Click(f, 96, 38);
    GameHarness_Tap(f, PLAY_KEY_DOWN, 10);
    GameHarness_Tap(f, PLAY_KEY_ENTER, 10);
    GameHarness_Tap(f, PLAY_KEY_UP, 10);
    GameHarness_Tap(f, PLAY_KEY_UP, 10);
    GameHarness_Tap(f, PLAY_KEY_ENTER, 10);
    PlaySchedule_Shots(f, 150, 4);
    // The menu opened and closed again.
    GameHarness_Tap(f, PLAY_KEY_D, 10);
    GameHarness_Tap(f, PLAY_KEY_DOWN, 10);
    GameHarness_Tap(f, PLAY_KEY_D, 10);
    // The phone answered and its pages turned.
    GameHarness_Tap(f, PLAY_KEY_W, 20);
    for (int i = 0; i < 12; i++)
        GameHarness_Tap(f, PLAY_KEY_ENTER, 20);
    PlaySchedule_Shots(f, 100, 4);
    if (f.size() < size_t(STEPS_PER_MINUTE))
        f.resize(STEPS_PER_MINUTE);
    f.resize(STEPS_PER_MINUTE);
    return f;
}

class Soak : public BuiltGameTest {
protected:
    void SetUp() override {}

    // After a full collection. The per-kind pools keep the dead objects of the busiest moment so far for
    // reuse, a figure that only rises by chance (the collector's slices are timed); they are counted,
    // then emptied as a game restart empties them, so the bytes and blocks are those of live data.
    Sample Take()
    {
        GC_CollectAll();
        Sample s{};
        for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; kind++)
            for (ZyObjectBase* object = g_ObjectPools[kind]; object; object = object->m_poolNext)
                s.parked++;
        s.liveObjects = g_GCObjectTable.liveCount;
        s.tableBytes = CollectorListBytes();
        // The game's held texts fill their bounded store as prices and levels change, purchase by
        // purchase over the whole run; they are set apart, so what remains is the rest of the run's data,
        // and are held to the bound of their store instead.
        GameHeldMemory held = Game_HeldTextMemory();
        s.heldBlocks = held.blocks;
        s.heldBound = Game_HeldTextBlockBound();
        MemoryStats stats = MemoryManager::GetStats();
        s.pooledBytes = stats.bytesInUse - held.bytes;
        s.pooledBlocks = stats.blockCount - held.blocks;
        ZyObjectBase::FreePools();
        stats = MemoryManager::GetStats();
        s.bytes = stats.bytesInUse - held.bytes;
        s.blocks = stats.blockCount - held.blocks;
        s.instances = std::stoll(Builtin("instance_number", {Real(-3)}));
        s.containers = DsList_CountLive() + DsMap_CountLive() + DsGrid_CountLive() + DsStack_CountLive() +
                       DsQueue_CountLive() + DsPriority_CountLive();
        s.buffers = Buffer_CountLive();
        for (int32_t id = 0; id < 4096; id++)
            s.surfaces += Surface_Exists(id);
        for (int32_t sound = 0; sound < 64; sound++)
            s.playing += Builtin("audio_is_playing", {Real(sound)}) == "1";
        s.rssKiB = ResidentKiB();
        return s;
    }

    // The game's own check of the save and its companion, as its next start would make it.
    bool PairTrusted()
    {
        int32_t buffer = std::stoi(Builtin("buffer_load", {V_String("qor_save.sav")}));
        if (buffer < 0)
            return false;
        bool fits = Save_CompanionFits(nullptr, nullptr, buffer, "qor_save.qor");
        Builtin("buffer_delete", {Real(buffer)});
        return fits;
    }
};

// No window is opened (a drawn frame would cost many steps' time); the harness gives the playback's
// mouse positions the header's window size all the same.
TEST_F(Soak, LongPlayDoesNotGrow)
{
    ASSERT_TRUE(Start({{"qor_save.sav", kMidGame}})) << m_game.Output();
    ASSERT_EQ(Room(), 7) << "the save opens the play room";
    m_game.BeginCapture();
    std::vector<Sample> samples;
    int purchases = 0, shopSteps = 0, menuSteps = 0;
    std::string last;
    CInstance* console = GameHarness::FirstInstanceOf(OBJ_CONSOLE);
    for (int minute = 1; minute <= VANTREL_SOAK_MINUTES; minute++) {
        m_game.PlayBack(Minute(minute));
        bool saved = false;
        Sample floor{};
        for (int step = 1; step <= STEPS_PER_MINUTE; step++) {
            m_game.Step();
            if (step > STEPS_PER_MINUTE - SAMPLES_PER_MINUTE * SAMPLE_EVERY && step % SAMPLE_EVERY == 0) {
                Sample s = Take();
                if (floor.blocks == 0)
                    floor = s;
                Sample_Lower(floor, s);
            }
            console = GameHarness::FirstInstanceOf(OBJ_CONSOLE);
            std::string line = console ? LastPostedLine(m_game, console) : "";
            saved = saved || line == "\"The game has autosaved.\"";
            if (line != last && line.compare(0, 8, "\"Bought ") == 0)
                purchases++;
            last = line;
            CInstance* shop = GameHarness::FirstInstanceOf(OBJ_SHOP);
            CInstance* menu = GameHarness::FirstInstanceOf(OBJ_MENU);
            shopSteps += shop && m_game.InstanceReal(shop, "pause") == 1;
            menuSteps += menu && m_game.InstanceReal(menu, "pause") == 1;
        }
        floor.autosaved = saved;
        floor.saveValid = Global("SaveValid") == 1;
        floor.pairTrusted = PairTrusted();
        samples.push_back(floor);
        const Sample& s = samples.back();
        std::fprintf(stderr, "soak minute %d: bytes %lld blocks %lld instances %lld containers %lld buffers %lld surfaces %lld "
                    "playing %lld rss %ld KiB; objects %lld, pooled %lld (with them bytes %lld blocks %lld); collector lists %lld; "
                    "held texts %lld blocks of at most %lld; level %g\n",
                    minute, (long long)s.bytes, (long long)s.blocks, (long long)s.instances, (long long)s.containers,
                    (long long)s.buffers, (long long)s.surfaces, (long long)s.playing, s.rssKiB,
                    (long long)s.liveObjects, (long long)s.parked, (long long)s.pooledBytes, (long long)s.pooledBlocks,
                    (long long)s.tableBytes, (long long)s.heldBlocks, (long long)s.heldBound, Var("p_lvl"));
    }
    // Checked once the game's output is no longer captured, where a failure's text would go.
    std::string out = m_game.EndCapture();
    EXPECT_EQ(out.find("ERROR in\n"), std::string::npos) << out;
    for (size_t m = 0; m < samples.size(); m++) {
        const Sample& s = samples[m];
        SCOPED_TRACE("minute " + std::to_string(m + 1));
        EXPECT_TRUE(s.autosaved);
        EXPECT_TRUE(s.saveValid);
        EXPECT_TRUE(s.pairTrusted) << "the autosave pair is not trusted";
        EXPECT_LE(s.heldBlocks, s.heldBound) << "the held texts keep more than their store holds";
    }
    EXPECT_EQ(Room(), 7) << "still in play";
    EXPECT_GE(purchases, VANTREL_SOAK_MINUTES) << "abilities bought";
    EXPECT_GT(shopSteps, 0) << "the shop was opened";
    EXPECT_GT(menuSteps, 0) << "the menu was opened";
    EXPECT_LT(shopSteps + menuSteps, VANTREL_SOAK_MINUTES * 600) << "and closed again";
    // Play settles in minute 2; from then on nothing may grow. Each minute's floor still moves with the
    // longer-lived shots in flight (a black hole, a grenade: about 650 blocks and 140 KB an instance)
    // and the collector's tables reach their size on a schedule of its timed slices, so growth is read
    // as a trend: the later half of the run must come back to the level of the earlier half, where a
    // leak keeps every later minute above it.
    ASSERT_GE(samples.size(), 3u);
    size_t split = 1 + (samples.size() - 1) / 2;
    Sample level = samples[1], after = samples[split];
    for (size_t m = 1; m < split; m++) {
        if (samples[m].bytes > level.bytes) {
            level.bytes = samples[m].bytes;
            level.tableBytes = samples[m].tableBytes;
        }
        level.blocks = std::max(level.blocks, samples[m].blocks);
        level.instances = std::max(level.instances, samples[m].instances);
        level.containers = std::max(level.containers, samples[m].containers);
        level.buffers = std::max(level.buffers, samples[m].buffers);
        level.surfaces = std::max(level.surfaces, samples[m].surfaces);
        level.playing = std::max(level.playing, samples[m].playing);
    }
    for (size_t m = split; m < samples.size(); m++)
        Sample_Lower(after, samples[m]);
    // The collector keeps up with play: the dead objects of a minute's busiest moment come back within
    // a small multiple of the live ones. Its slices are timed, so on a loaded machine one minute's pile
    // may rise above that and the next fall back; a collector stuck on its youngest generation piles up
    // ten times the live set every minute and never comes back.
    int64_t leastPile = samples[split].parked;
    for (size_t m = split; m < samples.size(); m++)
        leastPile = std::min(leastPile, samples[m].parked);
    EXPECT_LE(leastPile, 5 * after.liveObjects);
    SCOPED_TRACE("minutes 2 to " + std::to_string(split) + " against " + std::to_string(split + 1) + " to " +
                 std::to_string(samples.size()));
    EXPECT_LE(after.blocks, level.blocks);
    EXPECT_LE(after.instances, level.instances);
    EXPECT_LE(after.containers, level.containers);
    EXPECT_LE(after.buffers, level.buffers);
    EXPECT_LE(after.surfaces, level.surfaces);
    EXPECT_LE(after.playing, level.playing);
#ifndef VANTREL_CHECKED
    EXPECT_LE(double(after.bytes), double(level.bytes) * 1.02);
#else
    // The checked build's collector works in slices timed by the clock, and under the sanitizers on a
    // loaded machine it can fall minutes behind; its object table and the lists of what one sweep
    // frees then grow to the largest pile of garbage once and keep that size. The bytes are held to
    // the level on the release build, whose run this is the copy of; here only the collector's own
    // lists may rise.
    EXPECT_LE(double(after.bytes - after.tableBytes), double(level.bytes - level.tableBytes) * 1.02);
#endif
    // Like with like: a later minute whose floor holds as many instances as an earlier one's holds as
    // many blocks but for the few dozen by which the kinds of shots in flight differ (one in a
    // thousand). A slow leak, ten blocks a minute, shows here where the level hides it.
    for (size_t m = split; m < samples.size(); m++)
        for (size_t e = 1; e < split; e++)
            if (samples[m].instances == samples[e].instances) {
                EXPECT_LE(samples[m].blocks, samples[e].blocks + samples[e].blocks / 1000)
                    << "minute " << m + 1 << " against minute " << e + 1 << ", " << samples[m].instances
                    << " instances each";
            }
}

} // namespace
