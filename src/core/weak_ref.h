// CWeakRef: a reference that neither keeps its target alive nor is kept alive by it.
#pragma once

#include "core/object_base.h"

struct RValue;

class CWeakRef : public ZyObjectBase {
public:
    // A plain struct of class "WeakRef" with its "ref" property; registers with the collector in
    // the generation for new objects; the target starts null.
    CWeakRef();

    // Leaves the old target's weak list when the target changes; joining the new target's list
    // (ZyObjectBase::AddWeakRef) is the caller's step.
    static void SetTarget(CWeakRef* weak, ZyObjectBase* target);

    // The target clears this field through its weak list when it is freed.
    ZyObjectBase* m_target = nullptr;
};

// Getter of "ref" (self is the weak reference): a struct value of the target, a null ptr once the
// target is gone; any index but the no-index value raises.
void WeakRef_GetRef(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
