// The sequence manager's instance table and the rooms' sequence lists.
#include "anim/sequence_manager.h"

#include <cstring>

#include "core/memory_manager.h"
#include "room/layer_manager.h"
#include "room/room.h"

static CSequenceInstance* s_instances[SEQUENCE_INSTANCE_LIMIT];

// least real: answers from the "SEQN" table once sequences are read.
bool Sequence_Exists(int32_t index)
{
    return index >= 0;
}

// least real: the table grows without a limit, and the instance plays its sequence's tracks.
CSequenceInstance* SequenceManager_NewInstance()
{
    for (int32_t i = 0; i < SEQUENCE_INSTANCE_LIMIT; i++) {
        if (s_instances[i])
            continue;
        auto* instance =
            static_cast<CSequenceInstance*>(MemoryManager::Alloc(sizeof(CSequenceInstance), __FILE__, __LINE__, true));
        *instance = CSequenceInstance{i, -1, 0.0f, 1.0f, 0};
        s_instances[i] = instance;
        return instance;
    }
    return nullptr;
}

CSequenceInstance* SequenceManager_GetInstance(int32_t index)
{
    return index >= 0 && index < SEQUENCE_INSTANCE_LIMIT ? s_instances[index] : nullptr;
}

// least real: runs the sequence's event script for the event.
void SequenceManager_PerformInstanceEvent(CSequenceInstance* instance, int32_t event)
{
    if (instance && event >= 0 && event < 32)
        instance->performedEvents |= 1u << event;
}

void SequenceManager_DestroyInstance(CSequenceInstance* instance)
{
    if (!instance || s_instances[instance->index] != instance)
        return;
    s_instances[instance->index] = nullptr;
    MemoryManager::Free(instance);
}

void SequenceManager_DestroyAll()
{
    for (CSequenceInstance*& instance : s_instances) {
        MemoryManager::Free(instance);
        instance = nullptr;
    }
}

void SequenceManager_AddRoomSequences(CRoom* room, const int32_t* indices, int32_t count)
{
    if (!room)
        return;
    for (int32_t i = 0; i < count; i++) {
        int32_t index;
        std::memcpy(&index, indices + i, 4);
        if (!Sequence_Exists(index))
            continue;
        CLayer* layer = CLayerManager::GetLayerFromName(room, "Sequence");
        if (!layer)
            layer = CLayerManager::AddLayer(room, 0, "Sequence");
        CLayerSequenceElement* element = CLayerManager::NewSequenceElement();
        element->sequenceIndex = index;
        CLayerManager::AddElement(room, layer, element, false);
    }
}
