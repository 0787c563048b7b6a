// Property descriptors: descriptor cells from descriptor objects and back.
#include "object/js_descriptor.h"

#include "core/gc.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "object/js_convert.h"
#include "object/js_get_put.h"
#include "object/js_object.h"

// An absent property reads as unset, while one that holds undefined still counts as present, so a
// descriptor with "get" set to undefined is an accessor descriptor.
static bool Descriptor_Present(const RValue* cell)
{
    return RValue_Kind(cell) != VALUE_UNSET;
}

// Stores the function (or a null pointer for undefined) in the pair's half as an accessor value.
static void Descriptor_SetHalf(ZyObjectBase* pair, int half, const RValue* function)
{
    RValue* cell = &pair->m_slots[half];
    cell->obj = RValue_Kind(function) == VALUE_OBJECT ? function->obj : nullptr;
    cell->flags = 0;
    cell->kind = VALUE_ACCESSOR;
    // The half is written straight into the slot, so the collector has to be told of the new
    // reference here.
    GC_WriteBarrier(pair, cell->obj);
}

// While the fields are read, out's payload holds the value or the accessor pair and out's flags
// gather the attribute bits. A return of 1 from a later check leaves out partly filled, so it
// means something only after a return of 0.
int JS_ToPropertyDescriptor(RValue* out, const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || !value->obj)
        return 1;
    ZyObjectBase* object = value->obj;
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNDEFINED;
    bool hasData = false;
    RValue cell;
    JS_GetProperty(object, &cell, "value");
    if (Descriptor_Present(&cell)) {
        *out = cell;
        // The cell brings along the attributes of the "value" property itself; they are dropped so
        // that only the attributes being described end up in the flags.
        out->flags = 0;
        hasData = true;
    }
    static const struct {
        const char* name;
        uint32_t bit;
    } attributes[] = {{"enumerable", PROPERTY_ENUMERABLE},
                      {"configurable", PROPERTY_CONFIGURABLE},
                      {"writable", PROPERTY_WRITABLE}};
    for (const auto& a : attributes) {
        JS_GetProperty(object, &cell, a.name);
        if (!Descriptor_Present(&cell))
            continue;
        // An absent attribute and a false one both leave the bit clear: value 5 with "writable"
        // true gives a cell of 5 whose only flag is PROPERTY_WRITABLE.
        if (JS_ToBoolean(&cell))
            out->flags |= a.bit;
        // The presence of "writable" makes it a data descriptor even when it is false, so
        // "writable" false beside "get" is refused below.
        if (a.bit == PROPERTY_WRITABLE)
            hasData = true;
    }
    ZyObjectBase* pair = nullptr;
    const char* halves[2] = {"get", "set"};
    for (int half = 0; half < 2; half++) {
        JS_GetProperty(object, &cell, halves[half]);
        if (!Descriptor_Present(&cell))
            continue;
        if (RValue_Kind(&cell) != VALUE_UNDEFINED && !JS_IsCallable(&cell))
            return 1;
        if (hasData)
            return 1;
        // One pair serves both halves and is made at the first one present. No "value" was seen at
        // this point, so out still holds undefined and only its gathered flags need carrying over.
        if (!pair) {
            pair = JS_NewAccessorPair();
            uint32_t flags = out->flags;
            out->obj = pair;
            out->flags = flags;
            out->kind = VALUE_OBJECT;
        }
        Descriptor_SetHalf(pair, half, &cell);
    }
    return 0;
}

// Stores the value under the name through the object's DefineOwn hook, attributes 7, throw clear.
static void Descriptor_Define(ZyObjectBase* object, const char* name, RValue value)
{
    // The parameter is a copy, so the caller's descriptor keeps the flags that are still to be
    // read after "value" is defined.
    value.flags = PROPERTY_ALL;
    JS_DefineOwnProperty(object, name, &value, false);
}

static RValue Descriptor_Bool(bool b)
{
    RValue v;
    v.real = b ? 1.0 : 0.0;
    v.flags = 0;
    v.kind = VALUE_BOOL;
    return v;
}

static RValue Descriptor_Object(ZyObjectBase* object)
{
    RValue v;
    v.obj = object;
    v.flags = 0;
    v.kind = object ? VALUE_OBJECT : VALUE_UNDEFINED;
    if (!object)
        v.v64 = 0;
    return v;
}

void JS_FromPropertyDescriptor(RValue* out, const RValue* descriptor)
{
    if (JS_IsUnsetDescriptor(descriptor) || RValue_Kind(descriptor) == VALUE_UNDEFINED) {
        out->v64 = 0;
        out->flags = 0;
        out->kind = VALUE_UNDEFINED;
        return;
    }
    ZyObjectBase* result = JS_NewPlainObject();
    out->obj = result;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
    GCContextScope keep(result);
    if (JS_IsAccessorDescriptor(descriptor)) {
        ZyObjectBase* pair = descriptor->obj;
        // A half that was never set is unset, and one set from undefined holds a null pointer;
        // both come out as undefined.
        Descriptor_Define(result, "get", Descriptor_Object(pair->m_slots[0].kind == VALUE_UNSET ? nullptr : pair->m_slots[0].obj));
        Descriptor_Define(result, "set", Descriptor_Object(pair->m_slots[1].kind == VALUE_UNSET ? nullptr : pair->m_slots[1].obj));
    } else {
        Descriptor_Define(result, "value", *descriptor);
        Descriptor_Define(result, "writable", Descriptor_Bool(descriptor->flags & PROPERTY_WRITABLE));
    }
    Descriptor_Define(result, "enumerable", Descriptor_Bool(descriptor->flags & PROPERTY_ENUMERABLE));
    Descriptor_Define(result, "configurable", Descriptor_Bool(descriptor->flags & PROPERTY_CONFIGURABLE));
}
