// The small game the saved-game fuzzer and its seed writer share: two objects, two rooms played in order
// with the first persistent and left holding an instance, instance variables, a path state, a deactivated
// instance and two globals.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/gc.h"
#include "core/object_base.h"
#include "core/property_map.h"
#include "core/rvalue.h"
#include "core/string_record.h"
#include "data/buffer.h"
#include "format/game_file.h"
#include "format/game_reader.h"
#include "instance/event_lists.h"
#include "instance/instance.h"
#include "instance/instance_activation.h"
#include "instance/instance_ops.h"
#include "instance/object.h"
#include "instance/object_table.h"
#include "room/room_setup.h"
#include "room_record/room.h"
#include "room/room_table.h"
#include "runner/pending_instances.h"
#include "runner/room_switch.h"
#include "runner/run_state.h"
#include "runner/save_game.h"
#include "script/code_variable.h"

inline void SaveLoad_BuildGame()
{
    Code_Variable_Init(2, 0, 0);
    int32_t hp = Code_Variable_FindOrAddSlot(nullptr, "hp") - VARIABLE_ID_USER_BASE;
    int32_t name = Code_Variable_FindOrAddSlot(nullptr, "name") - VARIABLE_ID_USER_BASE;
    g_GlobalObject = ZyObjectBase::Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    GC_AddRoot(g_GlobalObject);
    Run_InitState();
    int32_t ship = Object_Add("obj_ship");
    int32_t rock = Object_Add("obj_rock");
    Object_LinkAll();
    Object_BuildEventLists();
    Room_Add();
    Room_Add();
    static uint32_t order[] = {2, 0, 1};
    GameReader reader;
    GameReader_Init(&reader, reinterpret_cast<uint8_t*>(order), sizeof order);
    GameReader_SetChunk(&reader, ChunkId("GEN8"), 0, sizeof order);
    Room_LoadOrder(&reader, 0);
    Room_Data(0)->m_persistent = true;
    g_LastInstanceId = 100000;
    Run_StartGame();
    Run_InstanceCreate(ship, 5, 6);
    SwitchRoom(1);
    CInstance* s = Run_InstanceCreate(ship, 100, 200);
    RValue* health = Object_ValueForId(s, VARIABLE_ID_USER_BASE + hp);
    health->kind = VALUE_REAL;
    health->real = 7;
    RValue_InitString(Object_ValueForId(s, VARIABLE_ID_USER_BASE + name), "kite");
    s->SetPathPosition(0.5f);
    Instance_DeactivateTarget(nullptr, nullptr, Run_InstanceCreate(rock, 30, 9)->i_id);
    UpdateActiveLists();
    g_RunCommand.score = 42;
    RValue* global = Object_ValueForId(g_GlobalObject, VARIABLE_ID_USER_BASE);
    global->kind = VALUE_REAL;
    global->real = 2.5;
}

// The running game's save as bytes in a new memory-manager-free vector-like pair; false when it failed.
template <typename Out>
inline bool SaveLoad_Save(Out* out)
{
    int32_t index = Buffer_New(1024, BUFFER_GROW, 1);
    bool ok = Run_SaveGame(index);
    IBuffer* b = Buffer_Get(index);
    if (ok)
        out->assign(reinterpret_cast<const char*>(b->m_data), size_t(b->m_position));
    Buffer_Free(index);
    return ok;
}
