// A game without a game file: objects whose every event is one native handler that logs
// "<step> <self id> <object>:<type>,<number>" and then runs the test's hook for that event, and rooms
// made at run time with a play order.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/run_state.h"
#include "format/game_reader.h"
#include "instance/collision_tree.h"
#include "instance/event_lists.h"
#include "instance/instance.h"
#include "instance/instance_id_map.h"
#include "instance/object.h"
#include "instance/object_table.h"
#include "room/room_setup.h"
#include "room_record/room.h"
#include "room/room_table.h"
#include "runner/pending_instances.h"
#include "runner/room_switch.h"
#include "runner/run_state.h"
#include "script/code_unit.h"
#include "script/event.h"
#include "script/code_tables.h"
#include "script/link_record.h"
#include "script/runtime_error.h"
#include "support/script_values.h"

using EventHook = std::function<void(CInstance* self)>;

class RunLoopFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_log.clear();
        s_hooks.clear();
        m_function = GameFunctionEntry{"logged_event", Handler, nullptr};
        m_record.gameFunctionCount = 1;
        m_record.gameFunctions = &m_function;
        LinkRecord_Install(&m_record);
        g_PendingRoomChange = ROOM_CHANGE_NONE;
        g_RunCommand.stepCount = 0;
        g_RunCommand.drawEventsEnabled = true;
        g_RunCommand.room = -1;
        g_MarkedInstanceCount = 0;
        g_RoomLastInstanceId = 100000;
        g_LastInstanceId = 100000;
        // The older format unless a test asks for the newer: earlier loads may have left it set.
        GameData_NewFormat = false;
    }
    void TearDown() override
    {
        s_hooks.clear();
        Run_EndGame();
        for (CEvent* event : m_events) {
            Event_Free(event);
            delete event;
        }
        PendingInstanceList_Clear(&Run_PendingActivations);
        PendingInstanceList_Clear(&Run_PendingObjectChanges);
        PendingInstanceList_Clear(&Run_PendingDepthChanges);
        TargetList_Clear();
        InstanceIdMap_Clear();
        Object_FreeEventLists();
        Object_FreeAll();
        Room_Free();
        RTree_Free();
        LinkRecord_Install(nullptr);
        g_PendingRoomChange = ROOM_CHANGE_NONE;
        g_ErrorFlag = false;
        g_ErrorCatching = false;
        GameEnd_Free();
    }

    int32_t AddObject(const char* name, int32_t parent = -1)
    {
        int32_t index = Object_Add(name);
        Object_Data(index)->m_parentIndex = parent;
        return index;
    }
    // object handles (type, number); the hook (if any) runs after the log line.
    void On(int32_t object, int32_t type, int32_t number, EventHook hook = nullptr)
    {
        auto* event = new CEvent{new CCode(0, 0), object};
        m_events.push_back(event);
        Object_Data(object)->SetEvent(type, number, event);
        if (hook)
            s_hooks[{object, type, number}] = std::move(hook);
    }
    // Rooms 0 .. count - 1, played in index order.
    void MakeRooms(int32_t count)
    {
        for (int32_t i = 0; i < count; i++)
            Room_Add();
        std::vector<uint32_t> words{uint32_t(count)};
        for (int32_t i = 0; i < count; i++)
            words.push_back(uint32_t(i));
        m_order.assign(words.size() * 4, 0);
        std::memcpy(m_order.data(), words.data(), m_order.size());
        GameReader r;
        GameReader_Init(&r, m_order.data(), static_cast<int64_t>(m_order.size()));
        GameReader_SetChunk(&r, ChunkId("GEN8"), 0, static_cast<int64_t>(m_order.size()));
        ASSERT_TRUE(Room_LoadOrder(&r, 0));
    }
    // Links the objects and builds the event lists, as the start of a game does.
    void Link()
    {
        Object_LinkAll();
        Object_BuildEventLists();
    }

    static std::string Line(int64_t step, int32_t id, int32_t object, int32_t type, int32_t number)
    {
        return std::to_string(step) + " " + std::to_string(id) + " " + std::to_string(object) + ":"
               + std::to_string(type) + "," + std::to_string(number);
    }
    // The log lines of one event (type, number), in order.
    static std::vector<std::string> LinesOf(int32_t type, int32_t number)
    {
        std::vector<std::string> lines;
        std::string tail = ":" + std::to_string(type) + "," + std::to_string(number);
        for (const std::string& line : s_log)
            if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
                lines.push_back(line);
        return lines;
    }

    static inline std::vector<std::string> s_log;
    // The other instance of the event whose hook runs.
    static inline CInstance* s_other;
    static inline std::map<std::tuple<int32_t, int32_t, int32_t>, EventHook> s_hooks;

private:
    static void Handler(CInstance* self, CInstance* other, RValue&, int, RValue**)
    {
        s_other = CInstance_From(other);
        // Code run with the global object (game-end codes) logs as id -1 of object -1.
        CInstance* instance = CInstance_From(self);
        s_log.push_back(Line(g_RunCommand.stepCount, instance ? instance->i_id : -1, instance ? instance->i_objindex : -1,
                             g_EventType, g_EventNumber));
        auto it = s_hooks.find({g_EventObject, g_EventType, g_EventNumber});
        if (instance && it != s_hooks.end())
            it->second(instance);
    }

    CompiledCodeLinkRecord m_record{};
    GameFunctionEntry m_function{};
    std::vector<CEvent*> m_events;
    std::vector<uint8_t> m_order;
};
