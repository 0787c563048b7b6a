// Property objects: a getter and a setter standing in for a plain value.
#pragma once

#include "core/object_base.h"

// Slots of a property object; each holds a ptr value.
enum PropertyObjectSlot : int32_t {
    PROPERTY_SLOT_TARGET = 0,
    PROPERTY_SLOT_GETTER = 1,
    PROPERTY_SLOT_SETTER = 2,
};

// A new kind-4 object bound to `target` (may be null); either accessor may be null.
ZyObjectBase* Property_Create(ZyObjectBase* target, ZyAccessorFunction getter, ZyAccessorFunction setter);
