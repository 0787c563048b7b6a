// Kind tests, typeof and instanceof, and the conversions real, bool, string, int64 and ptr.
#include <cmath>
#include <cstring>

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/builtin_result.h"
#include "data/math_builtins.h"
#include "script/code_variable.h"
#include "script/runtime_error.h"

// Answers script questions about what kind of value an argument holds, and converts values from
// one kind to another. The simple tests compare the kind tag and give 1 or 0 as a real; the richer
// ones also look into the array or object behind it. Conversions hand the work to the value layer
// and then store the outcome in the result slot. Where a conversion might raise a script error
// during a mere test, the error state is saved and put back around it.
static void Type_Result(RValue& result, RValue* args, uint32_t kind)
{
    MathResult_Real(result, RValue_Kind(&args[0]) == kind ? 1.0 : 0.0);
}

void F_IsBool(RValue& result, CInstance*, CInstance*, int, RValue* args) { Type_Result(result, args, VALUE_BOOL); }
void F_IsReal(RValue& result, CInstance*, CInstance*, int, RValue* args) { Type_Result(result, args, VALUE_REAL); }
void F_IsString(RValue& result, CInstance*, CInstance*, int, RValue* args) { Type_Result(result, args, VALUE_STRING); }
void F_IsArray(RValue& result, CInstance*, CInstance*, int, RValue* args) { Type_Result(result, args, VALUE_ARRAY); }
void F_IsUndefined(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Type_Result(result, args, VALUE_UNDEFINED);
}
void F_IsInt32(RValue& result, CInstance*, CInstance*, int, RValue* args) { Type_Result(result, args, VALUE_INT32); }
void F_IsInt64(RValue& result, CInstance*, CInstance*, int, RValue* args) { Type_Result(result, args, VALUE_INT64); }
void F_IsPtr(RValue& result, CInstance*, CInstance*, int, RValue* args) { Type_Result(result, args, VALUE_PTR); }
void F_IsVec3(RValue& result, CInstance*, CInstance*, int, RValue* args) { Type_Result(result, args, VALUE_VEC3); }
void F_IsVec4(RValue& result, CInstance*, CInstance*, int, RValue* args) { Type_Result(result, args, VALUE_VEC4); }

void F_IsNumeric(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    uint32_t kind = RValue_Kind(&args[0]);
    // Wider than F_IsReal, which accepts only the real kind: both integer kinds and booleans count
    // here too.
    bool numeric = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
    MathResult_Real(result, numeric ? 1.0 : 0.0);
}

void F_IsMatrix(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const RValue* v = &args[0];
    bool matrix = RValue_Kind(v) == VALUE_VEC44;
    // An array counts as a matrix when it has exactly 16 elements and each is a real or an
    // integer. One boolean, string or undefined among them makes the answer 0, although
    // F_IsNumeric accepts booleans.
    if (RValue_Kind(v) == VALUE_ARRAY && v->arr && v->arr->m_length == 16) {
        matrix = true;
        for (int32_t i = 0; i < 16; i++) {
            uint32_t kind = RValue_Kind(&v->arr->m_items[i]);
            matrix = matrix && (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64);
        }
    }
    MathResult_Real(result, matrix ? 1.0 : 0.0);
}

void F_IsStruct(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const RValue* v = &args[0];
    // Only objects marked as structs pass. Instances, script references and weak references share
    // the object kind but give 0.
    bool plain = RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->m_objectKind == OBJECT_KIND_STRUCT;
    MathResult_Real(result, plain ? 1.0 : 0.0);
}

void F_IsMethod(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The kind is tested first, so JS_IsCallable is asked about objects only.
    bool method = RValue_Kind(&args[0]) == VALUE_OBJECT && JS_IsCallable(&args[0]);
    MathResult_Real(result, method ? 1.0 : 0.0);
}

// Read with error catching on: text that is no number reads as 0 without an error reaching the script.
static double Type_QuietReal(RValue* args)
{
    // Both globals are saved and restored, not simply cleared: a catch already in progress stays
    // on, and an error flagged earlier is still flagged afterwards.
    bool catching = g_ErrorCatching;
    bool flag = g_ErrorFlag;
    g_ErrorCatching = true;
    double x = ZyGetReal(args, 0);
    g_ErrorCatching = catching;
    g_ErrorFlag = flag;
    return x;
}

bool F_IsNan(const RValue* value)
{
    // ZyGetReal wants a non-const argument array, hence the cast; the value is treated as an array
    // of one.
    return std::isnan(Type_QuietReal(const_cast<RValue*>(value)));
}

void F_IsNanBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, F_IsNan(&args[0]) ? 1.0 : 0.0);
}

void F_IsInfinity(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, std::isinf(Type_QuietReal(args)) ? 1.0 : 0.0);
}

void F_Typeof(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_String(result, RValue_KindName(&args[0]));
}

void F_Instanceof(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Any count other than one raises the error, none at all included, and leaves the result
    // untouched.
    if (argc != 1) {
        RaiseError("too many arguments to instanceof");
        return;
    }
    const RValue* v = &args[0];
    // For a value that is no object nothing is written, so the result stays as the caller set it.
    // Object kinds not listed in the switch end the same way.
    if (RValue_Kind(v) != VALUE_OBJECT || !v->obj)
        return;
    ZyObjectBase* object = v->obj;
    switch (object->m_objectKind) {
    case OBJECT_KIND_INSTANCE: MathResult_String(result, "instance"); return;
    case OBJECT_KIND_TWO_SLOT: MathResult_String(result, "accessor"); return;
    case OBJECT_KIND_SCRIPTREF: MathResult_String(result, "function"); return;
    case OBJECT_KIND_WEAKREF: MathResult_String(result, "weakref"); return;
    case OBJECT_KIND_STRUCT: break;
    default: return;
    }
    // Only structs get this far. One without a class name is either the global object, recognised
    // by its address, or reported as "<unknown>".
    const char* name = object->m_className;
    if (!name) {
        MathResult_String(result, object == g_GlobalObject ? "global" : "<unknown>");
        return;
    }
    // Constructor scripts carry the prefix "qsl_Script_"; anonymous literals a "___struct___" class.
    if (std::strncmp(name, "qsl_Script", 10) == 0)
        name += std::strlen(name) >= 11 ? 11 : std::strlen(name);
    // Tested after the script prefix is gone, so an anonymous struct is recognised with or without
    // it. "qsl_Script_Foo" loses 11 characters and reads "Foo", while "qsl_Script____struct___5"
    // becomes "___struct___5" and gives "struct".
    MathResult_String(result, std::strncmp(name, "___struct___", 12) == 0 ? "struct" : name);
}

void F_Real(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // A value already real is passed straight on; other kinds go through the general conversion.
    if (args[0].kind == VALUE_REAL)
        MathResult_Real(result, args[0].real);
    else
        MathResult_Real(result, RValue_ToReal(&args[0]));
}

void F_Bool(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Bool(result, RValue_ToBool(&args[0]));
}

// The caller owns the returned text and frees it through MemoryManager, as F_StringBuiltin does
// below.
char* F_String(const RValue* value)
{
    return RValue_ToNewText(value, 256);
}

// A string argument can come back as its own record: a shared text is never changed in place. One with
// a NUL inside is cut there, and inside a nested listing it is quoted, so those still take the copy.
static bool String_SharesRecord(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_STRING || !value->str || !value->str->text || g_ValueTextNesting > 0)
        return false;
    // strlen stops at the first NUL while the record keeps its full length. A record of 5 bytes
    // with a NUL third measures 2, so it is not shared.
    return std::strlen(value->str->text) == size_t(value->str->length);
}

void F_StringBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // A number, the usual argument, is written straight into the result's one block.
    if (RValue_Kind(&args[0]) == VALUE_REAL) {
        char number[VALUE_TEXT_NUMBER_SIZE];
        // The formatter returns the number of bytes written, which saves measuring the text again.
        MathResult_StringBytes(result, number, ValueText_FormatNumber(number, args[0].real));
        return;
    }
    if (String_SharesRecord(&args[0])) {
        RValue_SetStringRecord(&result, args[0].str);
        return;
    }
    // The remaining kinds, and strings that cannot be shared, are turned into a temporary text
    // that is copied into the result and then freed.
    char* text = F_String(&args[0]);
    MathResult_StringBytes(result, text, std::strlen(text));
    MemoryManager::Free(text);
}

void F_Int64(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Converted before the release, so the argument is still intact if it occupies the same slot
    // as the result.
    int64_t n = RValue_ToInt64(&args[0]);
    RValue_Release(&result);
    result.v64 = n;
    result.kind = VALUE_INT64;
}

void F_Ptr(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The address is read before the release, as in F_Int64, and stored in the same 64-bit field;
    // only the kind tells the two apart.
    int64_t address = RValue_ToPtr(&args[0]);
    RValue_Release(&result);
    result.v64 = address;
    result.kind = VALUE_PTR;
}

// The assembler entry point is not offered: the text is read and dropped.
void F_ZyAsm(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    MemoryManager::Free(Utf8_Copy(ZyGetString(args, 0)));
}
