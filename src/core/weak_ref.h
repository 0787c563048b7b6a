// CWeakRef: a reference that neither keeps its target alive nor is kept alive by it.
#pragma once

#include "core/object_base.h"

class CWeakRef : public ZyObjectBase {
public:
    // Registers with the collector in the generation for new objects; the target starts null.
    CWeakRef();

    // The target clears this field through its weak list when it is freed.
    ZyObjectBase* m_target = nullptr;
};
