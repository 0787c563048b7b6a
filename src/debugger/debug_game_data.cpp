// The game-data description and the debug-info transfer.
#include "debugger/debug_game_data.h"

#include <cstring>

#include "anim/timeline_table.h"
#include "core/builtin_record.h"
#include "core/console.h"
#include "data/buffer.h"
#include "format/game_file.h"
#include "instance/object_table.h"
#include "room_record/room.h"
#include "room/room_table.h"
#include "script/builtin_table.h"
#include "script/code_unit.h"
#include "script/code_variable.h"
#include "debugger/debug_packets.h"
#include "debugger/debug_wire.h"
#include "script/code_tables.h"
#include "script/event.h"
#include "script/script.h"
#include "script/vm_state.h"

namespace {

// Builds two replies for the debugger in a buffer the caller supplies: a description of the loaded
// game and the raw debug-info data. Both start with a magic word and a length word that is patched
// once the reply is complete. The description is a fixed sequence of tagged sections, one writer
// function for each of them. Sections carry no length of their own, so changing what a writer
// emits shifts everything after it for the receiver. Lists whose length is not known beforehand go
// through DebugCount.
constexpr int32_t DEBUG_EVENT_TYPES = 15;

// The start of the unit's bytecode in this process, or 0 when there is no unit or it has no
// buffer.
uint64_t Debug_CodeAddress(const CCode* code)
{
    return code && code->m_buffer ? uint64_t(uintptr_t(code->m_buffer->m_code)) : 0;
}

// Writes 12 bytes: the index in 4 and the address in 8. The code must not be null, because its
// index is read without a test, so callers check first.
void Debug_WriteCodeReference(IBuffer* out, const CCode* code)
{
    DebugWire_U32(out, uint32_t(code->m_index));
    DebugWire_U64(out, Debug_CodeAddress(code));
}

// A count written first as 0 and set once the entries are out.
struct DebugCount {
    IBuffer* out;
    int32_t at;
    uint32_t count = 0;
    // The position is stored before the constructor body writes the placeholder, so it points at
    // the count itself and not behind it.
    explicit DebugCount(IBuffer* buffer) : out(buffer), at(buffer->m_position) { DebugWire_U32(out, 0); }
    // Has to be called by hand after the last entry. Without it the receiver sees a count of 0
    // followed by entries it does not expect.
    void Patch() { DebugWire_PatchU32(out, at, count); }
};

void Debug_WriteCodeUnits(IBuffer* out)
{
    DebugCount units(out);
    for (const CCode* code = g_CodeList.head; code; code = code->m_next) {
        DebugWire_U32(out, uint32_t(code->m_index));
        DebugWire_String(out, code->m_name);
        units.count++;
    }
    units.Patch();
    g_pLogConsole->Output("%d code buffers added (%d)\n", int32_t(units.count), out->m_position);
}

void Debug_WriteObject(IBuffer* out, const CObject* object)
{
    DebugWire_U32(out, uint32_t(object->m_index));
    // The mask keeps these three flags and drops the object's other bits.
    DebugWire_U32(out, object->m_flags & (OBJECT_SOLID | OBJECT_VISIBLE | OBJECT_PERSISTENT));
    DebugWire_U32(out, uint32_t(object->m_spriteIndex));
    DebugWire_U32(out, uint32_t(object->m_maskIndex));
    DebugWire_U32(out, uint32_t(object->m_depth));
    DebugWire_U32(out, uint32_t(object->m_parentIndex));
    DebugWire_String(out, object->m_name);
    // A count goes out for all types from 0 to 14, even where an object has no such events,
    // because the type itself is not sent and follows from the position.
    for (int32_t type = 0; type < DEBUG_EVENT_TYPES; type++) {
        DebugCount events(out);
        const CObjectEventMap& map = object->m_events;
        // The map is not sorted by type, so it is walked in full once per type. A hash of 0 marks
        // an empty slot, which is why the loop runs over the capacity.
        for (int32_t i = 0; i < map.m_capacity; i++) {
            const auto& e = map.m_entries[i];
            if (e.hash == 0 || !e.value || Event_KeyType(e.key) != type)
                continue;
            const CCode* code = e.value->code;
            DebugWire_U32(out, uint32_t(Event_KeyNumber(e.key)));
            if (code) {
                Debug_WriteCodeReference(out, code);
                DebugWire_String(out, code->m_name);
            } else {
                // Stands in for a missing unit with the same fields: index, 8-byte address and
                // name. The layout of an entry thus does not depend on whether the event has code.
                DebugWire_U32(out, 0xFFFFFFFFu);
                DebugWire_U64(out, 0);
                DebugWire_String(out, nullptr);
            }
            events.count++;
        }
        // With no events the placeholder 0 is already the right count.
        if (events.count > 0)
            events.Patch();
    }
}

// The objects in the object table's own order: bucket by bucket, each bucket's chain from its head.
void Debug_WriteObjects(IBuffer* out)
{
    DebugCount objects(out);
    Object_ForEach([&](const CObject* object) {
        if (!object)
            return;
        Debug_WriteObject(out, object);
        objects.count++;
    });
    objects.Patch();
}

void Debug_WriteScripts(IBuffer* out)
{
    DebugCount scripts(out);
    for (int32_t i = 0; i < g_Scripts.count; i++) {
        const CScript* script = g_Scripts.scripts ? g_Scripts.scripts[i] : nullptr;
        // The test for all bits set must come before the mask below, which would turn that value
        // into 0x7FFFFFFF. Such an entry has the marker and the name but no addresses.
        if (!script || uint32_t(script->m_codeIndex) == 0xFFFFFFFFu) {
            DebugWire_U32(out, 0xFFFFFFFFu);
        } else {
            // A compiled script has no unit: its addresses are 0.
            const CCode* code = script->m_code;
            // The top bit is removed from the index: 0x80000005 is sent as 5.
            DebugWire_U32(out, uint32_t(script->m_codeIndex) & 0x7FFFFFFFu);
            uint64_t address = Debug_CodeAddress(code);
            DebugWire_U64(out, address);
            // A non-zero address proves that code is not null, so its entry offset is read only in
            // that case. The first address is the start of the unit's bytecode, the second the
            // script's entry within it.
            DebugWire_U64(out, address ? address + uint64_t(code->m_entryOffset) : 0);
        }
        // The name table has priority when there is one. Otherwise the script's own name is used,
        // or null for an empty slot.
        DebugWire_String(out, g_Scripts.names ? g_Scripts.names[i] : (script ? script->m_name : nullptr));
        scripts.count++;
    }
    scripts.Patch();
}

void Debug_WriteFunctions(IBuffer* out)
{
    int32_t builtins = Code_Function_Count();
    // This count can go out first because each index writes exactly one string, a null one where
    // no record is found.
    DebugWire_U32(out, uint32_t(builtins));
    for (int32_t i = 0; i < builtins; i++) {
        const BuiltinFunctionRecord* record = nullptr;
        BuiltinFunction function = nullptr;
        int32_t argCount = 0;
        Function_GetInfo(i, &record, &function, &argCount);
        DebugWire_String(out, record ? record->name : nullptr);
    }
    DebugCount names(out);
    const CodeVariableNames& v = g_CodeVariables;
    int32_t count = GameData_NewLayout ? v.instances.count : v.olderCount;
    char** entries = GameData_NewLayout ? v.instances.entries : v.older;
    // Unused slots are skipped, so the position in the list says nothing and each name is sent
    // with its own id. A null table ends the loop at once and leaves the count at 0.
    for (int32_t slot = 0; slot < count && entries; slot++) {
        if (!entries[slot])
            continue;
        DebugWire_I32(out, slot + VARIABLE_ID_USER_BASE);
        DebugWire_String(out, entries[slot]);
        names.count++;
    }
    names.Patch();
    const VMStringTable& s = g_VMStrings;
    uint32_t strings = s.image ? s.count : 0;
    DebugWire_U32(out, strings);
    for (uint32_t n = 0; n < strings; n++) {
        // Each pass gets a string of its own and drops it after writing, so the strings do not
        // pile up in memory while the table is sent.
        RefString* text = CodeStrings_NewGameString(int32_t(n));
        Debug_WriteShortString(out, text ? text->text : nullptr);
        if (text)
            RefString_Release(text);
    }
}

// The next instance-creation name of the debug file's list, across all rooms; "<null>" when used up.
const char* Debug_NextInstanceName(uint32_t* position)
{
    const DebugInfoTables& d = g_DebugInfo;
    if (d.instEntries < 0 || !d.data || *position >= d.instCount)
        return nullptr;
    // Moves on even if the lookup below fails, so one bad entry costs its own name and does not
    // shift the names of later instances.
    uint32_t n = (*position)++;
    auto word = [&](int64_t at, uint32_t* value) {
        // The 64-bit offset keeps the sum from wrapping before it is compared with the size. The
        // word is then copied out, since an offset taken from the file need not be aligned.
        if (at < 0 || at + 4 > d.size)
            return false;
        std::memcpy(value, d.data + at, 4);
        return true;
    };
    uint32_t record, name;
    // Two steps lead to a name: entry n holds the offset of a record, and the record's first word
    // holds the offset of the text. With instEntries at 1000 and n = 2, the first word read is at
    // 1008.
    if (!word(d.instEntries + 4 * int64_t(n), &record) || !word(int64_t(record), &name) || name >= d.size)
        return nullptr;
    // The name must end inside the file.
    const char* text = reinterpret_cast<const char*>(d.data + name);
    return std::memchr(text, 0, size_t(d.size - name)) ? text : nullptr;
}

void Debug_WriteRooms(IBuffer* out)
{
    int32_t rooms = Room_Count();
    DebugWire_U32(out, uint32_t(rooms > 0 ? rooms : 0));
    // Shared by all rooms and advanced once per instance written. Instances that are skipped take
    // no name, so the filter in the loop also decides which name goes with which instance.
    uint32_t namePosition = 0;
    for (int32_t index = 0; index < rooms; index++) {
        CRoom* room = Room_Data(index);
        DebugWire_String(out, room ? room->m_name : Room_GetName(index));
        if (room && room->m_code)
            Debug_WriteCodeReference(out, room->m_code);
        else
            DebugWire_U32(out, 0xFFFFFFFFu);
        DebugCount instances(out);
        // A missing room gets an empty list, so that its instance count of 0 is still written and
        // the next room starts where the receiver expects it.
        const RoomRecordList& list = room ? room->m_instanceDefinitions : RoomRecordList{0, nullptr};
        for (int32_t i = 0; i < list.count && list.records; i++) {
            if (!list.records[i])
                continue;
            RoomInstanceRecord record;
            // Copied into a local record so that the fields can be read whatever the alignment of
            // the stored bytes.
            std::memcpy(&record, list.records[i], sizeof record);
            const CCode* code = record.code >= 0 ? Code_Get(record.code) : nullptr;
            // Only instances with a valid id and creation code of their own are listed.
            if (record.id < 0 || !code)
                continue;
            Debug_WriteCodeReference(out, code);
            DebugWire_String(out, Debug_NextInstanceName(&namePosition));
            DebugWire_U32(out, uint32_t(record.id));
            instances.count++;
        }
        instances.Patch();
    }
}

void Debug_WriteTimelines(IBuffer* out)
{
    int32_t slots = TimeLine_Number();
    DebugWire_U32(out, uint32_t(slots > 0 ? slots : 0));
    for (int32_t index = 0; index < slots; index++) {
        CTimeLine* timeline = TimeLine_Exists(index) ? TimeLine_Data(index) : nullptr;
        // A deleted timeline is sent as a nameless one without moments.
        DebugWire_String(out, timeline ? TimeLine_Name(index) : nullptr);
        int32_t moments = timeline ? CTimeLine::GetCount(timeline) : 0;
        DebugCount written(out);
        for (int32_t n = 0; n < moments; n++) {
            TimeLineEntry entry = CTimeLine::GetMomentEvent(timeline, n);
            // Only a moment whose action is an event record names a code unit.
            const CEvent* event = entry && (entry & 1) == 0 ? reinterpret_cast<const CEvent*>(entry) : nullptr;
            // A moment takes 16 bytes in either branch: 4 for the time, 4 for the code index and 8
            // for the address.
            DebugWire_U32(out, uint32_t(CTimeLine::GetMomentTime(timeline, n)));
            if (event && event->code) {
                Debug_WriteCodeReference(out, event->code);
            } else {
                DebugWire_U32(out, 0xFFFFFFFFu);
                DebugWire_U64(out, 0);
            }
            written.count++;
        }
        written.Patch();
    }
}

} // namespace

void Debug_WriteShortString(IBuffer* out, const char* text)
{
    if (!text) {
        DebugWire_String(out, nullptr);
        return;
    }
    size_t length = std::strlen(text);
    // Up to 255 bytes are sent whole. A text of 300 bytes is cut to its first 255, with a length
    // word of 256 that also counts the zero byte written after them.
    if (length < 256) {
        DebugWire_String(out, text);
        return;
    }
    DebugWire_U32(out, 256);
    DebugWire_Bytes(out, text, 255);
    DebugWire_U8(out, 0);
}

void Debug_SendGameData(zySocket* socket, IBuffer* reply)
{
    // Starts at the front again, overwriting what the buffer held from an earlier reply.
    reply->m_position = 0;
    DebugWire_U32(reply, DEBUG_REPLY_MAGIC);
    DebugWire_U32(reply, 0);
    DebugWire_U32(reply, 2);
    DebugWire_U32(reply, DEBUG_TAG_VERSION);
    DebugWire_U32(reply, DEBUG_PROTOCOL_VERSION);
    DebugWire_U32(reply, DEBUG_OS_LINUX);
    DebugWire_U32(reply, DEBUG_TAG_CODE);
    Debug_WriteCodeUnits(reply);
    DebugWire_U32(reply, DEBUG_TAG_OBJECTS);
    Debug_WriteObjects(reply);
    DebugWire_U32(reply, DEBUG_TAG_SCRIPTS);
    Debug_WriteScripts(reply);
    DebugWire_U32(reply, DEBUG_TAG_FUNCTIONS);
    Debug_WriteFunctions(reply);
    DebugWire_U32(reply, DEBUG_TAG_ROOMS);
    Debug_WriteRooms(reply);
    DebugWire_U32(reply, DEBUG_TAG_TIMELINES);
    Debug_WriteTimelines(reply);
    int32_t length = reply->m_position;
    // The length sits at offset 4, right after the magic word, and counts the whole reply
    // including these first 8 bytes.
    DebugWire_PatchU32(reply, 4, uint32_t(length));
    Debug_SendReply(socket, reply->m_data, length);
}

void Debug_SendZyDebug(zySocket* socket, IBuffer* reply)
{
    reply->m_position = 0;
    DebugWire_U32(reply, DEBUG_REPLY_MAGIC);
    DebugWire_U32(reply, 0);
    const DebugInfoTables& d = g_DebugInfo;
    // The upper limit leaves room for the 8 header bytes, so the total still fits the 32-bit
    // position. Without usable data a single zero word follows the header, which makes a reply of
    // 12 bytes.
    if (d.data && d.size > 0 && d.size < int64_t(INT32_MAX) - 8)
        DebugWire_Bytes(reply, d.data, int32_t(d.size));
    else
        DebugWire_U32(reply, 0);
    int32_t length = reply->m_position;
    DebugWire_PatchU32(reply, 4, uint32_t(length));
    g_pLogConsole->Output("Debug_SendZyDebug: packet size %d\n", length);
    Debug_SendReply(socket, reply->m_data, length);
}
