// One room, one object handling an other-event through an empty compiled function, and one instance
// of it: the world an asynchronous pass delivers into when only the dispatch itself is measured.
#pragma once
#include <cstdint>

#include "instance/event_lists.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "room/room.h"
#include "script/code_unit.h"
#include "script/event.h"
#include "script/link_record.h"

inline void HandlerWorld_EmptyHandler(CInstance*, CInstance*, RValue&, int, RValue**) {}

struct HandlerWorld {
    GameFunctionEntry functions[1];
    CompiledCodeLinkRecord record{};
    CRoom room;
    CEvent event{nullptr, 0};

    HandlerWorld(const char* functionName, const char* objectName, int32_t otherEvent)
        : functions{{functionName, HandlerWorld_EmptyHandler, nullptr}}
    {
        record.gameFunctionCount = 1;
        record.gameFunctions = functions;
        LinkRecord_Install(&record);
        g_RunRoom = &room;
        int32_t object = Object_Add(objectName);
        event = CEvent{new CCode(0, 0), object};
        Object_Data(object)->SetEvent(EVENT_OTHER, otherEvent, &event);
        Object_BuildEventLists();
        room.AddInstance(object, 0, 0);
    }
};
