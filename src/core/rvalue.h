// The script value RValue: its layout, kinds, and the release, copy and assign rules.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/array.h"
#include "core/gc.h"
#include "core/string_record.h"

class ZyObjectBase;

enum RValueKind : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_UNSET = 0xFFFFFF,
};

// Containers may mark the high bits of the kind word; every kind test masks them away.
constexpr uint32_t RVALUE_KIND_MASK = 0xFFFFFF;
// On a ptr value: the value owns the pointed-to COwnedObject and deletes it on release.
constexpr uint32_t RVALUE_FLAG_OWNED = 0x8;

struct RValue {
    union {
        double real;
        int32_t v32;
        int64_t v64;
        void* ptr;
        RefString* str;
        RefDynamicArrayOfRValue* arr;
        ZyObjectBase* obj;
    };
    uint32_t flags;
    uint32_t kind;
};

// Compiled game code shares this layout.
static_assert(sizeof(RValue) == 16);
static_assert(offsetof(RValue, v64) == 0);
static_assert(offsetof(RValue, flags) == 8);
static_assert(offsetof(RValue, kind) == 12);

inline RValue* RefDynamicArrayOfRValue::ElementAt(RefDynamicArrayOfRValue* array, int32_t index)
{
    return array->m_items + index;
}

// Base of the objects a ptr value may own (flag bit 3): release deletes them through this destructor.
class COwnedObject {
public:
    virtual ~COwnedObject() = default;
};

inline uint32_t RValue_Kind(const RValue* v)
{
    return v->kind & RVALUE_KIND_MASK;
}

const char* RValue_KindName(const RValue* v);

// Kinds 1 to 4 are the only ones whose release does anything.
inline bool RValue_KindHasRelease(uint32_t kind)
{
    return ((kind - 1) & 0xFFFFFC) == 0;
}

void RValue_ReleaseOwnedPtr(RValue* v);

inline void RValue_ReleaseContent(RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_STRING:
        if (v->str)
            RefString_Release(v->str);
        break;
    case VALUE_ARRAY:
        if (v->arr) {
            RefDynamicArrayOfRValue::DecRef(v->arr);
            RefDynamicArrayOfRValue::SetOwnerIfNone(v->arr);
        }
        break;
    case VALUE_PTR:
        if (v->flags & RVALUE_FLAG_OWNED)
            RValue_ReleaseOwnedPtr(v);
        break;
    default:
        break;
    }
}

inline void RValue_Release(RValue* v)
{
    if (RValue_KindHasRelease(v->kind))
        RValue_ReleaseContent(v);
    v->v64 = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}

// Kinds whose whole 8-byte payload is copied.
constexpr uint32_t RVALUE_PAYLOAD_KINDS = (1u << VALUE_REAL) | (1u << VALUE_PTR) | (1u << VALUE_UNDEFINED)
                                          | (1u << VALUE_INT64) | (1u << VALUE_BOOL) | (1u << VALUE_ITERATOR);

// Fills dst, whose old content is not released, with a copy of src.
inline void RValue_InitCopy(RValue* dst, const RValue* src)
{
    // Numbers first: the commonest kind, with the container bits clear.
    if (src->kind == VALUE_REAL) {
        *dst = *src;
        return;
    }
    uint32_t kind = RValue_Kind(src);
    if (kind < 32 && (RVALUE_PAYLOAD_KINDS & (1u << kind))) {
        *dst = *src;
        return;
    }
    dst->kind = src->kind;
    dst->flags = src->flags;
    switch (kind) {
    case VALUE_INT32:
        std::memcpy(dst, src, 4); // the destination's high 4 bytes are not part of the value
        break;
    case VALUE_STRING:
        dst->str = src->str;
        if (dst->str)
            RefString_AddRef(dst->str);
        break;
    case VALUE_ARRAY:
        dst->arr = src->arr;
        if (dst->arr) {
            RefDynamicArrayOfRValue::IncRef(dst->arr);
            RefDynamicArrayOfRValue::SetOwnerIfNone(dst->arr);
            GC_WriteBarrier(GC_ContextTop(), dst->arr);
        }
        break;
    case VALUE_OBJECT:
        dst->obj = src->obj;
        if (dst->obj)
            GC_WriteBarrier(GC_ContextTop(), dst->obj);
        break;
    default: // vec3, vec4, vec44, accessor, null: no payload
        break;
    }
}

void RValue_Assign(RValue* target, const RValue* source);

inline void RValue_AssignFrom(RValue* target, const RValue* source)
{
    RValue_Assign(target, source);
}

// Makes value a 64-bit integer holding n without releasing what it held.
void RValue_InitInt64(RValue* value, int64_t n);
