// The conversion instruction: the top item from the word's first type to its second.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "object/js_convert.h"
#include "script/runtime_error.h"
#include "vm/vm_handlers.h"
#include "vm/vm_opcodes.h"
#include "vm/vm_operand.h"
#include "vm/vm_stack.h"

namespace {

// The working source after a variable's kind was read: a type letter, or TYPE_VARIABLE for the getters.
struct Source {
    // Tells which field below is valid. For a variable it is replaced by the type matching the
    // value's kind, except for strings.
    uint32_t type;
    double d;
    // Holds ints, longs and bools, and also the address of an object held in a variable.
    int64_t l;
    // Borrowed from the stack item, so it is valid until DoConv releases that item.
    const char* text;
};

// Gives an empty text instead of null, so callers can pass the result straight to the C string
// functions.
const char* TextOf(const RValue* item)
{
    return RValue_Kind(item) == VALUE_STRING && item->str && item->str->text ? item->str->text : "";
}

// Accepts a leading number and ignores what follows, so "12abc" gives 12. The error is raised when
// no number could be read at all.
double ReadReal(const char* text)
{
    char* end = nullptr;
    double d = std::strtod(text, &end);
    if (end == text)
        RaiseError("unable to convert string \"%s\" to float", text);
    return d;
}

// Reads decimal digits up to the first other character: "12.9" gives 12 and "0x10" gives 0. Values
// beyond 64 bits stop at the limits of the type.
int64_t ReadInteger(const char* text)
{
    char* end = nullptr;
    long long n = std::strtoll(text, &end, 10);
    if (end == text)
        RaiseError("unable to convert string \"%s\" to int64", text);
    return n;
}

// A number is tried first and compared with 0.5, so "1" is true and "0.5" is false. Otherwise the
// words true and false are matched without regard to case.
bool ReadBool(const char* text)
{
    char* end = nullptr;
    double d = std::strtod(text, &end);
    if (end != text)
        return d > 0.5;
    if (strcasecmp(text, "true") == 0)
        return true;
    if (strcasecmp(text, "false") != 0)
        RaiseError("unable to convert string \"%s\" to bool", text);
    return false;
}

// Overwrites out without releasing it, so out must not own a value yet.
void SetText(RValue* out, const char* text)
{
    out->str = RefString_Create(text);
    out->flags = 0;
    out->kind = VALUE_STRING;
}

void SetNumberText(RValue* out, const char* format, double d)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, d);
    SetText(out, buffer);
}

// The converted value; item is the source item (read by the getters for a variable source).
void Convert(RValue* out, uint32_t to, const Source& s, const RValue* item)
{
    // DoConv admits types up to TYPE_STRING, so the default branch here is the conversion to a
    // string.
    switch (to) {
    case TYPE_DOUBLE:
    case TYPE_FLOAT: {
        double d = 0;
        switch (s.type) {
        case TYPE_DOUBLE: d = s.d; break;
        case TYPE_FLOAT: d = to == TYPE_DOUBLE ? double(VM_TruncInt32(s.d)) : s.d; break;
        case TYPE_INT:
        case TYPE_LONG: d = double(s.l); break;
        case TYPE_BOOL: d = s.l ? 1.0 : 0.0; break;
        // Of the valid variable values only strings get this far as TYPE_VARIABLE; the others were
        // given a concrete type in DoConv.
        case TYPE_VARIABLE: d = to == TYPE_DOUBLE ? ZyGetReal(item, 0) : double(ZyGetFloat(item, 0)); break;
        default: d = ReadReal(s.text); break;
        }
        // A float result is rounded to single precision though it is stored as a double: 0.1
        // becomes about 0.100000001.
        VM_SetReal(out, to == TYPE_FLOAT ? double(float(d)) : d);
        return;
    }
    case TYPE_INT:
    case TYPE_LONG: {
        int64_t l = 0;
        switch (s.type) {
        case TYPE_DOUBLE:
        case TYPE_FLOAT: l = to == TYPE_INT ? VM_TruncInt32(s.d) : VM_TruncInt64(s.d); break;
        case TYPE_INT:
        case TYPE_LONG: l = s.l; break;
        case TYPE_BOOL: l = s.l != 0; break;
        case TYPE_VARIABLE: l = to == TYPE_INT ? ZyGetInt32(item, 0) : ZyGetInt64(item, 0); break;
        default: l = ReadInteger(s.text); break;
        }
        // A long or a parsed text may not fit 32 bits, so the int result is narrowed explicitly.
        if (to == TYPE_INT)
            VM_SetInt(out, VM_Wrap32(l));
        else
            VM_SetLong(out, l);
        return;
    }
    case TYPE_BOOL: {
        bool b = false;
        switch (s.type) {
        case TYPE_DOUBLE:
        // Reals are true above 0.5, so 0.5 and -3.0 are both false.
        case TYPE_FLOAT: b = s.d > 0.5; break;
        case TYPE_INT:
        // Integers are true above zero, so -1 is false.
        case TYPE_LONG: b = s.l > 0; break;
        case TYPE_BOOL: b = s.l != 0; break;
        case TYPE_VARIABLE:
            // A string in a variable is true only when it is exactly "true"; "TRUE" and "1" give
            // false, unlike a string-typed source, which goes through ReadBool.
            b = RValue_Kind(item) == VALUE_STRING ? std::strcmp(TextOf(item), "true") == 0 : ZyGetBool(item, 0);
            break;
        default: b = ReadBool(s.text); break;
        }
        VM_SetBool(out, b);
        return;
    }
    case TYPE_VARIABLE:
        switch (s.type) {
        case TYPE_DOUBLE:
        case TYPE_FLOAT: VM_SetReal(out, s.d); return;
        // An int enters a variable as a real, so 7 becomes 7.0, while a long keeps its 64-bit
        // form.
        case TYPE_INT: VM_SetReal(out, double(s.l)); return;
        case TYPE_LONG: VM_SetLong(out, s.l); return;
        case TYPE_BOOL: VM_SetBool(out, s.l != 0); return;
        default: RValue_InitCopy(out, item); return; // the string moves to the variable
        }
    default:
        switch (s.type) {
        case TYPE_DOUBLE:
        // The %g format keeps six significant digits, so 1234567.0 becomes "1.23457e+06".
        case TYPE_FLOAT: SetNumberText(out, "%g", s.d); return;
        case TYPE_INT: {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%d", int32_t(s.l));
            SetText(out, buffer);
            return;
        }
        case TYPE_LONG: {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(s.l));
            SetText(out, buffer);
            return;
        }
        case TYPE_BOOL: SetText(out, s.l ? "true" : "false"); return;
        case TYPE_VARIABLE:
            if (RValue_Kind(item) == VALUE_STRING) {
                RValue_InitCopy(out, item);
                return;
            }
            {
                // The new text belongs to this block and is freed once the string has been made
                // from it.
                char* text = RValue_ToNewText(item, 16);
                SetText(out, text);
                MemoryManager::Free(text);
            }
            return;
        default:
            if (RValue_Kind(item) == VALUE_STRING)
                RValue_InitCopy(out, item);
            else
                SetText(out, "");
            return;
        }
    }
}

// Converts by script rules: selector bit 0 asks for a boolean, otherwise the result is a number.
// On failure the item is popped and no result takes its place.
RValue* ScriptConversion(uint32_t selector, uint32_t from, RValue* sp)
{
    if (from == TYPE_VARIABLE && RValue_Kind(sp) == VALUE_UNSET) {
        JS_ThrowReferenceError("could not find lhs variable on conv");
        RValue_Release(sp);
        return sp + 1;
    }
    RValue value;
    VM_ItemValue(&value, sp, from);
    RValue result = {{0}, 0, VALUE_UNDEFINED};
    bool done = true;
    if (selector & 1) {
        VM_SetBool(&result, JS_ToBoolean(&value));
    } else {
        RValue n = {{0}, 0, VALUE_UNDEFINED};
        int code = F_JS_ToNumber(&n, &value, 0);
        // A 64-bit integer result is widened to a real, so values beyond 2^53 can lose their
        // lowest digits.
        if (code == JS_DONE)
            VM_SetReal(&result, RValue_Kind(&n) == VALUE_INT64 ? double(n.v64) : n.real);
        RValue_Release(&n);
        done = code == JS_DONE;
        if (code == JS_FAILED) {
            RValue_Release(&value);
            JS_ThrowTypeError("DoConv - could not convert expr to a number");
            // The value was released before the throw; clearing it makes the release below
            // harmless.
            value = RValue{{0}, 0, VALUE_UNDEFINED};
        }
    }
    RValue_Release(&value);
    RValue_Release(sp);
    if (!done)
        return sp + 1;
    *sp = result;
    return sp;
}

} // namespace

// Reads the top item into a Source, lets Convert build the result and writes it over the item, so
// the stack height stays the same on this path.
RValue* DoConv(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    uint32_t from = VM_FirstType(word), to = VM_SecondType(word);
    if (from > TYPE_STRING || to > TYPE_STRING) {
        VM_Error("DoConv :: Execution Error");
        return sp;
    }
    if (VM_Items(vm, sp) < 1)
        return VM_Malformed(vm, sp);
    // Bits 8 to 11 of the word select the rules. If either of the lowest two is set, the script
    // conversion replaces the typed one.
    uint32_t selector = (word >> 8) & 0xF;
    if (selector & 3)
        return ScriptConversion(selector, from, sp);
    Source s = {from, 0, 0, ""};
    switch (from) {
    case TYPE_DOUBLE:
    // The slot's own kind decides which field is read, because an item typed as real may still
    // hold an int32 or int64.
    case TYPE_FLOAT: s.d = RValue_Kind(sp) == VALUE_INT32 ? sp->v32 : RValue_Kind(sp) == VALUE_INT64 ? double(sp->v64) : sp->real; break;
    case TYPE_INT: s.l = RValue_Kind(sp) == VALUE_INT32 ? sp->v32 : VM_TruncInt32(sp->real); break;
    case TYPE_LONG: s.l = RValue_Kind(sp) == VALUE_INT64 ? sp->v64 : VM_TruncInt64(sp->real); break;
    case TYPE_BOOL: s.l = sp->real != 0.0; break;
    case TYPE_STRING: s.text = TextOf(sp); break;
    default:
        switch (RValue_Kind(sp)) {
        case VALUE_REAL:
        // A bool in a variable is kept as a real and converts like one, so true becomes the text
        // "1", whereas a bool-typed item gives "true".
        case VALUE_BOOL: s.type = TYPE_DOUBLE; s.d = sp->real; break;
        case VALUE_INT32: s.type = TYPE_INT; s.l = sp->v32; break;
        case VALUE_INT64: s.type = TYPE_LONG; s.l = sp->v64; break;
        case VALUE_OBJECT: s.type = TYPE_LONG; s.l = int64_t(reinterpret_cast<intptr_t>(sp->obj)); break;
        case VALUE_STRING: break; // read by the variable's rules
        case VALUE_ARRAY: VM_Error("DoConv :1: illegal array use"); break;
        case VALUE_PTR: VM_Error("DoConv :1: illegal pointer use"); break;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            // Undefined and null convert to a bool and to nothing else.
            if (to == TYPE_BOOL) {
                s.type = TYPE_BOOL;
                s.l = sp->v32 != 0;
            } else {
                VM_Error("DoConv :1: illegal undefined/null use");
            }
            break;
        case VALUE_UNSET: VM_Error("DoConv :1: Could not find variable"); return sp;
        default: VM_Error("DoConv :1: Malformed variable"); break;
        }
        break;
    }
    if (from == TYPE_VARIABLE && to == TYPE_VARIABLE) {
        VM_Error("DoConv :: Execution Error");
        return sp;
    }
    // Built apart from the stack slot, because Convert still reads the item and the text borrowed
    // from it. The item is released afterwards.
    RValue result = {{0}, 0, VALUE_UNDEFINED};
    Convert(&result, to, s, sp);
    RValue_Release(sp);
    *sp = result;
    return sp;
}

// int32 to variable, the conversion prepared code uses most.
RValue* DoConvIntToVariableFast(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)word, (void)operand;
    if (VM_Items(vm, sp) < 1)
        return VM_Malformed(vm, sp);
    // Other kinds are left as they are. An int32 owns nothing, so the slot can be overwritten
    // without a release.
    if (RValue_Kind(sp) == VALUE_INT32)
        VM_SetReal(sp, double(sp->v32));
    return sp;
}
