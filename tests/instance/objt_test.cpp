// The OBJT chunk: the writer's bytes, and files read back through the game-file start-up path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/string_record.h"
#include "gamedata/gamedata_objects.h"
#include "gamedata/gamedata_writer.h"
#include "loaded_header.h"
#include "instance/object_table.h"
#include "os/load_save.h"
#include "runner/game_data.h"
#include "runner/game_file.h"
#include "runner/run_state.h"
#include "script/code_unit.h"
#include "script/event.h"
#include "support/temp_dir.h"

namespace {

// Checks the object chunk in both directions: what the writer lays out byte by byte, and what the
// loader makes of such bytes. The byte test follows the offsets stored in the image from object to
// event to action. The load tests build a small game with BuildGame, and the ObjtLoad fixture
// saves it to a temporary directory, runs it through start-up and leaves the result in the global
// object table. File, game data and table are global state, so a test that loads more than once
// calls TearDown between loads.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v;
    // Copying avoids a misaligned read. There is no bounds check, so the caller must make sure
    // that four bytes exist at this offset.
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

float F32At(const std::vector<uint8_t>& b, size_t at)
{
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Steps from chunk to chunk and returns the offset of the data behind the id and length. Zero
// means not found; it cannot be a real answer, since the first chunk's data starts at 16.
size_t ChunkData(const std::vector<uint8_t>& b, const char* id)
{
    // Starts after the 8-byte file header. The condition makes sure that a whole chunk header can
    // be read before its id and length are used.
    for (size_t at = 8; at + 8 <= b.size(); at += 8 + U32At(b, at + 4))
        if (std::memcmp(b.data() + at, id, 4) == 0)
            return at + 8;
    return 0;
}

// The version goes both into the second byte of GEN8, where the loader learns it, and to the
// object writer. The two must agree, or the records would be read in a layout they were not
// written in.
std::vector<uint8_t> BuildGame(uint8_t version, const std::vector<GDObject>& objects)
{
    GDWriter w;
    GD_Begin(w);
    GD_BeginChunk(w, "GEN8");
    GD_U8(w, 0);
    GD_U8(w, version);
    // Two bytes are already written, so this fills GEN8 up to 256.
    for (int i = 2; i < 256; i++)
        GD_U8(w, 0);
    GD_EndChunk(w);
    GD_WriteObjects(w, objects, version);
    GD_WriteStrings(w);
    return GD_Finish(w);
}

// Loads the bytes as the runner does: the game file named on the command line, the header pass, then
// the main pass.
class ObjtLoad : public ::testing::Test {
protected:
    // Also called by hand between loads, and then once more by the framework, so it has to cope
    // with nothing being loaded.
    void TearDown() override
    {
        Object_FreeAll();
        ChunkWalk_FreeGameData();
        GameFile_Release();
        LoadSave_SetBundlePrefix("");
    }
    bool Load(const std::vector<uint8_t>& bytes)
    {
        // EXPECT and not ASSERT, because the fatal macros only compile in functions that return
        // void.
        EXPECT_TRUE(GD_SaveFile(bytes, m_dir.File("game.unx")));
        LoadSave_SetBundlePrefix((m_dir.Path() + "/").c_str());
        // The name is an owned copy, so the old one is freed before it is replaced.
        MemoryManager::Free(g_GameFileName);
        g_GameFileName = ZyStrDup("game.unx");
        // The order matters: this call supplies g_GameFileData and g_GameFileSize, which both
        // passes below take.
        RunnerLoadGame();
        Runner_ReadHeader(g_GameFileData, g_GameFileSize);
        return LoadGameData(g_GameFileData, g_GameFileSize);
    }
    TempDir m_dir;
    LoadedHeaderKept m_header;
};

int32_t CodeIndexOf(const CEvent* event)
{
    // An event that is absent and one without code both give -1, so a failed lookup shows up as a
    // wrong number and not as a crash.
    return event && event->code ? event->code->m_index : -1;
}

}  // namespace

TEST(ObjtWriter, OneObjectChunkBytes)
{
    GDObject hole;
    hole.present = false;
    GDObject o;
    o.name = "obj_a";
    o.sprite = 3;
    o.visible = false;
    o.solid = true;
    o.depth = -7;
    o.persistent = true;
    o.parent = 12;
    o.mask = 4;
    o.usesPhysics = true;
    o.shape = 2;
    o.density = 0.25f;
    o.group = -3;
    o.friction = 0.75f;
    o.kinematic = true;
    o.vertices = {{1.5f, -2.0f}};
    o.events = {{}, {}, {{3, 42}}};  // Alarm 3 running code 42
    GDWriter w;
    GD_Begin(w);
    GD_WriteObjects(w, {hole, o}, 9);
    // The offset at this point is the end of OBJT, where the STRG chunk begins; 8 more skips its
    // id and length.
    size_t strg = GD_Offset(w) + 8;
    GD_WriteStrings(w);
    std::vector<uint8_t> b = GD_Finish(w);

    size_t objt = ChunkData(b, "OBJT");
    // 8 bytes of file header and 8 of chunk header.
    ASSERT_EQ(objt, 16u);
    EXPECT_EQ(U32At(b, objt), 2u);
    EXPECT_EQ(U32At(b, objt + 4), 0u);  // the hole
    size_t r = U32At(b, objt + 8);
    // The count and two offsets take 12 bytes, and the first record follows at once. The hole has
    // an offset of 0 and takes no space of its own.
    EXPECT_EQ(r, objt + 12);
    uint32_t name = U32At(b, r);
    EXPECT_GT(name, strg);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + name), "obj_a");
    // The name offset points at the text itself, so the length lies in the four bytes before it.
    EXPECT_EQ(U32At(b, name - 4), 5u);  // the STRG length field before the text
    // The seven words after the name, in file order: sprite, visible, solid, depth, persistent,
    // parent, mask. The negative depth is compared as its two's complement bits.
    const uint32_t head[] = {3, 0, 1, uint32_t(-7), 1, 12, 4};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(U32At(b, r + 4 + 4 * i), head[i]) << "word " << i + 1;
    EXPECT_EQ(U32At(b, r + 32), 1u);
    EXPECT_EQ(U32At(b, r + 36), 0u);
    EXPECT_EQ(U32At(b, r + 40), 2u);
    EXPECT_EQ(F32At(b, r + 44), 0.25f);
    EXPECT_EQ(U32At(b, r + 52), uint32_t(-3));
    EXPECT_EQ(U32At(b, r + 64), 1u);
    EXPECT_EQ(F32At(b, r + 68), 0.75f);
    EXPECT_EQ(U32At(b, r + 72), 1u);
    EXPECT_EQ(U32At(b, r + 76), 1u);
    EXPECT_EQ(F32At(b, r + 80), 1.5f);
    EXPECT_EQ(F32At(b, r + 84), -2.0f);
    // The single vertex takes 8 bytes from r + 80, so the event lists start at r + 88. With
    // another vertex they would start 8 bytes later.
    size_t events = r + 88;
    ASSERT_EQ(U32At(b, events), 3u);
    // The count takes 4 bytes and the offsets of types 0 and 1 take 8, so the offset for type 2 is
    // at 12.
    uint32_t alarms = U32At(b, events + 12);
    // Types without events still have a list of their own, with a count of zero; their offset is
    // not zero.
    for (int t = 0; t < 2; t++)
        EXPECT_EQ(U32At(b, U32At(b, events + 4 + 4 * t)), 0u);
    ASSERT_EQ(U32At(b, alarms), 1u);
    uint32_t record = U32At(b, alarms + 4);
    EXPECT_EQ(U32At(b, record), 3u);
    EXPECT_EQ(U32At(b, record + 4), 1u);
    uint32_t action = U32At(b, record + 8);
    EXPECT_EQ(U32At(b, action + 32), 42u);
    EXPECT_EQ(action + 36, strg - 8);  // the chunk ends with the action record
}

// Writes the same two objects for three versions and checks what comes back. Much of the expected
// difference lies in the physics values of obj_b.
TEST_F(ObjtLoad, VersionsReadThePhysicsBlockTheirWay)
{
    struct Row {
        uint8_t version;
        uint32_t sprite;
        bool marker;
        bool physics;
        float friction;
        bool awake, kinematic;
    };
    // Version 5 yields no physics. Version 8 yields it with friction 0.2, awake and not kinematic,
    // although the writer was given 0.7, not awake and kinematic. Only version 9 returns the given
    // values. The high bit in the sprite of the first two rows must end up in Object_SpriteMarker
    // and not in the index, which is 5 in all three.
    const Row rows[] = {
        {5, 0x80000005u, true, false, 0, true, false},
        {8, 0x80000005u, true, true, 0.2f, true, false},
        {9, 5, false, true, 0.7f, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        GDObject hole;
        hole.present = false;
        GDObject a;
        a.name = "obj_a";
        a.sprite = row.sprite;
        a.visible = false;
        a.solid = true;
        a.persistent = true;
        // The outer position is the event type, so the empty second list is needed to keep alarm
        // and step in their places. The third value of the alarm entry makes it an event without
        // actions.
        a.events = {{{0, 7}}, {}, {{3, 0, true}}, {{0, 8}}};
        GDObject b;
        b.name = "obj_b";
        // Index 1 is obj_a, because the hole takes index 0.
        b.parent = 1;
        b.usesPhysics = true;
        b.shape = 0;
        b.vertices = {{1, 2}, {3, 4}};
        b.friction = 0.7f;
        b.awake = false;
        b.kinematic = true;
        b.events = {{{0, 9}}};
        ASSERT_TRUE(Load(BuildGame(row.version, {hole, a, b})));

        EXPECT_FALSE(Object_Exists(0));
        EXPECT_STREQ(Object_GetName(0), "<undefined>");
        const CObject* oa = Object_Data(1);
        const CObject* ob = Object_Data(2);
        ASSERT_TRUE(oa && ob);
        EXPECT_STREQ(oa->m_name, "obj_a");
        // The masked bit is left out of the comparison; only the others have to match.
        EXPECT_EQ(oa->m_flags & ~OBJECT_COLLISIONS_RESOLVED, 0x15u);
        EXPECT_EQ(ob->m_flags & ~OBJECT_COLLISIONS_RESOLVED, 0x12u);
        EXPECT_EQ(oa->m_spriteIndex, 5);
        EXPECT_EQ(ob->m_spriteIndex, -1);
        EXPECT_EQ(Object_SpriteMarker != 0, row.marker);
        // Nothing here calls Object_LinkAll: loading has to link parents and inherit events by
        // itself.
        EXPECT_EQ(ob->m_parent, oa);

        EXPECT_EQ(ob->m_usesPhysics, row.physics);
        if (row.physics) {
            EXPECT_EQ(ob->m_collisionShape, 0);
            EXPECT_EQ(ob->m_friction, row.friction);
            EXPECT_EQ(ob->m_awake, row.awake);
            EXPECT_EQ(ob->m_kinematic, row.kinematic);
            ASSERT_EQ(ob->m_vertexCount, 2);
            // The second vertex is checked because a wrong start or step between vertices would
            // show there.
            EXPECT_EQ(ob->m_physicsVertices[1].x, 3);
            EXPECT_EQ(ob->m_physicsVertices[1].y, 4);
        } else {
            EXPECT_EQ(ob->m_vertexCount, 0);
        }

        const CEvent* create = oa->GetEvent(EVENT_CREATE, 0);
        ASSERT_NE(create, nullptr);
        EXPECT_EQ(create->owner, 1);
        EXPECT_EQ(CodeIndexOf(create), 7);
        EXPECT_EQ(CodeIndexOf(oa->GetEvent(EVENT_STEP, 0)), 8);
        const CEvent* alarm = oa->GetEvent(EVENT_ALARM, 3);
        ASSERT_NE(alarm, nullptr);
        EXPECT_EQ(alarm->code, nullptr);  // no actions: no code
        EXPECT_EQ(ob->GetEvent(EVENT_STEP, 0), oa->GetEvent(EVENT_STEP, 0));  // inherited
        EXPECT_EQ(ob->GetOwnEvent(EVENT_STEP, 0), nullptr);
        EXPECT_EQ(CodeIndexOf(ob->GetOwnEvent(EVENT_CREATE, 0)), 9);
        // Empties the table and releases the file before the next version is loaded.
        TearDown();
    }
}

TEST_F(ObjtLoad, InternalObjectFollowsTheLoadedOnes)
{
    std::vector<GDObject> objects(40);
    std::vector<std::string> names;
    for (int i = 0; i < 40; i++)
        names.push_back("obj_" + std::to_string(i));
    // Runs after names has stopped growing. A push_back may move the strings, which would leave
    // pointers taken from c_str() earlier dangling.
    for (int i = 0; i < 40; i++)
        objects[i].name = names[i].c_str();
    ASSERT_TRUE(Load(BuildGame(9, objects)));
    // Loading adds one internal object behind the 40 from the file, hence index 40 and a count of
    // 41.
    EXPECT_STREQ(Object_GetName(40), "__ZyInternalObject__40");
    EXPECT_EQ(Object_Count(), 41);
    g_pStartupConsole->SwitchToPrinting();
    testing::internal::CaptureStdout();
    Object_Prepare();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Preparing 41 objects:\n");
    // Another internal object takes the next index; the existing one is not reused.
    EXPECT_EQ(Object_AddInternal(), 41);
    EXPECT_EQ(Object_Find("obj_39"), 39);
}

// Damaged records fail the load without reading outside the image.
TEST_F(ObjtLoad, DamagedRecordsFailTheLoad)
{
    GDObject a;
    a.name = "obj_a";
    a.usesPhysics = true;
    a.vertices = {{1, 1}};
    a.events = {{{0, 1}}};
    // The offsets below are found by following the good image from object to event list to event
    // record. The 88 holds only while the object has exactly one vertex.
    std::vector<uint8_t> good = BuildGame(9, {a});
    size_t objt = ChunkData(good, "OBJT");
    size_t r = U32At(good, objt + 4);
    size_t events = r + 88;
    size_t list = U32At(good, events + 4);
    size_t record = U32At(good, list + 4);
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // The values also aim at overflow in the bounds checks. 0x40000000 entries of 4 bytes are 2 to
    // the power 32, which is 0 in 32 bits and would look as if it fitted. 0x7FFFFFF0 lies just
    // under the signed limit, so adding a record size can turn it negative.
    const Case cases[] = {
        {"object count past the chunk", objt, 0x10000000u},
        {"record outside the file", objt + 4, 0x7FFFFFF0u},
        {"name outside the file", r, 0x7FFFFFF0u},
        {"vertex count past the file", r + 64, 0x08000000u},
        {"negative vertex count", r + 64, 0xFFFFFFFFu},
        {"event type count past the file", events, 0x40000000u},
        {"zero list offset", events + 4, 0},
        {"event count past the file", list, 0x40000000u},
        {"event record outside the file", list + 4, 0x7FFFFFF0u},
        {"zero event record", list + 4, 0},
        {"action list outside the file", record + 8, 0x7FFFFFF0u},
    };
    // The unchanged image has to load first; only then can a failure below be put down to the
    // changed word.
    ASSERT_TRUE(Load(good));
    TearDown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the good bytes again, so that each case has one damaged word.
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + c.at, &c.value, 4);
        EXPECT_FALSE(Load(bad));
        TearDown();
    }
}
