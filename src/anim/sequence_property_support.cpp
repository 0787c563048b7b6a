// Shared pieces of the sequence family's property accessors.
#include "anim/sequence_property_support.h"

#include "core/builtin_record.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "script/runtime_error.h"

// Carries script values in and out of the sequence accessors and keeps one shared prototype per
// class. The value writers release what the result held before they store the new content, and the
// readers return null for a value of the wrong sort, which callers must test. SeqProp_Setup checks
// that the remembered prototype still exists before an object is attached to it.
void SeqProp_Setup(ZyObjectBase* object, SeqPrototype* prototype, const char* className, const char* prototypeName,
    const ZyAccessorRow* rows, int rowCount)
{
    // A prototype lives while an object of its class or the roots hold it; once the collector freed it
    // its slot holds something else (or nothing), and once the variable names were made afresh (a new
    // game) its rows are under old ids: either way the next object makes a new one.
    ZyObjectBase* held = prototype->object;
    // The order of these tests matters: the held pointer may refer to freed memory, so it is
    // followed only after the collector's table, read within its bounds, still shows it in the
    // remembered slot.
    bool alive = held && prototype->slot >= 0 && prototype->slot < g_GCObjectTable.capacity
                 && g_GCObjectTable.objects[prototype->slot] == held && held->m_className == prototypeName
                 && (rowCount == 0 || held->HasProperty(rows[0].name));
    if (!alive)
        prototype->object = nullptr;
    ZyObjectBase::SetupPrototype(object, &prototype->object, className, prototypeName, rows, rowCount);
    // Stored after every setup, since a new prototype may sit in another slot; -1 fails the test
    // above next time.
    prototype->slot = prototype->object ? prototype->object->m_collectorSlot : -1;
}

int32_t SeqProp_Index(RValue** args, int at)
{
    return args[at] ? RValue_ToInt32(args[at]) : SEQPROP_NO_INDEX;
}

bool SeqProp_RefuseIndex(int32_t index)
{
    if (index == SEQPROP_NO_INDEX)
        return false;
    RaiseError("trying to index a property which is not an array");
    return true;
}

bool SeqProp_IndexOutside(int32_t index, int32_t count)
{
    if (index >= 0 && index < count)
        return false;
    RaiseError("trying to access index %d from an array with %d elements", index, count);
    return true;
}

void SeqProp_Real(RValue& result, double value)
{
    RValue_Release(&result);
    result.real = value;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

void SeqProp_Object(RValue& result, ZyObjectBase* object)
{
    if (!object)
        return SeqProp_Real(result, -1.0);
    RValue_Release(&result);
    result.obj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

void SeqProp_String(RValue& result, const char* text)
{
    RValue_Release(&result);
    RValue_InitString(&result, text ? text : "");
}

RefDynamicArrayOfRValue* SeqProp_NewArray(RValue& result, int32_t count)
{
    RValue_Release(&result);
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    result.arr = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    // With count 0 the array is left as created, so m_items should not be read without looking at
    // the length.
    if (count > 0)
        RefDynamicArrayOfRValue::Grow(array, count);
    return array;
}

void SeqProp_PutObject(RefDynamicArrayOfRValue* array, int32_t at, ZyObjectBase* object)
{
    // A position outside the array is ignored, so a list that grew after counting cannot write
    // past the end.
    if (at < 0 || at >= array->m_length)
        return;
    RValue* item = &array->m_items[at];
    if (!object) {
        item->real = -1.0;
        item->kind = VALUE_REAL;
        return;
    }
    item->obj = object;
    item->flags = 0;
    item->kind = VALUE_OBJECT;
    GC_WriteBarrier(array, object);
}

RefDynamicArrayOfRValue* SeqProp_ArrayOf(const RValue* value)
{
    if (!value || RValue_Kind(value) != VALUE_ARRAY)
        return nullptr;
    return value->arr;
}

ZyObjectBase* SeqProp_ObjectOfKind(const RValue* value, int32_t kind)
{
    if (!value || RValue_Kind(value) != VALUE_OBJECT || !value->obj)
        return nullptr;
    // Callers cast the result straight to the class of that kind, so the match must be exact.
    return value->obj->m_objectKind == kind ? value->obj : nullptr;
}

void SeqProp_SetText(char** field, const RValue* value)
{
    // The copy is made before the old text is freed, so a value whose text lies in that field can
    // still be read.
    char* text = ZyStrDup(ZyGetString(value, 0));
    MemoryManager::Free(*field);
    *field = text;
}
