// Property lists: (name, value) pairs kept in visiting order, as the Object functions collect them.
#include "object/js_property_list.h"

#include "core/memory_manager.h"

// Keeps pairs in a singly linked list whose tail pointer lets an append keep visiting order
// without a walk, while freeing follows the chain from the head.
void PropertyList_Append(PropertyList* list, const RValue* name, const RValue* value)
{
    auto* node = static_cast<PropertyNode*>(MemoryManager::Alloc(sizeof(PropertyNode), __FILE__, __LINE__, true));
    node->name = *name;
    node->value = *value;
    node->next = nullptr;
    if (list->tail)
        list->tail->next = node;
    else
        list->head = node;
    list->tail = node;
    list->count++;
}

void PropertyNode_Release(PropertyNode* node)
{
    RValue_Release(&node->name);
    RValue_Release(&node->value);
    node->name = RValue{{0}, 0, VALUE_UNDEFINED};
    node->value = RValue{{0}, 0, VALUE_UNDEFINED};
}

void PropertyList_Free(PropertyList* list, int mode)
{
    PropertyNode* node = list->head;
    while (node) {
        // Read first, because the node itself may be freed below.
        PropertyNode* next = node->next;
        if (mode == 1 || mode == 3)
            PropertyNode_Release(node);
        if (mode != 0)
            MemoryManager::Free(node);
        node = next;
    }
    // Mode 0 clears the header too, so its caller must already hold the nodes some other way.
    list->head = list->tail = nullptr;
    list->count = 0;
}
