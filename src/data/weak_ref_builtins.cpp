// weak_ref_create, weak_ref_alive and weak_ref_any_alive over CWeakRef.
#include "core/builtin_record.h"
#include "core/object_model.h"
#include "data/builtin_result.h"
#include "data/math_builtins.h"
#include "script/runtime_error.h"

// Creates weak references to objects and tells scripts whether the targets still live. The two
// queries recognise a weak reference through WeakRefBuiltin_Of, which gives null for other values,
// and then take a non-null m_target as alive. Wrong argument counts and unusable arguments to the
// create call raise an error. A query that finds something other than a weak reference, or an
// empty range, leaves the result as it came in.
static const CWeakRef* WeakRefBuiltin_Of(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || !value->obj || value->obj->m_objectKind != OBJECT_KIND_WEAKREF)
        return nullptr;
    return static_cast<const CWeakRef*>(value->obj);
}

void F_WeakRefCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 1) {
        RaiseError("incorrect number of arguments to weak_ref_create");
        return;
    }
    if (RValue_Kind(&args[0]) != VALUE_OBJECT || !args[0].obj) {
        RaiseError("invalid argument passed to weak_ref_create");
        return;
    }
    ZyObjectBase* target = args[0].obj;
    CWeakRef* weak = new CWeakRef();
    CWeakRef::SetTarget(weak, target);
    // The link is made in both directions: the weak reference knows its target and the target
    // knows the weak reference.
    target->AddWeakRef(weak);
    RValue_Release(&result);
    result.obj = weak;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

void F_WeakRefAlive(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 1) {
        RaiseError("incorrect number of arguments to weak_ref_alive");
        return;
    }
    if (const CWeakRef* weak = WeakRefBuiltin_Of(&args[0]))
        MathResult_Bool(result, weak->m_target != nullptr);
}

// Undefined as soon as any element of the range is no weak reference; else whether one target lives.
void F_WeakRefAnyAlive(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1 || argc > 3) {
        RaiseError("incorrect number of arguments to weak_ref_any_alive");
        return;
    }
    if (RValue_Kind(&args[0]) != VALUE_ARRAY) {
        RaiseError("first argument to weak_ref_any_alive is not an array");
        return;
    }
    const RefDynamicArrayOfRValue* array = args[0].arr;
    if (!array || !array->m_items) {
        RaiseError("array passed to weak_ref_any_alive is invalid");
        return;
    }
    int64_t length = array->m_length;
    // Held in 64 bits so that adding two large 32-bit arguments cannot overflow.
    int64_t start = argc > 1 ? ZyGetInt32(args, 1) : 0;
    int64_t count = argc > 2 ? ZyGetInt32(args, 2) : length;
    // Taken before start is clamped, so a negative start uses up part of the count: start -2 with
    // count 5 gives end 3 and covers elements 0 to 2.
    int64_t end = start + count;
    if (start < 0)
        start = 0;
    if (end > length)
        end = length;
    if (start >= length || start >= end)
        return;
    bool anyAlive = false;
    // The loop runs on after a living target is found, since a later element that is no weak
    // reference still withholds the answer.
    bool allWeak = true;
    for (int64_t i = start; i < end; i++) {
        const CWeakRef* weak = WeakRefBuiltin_Of(&array->m_items[i]);
        if (!weak)
            allWeak = false;
        else if (weak->m_target)
            anyAlive = true;
    }
    if (allWeak)
        MathResult_Bool(result, anyAlive);
}
