// Static copying and the instance test entry of the script-object runtime.
#include "object/js_construct.h"

#include "core/builtin_record.h"
#include "core/gc.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "object/js_convert.h"
#include "script/builtin_table.h"
#include "script/code_unit.h"
#include "script/script.h"

// The reserved id marking a static object whose static initialisation has run.
constexpr int32_t STATIC_MARKER_ID = 99999;

// The static object of the script's code, or null when it has none yet.
static ZyObjectBase* JSConstruct_Statics(int32_t slot)
{
    CScript* script = Script_Get(slot);
    if (!script)
        return nullptr;
    // The script's own statics take precedence; the static object of its code is the fallback.
    if (script->m_statics)
        return script->m_statics;
    CCode* code = CScript::GetCode(script);
    return code ? code->m_staticObject : nullptr;
}

// Copies each static property except the marker. Since the marker is skipped, a copy does not
// itself stop later calls from copying again and overwriting the same properties.
void F_JS_CopyStatic(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)result, (void)other;
    if (argc < 1 || !self)
        return;
    int32_t k = ZyGetInt32(args, 0);
    // The argument may be a plain script slot or a function index: 5 and FUNCTION_INDEX_SCRIPT + 5
    // both select slot 5.
    ZyObjectBase* statics = JSConstruct_Statics(k >= FUNCTION_INDEX_SCRIPT ? k - FUNCTION_INDEX_SCRIPT : k);
    ZyObjectBase* prototype = reinterpret_cast<ZyObjectBase*>(self)->m_prototype;
    if (!statics || !prototype || !statics->m_propertyMap)
        return;
    // A prototype without a property map has no marker, and a marker slot that is still unset
    // counts as absent.
    RValue* marker = prototype->m_propertyMap ? prototype->FindSlot(STATIC_MARKER_ID) : nullptr;
    if (marker && RValue_Kind(marker) != VALUE_UNSET)
        return;
    GCContextScope keep(prototype);
    ZyPropertyMap* map = statics->m_propertyMap;
    for (int32_t i = 0; i < map->m_capacity; i++) {
        const ZyPropertyMap::Element& e = map->m_entries[i];
        // The loop walks the whole capacity, so empty entries, those with hash 0, have to be
        // passed over.
        if (e.hash == 0 || e.key == STATIC_MARKER_ID)
            continue;
        RValue* cell = Object_ValueForId(prototype, e.key);
        // The cell may hold a value from an earlier copy, which must be released before it is
        // overwritten.
        RValue_Release(cell);
        RValue_InitCopy(cell, e.value);
    }
}

static void JSConstruct_SetBool(RValue& result, bool b)
{
    RValue_Release(&result);
    result.real = b ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

void F_JS_InstanceOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    // A missing argument is treated as unset, so it raises the same reference error as an unset
    // operand.
    RValue unset = {{0}, 0, VALUE_UNSET};
    const RValue* constructor = argc > 0 ? &args[0] : &unset;
    const RValue* value = argc > 1 ? &args[1] : &unset;
    if (RValue_Kind(value) == VALUE_UNSET) {
        JS_ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (RValue_Kind(constructor) == VALUE_UNSET) {
        JS_ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    // The answer is false before the type checks run, so those errors return with a bool in place.
    // The reference errors above leave result untouched.
    JSConstruct_SetBool(result, false);
    if (RValue_Kind(constructor) != VALUE_OBJECT) {
        JS_ThrowTypeError("Trying to look for instances of something which isn't an object");
        return;
    }
    // A null object pointer has no instances: the answer stays false and nothing is thrown.
    if (!constructor->obj)
        return;
    if (!JS_IsFunctionObject(constructor->obj)) {
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    // The cast relies on the function test above.
    auto* function = static_cast<CScriptRef*>(constructor->obj);
    if (!function->m_hasInstance) {
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (1)");
        return;
    }
    // The handler answers 1 for an instance and 2 for a value that is not an object; other codes
    // keep false.
    int code = function->m_hasInstance(function, value);
    if (code == 2)
        JS_ThrowTypeError("Left-hand side of instanceof is not an object");
    else if (code == 1)
        JSConstruct_SetBool(result, true);
}
