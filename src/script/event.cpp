// Event handlers: loading and freeing the code unit of each.
#include "script/event.h"

#include "format/game_reader.h"
#include "script/code_unit.h"

// Manages the code unit an event handler owns. Event_Init must run before Event_Load, which
// succeeds without touching the pointer when the list is empty or its first action offset is 0;
// Event_Free then deletes whatever the pointer holds.
void Event_Init(CEvent* event)
{
    event->code = nullptr;
}

bool Event_Compile(uintptr_t action)
{
    (void)action;
    return true;
}

bool Event_Load(CEvent* event, GameReader* reader, int64_t listOffset)
{
    uint32_t count, action, codeId;
    if (!GameReader_U32(reader, listOffset, &count))
        return false;
    if (count == 0)
        return true;
    if (!GameReader_U32(reader, listOffset + 4, &action))
        return false;
    if (action == 0)
        return true;
    if (!GameReader_U32(reader, int64_t(action) + 32, &codeId))
        return false;
    event->code = new CCode(static_cast<int32_t>(codeId), 0);
    return true;
}

void Event_Free(CEvent* event)
{
    delete event->code;
    // With the pointer null, a repeated free does nothing.
    event->code = nullptr;
}
