// Script values: the RValue record, its kinds and release, copy and assign rules; array element
// access; conversions and comparison; the operators of compiled code; raising runtime errors.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/array.h"
#include "core/gc.h"
#include "core/string_record.h"

// The script value RValue: its layout, kinds, and the release, copy and assign rules.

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

// Array element access through values: reads, writes with growth and copy-on-write, index errors.

class CInstance;

// The index that means the whole value rather than an element.
constexpr int32_t ARRAY_INDEX_NONE = INT32_MIN;
// Writes past the end grow an array at most to this many elements.
constexpr int32_t ARRAY_MAX_LENGTH = 1 << 26;

// The pending index error that the interpreter and variable reads report later.
struct ArrayIndexError {
    bool pending;
    int32_t index;
    int32_t secondIndex; // always 0 here
    int32_t length;      // 0 when the value was no array
    int32_t last;        // always -1 here
};

extern ArrayIndexError g_ArrayIndexError;
// The object whose variable is being read or written; arrays made on the way are recorded under it.
extern ZyObjectBase* g_pVariableOwner;
// The array whose element RValue_GetArrayElement last handed out by reference; null after a plain read.
extern RefDynamicArrayOfRValue* g_pReferencedElementArray;

RValue* RValue_IndexArraySlow(RValue* value, int32_t i);

// Element i for reading. A failed index raises; when catching lets it go on, the result is a scratch
// value reset to undefined.
inline RValue* RValue_IndexArray(RValue* value, int32_t i)
{
    RefDynamicArrayOfRValue* array = value->arr;
    if ((value->kind & RVALUE_KIND_MASK) == VALUE_ARRAY && array
        && static_cast<uint32_t>(i) < static_cast<uint32_t>(array->m_length)) {
        RefDynamicArrayOfRValue::SetOwnerIfNone(array);
        return &array->m_items[i];
    }
    return RValue_IndexArraySlow(value, i);
}
// Element i for writing: a non-array becomes an array, a shared array is copied, the array grows to i + 1.
// Failures give the scratch value as RValue_IndexArray does.
RValue* RValue_ArrayElementForWrite(RValue* value, int32_t i);
// Element i, or null without an error; an unset value raises.
RValue* RValue_ArrayElementOrNull(RValue* value, int32_t i);
// True when result was filled; false records the index error and leaves the number 0 in result.
bool RValue_GetArrayElement(RValue* result, RValue* value, CInstance* self, int32_t i, bool forWrite, bool grow);
// Stores source at element i of the array that arrayValue holds, growing it; source may be one of its elements.
void RValue_ArraySetAt(RValue* arrayValue, const RValue* source, CInstance* self, int32_t i);
// target[i] = source, or target = source for the no-index value, turning target into an array as needed.
void RValue_AssignAt(RValue* target, const RValue* source, CInstance* self, int32_t i);

// Conversions of single values to native numbers, bools and hash keys, with their own short messages.

struct RValue;

// Truncation toward zero; NaN and values outside the integer's range give its smallest value.
inline int64_t Number_TruncInt64(double x)
{
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
        return INT64_MIN;
    return static_cast<int64_t>(x);
}

inline int32_t Number_TruncInt32(double x)
{
    if (!(x > -2147483649.0 && x < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(x);
}

// The low 32 bits, without an implementation-defined narrowing.
inline int32_t Int64_Low32(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// Each raises on a kind it cannot convert and then gives 0 (false); a null string gives 0 silently.
double RValue_ToReal(const RValue* v);
int32_t RValue_ToInt32(const RValue* v);
int64_t RValue_ToInt64(const RValue* v);
// A string is read as hexadecimal; a struct gives its object's address.
int64_t RValue_ToPtr(const RValue* v);
bool RValue_ToBool(const RValue* v);

// The key of a value in hash tables keyed by values.
uint32_t RValue_ToHash(const RValue* v);

// RValue_Compare: the three-way comparison of script values, and the tolerance the containers use.

// The containers' tolerance for number comparisons; starts at 1e-8; set by DS_SetPrecision (core/support.h).
extern double g_DsPrecision;

// 0 equal, -1 a below b, +1 a above b or unordered, -2 undefined against a number-like value.
// report makes failed text conversions and array misuse raise; unset operands always raise.
// Neither value is modified.
int RValue_Compare(const RValue* a, const RValue* b, bool report, double tolerance);

// The comparison epsilon: numbers whose difference lies within it compare equal.

// 0.00001 at start; math_set_epsilon sets it.
extern double Math_Epsilon;

// Operators of compiled code on values: in-place forms, value forms, and comparisons with an int32.

// In-place forms: v op= w; each returns v. Bad operands leave v unchanged.
RValue* RValue_AddAssignSlow(RValue* v, const RValue* w);
RValue* RValue_SubAssign(RValue* v, const RValue* w);
RValue* RValue_MulAssign(RValue* v, const RValue* w);
RValue* RValue_DivAssign(RValue* v, const RValue* w);
RValue* RValue_ModAssign(RValue* v, const RValue* w);
RValue* RValue_AddAssignInt(RValue* v, int32_t n);
RValue* RValue_AddAssignInt64(RValue* v, int64_t n);
RValue* RValue_AddAssignRealSlow(RValue* v, double x);

// Numbers, the common case, add in line.
inline RValue* RValue_AddAssign(RValue* v, const RValue* w)
{
    if (((v->kind | w->kind) & RVALUE_KIND_MASK) == VALUE_REAL) {
        v->real += w->real;
        return v;
    }
    return RValue_AddAssignSlow(v, w);
}

inline RValue* RValue_AddAssignReal(RValue* v, double x)
{
    if ((v->kind & RVALUE_KIND_MASK) == VALUE_REAL) {
        v->real += x;
        return v;
    }
    return RValue_AddAssignRealSlow(v, x);
}

// Value forms: result holds nothing and receives v op w; v and w are left as they were.
void RValue_Add(RValue* result, const RValue* v, const RValue* w);
void RValue_Sub(RValue* result, const RValue* v, const RValue* w);
void RValue_Mul(RValue* result, const RValue* v, const RValue* w);
void RValue_Div(RValue* result, const RValue* v, const RValue* w);
void RValue_AddInt(RValue* result, const RValue* v, int32_t n);
void RValue_AddInt64(RValue* result, const RValue* v, int64_t n);
void RValue_AddReal(RValue* result, const RValue* v, double x);
void RValue_SubInt(RValue* result, const RValue* v, int32_t n);
void RValue_SubReal(RValue* result, const RValue* v, double x);
void RValue_MulInt(RValue* result, const RValue* v, int32_t n);
void RValue_MulReal(RValue* result, const RValue* v, double x);
void RValue_MulInt64(RValue* result, const RValue* v, int64_t n);
void RValue_DivReal(RValue* result, const RValue* v, double x);
void RValue_ModInt(RValue* result, const RValue* v, int32_t n);
void RValue_IntAdd(RValue* result, int32_t n, const RValue* w);
void RValue_IntMul(RValue* result, int32_t n, const RValue* w);
void RValue_RealSub(RValue* result, double x, const RValue* w);

// Comparisons with an int32 under the comparison epsilon. Equals and NotEquals never raise;
// the ordering forms raise for operands the compare cannot order (an array: "Illegal array use").
bool RValue_EqualsInt(const RValue* v, int32_t n);
bool RValue_NotEqualsInt(const RValue* v, int32_t n);
bool RValue_LessInt(const RValue* v, int32_t n);
bool RValue_LessEqualInt(const RValue* v, int32_t n);
bool RValue_GreaterInt(const RValue* v, int32_t n);
bool RValue_GreaterEqualInt(const RValue* v, int32_t n);

// Strings longer than this are refused by RValue_RepeatString.
constexpr int64_t REPEAT_STRING_MAX_BYTES = 2147483646;
// The longest string an addition or a repeat may make: a string's length is 32 bits, so never above
// REPEAT_STRING_MAX_BYTES; a fuzz harness lowers it so runaway doubling ends in an error, not gigabytes.
extern int64_t g_StringLengthLimit;
// Raises "unable to add strings: result too long" and answers false when la + lb is over the limit.
bool Operators_JoinFits(size_t la, size_t lb);

// count becomes w's text repeated RValue_ToInt32 (count) times; empty for a count of 0 or less or a
// non-string w.
void RValue_RepeatString(RValue* count, const RValue* w);
// Raises "invalid type for <op> lhs=... (type=...), rhs=... (type=...)".
void RValue_ReportBadOperands(const char* op, const RValue* v, const RValue* w);

// Raising a runtime error from a value operation: the entry every floor calls and the thrown value.
// script/ forms the error's text and struct (naming the running event, the stack and the source line).

// The thrown script value; whoever catches it releases the value.
class ZyQSLException {
public:
    RValue value;
};

// printf-style; the message is cut at 1023 characters. Throws unless error catching is on.
void RaiseError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// RaiseError with a finished text, taken literally.
void RaiseErrorText(const char* text);
// The script-object TypeError of the message, thrown; a runtime error of it while script objects are off.
void JSConvert_ThrowTypeError(const char* message);
