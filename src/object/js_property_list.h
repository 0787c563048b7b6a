// Property lists: (name, value) pairs kept in visiting order, as the Object functions collect them.
#pragma once
#include <cstdint>

#include "core/rvalue.h"

struct PropertyNode {
    RValue name;
    RValue value;
    PropertyNode* next;
};

struct PropertyList {
    PropertyNode* head;
    PropertyNode* tail;
    int32_t count;
};

// Appends a node holding the two values as they are (the list owns them from here).
void PropertyList_Append(PropertyList* list, const RValue* name, const RValue* value);
// Frees every node by the mode, then clears the header: 0 frees nothing; 1 and 3 release both
// values and free the node; 2 frees the node without touching its values.
void PropertyList_Free(PropertyList* list, int mode);
// Releases both values of the node; each becomes undefined.
void PropertyNode_Release(PropertyNode* node);
