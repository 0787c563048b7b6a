// A running room with objects and instances, and a link record whose game functions call back
// into the test: event and with-iteration tests share it.
#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "core/run_state.h"
#include "instance/instance.h"
#include "instance/instance_id_map.h"
#include "instance/object_table.h"
#include "instance/room_entry.h"
#include "room/room_operations.h"
#include "room_record/room.h"
#include "runner/pending_instances.h"
#include "runner/run_state.h"
#include "script/code_unit.h"
#include "script/event.h"
#include "script/link_record.h"
#include "support/scoped_room.h"
#include "support/script_values.h"

using HandlerBody = std::function<void(CInstance* self, CInstance* other)>;

class RoomFixture : public ::testing::Test {
protected:
    static constexpr int HANDLER_COUNT = 4;

    void SetUp() override
    {
        for (int i = 0; i < HANDLER_COUNT; i++) {
            s_bodies[i] = nullptr;
            m_functions[i] = GameFunctionEntry{"qsl_handler", s_trampolines[i], nullptr};
        }
        m_record.gameFunctionCount = HANDLER_COUNT;
        m_record.gameFunctions = m_functions;
        LinkRecord_Install(&m_record);
        g_RunRoom = &m_room;
        g_PendingRoomChange = ROOM_CHANGE_NONE;
    }
    void TearDown() override
    {
        // As a room's end frees them: out of the roots and the collector's sets before they go.
        while (CInstance* instance = m_room.m_active.first) {
            Room_DeleteInstance(&m_room, instance);
            Instance_Delete(instance);
        }
        for (CInstance* instance : m_detached)
            Instance_Delete(instance);
        for (CEvent* event : m_events) {
            Event_Free(event);
            delete event;
        }
        PendingInstanceList_Clear(&Run_PendingActivations);
        PendingInstanceList_Clear(&Run_PendingObjectChanges);
        TargetList_Clear();
        InstanceIdMap_Clear();
        Object_FreeAll();
        LinkRecord_Install(nullptr);
        g_RunRoom = nullptr;
        g_PendingRoomChange = ROOM_CHANGE_NONE;
        g_ErrorFlag = false;
        for (int i = 0; i < HANDLER_COUNT; i++)
            s_bodies[i] = nullptr;
    }

    // Handler n's compiled function runs `body`.
    static void SetBody(int n, HandlerBody body) { s_bodies[n] = std::move(body); }

    // A handler of `owner` for (type, number) running game function n; entered in the maps of the
    // given objects, as inherited handlers are.
    CEvent* AddEvent(int32_t owner, int32_t type, int32_t number, int n, std::initializer_list<int32_t> objects)
    {
        auto* event = new CEvent{new CCode(n, 0), owner};
        m_events.push_back(event);
        for (int32_t object : objects)
            Object_Data(object)->SetEvent(type, number, event);
        return event;
    }

    CInstance* Add(int32_t objectIndex) { return RoomEntry_AddInstance(&m_room, objectIndex, 0, 0); }
    // Takes the instance out of the room and its lists, as destruction does, keeping it allocated (and
    // rooted, so no collection frees it before the fixture does).
    void Detach(CInstance* instance)
    {
        instance->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
        Room_DeleteInstance(&m_room, instance, false);
        m_detached.push_back(instance);
    }

    VariableNamesScope m_names;
    ScopedRoom m_room;
    CompiledCodeLinkRecord m_record{};
    GameFunctionEntry m_functions[HANDLER_COUNT];
    std::vector<CEvent*> m_events;
    std::vector<CInstance*> m_detached;

private:
    template <int N>
    static void Trampoline(CInstance* self, CInstance* other, RValue&, int, RValue**)
    {
        if (s_bodies[N])
            s_bodies[N](self, other);
    }
    static inline HandlerBody s_bodies[HANDLER_COUNT];
    static constexpr CompiledFunction s_trampolines[HANDLER_COUNT] = {Trampoline<0>, Trampoline<1>, Trampoline<2>,
                                                                      Trampoline<3>};
};
