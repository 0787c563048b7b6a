// The table of Array.prototype's methods, as the prototype set-up installs them.
#include "object/js_array_methods.h"

#include "core/gc.h"
#include "core/object_model.h"
#include "object/js_call.h"

// The prototype set-up's table of the methods with their "length".
static const struct {
    const char* name;
    ZyBuiltinFunction native;
    // The number scripts see as the function's "length". It limits nothing: splice is listed with
    // 2 and still takes any number of items after those.
    int length;
} s_ArrayMethods[] = {
    {"toString", F_JS_Array_toString, 0},   {"toLocaleString", F_JS_Array_toLocaleString, 0},
    {"concat", F_JS_Array_concat, 1},       {"join", F_JS_Array_join, 0},
    {"pop", F_JS_Array_pop, 0},             {"push", F_JS_Array_push, 1},
    {"reverse", F_JS_Array_reverse, 0},     {"shift", F_JS_Array_shift, 0},
    {"slice", F_JS_Array_slice, 2},         {"sort", F_JS_Array_sort, 1},
    {"splice", F_JS_Array_splice, 2},       {"unshift", F_JS_Array_unshift, 1},
    {"indexOf", F_JS_Array_indexOf, 1},     {"lastIndexOf", F_JS_Array_lastIndexOf, 1},
    {"every", F_JS_Array_every, 1},         {"some", F_JS_Array_some, 1},
    {"forEach", F_JS_Array_forEach, 1},     {"map", F_JS_Array_map, 1},
    {"filter", F_JS_Array_filter, 1},       {"reduce", F_JS_Array_reduce, 1},
    {"reduceRight", F_JS_Array_reduceRight, 1},
};

// Makes new function objects on each call and adds them in table order. A method added to the
// table is installed without further code, but its native must have the ZyBuiltinFunction
// signature. The prototype is kept in scope because every step of the loop allocates.
void JS_Array_InstallMethods(ZyObjectBase* prototype)
{
    GCContextScope keep(prototype);
    for (const auto& m : s_ArrayMethods)
        prototype->AddObject(m.name, JS_NewBuiltinFunction(m.native, m.length, false), 6);
}
