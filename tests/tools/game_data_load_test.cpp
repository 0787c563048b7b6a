// The built game data through the real load: every index the game logic uses, found where it expects it.
#include "support/game_load_fixture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "anim/anim_load.h"
#include "anim/asset_names.h"
#include "anim/sequence.h"
#include "anim/sequence_keys.h"
#include "anim/sequence_manager.h"
#include "audio/sound_entry.h"
#include "draw/font.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "instance/object.h"
#include "instance/object_table.h"
#include "room_record/layer.h"
#include "room_record/room.h"
#include "room/room_table.h"
#include "script/code_unit.h"
#include "script/event.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"
#include "support/gl_fixture.h"
#include "tools/game_link_record_double.h"
#include "anim/anim_setup.h"

namespace {

// Object indices as the game code uses them.
const char* const kObjects[] = {"oBlackHole_Cutscene", "oEnemy_start", "oEnd", "oShip_start", "oDialogue_Debug",
    "cBlack", "oXP_POP", "oEpilogue2", "pelmoMurmel", "oEnding_Shake", "oXP_POP_V2", "oEnding", "oEpilogue",
    "uiHitbox", "oLVL_POP", "oDMG_POP_V2", "oGame", "oController", "oShip", "oPhone", "oClicky_Area", "oBullet",
    "oAutoBullet", "oTurretBullet_L", "oTurretBullet_R", "oSupportStrike", "oGrenade", "obj_starslash", "oLaser",
    "oBlackHole", "oEnemy", "oDMG_POP", "oTurret_L", "oCamera", "oTurret_R", "oSidebar", "oSupportStrike_Explosion",
    "enemy_spawn", "oWall", "oPhone_Terminal", "icons", "oShop", "oMenu", "oShopIcon", "oOptionsIcon", "oShop_BG",
    "oButton_Parent", "oButton_Autofire", "oButton_Turret_L", "oN_NK", "oButton_Turret_R", "oButton_Support_Strike",
    "oButton_Grenade_Launcher", "oButton_Conjured_Sword", "oButton_Laser_Beam", "oButton_Blackhole_Launcher",
    "obj_textbox", "oN", "obj_textevent", "par_speaker", "obj_examplechar", "obj_player", "obj_emote", "obj_tandrel",
    "obj_CRT_controller", "oExplosion", "Console", "oMusic", "oConsole_Thing", "oResults", "oLaser_Charge"};

// One expected instance. The object and layer are given by name, so the object is compared through
// Object_Find and the layer by its text.
struct Placed {
    const char* object;
    int32_t x, y;
    const char* layer;
};

// What one room should hold. Layers are listed deepest first, the reverse of the room's own chain,
// and instances must follow definition order because they are compared by position and by running
// id.
struct RoomCase {
    int32_t index;
    const char* name;
    std::vector<std::pair<const char*, int32_t>> layers; // name, depth, in order
    std::vector<Placed> instances;                       // in definition order
};

const char* const kCrt = "obj_CRT_controller";

// The rooms come back in index order, which the room test depends on: instance ids run on from one
// room to the next, so swapping two entries here would shift every id expected after them.
std::vector<RoomCase> RoomCases()
{
    // room01 is put together in three steps, 14 single instances, 8 buttons and 11 hitboxes, which
    // makes 33 definitions in this exact order.
    std::vector<Placed> room01 = {{kCrt, 0, 0, "CRT"}, {"Console", 0, 0, "Instances"}, {"oMenu", 0, 0, "Menu"},
        {"oShop", 0, 0, "Menu"}, {"oN", 0, 0, "Instances"}, {"oN_NK", 0, 0, "Instances"},
        {"oSidebar", 0, 0, "Instances"}, {"oShip", 518, 420, "Ship"}, {"oXP_POP_V2", 0, 0, "Instances"},
        {"oController", 0, 0, "Instances"}, {"oDMG_POP_V2", 0, 0, "Instances"}, {"oOptionsIcon", 16, 16, "Instances"},
        {"oShopIcon", 72, 16, "Instances"}, {"oClicky_Area", 290, 0, "Instances"}};
    const char* buttons[] = {"oButton_Autofire", "oButton_Turret_L", "oButton_Turret_R", "oButton_Support_Strike",
        "oButton_Grenade_Launcher", "oButton_Conjured_Sword", "oButton_Laser_Beam", "oButton_Blackhole_Launcher"};
    // The buttons form a column at x 740 with a step of 66: the first sits at y 232, the last at
    // 232 + 66 * 7 = 694.
    for (int k = 0; k < 8; k++)
        room01.push_back({buttons[k], 740, 232 + 66 * k, "Instances"});
    const int32_t hitboxes[11][2] = {{16, 306}, {30, 286}, {112, 286}, {180, 286}, {16, 518}, {16, 548}, {16, 578},
        {16, 608}, {160, 646}, {40, 684}, {60, 734}};
    // The hitboxes have to stay last in the list: the room test takes the final 11 records of
    // room01 as the ones with numbered creation code.
    for (const auto& h : hitboxes)
        room01.push_back({"uiHitbox", h[0], h[1], "Tooltips"});
    // Builds the list for both epilogue rooms. They differ in the epilogue object and in the extra
    // cBlack, so the plain room has 8 instances and the later one 9.
    auto epilogue = [](bool post) {
        std::vector<Placed> list = {{kCrt, 0, 0, "CRT"}};
        // cBlack goes in second place, ahead of the shared entries, since a different position
        // would also change the ids expected for them.
        if (post)
            list.push_back({"cBlack", 0, 0, "Instances"});
        for (Placed p : std::vector<Placed>{{"Console", 0, 0, "Instances"}, {"oMenu", 0, 0, "Menu"},
                 {"oShop", 0, 0, "Menu"}, {"oN", 0, 0, "Instances"}, {"oN_NK", 0, 0, "Instances"},
                 {"oPhone", -256, -256, "Instances"}, {post ? "oEpilogue2" : "oEpilogue", 0, 0, "Instances"}})
            list.push_back(p);
        return list;
    };
    // Menu and Sequences share depth -100, so the name has to be compared along with the depth to
    // tell such layers apart.
    const std::pair<const char*, int32_t> crt{"CRT", 10000}, back{"Background", 1000}, inst{"Instances", 0}, ship{"Ship", -1},
        menu{"Menu", -100}, text{"Text", -200}, tips{"Tooltips", -300}, seq{"Sequences", -100};
    return {
        {0, "rm_cutscene", {crt, inst, seq},
            {{kCrt, 0, 0, "CRT"}, {"cBlack", 0, 0, "Instances"}, {"oBlackHole_Cutscene", 512, 384, "Instances"},
                {"oEnding", 0, 0, "Instances"}, {"oEnding_Shake", 0, 0, "Instances"}}},
        {1, "rm_results", {crt, inst},
            {{kCrt, 0, 0, "CRT"}, {"oResults", 504, 104, "Instances"}, {"oEnd", 520, 120, "Instances"}}},
        {2, "rm_epilogue", {crt, inst, menu, text}, epilogue(false)},
        {3, "rm_opening", {crt, back, inst},
            {{kCrt, 0, 0, "CRT"}, {"enemy_spawn", 518, 130, "Instances"}, {"oDMG_POP_V2", 0, 0, "Instances"},
                {"oShip_start", 518, 420, "Instances"}, {"oEnemy_start", 518, 130, "Instances"}}},
        {4, "rm_post_results", {crt, inst, menu, text}, epilogue(true)},
        {5, "init", {inst}, {{"oGame", 0, 0, "Instances"}, {"oMusic", 0, 0, "Instances"}, {"oCamera", 0, 0, "Instances"}}},
        {6, "rm_dialogue_demo", {crt, inst, text},
            {{kCrt, 0, 0, "CRT"}, {"obj_player", 400, 500, "Instances"}, {"obj_examplechar", 600, 500, "Instances"}}},
        {7, "room01", {crt, back, inst, ship, menu, text, tips}, room01},
    };
}

// The sprite, sound and font slots the art fills; every other slot up to the highest is empty.
const std::vector<int32_t> kSprites = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50,
    51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81,
    82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 94, 97, 105, 111, 113, 116, 117, 120, 121, 124, 125, 127, 128, 130};
// Slots 3, 5 and 6 are the gaps here. The list must stay ascending, as its last entry gives the
// expected slot count.
const std::vector<int32_t> kSounds = {0, 1, 2, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
const std::vector<int32_t> kFonts = {1, 2, 3, 5};

// Reads a whole file in binary mode, so no byte is translated. A file that cannot be opened gives
// an empty vector, not an error, so callers have to check what they got.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Runs the complete load again for each test, so every test body starts from freshly loaded data
// and can go straight to the lookups.
class BuiltGameLoad : public GameLoadTest {
protected:
    void SetUp() override
    {
        // The order matters: the base fixture first, then the window if a subclass opens one, then
        // the link record, and the load last, because it works with all of them.
        GameLoadTest::SetUp();
        Open();
        // Filled before it is installed, because the record's function count and table pointer are
        // set only at the end of the fill.
        ASSERT_TRUE(GameLinkRecordDouble_Fill(m_double, VANTREL_GAME_DATA_DIR "/game_functions.txt"));
        LinkRecord_Install(&m_double.record);
        m_file = ReadBytes(VANTREL_BUILT_ASSETS "/game.unx");
        // Also catches a missing game file, for which ReadBytes returns no bytes at all.
        ASSERT_GT(m_file.size(), 8u);
        ASSERT_TRUE(Load()) << m_output;
    }

    // Gives an empty string when the event, its code or the compiled handler is missing, so a
    // comparison fails with a readable mismatch instead of following a null pointer.
    static std::string CodeName(const CEvent* event)
    {
        if (!event || !event->code || !event->code->m_compiled)
            return "";
        return event->code->m_compiled->name;
    }

    // Hook that runs after the base set-up and before the load; without an override the game loads
    // with no window opened here.
    virtual void Open() {}

    // Owns the strings and tables that the installed record points into, so it has to live as long
    // as the record is in use. As a fixture member it lasts through TearDown.
    GameLinkRecordDouble m_double;
};

// On a GL window the screen effect's program compiles while the game loads.
class BuiltGameOnWindow : public BuiltGameLoad {
protected:
    // The size matches the W and H of the drawing test, whose rectangle and sampled pixels assume
    // a 640 by 480 window.
    void Open() override { ASSERT_TRUE(GLFixture_Open(640, 480)) << "needs an X server with GLX"; }
    // The current shader is unset before the shaders are freed, so none is freed while selected,
    // and both happen before the base fixture takes down the rest.
    void TearDown() override
    {
        F_ShaderReset();
        Shader_FreeAll();
        BuiltGameLoad::TearDown();
    }
};

// Checks slots in both directions: a listed one must exist and an unlisted one must not. For the
// fonts {1, 2, 3, 5} the count must be 6, and slots 0 and 4 must be empty.
template <typename Exists>
void ExpectSlots(const char* what, const std::vector<int32_t>& filled, int32_t count, Exists exists)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(count, filled.back() + 1);
    for (int32_t i = 0; i < count; i++)
        EXPECT_EQ(exists(i), std::find(filled.begin(), filled.end(), i) != filled.end()) << i;
}

} // namespace

// The loader's messages are searched as well as its result, since SetUp has already established
// that Load returned true.
TEST_F(BuiltGameLoad, LoadsWithoutAnUnknownOrDamagedChunk)
{
    EXPECT_EQ(m_output.find("unknown Chunk"), std::string::npos) << m_output;
    EXPECT_EQ(m_output.find("Damaged game file"), std::string::npos) << m_output;
    EXPECT_TRUE(GameData_NewFormat);
    EXPECT_TRUE(GameData_ScriptObjects);
}

TEST_F(BuiltGameLoad, ObjectsSitAtTheIndicesTheGameUses)
{
    // A fatal check, because the loop below reads the data of all 71 indices; objects beyond the
    // list are allowed.
    ASSERT_GE(Object_Count(), 71);
    // The position in kObjects is the expected index: oGame is entry 16, so object 16 must carry
    // that name. Inserting a name in the middle of the table moves all later expectations.
    for (int32_t i = 0; i < 71; i++) {
        SCOPED_TRACE(kObjects[i]);
        ASSERT_TRUE(Object_Exists(i));
        EXPECT_STREQ(Object_GetName(i), kObjects[i]);
        // Every object has its own Pre-Create, bound to its own compiled handler.
        EXPECT_EQ(CodeName(Object_Data(i)->GetOwnEvent(14, 0)), std::string("qsl_Object_") + kObjects[i] + "_PreCreate_0");
    }
    const int32_t parent = Object_Find("oButton_Parent");
    // The first and last button of the room's column stand for the group.
    for (const char* button : {"oButton_Autofire", "oButton_Blackhole_Launcher"}) {
        const CObject* o = Object_Data(Object_Find(button));
        EXPECT_EQ(o->m_parentIndex, parent) << button;
        // The button draws with its parent's Draw; its own list holds only its own handlers.
        EXPECT_EQ(o->GetOwnEvent(8, 0), nullptr) << button;
        EXPECT_EQ(CodeName(o->GetOwnEvent(8, 64)), std::string("qsl_Object_") + button + "_Draw_64");
    }
    EXPECT_EQ(CodeName(Object_Data(parent)->GetOwnEvent(8, 0)), "qsl_Object_oButton_Parent_Draw_0");
    EXPECT_EQ(Object_Data(Object_Find("obj_examplechar"))->m_parentIndex, Object_Find("par_speaker"));
    EXPECT_EQ(Object_Data(Object_Find("oPhone_Terminal"))->m_parentIndex, -1);
    // Collisions name their target's index; key presses their key.
    const CObject* enemy = Object_Data(Object_Find("oEnemy"));
    // The second event number of a collision is the other object's index, 28 for oLaser, while the
    // handler is named after the object. This fails if the two were matched up wrongly.
    EXPECT_EQ(CodeName(enemy->GetOwnEvent(4, Object_Find("oLaser"))), "qsl_Object_oEnemy_Collision_oLaser");
    EXPECT_EQ(CodeName(Object_Data(Object_Find("oShop"))->GetOwnEvent(9, 65)), "qsl_Object_oShop_KeyPress_65");
    EXPECT_EQ(CodeName(Object_Data(Object_Find("oMusic"))->GetOwnEvent(7, 72)), "qsl_Object_oMusic_Other_72");
    EXPECT_EQ(CodeName(Object_Data(Object_Find("oShip"))->GetOwnEvent(3, 0)), "qsl_Object_oShip_Step_0");
    EXPECT_EQ(CodeName(Object_Data(Object_Find("oXP_POP"))->GetOwnEvent(3, 2)), "qsl_Object_oXP_POP_Step_2");
    EXPECT_EQ(CodeName(Object_Data(Object_Find("obj_starslash"))->GetOwnEvent(2, 3)), "qsl_Object_obj_starslash_Alarm_3");

    for (const char* name : {"oGame", "oMusic", "pelmoMurmel", "oCamera"})
        EXPECT_TRUE(Object_Data(Object_Find(name))->m_flags & OBJECT_PERSISTENT) << name;
    EXPECT_FALSE(Object_Data(Object_Find("oController"))->m_flags & OBJECT_PERSISTENT);
    // The same value as the depth of the CRT layer that the rooms place this object on.
    EXPECT_EQ(Object_Data(Object_Find(kCrt))->m_depth, 10000);
    // These two have no sprite of their own, index -1, and take their shape from mask 57, which
    // the slot test pins to the name spr_mask_box.
    for (const char* name : {"uiHitbox", "oClicky_Area"}) {
        EXPECT_EQ(Object_Data(Object_Find(name))->m_spriteIndex, -1) << name;
        EXPECT_EQ(Object_Data(Object_Find(name))->m_maskIndex, 57) << name;
    }
    // The size test describes sprite 113: 32 by 320 with six frames and its origin at the bottom
    // centre.
    EXPECT_EQ(Object_Data(Object_Find("oLaser"))->m_spriteIndex, 113);
}

TEST_F(BuiltGameLoad, RoomsHoldTheirLayersAndInstancesInOrder)
{
    // The order in which rooms follow one another, which is not their index order: init, index 5,
    // comes first although it is sixth in the table.
    const int32_t order[] = {5, 3, 7, 0, 2, 1, 4, 6};
    EXPECT_EQ(Room_First(), 5);
    // Eight rooms give seven steps, so the loop stops one short; what follows the last room is not
    // checked.
    for (int i = 0; i + 1 < 8; i++)
        EXPECT_EQ(Room_Next(order[i]), order[i + 1]) << order[i];
    EXPECT_EQ(Room_Count(), 8);
    // Ids are numbered across all rooms in index order. rm_cutscene has five instances and takes
    // 100001 to 100005, rm_results starts at 100006, and room01 ends with 100069.
    int32_t nextId = 100001;
    for (const RoomCase& c : RoomCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Room_Exists(c.index));
        EXPECT_STREQ(Room_GetName(c.index), c.name);
        const CRoom* room = Room_Data(c.index);
        EXPECT_EQ(room->m_width, 1024);
        EXPECT_EQ(room->m_height, 768);
        EXPECT_EQ(room->m_speed, 60);
        EXPECT_FALSE(room->m_persistent);
        EXPECT_TRUE(room->m_views[0].visible);
        EXPECT_EQ(room->m_views[0].wport, 1024);
        EXPECT_EQ(room->m_views[0].hport, 768);
        // Copied out of the linked list so that names, depths and order are compared at once. For
        // room01 the chain must begin with Tooltips at -300 and end with CRT at 10000.
        std::vector<std::pair<std::string, int32_t>> layers;
        for (const CLayer* l = room->m_layerFirst; l; l = l->next)
            layers.emplace_back(l->name, l->depth);
        // The room keeps its layers from the shallowest to the deepest.
        std::vector<std::pair<std::string, int32_t>> expected(c.layers.rbegin(), c.layers.rend());
        EXPECT_EQ(layers, expected);

        const RoomRecordList& list = room->m_instanceDefinitions;
        // Fatal on a mismatch, because the loop uses the same k to index both the records and the
        // expected instances.
        ASSERT_EQ(list.count, int32_t(c.instances.size()));
        for (int32_t k = 0; k < list.count; k++) {
            const auto* r = reinterpret_cast<const RoomInstanceRecord*>(list.records[k]);
            const Placed& p = c.instances[size_t(k)];
            SCOPED_TRACE(k);
            // The record stores an object index, so the expected name is resolved first; a wrong
            // object shows here even when the position is right.
            EXPECT_EQ(r->object, Object_Find(p.object));
            EXPECT_EQ(r->x, p.x);
            EXPECT_EQ(r->y, p.y);
            EXPECT_EQ(r->id, nextId);
            // The instance is an element of the layer it was given.
            bool found = false;
            // Searches every layer, not just the expected one, and notes whether the layer holding
            // the id has the right name. The kind must be tested before the cast, since other
            // element kinds share the same list.
            for (const CLayer* l = room->m_layerFirst; l; l = l->next)
                for (const CLayerElementBase* e = l->first; e; e = e->next)
                    if (e->kind == LAYER_ELEMENT_INSTANCE &&
                        static_cast<const CLayerInstanceElement*>(e)->instanceId == nextId)
                        found = std::string(l->name) == p.layer;
            EXPECT_TRUE(found) << p.object << " on " << p.layer;
            // Advances once per definition and is not reset between rooms, so one missing instance
            // would put all later ids out of step.
            nextId++;
        }
    }
    // The run-time instances never take a room's ids.
    EXPECT_GE(g_RoomLastInstanceId, nextId - 1);

    // Index 5 is init, whose room creation code must be bound. The null check is fatal because the
    // name is read through the pointer.
    const CRoom* init = Room_Data(5);
    ASSERT_NE(init->m_code, nullptr);
    EXPECT_STREQ(init->m_code->m_compiled->name, "qsl_Room_init_Create");
    const RoomRecordList& hot = Room_Data(7)->m_instanceDefinitions;
    for (int32_t n = 0; n < 11; n++) {
        // With 33 definitions the hitboxes are records 22 to 32, so n = 0 reads record 22 and
        // expects qsl_RoomCC_room01_0_Create.
        const auto* r = reinterpret_cast<const RoomInstanceRecord*>(hot.records[hot.count - 11 + n]);
        const CCode* code = Code_Get(r->code);
        ASSERT_TRUE(code && code->m_compiled) << n;
        EXPECT_STREQ(code->m_compiled->name, ("qsl_RoomCC_room01_" + std::to_string(n) + "_Create").c_str());
    }
}

// Every moment names a script the game has, so none is dropped; REWIND's sequence has its seven events.
TEST_F(BuiltGameLoad, EverySequenceMomentAndEventFunctionIsBound)
{
    // Has to succeed before any sequence is fetched, as the checks below look at the sequences in
    // their prepared state.
    ASSERT_TRUE(Sequence_Prepare());
    // Expected number of moment keyframes by sequence index: three for seq_ending, one for
    // Sequence1. The count is checked first, so a dropped moment fails here and not as a shorter
    // loop.
    const size_t moments[] = {3, 1};
    for (int32_t s = 0; s < 2; s++) {
        SCOPED_TRACE(s);
        CSequence* sequence = SequenceManager_GetSequence(s);
        ASSERT_NE(sequence, nullptr);
        ASSERT_EQ(size_t(sequence->momentKeyframes->GetCount()), moments[s]);
        for (int32_t k = 0; k < sequence->momentKeyframes->GetCount(); k++) {
            CTrackKeyBase* key = sequence->momentKeyframes->keyframes[k]->FirstChannel();
            ASSERT_NE(key, nullptr);
            // A bound function shows up as an object value. A missing property or a value of
            // another kind both fail, and the null test comes first so that the kind is never read
            // from nothing.
            RValue* event = key->FindValue("event");
            EXPECT_TRUE(event && RValue_Kind(event) == VALUE_OBJECT) << k;
        }
        RValue* broadcast = sequence->FindValue("event_broadcast_message");
        ASSERT_NE(broadcast, nullptr);
        EXPECT_EQ(broadcast->real, -1.0);
    }
    CSequence* rewind = SequenceManager_GetSequence(1);
    // Goes through the runtime's own table of property names, so an event name added there is
    // checked here too.
    for (const char* name : SEQUENCE_EVENT_PROPERTY_NAMES) {
        RValue* event = rewind->FindValue(name);
        EXPECT_TRUE(event && RValue_Kind(event) == VALUE_OBJECT) << name;
    }
}

TEST_F(BuiltGameLoad, AssetSlotsAreFilledExactlyWhereTheArtPutsThem)
{
    ExpectSlots("sprites", kSprites, Sprite_Count(), Sprite_Exists);
    // Sounds are fetched as pointers, so the lambda turns a null result into the yes or no that
    // ExpectSlots compares.
    ExpectSlots("sounds", kSounds, Audio_GetSoundCount(), [](int32_t i) { return Audio_GetSound(i) != nullptr; });
    ExpectSlots("fonts", kFonts, Font_Count(), Font_Exists);
    EXPECT_EQ(SequenceManager_FindIndex("seq_ending"), 0);
    EXPECT_EQ(SequenceManager_FindIndex("Sequence1"), 1);
    // Ties the number to the sprite: the object test expects mask 57, and the size test treats 57
    // as the one sprite with another box mode.
    EXPECT_STREQ(Sprite_GetName(57), "spr_mask_box");
}

TEST_F(BuiltGameOnWindow, TheScreenEffectLinksAndFindsEveryUniform)
{
    EXPECT_EQ(m_output.find("Invalid shader"), std::string::npos) << m_output;
    // The lookup must give slot 0, because the next line reads that slot directly and the drawing
    // test selects shader 0.
    ASSERT_EQ(Shader_Find("shd_crt"), 0);
    Shader* shader = g_Shaders.shaders[0];
    // The message after the check is evaluated only on failure, when error is not null, so
    // streaming it never touches a null pointer.
    EXPECT_EQ(shader->error, nullptr) << shader->error;
    EXPECT_GE(shader->program, 0);
    EXPECT_GE(shader->baseStage, 0);
    EXPECT_GE(shader->uMatrices, 0);
    for (const char* name : {"uni_crt_sizes", "uni_radial_distortion_amount", "uni_use_radial_distortion",
             "uni_use_border", "uni_use_RGB_separation", "uni_use_scanlines", "uni_use_noise", "uni_border_corner_size",
             "uni_border_corner_smoothness", "uni_brightness", "uni_noise_strength", "uni_timer"})
        EXPECT_GE(Shader_GetUniform(shader, name), 0) << name;
}

// The screen effect's program over a flat picture filling the window, one part at a time: each changes the
// pixels it should, and with every part off the picture passes through unchanged.
TEST_F(BuiltGameOnWindow, TheScreenEffectDrawsEachPartWhereItShould)
{
    ASSERT_EQ(Shader_Find("shd_crt"), 0);
    Shader* shader = g_Shaders.shaders[0];
    ASSERT_EQ(shader->error, nullptr);
    // The defaults describe the effect with everything off. Corner and smoothness are not zero,
    // but they belong to the border and its switch is 0. A case starts from a fresh Parts and
    // changes only what it tests.
    struct Parts {
        float distortion = 0, border = 0, separation = 0, scanlines = 0, noise = 0;
        float amount = 0, corner = 0.05f, smoothness = 40, brightness = 1, noiseStrength = 0, timer = 0;
    };
    // The three channels differ, so a swapped or dropped channel shows up as a wrong value, which
    // a grey picture would hide.
    constexpr uint32_t PICTURE = 0xFF4080C0u; // 0xAABBGGRR: red 0xC0, green 0x80, blue 0x40
    constexpr int32_t W = 640, H = 480;
    // Draws one full window with the given settings. Every uniform is set on each call, so nothing
    // carries over from the previous case.
    auto draw = [&](const Parts& p) {
        F_ShaderSet(0);
        // n is the number of floats the uniform takes. Only uni_crt_sizes passes four; the others
        // use the default of one and leave y, z and w at zero.
        auto set = [&](const char* name, float x, float y = 0, float z = 0, float w = 0, int32_t n = 1) {
            EXPECT_TRUE(Shader_SetUniformF(Shader_GetUniform(shader, name), n, x, y, z, w)) << name;
        };
        set("uni_crt_sizes", float(W), float(H), float(W), float(H), 4);
        set("uni_radial_distortion_amount", p.amount);
        set("uni_use_radial_distortion", p.distortion);
        set("uni_use_border", p.border);
        set("uni_use_RGB_separation", p.separation);
        set("uni_use_scanlines", p.scanlines);
        set("uni_use_noise", p.noise);
        set("uni_border_corner_size", p.corner);
        set("uni_border_corner_smoothness", p.smoothness);
        set("uni_brightness", p.brightness);
        set("uni_noise_strength", p.noiseStrength);
        set("uni_timer", p.timer);
        Graphics_DrawTexturedRect(nullptr, PICTURE, 0, 0, float(W), float(H), 0, 0, 1, 1);
        // Flushed while the effect is still selected, so the rectangle is drawn with it; resetting
        // the shader first could let queued geometry go out without it.
        Graphics_Flush();
        F_ShaderReset();
    };
    // Each channel of the pixel within 1 of the picture's scaled by `k`.
    auto scaled = [](uint32_t pixel, double k) {
        // Compares red, green and blue from the lowest byte up and ignores alpha. At k = 0.75 the
        // picture's 192, 128 and 64 become 144, 96 and 48, each allowed one step of rounding.
        for (int c = 0; c < 3; c++) {
            const double want = double((PICTURE >> (8 * c)) & 0xFF) * k;
            if (std::abs(double((pixel >> (8 * c)) & 0xFF) - want) > 1.01)
                return false;
        }
        return true;
    };
    // The four corners, the centre and the row next to it, and one uneven position. Two
    // neighbouring rows are included because a scanline effect left on would darken one of them.
    const std::pair<int32_t, int32_t> points[] = {{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}, {W / 2, H / 2},
        {W / 2, H / 2 + 1}, {17, 301}};

    draw(Parts{});
    for (auto [x, y] : points)
        EXPECT_TRUE(scaled(GLFixture_Pixel(x, y), 1)) << "all off at " << x << "," << y << ": " << std::hex
                                                        << GLFixture_Pixel(x, y);
    Parts dim;
    dim.brightness = 0.5f;
    draw(dim);
    for (auto [x, y] : points)
        EXPECT_TRUE(scaled(GLFixture_Pixel(x, y), 0.5)) << "brightness at " << x << "," << y;
    // A flat picture has nothing to separate.
    Parts separated;
    separated.separation = 1;
    draw(separated);
    for (auto [x, y] : points)
        EXPECT_TRUE(scaled(GLFixture_Pixel(x, y), 1)) << "separation at " << x << "," << y;

    // Scanlines: every other screen row at three quarters, the rows between untouched.
    Parts lines;
    lines.scanlines = 1;
    draw(lines);
    // Which rows are dark is left open, and row 100 decides. If it is dark, even rows must be at
    // 0.75 and odd rows untouched; if not, the other way round. A row at some other level fails
    // either way.
    const bool firstDark = scaled(GLFixture_Pixel(W / 2, 100), 0.75);
    for (int32_t y = 100; y < 110; y++)
        EXPECT_TRUE(scaled(GLFixture_Pixel(W / 2, y), (y % 2 == 0) == firstDark ? 0.75 : 1)) << "row " << y;

    // The border closes the corners to black and leaves the middle.
    Parts framed;
    framed.border = 1;
    framed.corner = 0.1f;
    framed.smoothness = 50;
    draw(framed);
    // The mask drops alpha, and the colour must be exactly zero: unlike the scaled checks, black
    // gets no rounding allowance.
    for (auto [x, y] : {std::pair{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}})
        EXPECT_EQ(GLFixture_Pixel(x, y) & 0xFFFFFFu, 0u) << "border at " << x << "," << y;
    EXPECT_TRUE(scaled(GLFixture_Pixel(W / 2, H / 2), 1));

    // Distortion bends the corners off the picture (black) and leaves the centre.
    Parts bent;
    // The switch and the amount are both set, since the default amount is 0.
    bent.distortion = 1;
    bent.amount = 1;
    draw(bent);
    for (auto [x, y] : {std::pair{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}})
        EXPECT_EQ(GLFixture_Pixel(x, y) & 0xFFFFFFu, 0u) << "distortion at " << x << "," << y;
    EXPECT_TRUE(scaled(GLFixture_Pixel(W / 2, H / 2), 1));

    // Noise: neighbouring pixels differ, around the picture, and another time gives another pattern.
    Parts noisy;
    noisy.noise = 1;
    noisy.noiseStrength = 0.3f;
    noisy.timer = 123456;
    draw(noisy);
    std::vector<uint32_t> first;
    // Keeps 32 pixels of row 200 from the first picture, because the next draw replaces what the
    // window shows.
    for (int32_t x = 200; x < 232; x++)
        first.push_back(GLFixture_Pixel(x, 200));
    // Only the timer changes between the two draws, so a difference at the same pixel comes from
    // time alone.
    noisy.timer = 2345678;
    draw(noisy);
    int differ = 0, changed = 0;
    double red = 0;
    for (int32_t x = 200; x < 232; x++) {
        const uint32_t p = GLFixture_Pixel(x, 200);
        // The first pixel is skipped as it has no left neighbour in the sample, which leaves 31
        // pairs; changed compares all 32 pixels with the first draw.
        differ += x > 200 && p != GLFixture_Pixel(x - 1, 200);
        changed += p != first[size_t(x - 200)];
        red += double(p & 0xFF);
        // A strength of 0.3 may move a channel by half of that either way: 0.15 * 255 + 1 = 39.25,
        // so red must stay between 153 and 231.
        EXPECT_LE(std::abs(double(p & 0xFF) - 0xC0), 0.15 * 255 + 1) << x;
    }
    // More than half of the pairs and of the pixels must differ, which leaves room for values that
    // happen to coincide.
    EXPECT_GT(differ, 16);
    EXPECT_GT(changed, 16);
    // The mean of red must lie between 167 and 217, so noise that pushes nearly every pixel far to
    // one side fails even if each one is within its own limit.
    EXPECT_NEAR(red / 32, 0xC0, 25);
}

// The sprites the game animates or places by their origin, as the runtime loads them; every sprite's box is the
// art stage's box of its drawn pixels.
TEST_F(BuiltGameLoad, SpritesCarryTheirSizeOriginFramesSpeedAndDrawnBox)
{
    // One sprite's expected values. The speed and its type count only with more than one frame; in
    // single-frame rows they are fillers.
    struct Row {
        int32_t sprite, width, height, originX, originY, frames;
        float speed;
        int32_t speedType; // 1 per step, 0 per second
    };
    const Row rows[] = {
        {0, 48, 48, 24, 24, 1, 0, 1}, {5, 96, 96, 48, 32, 1, 0, 1}, {27, 96, 96, 48, 48, 5, 1, 1},
        {28, 64, 64, 32, 32, 8, 0.5f, 1}, {31, 256, 64, 0, 0, 1, 0, 1}, {32, 192, 192, 0, 0, 14, 0, 1},
        {37, 24, 24, 12, 24, 10, 0, 1}, {39, 256, 64, 0, 0, 4, 0, 1}, {56, 256, 64, 0, 0, 4, 0, 1},
        {41, 16, 16, 0, 0, 4, 8, 0}, {46, 64, 96, 32, 48, 2, 4, 0}, {52, 32, 320, 16, 320, 4, 15, 0},
        {113, 32, 320, 16, 320, 6, 1, 1}, {121, 24, 24, 12, 12, 2, 8, 0}, {94, 232, 72, 224, 0, 1, 0, 1},
        {67, 512, 128, 256, 64, 1, 0, 1}, {66, 1024, 768, 0, 0, 1, 0, 1}, {65, 512, 512, 0, 0, 1, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sprite);
        const CSprite* s = Sprite_Data(r.sprite);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_width, r.width);
        EXPECT_EQ(s->m_height, r.height);
        EXPECT_EQ(s->m_xOrigin, r.originX);
        EXPECT_EQ(s->m_yOrigin, r.originY);
        EXPECT_EQ(s->m_frameCount, r.frames);
        // Playback is skipped for still sprites, so a change of speed on one of them goes
        // unnoticed here.
        if (r.frames > 1) {
            EXPECT_EQ(s->m_playbackSpeed, r.speed);
            EXPECT_EQ(s->m_playbackSpeedType, r.speedType);
        }
    }
    const std::vector<uint8_t> indexText = ReadBytes(VANTREL_BUILT_STAGES "/art/index.txt");
    std::istringstream index(std::string(indexText.begin(), indexText.end()));
    int boxes = 0;
    for (std::string line; std::getline(index, line);) {
        std::istringstream in(line);
        std::string kind;
        int32_t sprite, l, t, r, b;
        // Takes only lines of the form "box sprite left top right bottom". Other kinds and lines
        // with too few numbers are passed over, and the count after the loop exposes any box lost
        // that way.
        if (!(in >> kind) || kind != "box" || !(in >> sprite >> l >> t >> r >> b))
            continue;
        boxes++;
        const CSprite* s = Sprite_Data(sprite);
        ASSERT_NE(s, nullptr) << sprite;
        EXPECT_EQ(s->m_bbox.left, l) << sprite;
        EXPECT_EQ(s->m_bbox.top, t) << sprite;
        EXPECT_EQ(s->m_bbox.right, r) << sprite;
        EXPECT_EQ(s->m_bbox.bottom, b) << sprite;
        EXPECT_EQ(s->m_bboxMode, sprite == 57 ? 1u : 0u) << sprite;
    }
    // One box for each of the 104 filled sprite slots. This also fails when the index file is
    // missing, since the loop then runs zero times.
    EXPECT_EQ(boxes, int(kSprites.size()));
}
