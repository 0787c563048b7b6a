// Rooms made and ended as the run loop makes them, with the collector's root container in place, so
// that instances the rooms drop are freed by a collection at the end.
#pragma once
#include "room/room_operations.h"
#include "support/room_fixture.h"

#include <algorithm>

#include "core/gc.h"
#include "core/run_state.h"
#include "instance/carry_list.h"
#include "room/layer_manager.h"

class RunningRoomTest : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        g_GCNewObjectGeneration = 4;
        m_container = new GCObjectContainer(0);
        g_GCNewObjectGeneration = 0;
        g_GCRootContainer = m_container;
        g_GCGenerations[4].AddToSet(m_container);
        CLayerManager::InitPools();
        m_object = Object_Add("thing");
        g_RunRoom = nullptr;
    }
    void TearDown() override
    {
        for (CRoom* room : m_rooms)
            Room_Delete(room);
        CarryList_Free();
        g_RunRoom = &m_room;
        Room_ClearActiveInstances(&m_room);
        Room_ClearDeactivatedInstances(&m_room);
        // A layer script read back made the one instance layer scripts run with: it is the game's, not a case's.
        CLayerManager::DropLayerScriptInstance();
        // Every dropped instance goes with the collector, not by hand.
        GC_CollectAll();
        RoomFixture::TearDown();
        GameData_NewFormat = false;
        g_GCRootContainer = nullptr;
        for (GCGeneration& g : g_GCGenerations)
            g.Reset();
    }
    CRoom* NewRoom()
    {
        m_rooms.push_back(new CRoom());
        return m_rooms.back();
    }
    // The running room, made from the definition as room start makes it.
    CRoom* Start(CRoom* definition)
    {
        CRoom* room = NewRoom();
        g_RunRoom = room;
        Room_CopyFrom(room, definition, false, true);
        CLayerManager::BuildRoom(room);
        return room;
    }
    void End(CRoom* room)
    {
        m_rooms.erase(std::find(m_rooms.begin(), m_rooms.end(), room));
        Room_Delete(room);
    }
    GCObjectContainer* m_container = nullptr;
    std::vector<CRoom*> m_rooms;
    int32_t m_object = 0;
};
