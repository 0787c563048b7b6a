// A room with one instance whose asynchronous "other" handlers (60-75) record the event number,
// async_load and a copy of async_load's map; the request list is emptied around every case.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "data/async_post.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "instance/event_lists.h"
#include "instance/object_table.h"
#include "net/net_setup.h"
#include "runner/async_pass.h"
#include "script/event.h"
#include "support/room_fixture.h"

using MapEntries = std::map<std::string, std::string>;

// Every entry of the map, values as text ("%g" for numbers); empty for a missing map.
inline MapEntries Map_Entries(int32_t handle)
{
    MapEntries entries;
    CDS_Map* map = DsMap_Get(handle);
    if (!map)
        return entries;
    for (DsMapEntry* entry = map->FindFirst(); entry; entry = map->WalkNext(entry)) {
        auto text = [](const RValue& value) {
            if (RValue_Kind(&value) == VALUE_STRING)
                return std::string(value.str && value.str->text ? value.str->text : "");
            char number[64];
            snprintf(number, sizeof number, "%g", value.real);
            return std::string(number);
        };
        entries[text(entry->key)] = text(entry->value);
    }
    return entries;
}

struct SeenEvent {
    int32_t number;
    int32_t asyncLoad;
    MapEntries entries;
};

class AsyncFixture : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        s_seen.clear();
        s_during = nullptr;
        m_object = Object_Add("obj_async");
        for (int32_t number = 60; number <= 76; number++)
            AddEvent(m_object, EVENT_OTHER, number, 0, {m_object});
        Object_BuildEventLists();
        SetBody(0, [](CInstance*, CInstance*) {
            s_seen.push_back(SeenEvent{g_EventNumber, g_AsyncLoadMap, Map_Entries(g_AsyncLoadMap)});
            if (s_during)
                s_during();
        });
        m_instance = Add(m_object);
        g_AsyncLoadMap = -1;
    }
    void TearDown() override
    {
        AsyncQueue_FreeAll();
        DS_FreeAll();
        Object_FreeEventLists();
        RoomFixture::TearDown();
        s_during = nullptr;
    }

    // Runs passes until done() holds. The bound counts passes, each followed by a 0.5 ms pause, so it is
    // at least the given time and a busy machine, whose passes come slower, gets longer.
    static bool PumpUntil(const std::function<bool()>& done, double seconds = 20.0)
    {
        for (long pass = 0; pass < long(seconds * 2000); pass++) {
            if (done())
                return true;
            Async_ProcessRequests();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    }

    static inline std::vector<SeenEvent> s_seen;
    // Runs inside each handler, after the event is recorded.
    static inline std::function<void()> s_during;
    int32_t m_object = -1;
    CInstance* m_instance = nullptr;
};
