// The per-event object lists and the collision pair list.
#include "support/instance_world.h"

#include "runner/game_header.h"

namespace {

using EventLists = InstanceWorld;

// Copies only the first count entries of a cell, so spare capacity never shows in a comparison and
// an unbuilt cell gives an empty vector.
std::vector<int32_t> Cell(int32_t type, int32_t number)
{
    const EventObjectCell& cell = Object_EventObjectList[type][number];
    return std::vector<int32_t>(cell.objects, cell.objects + cell.count);
}

}  // namespace

// Each row: one event defined by object 1 (and inherited by object 3, whose parent it is); whether
// the cell is built.
TEST_F(EventLists, CellsAreBuiltForTheirRangesOnly)
{
    for (int i = 0; i < 4; i++)
        Object_Add(("o" + std::to_string(i)).c_str());
    // The parent is set directly on the object, so Object_LinkAll must run before the lists are
    // built for object 3 to appear under inherited events.
    Object_Data(3)->m_parentIndex = 1;
    // Many rows probe both sides of a range: Alarm is built up to 12, Step up to 16, Draw up to 77
    // and Keyboard up to 128, while the next number is left empty.
    struct Row {
        int32_t type, number;
        bool built;
    } rows[] = {
        {EVENT_CREATE, 0, true},      {EVENT_CREATE, 1, false},     {EVENT_DESTROY, 0, true},
        {EVENT_PRECREATE, 0, true},   {EVENT_ALARM, 12, true},      {EVENT_ALARM, 13, false},
        {EVENT_STEP, 16, true},       {EVENT_STEP, 17, false},      {EVENT_DRAW, 77, true},
        {EVENT_DRAW, 78, false},      {EVENT_KEYBOARD, 128, true},  {EVENT_KEYBOARD, 129, false},
        {EVENT_MOUSE, 0, true},       {EVENT_OTHER, 128, true},     {EVENT_KEYPRESS, 65, true},
        {EVENT_KEYRELEASE, 200, false}, {EVENT_GESTURE, 128, true}, {EVENT_TRIGGER, 0, false},
        {EVENT_CLEANUP, 0, false},
    };
    for (const Row& row : rows)
        Define(1, row.type, row.number);
    // Object 2 is defined before object 0, yet the cell is expected as 0, 1, 2, 3: lists run by
    // object index, not by order of definition.
    Define(2, EVENT_STEP, 16);
    Define(0, EVENT_STEP, 16);
    Object_LinkAll();
    Object_BuildEventLists();
    for (const Row& row : rows) {
        std::vector<int32_t> expected = row.built ? std::vector<int32_t>{1, 3} : std::vector<int32_t>{};
        if (row.type == EVENT_STEP && row.number == 16)
            expected = {0, 1, 2, 3};
        EXPECT_EQ(Cell(row.type, row.number), expected) << row.type << "," << row.number;
    }
    // Counts reset and arrays kept on a rebuild; untouched cells keep what they had.
    Object_EventObjectList[EVENT_COLLISION][9].count = 4;
    // Both counts are planted by hand. The collision cell must be reset by the rebuild, while
    // Clean Up lies outside the built ranges and keeps its 2.
    Object_EventObjectList[EVENT_CLEANUP][0].count = 2;
    const int32_t* stepArray = Object_EventObjectList[EVENT_STEP][16].objects;
    int32_t capacity = Object_EventObjectList[EVENT_STEP][16].capacity;
    // Without its events object 0 drops out, so the Step cell shrinks from four entries to three
    // while its array and capacity stay.
    Object_Data(0)->m_events.Clear();
    Object_BuildEventLists();
    EXPECT_EQ(Cell(EVENT_STEP, 16), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(Object_EventObjectList[EVENT_STEP][16].objects, stepArray);
    EXPECT_EQ(Object_EventObjectList[EVENT_STEP][16].capacity, capacity);
    EXPECT_EQ(Object_EventObjectList[EVENT_COLLISION][9].count, 0);
    EXPECT_EQ(Object_EventObjectList[EVENT_CLEANUP][0].count, 2);
    // A rebuild leaves this cell alone, so the planted count has to be removed by hand.
    Object_EventObjectList[EVENT_CLEANUP][0].count = 0;
}

TEST_F(EventLists, CellArraysGrowByFive)
{
    for (int i = 0; i < 12; i++)
        Define(Object_Add("o"), EVENT_STEP, 0);
    Object_BuildEventLists();
    EXPECT_EQ(Object_EventObjectList[EVENT_STEP][0].count, 12);
    // Twelve entries need three steps of growth: 5, 10, then 15.
    EXPECT_EQ(Object_EventObjectList[EVENT_STEP][0].capacity, 15);
}

// Objects 0..5; 5 names 2, 1 names 3 and 3 names 1, 4 names itself. Without physics and with the
// header bit clear nothing is recorded but every named and naming object takes part in collisions.
TEST_F(EventLists, CollisionPairsByPhysicsAndHeaderBit)
{
    // Pairs are recorded when bit 57 of value112 is set or when an object uses physics. The first
    // row sets every other bit, so only bit 57 can decide; the last clears them all, leaving
    // physics as the only cause.
    struct Row {
        const char* what;
        bool physics;
        uint64_t value112;
        bool recorded;
    } rows[] = {
        {"no physics, bit clear", false, ~(1ull << 57), false},
        {"bit set", false, 1ull << 57, true},
        {"older header", false, ~0ull, true},
        {"an object uses physics", true, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (int i = 0; i < 6; i++)
            Object_Add("o");
        Define(5, EVENT_COLLISION, 2);
        Define(1, EVENT_COLLISION, 3);
        Define(3, EVENT_COLLISION, 1);
        Define(4, EVENT_COLLISION, 4);
        // Object 0 neither names nor is named in a collision event, so its physics setting counts
        // for the whole game, not just for its own pairs.
        Object_Data(0)->m_usesPhysics = row.physics;
        g_GameHeader.value112 = row.value112;
        Object_BuildEventLists();
        // The flag is expected in every row, even when no pairs are recorded; only object 0 stays
        // without it.
        for (int i = 0; i < 6; i++)
            EXPECT_EQ((Object_Data(i)->m_flags & OBJECT_COLLISION_EVENTS) != 0, i != 0) << i;
        std::vector<std::pair<int32_t, int32_t>> pairs;
        for (int32_t k = 0; k < Object_CollisionPairs.count; k++) {
            const CollisionPair& p = Object_CollisionPairs.pairs[k];
            EXPECT_EQ(p.firstObject, Object_Data(p.first));
            EXPECT_EQ(p.secondObject, Object_Data(p.second));
            EXPECT_EQ(p.active, 1);
            pairs.emplace_back(p.first, p.second);
        }
        using P = std::vector<std::pair<int32_t, int32_t>>;
        // Objects 1 and 3 name each other but give one pair. Object 4 pairs with itself, and 5
        // with 2 keeps the naming object first, so a pair is not sorted by index.
        EXPECT_EQ(pairs, row.recorded ? (P{{1, 3}, {4, 4}, {5, 2}}) : P{});
        // Clears the world so that the next row's objects start again at index 0. The framework
        // calls TearDown once more after the test, so it must also work on an already cleared
        // world.
        TearDown();
    }
    g_GameHeader.value112 = ~0ull;
}
