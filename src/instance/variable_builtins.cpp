// Variables reached by name at run time: globals, the variables of instances and the properties of
// structs; and their rows.
#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "core/gc.h"
#include "core/hash_map.h"
#include "core/object_model.h"
#include "core/text.h"
#include "instance/instance.h"
#include "instance/instance_iterator.h"
#include "instance/instance_setup.h"
#include "instance/variable_builtins.h"
#include "object/global_variables.h"
#include "script/builtin_table.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"
#include "instance/variable_access.h"

// Ids below the boundary are builtin instance variables; from it up to the user ids, builtin globals.
static int32_t Variable_Boundary()
{
    return g_BuiltinVariables.firstGlobal;
}

// The builtin index of a name, else its member id; -1 when the name is neither.
static int32_t Variable_IdOf(const char* name)
{
    // The builtin table wins when a name is in both places, so a caller that needs the member id
    // of such a name looks it up again, as the exists and remove functions do.
    int32_t id = Variable_BuiltIn_Find(name);
    return id >= 0 ? id : Code_Variable_FindSlot(nullptr, name);
}

// The builtin index of a name, else its member id, added when new.
static int32_t Variable_IdForWrite(const char* name)
{
    int32_t id = Variable_BuiltIn_Find(name);
    // This lookup adds an unknown name to the member names, so it serves writes only; a read or an
    // exists test through Variable_IdOf leaves the names as they were.
    return id >= 0 ? id : Code_Variable_FindOrAddSlot(nullptr, name);
}

static const char* Variable_Name(RValue* args, int index)
{
    const char* name = ZyGetString(args, index);
    // A missing string becomes an empty one, so the lookups by name get a valid pointer.
    return name ? name : "";
}

static void Variable_SetReal(RValue& result, double value, uint32_t kind = VALUE_REAL)
{
    // The result may still hold a counted value, which has to be released before its fields are
    // overwritten.
    RValue_Release(&result);
    result.real = value;
    result.flags = 0;
    result.kind = kind;
}

static bool Variable_IsSet(const RValue* value)
{
    // A variable holding undefined counts as set, because only VALUE_UNSET means absent; an exists
    // test on it therefore gives true.
    return RValue_Kind(value) != VALUE_UNSET;
}

// The object's own stored value for the id (its slot array, else its property table), null when none.
static RValue* Variable_OwnStored(ZyObjectBase* object, int32_t id)
{
    // A slot that is present but unset ends the search here with null, without a look in the
    // property table.
    if (RValue* slot = Object_SlotForId(object, id))
        return Variable_IsSet(slot) ? slot : nullptr;
    ZyPropertyMap* map = Object_Properties(object);
    if (!map)
        return nullptr;
    ZyPropertyMap::Element* e = map->Find(id);
    return e ? e->value : nullptr;
}

// Own storage, then the prototype's.
static RValue* Variable_Stored(ZyObjectBase* object, int32_t id)
{
    if (RValue* own = Variable_OwnStored(object, id))
        return own;
    // Only one level is searched: the prototype's own prototype is not followed.
    return object->m_prototype ? Variable_OwnStored(object->m_prototype, id) : nullptr;
}

// The objects a target names: a struct itself, else the instances the iterator yields for the number.
struct VariableNamedObjects {
    // Meaningful only when isStruct is true, and may still be null then; otherwise the objects
    // come from the iterator.
    ZyObjectBase* single;
    // Left without Init for a struct target, so isStruct has to be tested before this is used.
    CInstanceIterator iterator;
    bool isStruct;
};

static void VariableTarget_Init(VariableNamedObjects* t, const RValue* arg, CInstance* self, CInstance* other)
{
    t->isStruct = RValue_Kind(arg) == VALUE_OBJECT;
    t->single = t->isStruct ? arg->obj : nullptr;
    if (!t->isStruct)
        t->iterator.Init(ZyGetInt32(arg, 0), self, other, false);
}

// The first object the target names, or null.
static ZyObjectBase* Variable_FirstTarget(const RValue* arg, CInstance* self, CInstance* other)
{
    VariableNamedObjects t;
    VariableTarget_Init(&t, arg, self, other);
    return t.isStruct ? t.single : t.iterator.Current();
}

// --- globals ---

void F_VariableGlobalExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // False is stored first, so the early return below already leaves a valid answer.
    Variable_SetReal(result, 0, VALUE_BOOL);
    int32_t id = Variable_IdOf(Variable_Name(args, 0));
    if (id < 0 || !g_GlobalObject)
        return;
    RValue value{{0}, 0, VALUE_UNSET};
    bool read = Variable_GetFromObject(g_GlobalObject, id, ARRAY_INDEX_NONE, &value, false, false);
    Variable_SetReal(result, read && Variable_IsSet(&value) ? 1 : 0, VALUE_BOOL);
    // The read may have left a counted value in the local, so it is released once its kind has
    // been tested.
    RValue_Release(&value);
}

void F_VariableGlobalGet(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_Release(&result);
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNSET;
    int32_t builtin = Variable_BuiltIn_Find(Variable_Name(args, 0));
    if (builtin >= 0) {
        // The name of a builtin instance variable passes the outer test but fails this one, so the
        // result stays unset and ends up undefined.
        if (builtin >= Variable_Boundary() && g_GlobalObject)
            Variable_GetFromObject(g_GlobalObject, builtin, ARRAY_INDEX_NONE, &result, false, false);
    } else {
        int32_t id = Code_Variable_FindSlot(nullptr, Variable_Name(args, 0));
        if (id >= 0 && g_GlobalObject)
            Variable_Global_Get(id, ARRAY_INDEX_NONE, &result, false, false);
    }
    // Unset is internal to this function: every path that found nothing is turned into undefined
    // before the caller sees it.
    if (!Variable_IsSet(&result))
        result.kind = VALUE_UNDEFINED;
}

void F_VariableGlobalSet(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!g_GlobalObject)
        return;
    const char* name = Variable_Name(args, 0);
    int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) {
        if (builtin >= Variable_Boundary())
            Variable_SetOnObject(g_GlobalObject, builtin, ARRAY_INDEX_NONE, &args[1]);
        // Returning for every builtin name keeps a user global from being created under it; a
        // write to a builtin instance variable's name is dropped.
        return;
    }
    Variable_Global_Set(Code_Variable_FindOrAddSlot(nullptr, name), ARRAY_INDEX_NONE, &args[1]);
}

// --- instances and structs ---

// An instance has the variable when it reads as set; a struct when it stores the id itself or in its prototype.
static bool Variable_Has(ZyObjectBase* object, const char* name)
{
    int32_t id = Variable_IdOf(name);
    if (id < 0)
        return false;
    // An instance's builtin variables are answered by getters and need not have storage, so an
    // instance is tested by reading the value rather than by looking for a cell.
    if (object->m_objectKind == OBJECT_KIND_INSTANCE) {
        RValue value{{0}, 0, VALUE_UNSET};
        bool read = Variable_GetFromObject(object, id, ARRAY_INDEX_NONE, &value, false, false);
        bool set = read && Variable_IsSet(&value);
        RValue_Release(&value);
        return set;
    }
    if (Variable_Stored(object, id))
        return true;
    // Variable_IdOf gives the builtin index for a builtin name, while the struct may hold the
    // property under the member id. For other names both ids are equal and the second search is
    // skipped.
    int32_t member = Code_Variable_FindSlot(nullptr, name);
    return member >= 0 && member != id && Variable_Stored(object, member);
}

void F_VariableInstanceExists(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    Variable_SetReal(result, 0, VALUE_BOOL);
    const char* name = Variable_Name(args, 1);
    VariableNamedObjects t;
    VariableTarget_Init(&t, &args[0], self, other);
    if (t.isStruct) {
        Variable_SetReal(result, t.single && Variable_Has(t.single, name) ? 1 : 0, VALUE_BOOL);
        return;
    }
    // The scan stops at the first object that has the variable, so one match among many instances
    // is enough. Next sits in the loop header, so the continue below still advances.
    for (ZyObjectBase* object = t.iterator.Current(); object; t.iterator.Next(), object = t.iterator.Current()) {
        // Only instances have a live state to test; other kinds of object go straight to the name
        // check.
        if (object->m_objectKind == OBJECT_KIND_INSTANCE) {
            CInstance* instance = reinterpret_cast<CInstance*>(object);
            if (!CInstance_IsLive(instance))
                continue;
        }
        if (Variable_Has(object, name)) {
            Variable_SetReal(result, 1, VALUE_BOOL);
            return;
        }
    }
}

void F_VariableInstanceGet(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    RValue_Release(&result);
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    ZyObjectBase* object = Variable_FirstTarget(&args[0], self, other);
    int32_t id = Variable_IdOf(Variable_Name(args, 1));
    if (!object || id < 0)
        return;
    // From the boundary up, an object other than the global one is read from storage directly,
    // because Variable_GetFromObject would run the getter of a builtin global for it. If the
    // boundary were 60, id 75 on a struct would be looked up as its own property, while id 59 on
    // an instance would go through the getter.
    if (object != g_GlobalObject && id >= Variable_Boundary()) {
        if (RValue* stored = Variable_Stored(object, id))
            RValue_Assign(&result, stored);
        return;
    }
    // Starting from unset lets a read that stores nothing be recognised below and turned into
    // undefined.
    result.kind = VALUE_UNSET;
    Variable_GetFromObject(object, id, ARRAY_INDEX_NONE, &result, false, false);
    if (!Variable_IsSet(&result))
        result.kind = VALUE_UNDEFINED;
}

// The write of set, set_pre and set_post; old, when given, receives the value before the write.
static void Variable_Write(ZyObjectBase* object, const char* name, const RValue* value, RValue* old)
{
    int32_t id = Variable_IdForWrite(name);
    if (id < 0)
        return;
    // The same split as in the get function, so a value written under a builtin global's name
    // lands where that function reads it.
    if (object != g_GlobalObject && id >= Variable_Boundary()) {
        RValue* cell = Object_ValueForId(object, id);
        // The old value has to be copied out before the assignment below overwrites the same cell.
        if (old) {
            RValue_Assign(old, cell);
            if (!Variable_IsSet(old))
                old->kind = VALUE_UNDEFINED;
        }
        GCContextScope context(object);
        RValue_AssignAt(cell, value, nullptr, ARRAY_INDEX_NONE);
        return;
    }
    if (old) {
        // The kind is overwritten without a release, so old must hold nothing counted on entry;
        // the set_post function clears its result first for this reason.
        old->kind = VALUE_UNSET;
        Variable_GetFromObject(object, id, ARRAY_INDEX_NONE, old, false, false);
        if (!Variable_IsSet(old))
            old->kind = VALUE_UNDEFINED;
    }
    Variable_SetOnObject(object, id, ARRAY_INDEX_NONE, value);
}

void F_VariableInstanceSet(RValue&, CInstance* self, CInstance* other, int, RValue* args)
{
    // Only the first object named is written, even when the target stands for several instances;
    // with none, nothing happens.
    if (ZyObjectBase* object = Variable_FirstTarget(&args[0], self, other))
        Variable_Write(object, Variable_Name(args, 1), &args[2], nullptr);
}

void F_VariableStructSetPre(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    if (ZyObjectBase* object = Variable_FirstTarget(&args[0], self, other)) {
        Variable_Write(object, Variable_Name(args, 1), &args[2], nullptr);
        // The result is the argument itself, not a value read back, so any change made by a
        // builtin's setter does not show in it.
        RValue_Assign(&result, &args[2]);
    }
}

void F_VariableStructSetPost(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    if (ZyObjectBase* object = Variable_FirstTarget(&args[0], self, other)) {
        // The result is emptied before it is passed as old, and stays undefined if the name gets
        // no id.
        RValue_Release(&result);
        result.v64 = 0;
        result.flags = 0;
        result.kind = VALUE_UNDEFINED;
        Variable_Write(object, Variable_Name(args, 1), &args[2], &result);
    }
}

// The entry leaves the property table through the table's own removal, which shifts the following
// entries back so the probe chains stay whole; its cell is released and recycled.
void F_VariableStructRemove(RValue&, CInstance* self, CInstance* other, int, RValue* args)
{
    ZyObjectBase* object = Variable_FirstTarget(&args[0], self, other);
    const char* name = Variable_Name(args, 1);
    int32_t id = Variable_IdOf(name);
    ZyPropertyMap* map = object && id >= 0 ? Object_Properties(object) : nullptr;
    if (!map)
        return;
    ZyPropertyMap::Element* e = map->Find(id);
    // For a builtin name the property may be stored under its member id, so that is tried when the
    // first id finds nothing. Only the object's own table is searched, so a property of the
    // prototype is not removed.
    if (!e) {
        int32_t member = Code_Variable_FindSlot(nullptr, name);
        if (member >= 0)
            e = map->Find(member);
    }
    if (!e)
        return;
    // The cell and key are copied out first, because Delete moves entries and e may refer to
    // another one afterwards.
    RValue* cell = e->value;
    int32_t key = e->key;
    RValue_Release(cell);
    cell->kind = VALUE_UNDEFINED;
    map->Delete(key);
    // The cell is recycled last, when the table no longer refers to it.
    PropertyCell_Recycle(cell);
}

void F_VariableInstanceGetNames(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    array->m_owner = g_CurrentArrayOwner;
    RValue_Release(&result);
    // The array is handed to the result before the target is examined, so a missing object or an
    // empty table gives an array without names.
    result.arr = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    ZyObjectBase* object = Variable_FirstTarget(&args[0], self, other);
    ZyPropertyMap* map = object ? Object_Properties(object) : nullptr;
    if (!map || map->m_count == 0 || !RefDynamicArrayOfRValue::Grow(array, map->m_count))
        return;
    int32_t n = 0;
    // Used entries are scattered over the capacity, so the scan goes by capacity and stops once
    // all are found. With capacity 8, count 3 and entries at 1, 4 and 6, n reaches 3 at index 6
    // and index 7 is not visited. Names come out in table order.
    for (int32_t i = 0; i < map->m_capacity && n < map->m_count; ++i) {
        const ZyPropertyMap::Element& e = map->m_entries[i];
        // A zero hash marks an empty entry, whose key must not be used.
        if (e.hash != 0)
            RValue_InitString(&array->m_items[n++], Code_Variable_GetName(nullptr, 0, e.key));
    }
}

void F_VariableInstanceNamesCount(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    ZyObjectBase* object = Variable_FirstTarget(&args[0], self, other);
    if (!object) {
        // A target that names nothing gives -1, which tells it apart from an object without a
        // property table, which gives 0.
        Variable_SetReal(result, -1);
        return;
    }
    const ZyPropertyMap* map = Object_Properties(object);
    Variable_SetReal(result, map ? map->m_count : 0);
}

// The instance and struct namesakes share one function.
void VariableBuiltins_Register()
{
    // The functions ignore argc and index args directly, so the number given here has to cover the
    // highest index they read: 3 for the set functions, which use args[2].
    Code_Function_Add("variable_global_exists", F_VariableGlobalExists, 1, true);
    Code_Function_Add("variable_global_get", F_VariableGlobalGet, 1, true);
    Code_Function_Add("variable_global_set", F_VariableGlobalSet, 2, true);
    Code_Function_Add("variable_instance_exists", F_VariableInstanceExists, 2, true);
    Code_Function_Add("variable_instance_get", F_VariableInstanceGet, 2, true);
    Code_Function_Add("variable_instance_set", F_VariableInstanceSet, 3, true);
    Code_Function_Add("variable_instance_get_names", F_VariableInstanceGetNames, 1, true);
    Code_Function_Add("variable_instance_names_count", F_VariableInstanceNamesCount, 1, true);
    Code_Function_Add("variable_struct_exists", F_VariableInstanceExists, 2, true);
    Code_Function_Add("variable_struct_get", F_VariableInstanceGet, 2, true);
    Code_Function_Add("variable_struct_set", F_VariableInstanceSet, 3, true);
    Code_Function_Add("variable_struct_set_pre", F_VariableStructSetPre, 3, true);
    Code_Function_Add("variable_struct_set_post", F_VariableStructSetPost, 3, true);
    Code_Function_Add("variable_struct_get_names", F_VariableInstanceGetNames, 1, true);
    Code_Function_Add("variable_struct_names_count", F_VariableInstanceNamesCount, 1, true);
    Code_Function_Add("variable_struct_remove", F_VariableStructRemove, 2, true);
}
