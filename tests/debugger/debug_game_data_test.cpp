// The game-data description (command 2) section by section, and the debug-info transfer (command 21).
#include <gtest/gtest.h>

#include <cstring>

#include "core/memory_manager.h"
#include "data/buffer.h"
#include "anim/timeline_table.h"
#include "room/room_setup.h"
#include "room_record/room.h"
#include "room/room_table.h"
#include "script/code_tables.h"
#include "debugger/debug_game_data.h"
#include "debugger/debug_wire.h"
#include "support/debug_client.h"
#include "support/room_fixture.h"
#include "support/vm_fixture.h"
#include "anim/anim_setup.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Runs one sender against a growable 64-byte buffer and copies out what lies below m_position
// before the buffer is destroyed, so the reply does not depend on the buffer's life. The socket is
// null: the test reads the packed bytes, not what a socket would carry.
DebugReply Sent(void (*send)(zySocket*, IBuffer*))
{
    IBuffer* buffer = Buffer_Make(64, BUFFER_GROW, 1);
    send(nullptr, buffer);
    DebugReply r;
    r.bytes.assign(reinterpret_cast<char*>(buffer->m_data), size_t(buffer->m_position));
    Buffer_Destroy(buffer);
    return r;
}

// Writes a word in host byte order at any offset, growing the vector when it is too short and
// never shrinking it. The copy goes through memcpy because offsets such as 19 below are not
// aligned.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t word)
{
    if (bytes.size() < at + 4)
        bytes.resize(at + 4);
    std::memcpy(bytes.data() + at, &word, 4);
}

} // namespace

class DebugGameDataTest : public RoomFixture, public VMUnits {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        Begin();
    }
    void TearDown() override
    {
        // The string table was pointed into a vector local to the test body, which is gone once
        // TearDown runs, so the pointer is dropped first.
        CodeStrings_SetTable(nullptr, 0, 0);
        TimeLine_Free();
        DebugInfo_Free();
        Room_Free();
        // The slots are emptied before Code_FreeTable so that it finds no unit in them. The units
        // came from Unit, and the table merely lists them.
        for (int32_t i = 0; i < g_CodeTable.count; i++)
            g_CodeTable.items[i] = nullptr; // the fixture's units
        Code_FreeTable();
        End();
        RoomFixture::TearDown();
    }
    // A unit entered in the code table; its position.
    int32_t TableUnit(CCode* code)
    {
        // Grows the array by one slot per call. The block may move, so the global pointer is
        // replaced before the slot is written, and the count before the increment is the new
        // unit's position.
        CCode** items = static_cast<CCode**>(MemoryManager::ReAlloc(
            g_CodeTable.items, sizeof(CCode*) * size_t(g_CodeTable.count + 1), __FILE__, __LINE__));
        g_CodeTable.items = items;
        g_CodeTable.capacity = g_CodeTable.count + 1;
        items[g_CodeTable.count] = code;
        return g_CodeTable.count++;
    }
};

TEST_F(DebugGameDataTest, TheDescriptionSectionBySection)
{
    GDBytecode a;
    a.PushImmediate(1);
    a.Ret(GD_I);
    CCode* scriptUnit = Unit(a, 0, 0, 0, "qsl_Script_one");
    // A nonzero entry offset makes the entry address differ from the start of the bytecode, so the
    // two addresses sent for a script can be told apart.
    scriptUnit->m_entryOffset = 4;
    CCode* roomCode = Unit(a, 0, 0, 0, "qsl_RoomCC_second_0");
    CCode* instanceCode = Unit(a, 0, 0, 0, "qsl_RoomCC_inst");
    TableUnit(scriptUnit);
    // An instance record holds a unit's position in the code table, while the reply is expected to
    // carry the unit's m_index, so both numbers are needed further down.
    int32_t roomPosition = TableUnit(roomCode);
    int32_t instancePosition = TableUnit(instanceCode);
    // The scripts' code indices decide what is sent, not whether a unit is held: a compiled script has
    // a code index but no unit, and bit 31 (the constructor flag) is not part of the index.
    struct ScriptRow {
        CCode* unit;
        uint32_t codeIndex;
        const char* name;
    } scriptRows[] = {
        {scriptUnit, 0x80000003u, "one"},
        {nullptr, 0xFFFFFFFFu, "no_code"},
        {nullptr, 7u, "compiled"},
    };
    for (const ScriptRow& row : scriptRows) {
        // AddScript's result is offset by 100000, and taking that off gives the slot in g_Scripts.
        // The index is then overwritten: 0x80000003 should arrive as 3, but 0xFFFFFFFF should
        // arrive unchanged and not as 0x7FFFFFFF.
        int32_t slot = AddScript(row.unit, row.name) - 100000;
        g_Scripts.scripts[slot]->m_codeIndex = int32_t(row.codeIndex);
    }
    int32_t plain = Object_Add("obj_plain");

    // Two game strings: a short one and one of 300 characters.
    std::string longText(300, 'q');
    std::vector<uint8_t> image;
    // Layout: the count 2 at 0, then the string offsets 12 and 19. At each offset stands a length
    // word, the characters and a zero byte: "hi" takes 12 to 18, so the long string's length
    // starts at 19 and its text at 23.
    PutWord(image, 0, 2);
    PutWord(image, 4, 12);
    PutWord(image, 8, 12 + 4 + 3);
    PutWord(image, 12, 2);
    image.insert(image.end(), {'h', 'i', 0});
    PutWord(image, 19, 300);
    image.insert(image.end(), longText.begin(), longText.end());
    image.push_back(0);
    CodeStrings_SetTable(image.data(), 0, 2);

    // Room 0 without creation code and one instance with code; room 1 with code and two instances.
    int32_t first = Room_Add();
    int32_t second = Room_Add();
    auto addInstance = [&](int32_t room, int32_t code) {
        CRoom* r = Room_Data(room);
        // The new definition is the last record, at count - 1. It is copied out, given its code
        // position and copied back, and its id is returned for comparison with the reply.
        r->AddInstanceDefinition(plain, 0, 0);
        RoomInstanceRecord record;
        std::memcpy(&record, r->m_instanceDefinitions.records[r->m_instanceDefinitions.count - 1], sizeof record);
        record.code = code;
        std::memcpy(r->m_instanceDefinitions.records[r->m_instanceDefinitions.count - 1], &record, sizeof record);
        return record.id;
    };
    int32_t idA = addInstance(first, instancePosition);
    addInstance(second, -1);
    int32_t idC = addInstance(second, instancePosition);
    Room_Data(second)->m_code = roomCode;

    // The debug file's INST list: three names, two used.
    std::vector<uint8_t> info;
    // Names are reached in two steps: word i of the list holds the offset 12 + 4 * i, and the word
    // there holds the name's offset, 24 + 16 * i. For i = 1 that is 4, then 16, then 40, where
    // "inst_c" starts.
    PutWord(info, 0, 12);
    PutWord(info, 4, 16);
    PutWord(info, 8, 20);
    const char* names[] = {"inst_a", "inst_c", "inst_unused"};
    for (int i = 0; i < 3; i++) {
        PutWord(info, 12 + 4 * size_t(i), uint32_t(24 + 16 * i));
        info.resize(24 + 16 * size_t(i) + 16);
        std::memcpy(info.data() + 24 + 16 * i, names[i], std::strlen(names[i]) + 1);
    }
    auto* owned = static_cast<uint8_t*>(MemoryManager::Alloc(info.size(), __FILE__, __LINE__, false));
    std::memcpy(owned, info.data(), info.size());
    g_DebugInfo.data = owned;
    g_DebugInfo.size = int64_t(info.size());
    // This is the offset of the list within the data, not a number of entries; the list starts at
    // the first byte.
    g_DebugInfo.instEntries = 0;
    g_DebugInfo.instCount = 3;

    // Two timelines, the first deleted; the second has a moment at step 5 running the instance code.
    // The timeline owns the moment's event and its unit.
    auto* momentEvent = static_cast<CEvent*>(MemoryManager::Alloc(sizeof(CEvent), __FILE__, __LINE__, true));
    // This unit is made after the three above and is not passed to TableUnit. That is why it
    // should come first in the newest-first list, with index 777 and no name.
    momentEvent->code = new CCode(777, 0);
    momentEvent->owner = plain;
    int32_t gone = TimeLine_Add();
    int32_t kept = TimeLine_Add();
    TimeLine_AddMoment(kept, 5, reinterpret_cast<TimeLineEntry>(momentEvent));
    TimeLine_Delete(gone);

    CaptureStdout();
    DebugReply r = Sent(Debug_SendGameData);
    std::string log = GetCapturedStdout();
    EXPECT_EQ(r.U32(), 0xBE11C0DEu);
    // The size word counts the whole packet, including the magic and itself.
    EXPECT_EQ(r.U32(), uint32_t(r.bytes.size()));
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), DEBUG_TAG_VERSION);
    EXPECT_EQ(r.U32(), 13u);
    EXPECT_EQ(r.U32(), 6u);

    // Every live unit, newest first, the timeline's unit too though the code table does not hold it.
    EXPECT_EQ(r.U32(), DEBUG_TAG_CODE);
    uint32_t units = r.U32();
    ASSERT_EQ(units, uint32_t(g_CodeList.count));
    ASSERT_GE(units, 4u);
    std::vector<std::pair<uint32_t, std::string>> sent;
    for (uint32_t i = 0; i < units; i++) {
        uint32_t index = r.U32();
        sent.emplace_back(index, r.String());
    }
    std::vector<std::pair<uint32_t, std::string>> newest = {
        {777u, "<null>"},
        {uint32_t(instanceCode->m_index), "qsl_RoomCC_inst"},
        {uint32_t(roomCode->m_index), "qsl_RoomCC_second_0"},
        {uint32_t(scriptUnit->m_index), "qsl_Script_one"},
    };
    // The comparison stops after the first four entries, since the list may hold other live units
    // as well; the count was checked to be at least four before this range is formed.
    EXPECT_EQ(std::vector(sent.begin(), sent.begin() + 4), newest);
    // r.at is the read position, so this check has to stay right behind the last code entry: the
    // log is expected to name the packet's length at exactly that point.
    EXPECT_NE(log.find(std::to_string(units) + " code buffers added (" + std::to_string(r.at) + ")\n"),
              std::string::npos)
        << log;

    EXPECT_EQ(r.U32(), DEBUG_TAG_OBJECTS);
    ASSERT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), uint32_t(plain));
    EXPECT_EQ(r.U32(), 2u) << "visible";
    EXPECT_EQ(r.I32(), -1);
    EXPECT_EQ(r.I32(), -1);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.I32(), -1);
    EXPECT_EQ(r.String(), "obj_plain");
    for (int type = 0; type < 15; type++)
        EXPECT_EQ(r.U32(), 0u) << "event type " << type;

    EXPECT_EQ(r.U32(), DEBUG_TAG_SCRIPTS);
    ASSERT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.U32(), 3u) << "the code index without bit 31";
    uint64_t address = r.U64();
    EXPECT_EQ(address, uint64_t(uintptr_t(scriptUnit->m_buffer->m_code)));
    EXPECT_EQ(r.U64(), address + 4) << "the entry";
    EXPECT_EQ(r.String(), "one");
    // For this script the name follows the index directly, with no addresses between. The compiled
    // one does carry two address fields, both zero, so a reader must test the index before going
    // on.
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu) << "a script without code";
    EXPECT_EQ(r.String(), "no_code");
    EXPECT_EQ(r.U32(), 7u);
    EXPECT_EQ(r.U64(), 0u) << "a compiled script has no bytecode";
    EXPECT_EQ(r.U64(), 0u);
    EXPECT_EQ(r.String(), "compiled");

    EXPECT_EQ(r.U32(), DEBUG_TAG_FUNCTIONS);
    uint32_t builtins = r.U32();
    // The built-in and variable names are read past without comparing them, so the test does not
    // depend on which are registered; reading them is still needed to reach the strings.
    for (uint32_t i = 0; i < builtins; i++)
        r.String();
    int32_t variables = r.I32();
    for (int32_t i = 0; i < variables; i++) {
        EXPECT_GE(r.I32(), 100000);
        r.String();
    }
    ASSERT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.String(), "hi");
    // The length word counts the closing zero: 255 characters kept out of 300, plus one, gives
    // 256.
    EXPECT_EQ(r.U32(), 256u) << "cut to 255 characters";
    EXPECT_EQ(r.Raw(256), std::string(255, 'q') + std::string(1, '\0'));

    EXPECT_EQ(r.U32(), DEBUG_TAG_ROOMS);
    ASSERT_EQ(r.U32(), 2u);
    r.String();
    // With no creation code there is no address field, and the instance count comes next. The
    // second room has code, so its index is followed by an address.
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu) << "no creation code";
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), uint32_t(instanceCode->m_index));
    r.U64();
    EXPECT_EQ(r.String(), "inst_a");
    EXPECT_EQ(r.U32(), uint32_t(idA));
    r.String();
    EXPECT_EQ(r.U32(), uint32_t(roomCode->m_index));
    EXPECT_EQ(r.U64(), uint64_t(uintptr_t(roomCode->m_buffer->m_code)));
    EXPECT_EQ(r.U32(), 1u) << "the instance without code is left out";
    r.U32();
    r.U64();
    // The second room's first instance has no code and uses up no name, so the second name goes to
    // the second instance with code.
    EXPECT_EQ(r.String(), "inst_c") << "the names run on across rooms";
    EXPECT_EQ(r.U32(), uint32_t(idC));

    EXPECT_EQ(r.U32(), DEBUG_TAG_TIMELINES);
    ASSERT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.String(), "<null>") << "a deleted timeline";
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.String(), "__newtimeline" + std::to_string(kept));
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 5u);
    EXPECT_EQ(r.U32(), 777u);
    EXPECT_EQ(r.U64(), 0u) << "a unit without bytecode";
    // Nothing may follow the timelines; together with shortRead this shows that the fields read
    // above fill the packet exactly.
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_FALSE(r.shortRead);
    (void)roomPosition;
}

// Past 512 objects the table's buckets hold more than one object each: the objects come bucket by
// bucket (0, 512, 1, 513, ...), not in index order.
TEST_F(DebugGameDataTest, TheObjectsComeInTheTablesOwnOrder)
{
    // Two more than the 512 buckets, so buckets 0 and 1 hold two objects each and the rest one.
    constexpr int32_t objects = 514;
    for (int32_t i = 0; i < objects; i++)
        Object_Add(("obj_" + std::to_string(i)).c_str());
    CaptureStdout();
    DebugReply r = Sent(Debug_SendGameData);
    GetCapturedStdout();
    // Skips the magic, the size and the command word; the eight bytes skipped after the tag are
    // the two version words.
    r.Raw(12);
    EXPECT_EQ(r.U32(), DEBUG_TAG_VERSION);
    r.Raw(8);
    EXPECT_EQ(r.U32(), DEBUG_TAG_CODE);
    uint32_t units = r.U32();
    for (uint32_t i = 0; i < units; i++) {
        r.U32();
        r.String();
    }
    EXPECT_EQ(r.U32(), DEBUG_TAG_OBJECTS);
    ASSERT_EQ(r.U32(), uint32_t(objects));
    std::vector<uint32_t> order;
    for (int32_t n = 0; n < objects && !r.shortRead; n++) {
        uint32_t index = r.U32();
        // Five words stand between an object's index and its name, the ones the first test checks
        // one by one.
        r.Raw(20);
        EXPECT_EQ(r.String(), "obj_" + std::to_string(index));
        for (int type = 0; type < 15; type++)
            r.U32();
        order.push_back(index);
    }
    std::vector<uint32_t> expected;
    for (uint32_t bucket = 0; bucket < 512; bucket++)
        for (uint32_t index = bucket; index < uint32_t(objects); index += 512)
            expected.push_back(index);
    EXPECT_EQ(order, expected);
}

TEST_F(DebugGameDataTest, TheDebugFileTravelsWholeWithoutACommandWord)
{
    CaptureStdout();
    DebugReply r = Sent(Debug_SendZyDebug);
    std::string log = GetCapturedStdout();
    // Without a debug file a single zero word takes its place, so the size is 8 bytes of header
    // plus 4.
    EXPECT_EQ(r.bytes, DebugWire_Le32(0xBE11C0DE) + DebugWire_Le32(12) + DebugWire_Le32(0));
    EXPECT_NE(log.find("Debug_SendZyDebug: packet size 12\n"), std::string::npos) << log;

    std::string file = "DBGfile bytes";
    auto* owned = static_cast<uint8_t*>(MemoryManager::Alloc(file.size(), __FILE__, __LINE__, false));
    std::memcpy(owned, file.data(), file.size());
    g_DebugInfo.data = owned;
    g_DebugInfo.size = int64_t(file.size());
    CaptureStdout();
    r = Sent(Debug_SendZyDebug);
    log = GetCapturedStdout();
    // The file has 13 characters, so the size word is 8 + 13 = 21, the number the log line must
    // show too.
    EXPECT_EQ(r.bytes, DebugWire_Le32(0xBE11C0DE) + DebugWire_Le32(uint32_t(8 + file.size())) + file);
    EXPECT_NE(log.find("Debug_SendZyDebug: packet size 21\n"), std::string::npos) << log;
}
