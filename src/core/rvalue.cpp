// Value kind names and the out-of-line parts of release and assignment.
#include "core/rvalue.h"

#include "core/function_object.h"

static const char* const s_kindNames[] = {
    "number", "string", "array", "ptr", "vec3", "undefined", "struct", "int32",
    "vec4", "vec44", "int64", "accessor", "null", "bool", "iterator",
};

const char* RValue_KindName(const RValue* v)
{
    uint32_t kind = RValue_Kind(v);
    if (kind == VALUE_OBJECT)
        return v->obj && JS_IsFunctionObject(v->obj) ? "method" : "struct";
    if (kind < sizeof(s_kindNames) / sizeof(s_kindNames[0]))
        return s_kindNames[kind];
    return "unknown";
}

void RValue_ReleaseOwnedPtr(RValue* v)
{
    COwnedObject* object = static_cast<COwnedObject*>(v->ptr);
    v->ptr = nullptr;
    delete object;
}

void RValue_Assign(RValue* target, const RValue* source)
{
    if (target == source)
        return;
    // Work from a bitwise copy: releasing the target may end whatever the source lives in.
    RValue copy = *source;
    uint32_t kind = RValue_Kind(&copy);
    // Hold the source's array or string across the release, in case the target holds the same one
    // (the source may be a count-less copy, such as a builtin argument).
    if (kind == VALUE_ARRAY && copy.arr)
        RefDynamicArrayOfRValue::IncRef(copy.arr);
    else if (kind == VALUE_STRING && copy.str)
        RefString_AddRef(copy.str);
    if (RValue_KindHasRelease(target->kind))
        RValue_ReleaseContent(target);
    RValue_InitCopy(target, &copy);
    if (kind == VALUE_ARRAY && copy.arr)
        RefDynamicArrayOfRValue::DecRef(copy.arr);
    else if (kind == VALUE_STRING && copy.str)
        RefString_Release(copy.str);
}

void RValue_InitInt64(RValue* value, int64_t n)
{
    value->v64 = n;
    value->flags = 0;
    value->kind = VALUE_INT64;
}
