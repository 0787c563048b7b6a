// The instance save record: its layout with and without a path state, what reading it keeps, clamps and
// refuses, the check mode that joins nothing, and the debug dump.
#include "support/instance_world.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/property_map.h"
#include "core/rvalue.h"
#include "data/buffer.h"
#include "script/code_variable.h"
#include "support/script_values.h"

namespace {

// Gathers everything printed to it in one string, in call order, so a test can compare a whole
// dump at once. Nothing clears the text between calls, so a test that expects exactly one dump
// needs a console of its own.
class TextConsole : public tagIConsole {
public:
    bool IsOpen() override { return true; }
    // Each call is formatted into a 512-byte line first, so at most 511 characters of one call
    // reach the text, while the return value is the length the full output would have had.
    int Output(const char* format, ...) override
    {
        char line[512];
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        text += line;
        return n;
    }
    std::string text;
};

// Gives each test a fresh variable table with two names in it and one object to make instances of.
// m_hp and m_name are slot numbers counted from zero; the tests add OBJECT_FIRST_SLOT_ID to them
// to address the value on an instance. Both names are registered before a test makes its
// instances, which is what puts them in the slot array and not in a property map.
class InstanceSave : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        Code_Variable_Free();
        Code_Variable_Init(0, 0, 0);
        m_hp = Code_Variable_FindOrAddSlot(nullptr, "hp") - VARIABLE_ID_USER_BASE;
        m_name = Code_Variable_FindOrAddSlot(nullptr, "name") - VARIABLE_ID_USER_BASE;
        m_object = Object_Add("obj_ship");
    }
    void TearDown() override
    {
        // The reverse of SetUp: the world comes down while the variable table is still in place.
        InstanceWorld::TearDown();
        Code_Variable_Free();
    }
    // Copies the bytes out instead of casting the pointer, since a field's address in the buffer
    // need not suit the alignment of a float. The offset counts from the start of the buffer and
    // is not checked against its size.
    static float F32At(const IBuffer& b, int32_t offset)
    {
        float v;
        std::memcpy(&v, b.m_data + offset, 4);
        return v;
    }
    static int32_t I32At(const IBuffer& b, int32_t offset)
    {
        int32_t v;
        std::memcpy(&v, b.m_data + offset, 4);
        return v;
    }
    int32_t m_hp = 0, m_name = 0, m_object = 0;
};

TEST_F(InstanceSave, RecordLayoutWithAndWithoutAPathState)
{
    CInstance* plain = Add(m_object, 12.5f, 3);
    plain->i_layer = 7;
    IBuffer a(0, BUFFER_GROW, 1);
    plain->Serialise(&a);
    // Writing leaves the position just past the record, so here it equals the record's length.
    // Without a path state the tail is three 4-byte fields: the path mark at 172, the layer at 176
    // and the variable count at 180, which ends at 184. The assertion stops the test before the
    // reads below could leave the written bytes.
    ASSERT_EQ(a.m_position, 184);
    EXPECT_EQ(F32At(a, 52), 12.5f);
    EXPECT_EQ(I32At(a, 172), 0);
    EXPECT_EQ(I32At(a, 176), 7) << "the layer";
    EXPECT_EQ(I32At(a, 180), 0) << "no variables";

    CInstance* moving = Add(m_object, 4, 5);
    // Setting a path position is enough to give the instance a path state, and so to switch the
    // record to its longer form.
    moving->SetPathPosition(0.25f);
    IBuffer b(0, BUFFER_GROW, 1);
    moving->Serialise(&b);
    // The path state adds 52 bytes between its mark at 172 and the layer: 184 + 52 = 236. Offsets
    // up to 172 are the same in both forms, but the layer and the variable count move, so 176 and
    // 180 now fall inside the path block.
    ASSERT_EQ(b.m_position, 236);
    EXPECT_EQ(F32At(b, 52), 4.0f);
    EXPECT_EQ(I32At(b, 172), 1);
    EXPECT_EQ(F32At(b, 180), 0.25f) << "the path position follows the path index";
}

TEST_F(InstanceSave, ReadingKeepsTheLayerFlagMapsPersistenceClampsPathsAndPutsVariablesBack)
{
    CInstance* source = Add(m_object, 30, 40);
    source->SetPathPosition(0.5f);
    (*Object_ValueForId(source, OBJECT_FIRST_SLOT_ID + m_hp)) = V_Real(9);
    (*Object_ValueForId(source, OBJECT_FIRST_SLOT_ID + m_name)) = V_String("kite");
    source->m_instanceFlags |= INSTANCE_FLAG_ON_LAYER;
    IBuffer b(0, BUFFER_GROW, 1);
    source->Serialise(&b);
    // Persistent stored as 2, path positions outside 0..1.
    int32_t two = 2;
    // Patches the stored record directly, because the setters would not let such values through.
    // Offset 120 holds the persistent mark, and 2 checks that the reader takes a nonzero value as
    // set instead of storing it as a flag bit.
    std::memcpy(b.m_data + 120, &two, 4);
    float high = 1.5f, low = -2;
    // The path position is at 180 and the previous one at 184. Reading has to clamp both on its
    // own: 1.5 becomes 1 and -2 becomes 0.
    std::memcpy(b.m_data + 180, &high, 4);
    std::memcpy(b.m_data + 184, &low, 4);

    CInstance* target = Add(m_object);
    target->m_instanceFlags &= ~INSTANCE_FLAG_ON_LAYER;
    // The position still stands at the end of the record after the write and the patches, so it
    // must go back to the start before reading.
    b.Seek(BUFFER_SEEK_START, 0);
    ASSERT_TRUE(target->Deserialise(&b, false));
    // The reader must use up exactly the bytes that were written; a field read too many or too few
    // would shift whatever follows the record in a larger save.
    EXPECT_EQ(b.m_position, b.m_usedSize);
    EXPECT_FALSE(target->m_instanceFlags & INSTANCE_FLAG_ON_LAYER) << "the reader's own flag holds";
    EXPECT_TRUE(target->m_instanceFlags & INSTANCE_FLAG_PERSISTENT);
    ASSERT_NE(target->m_pathTimeline, nullptr);
    EXPECT_EQ(target->m_pathTimeline->pathPosition, 1.0f);
    EXPECT_EQ(target->m_pathTimeline->pathPositionPrevious, 0.0f);
    // The id comes from the record too, so source and target share one from here on.
    EXPECT_EQ(target->i_id, source->i_id);
    EXPECT_EQ(target->i_x, 30);
    EXPECT_EQ((*Object_ValueForId(target, OBJECT_FIRST_SLOT_ID + m_hp)).real, 9);
    EXPECT_STREQ((*Object_ValueForId(target, OBJECT_FIRST_SLOT_ID + m_name)).str->text, "kite");

    // A layer flag set on the reader stays whatever the record says.
    source->m_instanceFlags &= ~INSTANCE_FLAG_ON_LAYER;
    IBuffer c(0, BUFFER_GROW, 1);
    source->Serialise(&c);
    target->m_instanceFlags |= INSTANCE_FLAG_ON_LAYER;
    c.Seek(BUFFER_SEEK_START, 0);
    ASSERT_TRUE(target->Deserialise(&c, false));
    EXPECT_TRUE(target->m_instanceFlags & INSTANCE_FLAG_ON_LAYER);
}

// The reader keeps its own marks of the structures it is or is not in (a layer, the collision tree, the
// object-change list, an unlinked instance) whatever the record says: taking the saved marks would have
// the tree, the change list or the free path look for an instance that is not there, or miss one that
// is. Every other flag comes from the record.
TEST_F(InstanceSave, ReadingKeepsTheReadersStructureMarksAndTakesTheOtherFlags)
{
    const struct {
        uint32_t flag;
        bool saved;
        bool reader;
        bool expected;
    } cases[] = {
        {INSTANCE_FLAG_ON_LAYER, true, false, false},
        {INSTANCE_FLAG_ON_LAYER, false, true, true},
        {INSTANCE_FLAG_IN_TREE, true, false, false},
        {INSTANCE_FLAG_CHANGE_PENDING, true, false, false},
        {INSTANCE_FLAG_CHANGE_PENDING, false, true, true},
        {INSTANCE_FLAG_UNLINKED, true, false, false},
        {INSTANCE_FLAG_VISIBLE, true, false, true},
        {INSTANCE_FLAG_VISIBLE, false, true, false},
        {INSTANCE_FLAG_SOLID, true, false, true},
        {INSTANCE_FLAG_TIMELINE_LOOPS, true, false, true},
        {INSTANCE_FLAG_OUTSIDE_SEEN, false, true, false},
    };
    CInstance* source = Add(m_object);
    // The flags to go back to, so that each row differs from the same starting point in a single
    // bit.
    const uint32_t sourceFlags = source->m_instanceFlags;
    for (const auto& c : cases) {
        source->m_instanceFlags = c.saved ? (sourceFlags | c.flag) : (sourceFlags & ~c.flag);
        IBuffer b(0, BUFFER_GROW, 1);
        source->Serialise(&b);
        // The altered flags are needed only while the record is written. The source really is in
        // its object's lists, so its marks must match that again before anything else uses them.
        source->m_instanceFlags = sourceFlags;
        // Made without an object and without joining a list, so the marks it carries are just
        // those the row sets.
        auto* reader = new CInstance(0, 0, 0, -1, false);
        if (c.reader)
            reader->m_instanceFlags |= c.flag;
        else
            reader->m_instanceFlags &= ~c.flag;
        b.Seek(BUFFER_SEEK_START, 0);
        ASSERT_TRUE(reader->Deserialise(&b, false)) << std::hex << c.flag;
        EXPECT_EQ((reader->m_instanceFlags & c.flag) != 0, c.expected)
            << std::hex << "flag 0x" << c.flag << " saved " << c.saved << " reader " << c.reader;
        // The marks were set by hand and the reader is in none of these structures. Clearing them
        // keeps the destructor from acting on a membership that does not exist.
        reader->m_instanceFlags &= ~(INSTANCE_FLAG_IN_TREE | INSTANCE_FLAG_CHANGE_PENDING | INSTANCE_FLAG_UNLINKED);
        delete reader;
    }
}

// Variables in the slot array and those that live only in the property map (a name the game learnt after
// the instance was made) are both in the record and come back; an instance without a property map still
// saves its slot variables, which would otherwise be lost with the saved game.
TEST_F(InstanceSave, RecordCarriesSlotAndMapVariables)
{
    CInstance* slotsOnly = Add(m_object);
    (*Object_ValueForId(slotsOnly, OBJECT_FIRST_SLOT_ID + m_hp)) = V_Real(3);
    (*Object_ValueForId(slotsOnly, OBJECT_FIRST_SLOT_ID + m_name)) = V_String("wren");
    ASSERT_EQ(slotsOnly->m_propertyMap, nullptr);

    CInstance* withMap = Add(m_object);
    (*Object_ValueForId(withMap, OBJECT_FIRST_SLOT_ID + m_hp)) = V_Real(4);
    // Registered after withMap was made, so the slot number lies at or past the limit that
    // instance was built with and the value has to go to its property map. The two assertions
    // around the write prove the row tests that case.
    int32_t late = Code_Variable_FindOrAddSlot(nullptr, "late") - VARIABLE_ID_USER_BASE;
    ASSERT_GE(static_cast<uint32_t>(late), withMap->m_slotLimit);
    (*Object_ValueForId(withMap, OBJECT_FIRST_SLOT_ID + late)) = V_Real(8);
    ASSERT_NE(withMap->m_propertyMap, nullptr);

    // The expected contents of each record. A null name or a negative late means that variable was
    // not set on the source and must come back unset, not as an empty or zero value.
    const struct {
        CInstance* source;
        int32_t count;
        double hp;
        const char* name;
        double late;
    } cases[] = {
        {slotsOnly, 2, 3, "wren", -1},
        {withMap, 2, 4, nullptr, 8},
    };
    for (const auto& c : cases) {
        IBuffer b(0, BUFFER_GROW, 1);
        c.source->Serialise(&b);
        EXPECT_EQ(I32At(b, 180), c.count);
        CInstance* reader = Add(m_object);
        b.Seek(BUFFER_SEEK_START, 0);
        ASSERT_TRUE(reader->Deserialise(&b, false));
        EXPECT_EQ(b.m_position, b.m_usedSize);
        EXPECT_EQ((*Object_ValueForId(reader, OBJECT_FIRST_SLOT_ID + m_hp)).real, c.hp);
        const RValue* name = Object_ValueForId(reader, OBJECT_FIRST_SLOT_ID + m_name);
        if (c.name)
            EXPECT_STREQ(name->str->text, c.name);
        else
            EXPECT_EQ(RValue_Kind(name), VALUE_UNSET);
        const RValue* lateValue = Object_ValueForId(reader, OBJECT_FIRST_SLOT_ID + late);
        if (c.late >= 0)
            EXPECT_EQ(lateValue->real, c.late);
        else
            EXPECT_EQ(RValue_Kind(lateValue), VALUE_UNSET);
    }
}

// A record naming an object the game lacks or a variable id outside the game's instance variables is
// refused, and in check mode the reader joins no object list.
TEST_F(InstanceSave, RecordsOfMissingObjectsOrForeignVariableIdsAreRefused)
{
    CInstance* source = Add(m_object);
    (*Object_ValueForId(source, OBJECT_FIRST_SLOT_ID + m_hp)) = V_Real(1);
    IBuffer good(0, BUFFER_GROW, 1);
    source->Serialise(&good);
    // Each row overwrites one 4-byte field of a good record: the object index at 8, the variable
    // count at 180, or the id of the first variable at 184. SetUp registers only two names, so 50
    // is past the end.
    struct Case {
        const char* what;
        int32_t offset;
        int32_t value;
    } cases[] = {
        {"missing object", 8, 999},
        {"negative object", 8, -7},
        {"variable id past the game's", 184, 50},
        {"negative variable id", 184, -1},
        {"variable count past the bytes", 180, 1000000},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row keeps the damage of one row out of the next, so a refusal can
        // only come from the field named in it.
        IBuffer bad(0, BUFFER_GROW, 1);
        bad.WriteArray(BUFFER_U8, good.m_data, good.m_usedSize);
        std::memcpy(bad.m_data + c.offset, &c.value, 4);
        // Refusal must not depend on check mode, which has to reject the same records as a real
        // read. The reader must also remain fit to delete after a read that failed part way.
        for (bool check : {false, true}) {
            auto* reader = new CInstance(0, 0, 0, -1, false);
            bad.Seek(BUFFER_SEEK_START, 0);
            EXPECT_FALSE(reader->Deserialise(&bad, true, check)) << c.what << " check " << check;
            delete reader;
        }
    }
    // The undamaged record passes in check mode, yet the object's instance count stays the same
    // and the reader gets no object.
    int32_t before = Object_Data(m_object)->m_instances.count;
    auto* checked = new CInstance(0, 0, 0, -1, false);
    good.Seek(BUFFER_SEEK_START, 0);
    EXPECT_TRUE(checked->Deserialise(&good, true, true));
    EXPECT_EQ(Object_Data(m_object)->m_instances.count, before);
    EXPECT_EQ(checked->m_object, nullptr);
    delete checked;
}

TEST_F(InstanceSave, DebugDumpPrintsEveryFieldThenTheSetVariables)
{
    CInstance* i = Add(m_object, 1.5f, -2);
    i->i_alarm[3] = 17;
    (*Object_ValueForId(i, OBJECT_FIRST_SLOT_ID + m_hp)) = V_Real(5);
    i->i_bbox.left = 1;
    i->i_bbox.right = 2;
    i->i_bbox.top = 3;
    i->i_bbox.bottom = 4;
    // The box was filled in by hand, so it is marked as up to date; otherwise the four values
    // could be worked out again from the position and sprite.
    i->m_instanceFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    TextConsole console;
    i->DebugDump(&console);
    std::string expected = "i_id                   = " + std::to_string(i->i_id) + "\n"
        "i_spriteindex          = -1(<undefined>)\n"
        "i_imageindex           = 0.000000\n"
        "i_imagespeed           = 1.000000\n"
        "i_imagescalex          = 1.000000\n"
        "i_imagescaley          = 1.000000\n"
        "i_imageangle           = 0.000000\n"
        "i_imagealpha           = 1.000000\n"
        "i_imageblend           = 16777215\n"
        "i_maskindex            = -1\n"
        "i_depth                = 0.000000\n"
        "i_x                    = 1.500000\n"
        "i_y                    = -2.000000\n"
        "i_xstart               = 1.500000\n"
        "i_ystart               = -2.000000\n"
        "i_xprevious            = 1.500000\n"
        "i_yprevious            = -2.000000\n"
        "i_direction            = 0.000000\n"
        "i_speed                = 0.000000\n"
        "i_friction             = 0.000000\n"
        "i_gravitydir           = 270.000000\n"
        "i_gravity              = 0.000000\n"
        "i_hspeed               = 0.000000\n"
        "i_vspeed               = 0.000000\n"
        "i_bbox.left            = 1\n"
        "i_bbox.right           = 2\n"
        "i_bbox.top             = 3\n"
        "i_bbox.bottom          = 4\n"
        "i_objindex             = " + std::to_string(m_object) + "\n";
    // The i_timer lines show the alarms: 17 for the one set above and -1 for the other eleven. The
    // padding is fixed, so the equals sign moves one column right for 10 and 11.
    for (int k = 0; k < 12; k++)
        expected += "i_timer[" + std::to_string(k) + "]           = " + (k == 3 ? "17" : "-1") + "\n";
    // Only hp was given a value, so the registered but unset name must not appear.
    expected += "hp = 5\n";
    EXPECT_EQ(console.text, expected);
}

} // namespace
