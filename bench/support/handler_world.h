// One room, one object handling an other-event through an empty compiled function, and one instance
// of it: the world an asynchronous pass delivers into when only the dispatch itself is measured.
#pragma once
#include <cstdint>

#include "instance/event_lists.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "instance/room_entry.h"
#include "room_record/room.h"
#include "script/code_unit.h"
#include "script/event.h"
#include "script/link_record.h"

inline void HandlerWorld_EmptyHandler(CInstance*, CInstance*, RValue&, int, RValue**) {}

// Installs the one-function link record, makes the room current and adds an object whose event (type,
// number) runs that function; the object's index, with the event lists built.
inline int32_t HandlerWorld_AddObject(CompiledCodeLinkRecord* record, GameFunctionEntry* functions, CRoom* room,
                                      CEvent* event, const char* objectName, int32_t eventType, int32_t eventNumber)
{
    record->gameFunctionCount = 1;
    record->gameFunctions = functions;
    LinkRecord_Install(record);
    g_RunRoom = room;
    int32_t object = Object_Add(objectName);
    *event = CEvent{new CCode(0, 0), object};
    Object_Data(object)->SetEvent(eventType, eventNumber, event);
    Object_BuildEventLists();
    return object;
}

struct HandlerWorld {
    GameFunctionEntry functions[1];
    CompiledCodeLinkRecord record{};
    CRoom room;
    CEvent event{nullptr, 0};

    HandlerWorld(const char* functionName, const char* objectName, int32_t otherEvent)
        : functions{{functionName, HandlerWorld_EmptyHandler, nullptr}}
    {
        int32_t object = HandlerWorld_AddObject(&record, functions, &room, &event, objectName, EVENT_OTHER, otherEvent);
        RoomEntry_AddInstance(&room, object, 0, 0);
    }
};
