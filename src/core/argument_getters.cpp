// Typed argument getters of builtins.
#include "core/builtin_record.h"

#include <cstring>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"

// Converts one argument of a builtin to the C type the caller wants, switching on the kind of the
// value. Getter_NumberOf is the common numeric path, and getters with stricter range or precision
// needs handle integer kinds themselves. An unsuitable kind goes to RaiseError with the name from
// g_CurrentBuiltin and an argument number counted from 1. The value returned after that call is
// only a fallback, so g_CurrentBuiltin should be set before a builtin reads its arguments.
const BuiltinFunctionRecord* g_CurrentBuiltin;

static const char* Getter_BuiltinName()
{
    return g_CurrentBuiltin ? g_CurrentBuiltin->name : "";
}

// "%s argument %d incorrect type (%s) expecting a <what>"
static void Getter_TypeError(const RValue* arg, int index, const char* what)
{
    RaiseError("%s argument %d incorrect type (%s) expecting a %s", Getter_BuiltinName(), index + 1,
               RValue_KindName(arg), what);
}

// Looks at the first character only: "5abc" passes, while "-5", ".5" and " 5" do not. Null and
// empty text fail.
static bool Getter_DigitFirst(const RValue* arg)
{
    const char* text = arg->str ? arg->str->text : nullptr;
    return text && text[0] >= '0' && text[0] <= '9';
}

// Only called once Getter_DigitFirst (or a digit after a minus) has vouched for the text.
static double Getter_TextNumber(const RValue* arg)
{
    return NumberConvert_TextToNumber(arg->str->text);
}

// A number-like argument as a double: the shared path of the real and float getters.
static bool Getter_NumberOf(const RValue* arg, bool minusDigitAllowed, double* out)
{
    switch (RValue_Kind(arg)) {
    case VALUE_REAL:
    case VALUE_BOOL: *out = arg->real; return true;
    case VALUE_INT32: *out = arg->v32; return true;
    // Integers beyond 2 to the power 53 may lose their low bits here.
    case VALUE_INT64: *out = static_cast<double>(arg->v64); return true;
    case VALUE_OBJECT: *out = NumberConvert_ValueToNumber(arg); return true;
    case VALUE_STRING: {
        const char* text = arg->str ? arg->str->text : nullptr;
        // With the flag set, as ZyGetFloat does, "-5" is accepted, while ZyGetReal reports it as a
        // type error. "-.5" fails in both, because a digit must follow the minus.
        bool minusDigit = minusDigitAllowed && text && text[0] == '-' && text[1] >= '0' && text[1] <= '9';
        if (!Getter_DigitFirst(arg) && !minusDigit)
            return false;
        *out = Getter_TextNumber(arg);
        return true;
    }
    // Undefined values and pointers end up here, and the caller raises the type error.
    default: return false;
    }
}

double ZyGetReal(const RValue* args, int index)
{
    const RValue* arg = &args[index];
    double x;
    if (Getter_NumberOf(arg, false, &x))
        return x;
    Getter_TypeError(arg, index, "Number (ZyGR)");
    return 0.0;
}

float ZyGetFloat(const RValue* args, int index)
{
    const RValue* arg = &args[index];
    double x;
    if (Getter_NumberOf(arg, true, &x))
        return static_cast<float>(x);
    Getter_TypeError(arg, index, "Number (ZyGF)");
    return 0.0f;
}

int32_t ZyGetInt32(const RValue* args, int index)
{
    const RValue* arg = &args[index];
    double x;
    switch (RValue_Kind(arg)) {
    case VALUE_REAL:
    case VALUE_BOOL: return Int64_Low32(Number_TruncInt64(arg->real));
    case VALUE_INT32: return arg->v32;
    // Keeps the low 32 bits instead of clamping, so 4294967298 becomes 2.
    case VALUE_INT64: return Int64_Low32(arg->v64);
    case VALUE_STRING:
        if (!Getter_DigitFirst(arg))
            break;
        x = Getter_TextNumber(arg);
        // Only NaN differs from itself, so this catches text that starts with a digit but gives no
        // usable number.
        if (x != x)
            RaiseError("%s argument %d unable to convert to integer from provided string (%s), result is nan",
                       Getter_BuiltinName(), index + 1, arg->str->text);
        return Int64_Low32(Number_TruncInt64(x));
    case VALUE_OBJECT:
        x = NumberConvert_ValueToNumber(arg);
        if (x != x)
            RaiseError("%s argument %d unable to convert to integer, result is nan", Getter_BuiltinName(), index + 1);
        return Int64_Low32(Number_TruncInt64(x));
    default: break;
    }
    // Reached by kinds without a case and by strings that do not start with a digit.
    Getter_TypeError(arg, index, "Number (ZyGI32)");
    return 0;
}

static uint32_t Getter_Uint32Of(double x)
{
    // Negative numbers go through a signed 32-bit integer, so -1 becomes 4294967295. The rest go
    // through 64 bits, because 3000000000 would not fit into a signed 32-bit integer. NaN fails
    // this test and takes the second way.
    if (x < 0)
        return static_cast<uint32_t>(Number_TruncInt32(x));
    return static_cast<uint32_t>(static_cast<uint64_t>(Number_TruncInt64(x)));
}

uint32_t ZyGetUint32(const RValue* args, int index)
{
    const RValue* arg = &args[index];
    switch (RValue_Kind(arg)) {
    case VALUE_INT32: return static_cast<uint32_t>(arg->v32);
    // Wraps to the low 32 bits: 4294967301 gives 5.
    case VALUE_INT64: return static_cast<uint32_t>(static_cast<uint64_t>(arg->v64));
    default: {
        double x;
        if (Getter_NumberOf(arg, false, &x))
            return Getter_Uint32Of(x);
        Getter_TypeError(arg, index, "Number (ZyGU32)");
        return 0;
    }
    }
}

int64_t ZyGetInt64(const RValue* args, int index)
{
    const RValue* arg = &args[index];
    switch (RValue_Kind(arg)) {
    case VALUE_INT32: return arg->v32;
    // Returned without passing through a double, so 9007199254740993 stays exact.
    case VALUE_INT64: return arg->v64;
    default: {
        double x;
        if (Getter_NumberOf(arg, false, &x))
            return Number_TruncInt64(x);
        Getter_TypeError(arg, index, "Number");
        return 0;
    }
    }
}

bool ZyGetBool(const RValue* args, int index)
{
    const RValue* arg = &args[index];
    switch (RValue_Kind(arg)) {
    // The threshold depends on the kind: a real must exceed 0.5, so 0.5 itself is false, and
    // integers must be positive, so -1 is false. A boolean is true for any non-zero value.
    case VALUE_REAL: return arg->real > 0.5;
    case VALUE_BOOL: return arg->real != 0.0;
    case VALUE_INT32: return arg->v32 > 0;
    case VALUE_INT64: return arg->v64 > 0;
    case VALUE_OBJECT: return arg->obj != nullptr;
    case VALUE_UNDEFINED: return false;
    // Strings have no case, so even "1" raises the type error here.
    default:
        Getter_TypeError(arg, index, "Boolean (ZyGB)");
        return false;
    }
}

int64_t ZyGetPtrOrInt(const RValue* args, int index)
{
    const RValue* arg = &args[index];
    switch (RValue_Kind(arg)) {
    case VALUE_REAL: return Number_TruncInt64(arg->real);
    case VALUE_INT32: return arg->v32;
    case VALUE_INT64: return arg->v64;
    // A pointer is passed on as its address. Booleans and strings are rejected by this getter, and
    // the fallback of -1 cannot be told from a real argument of -1.
    case VALUE_PTR: return static_cast<int64_t>(reinterpret_cast<intptr_t>(arg->ptr));
    default:
        Getter_TypeError(arg, index, "Number or Pointer");
        return -1;
    }
}

void* ZyGetPtr(const RValue* args, int index)
{
    const RValue* arg = &args[index];
    // Numbers are not converted to pointers, not even 0.
    if (RValue_Kind(arg) == VALUE_PTR)
        return arg->ptr;
    Getter_TypeError(arg, index, "Pointer");
    return nullptr;
}

const char* ZyGetString(const RValue* args, int index)
{
    const RValue* arg = &args[index];
    switch (RValue_Kind(arg)) {
    // Returns the argument's own text, not a copy, so it is valid only while that string lives. A
    // missing string or text reads as empty.
    case VALUE_STRING: return arg->str && arg->str->text ? arg->str->text : "";
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_OBJECT: {
        int32_t capacity;
        char* base = RValue_ToNewText(arg, 16, &capacity);
        // The converted text moves to scratch memory and its own block is freed below, so callers
        // must not free the result, whichever case produced it.
        char* text = ZyScratch_Alloc(static_cast<size_t>(capacity));
        std::memcpy(text, base, std::strlen(base) + 1);
        MemoryManager::Free(base);
        return text;
    }
    default:
        Getter_TypeError(arg, index, "String (ZyGS)");
        return "";
    }
}
