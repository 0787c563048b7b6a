// The property iterator behind for-in and the Object functions that list properties, and the
// for-in runtime entries.
#include "object/js_get_put.h"

#include <cstdio>
#include <cstring>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "object/js_convert.h"
#include "script/code_variable.h"
#include "script/runtime_error.h"

// Walks the property names an object shows a for-in loop, one per call, and keeps the loops'
// iterators where the collector can find them. Each call resumes from a saved state and position:
// the property map, then the elements, then a nested iterator that does the same for the
// prototype. The raw step only finds names; the filtered walk around it drops internal, unset,
// non-enumerable and shadowed ones. A loop calls F_JS_ForInIterator once,
// F_JS_ForInIteratorGetNext until no name comes, and F_JS_ForInIteratorDelete last, which also
// takes the iterator off the live list.
static const char* const ITERATOR_STACK_MESSAGE =
    "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point";

// Only Arrays and arguments objects keep elements; the reserved cells of any other object are no store.
static ZyObjectBase* Iterator_Elements(const ZyObjectBase* object)
{
    const char* c = object->m_className;
    if (!c || (std::strcmp(c, "Array") != 0 && std::strcmp(c, "Arguments") != 0))
        return nullptr;
    return Object_ReservedObject(object, PROPERTY_CELL_ELEMENTS);
}

void JS_PropertyIterator_Init(PropertyIterator* it, ZyObjectBase* object, int32_t mask)
{
    it->object = object;
    // An object with neither a map nor elements starts as done, and so does a null one, so the
    // steps never read through a null object. With elements alone, state 0 passes straight on to
    // state 1.
    it->state = object && (Object_Properties(object) || Iterator_Elements(object)) ? 0 : 2;
    it->position = 0;
    it->mask = mask;
    it->walkPrototypes = false;
    it->includeInternal = false;
    it->origin = nullptr;
    it->nested = nullptr;
}

// A name as a new string value: record and text in one block.
static void Iterator_SetName(RValue* name, const char* text)
{
    size_t length = std::strlen(text);
    RefString* record = RefString_CreateInline(length);
    std::memcpy(record->text, text, length);
    name->str = record;
    name->flags = 0;
    name->kind = VALUE_STRING;
}

static void Iterator_SetUnset(RValue* v)
{
    v->v64 = 0;
    v->flags = 0;
    v->kind = VALUE_UNSET;
}

// The elements' step: their index names, then the end.
[[gnu::noinline]] static bool Iterator_NextElement(PropertyIterator* it, RValue* name, RValue* cell)
{
    ZyObjectBase* store = Iterator_Elements(it->object);
    // The store and its count are read again at each step, so elements added during the loop are
    // still visited and a shortened store ends the walk early.
    if (store && store->m_slots && uint32_t(it->position) < store->m_slotCount) {
        // The longest int32_t takes 11 characters with its sign and 12 with the ending zero, so 16
        // cannot cut it short.
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", it->position);
        Iterator_SetName(name, digits);
        *cell = store->m_slots[it->position];
        it->position++;
        return true;
    }
    it->state = 2;
    return false;
}

// One raw step, inlined into the filtered walk, which takes most steps.
[[gnu::always_inline]] static inline bool Iterator_NextKey(PropertyIterator* it, RValue* name, RValue* cell)
{
    if (it->state == 0) {
        // Map positions are entry indices, so each step costs no search from the start; the
        // reserved cells (negative keys) are no names.
        ZyPropertyMap* map = Object_Properties(it->object);
        // A missing map counts as capacity 0, which passes over the loop and goes on to the
        // elements.
        int32_t capacity = map ? map->m_capacity : 0;
        for (int32_t i = it->position; i < capacity; i++) {
            const ZyPropertyMap::Element& e = map->m_entries[i];
            if (e.hash == 0 || e.key < 0)
                continue;
            // Saved before returning, so the next call starts behind this entry: after a hit at 4
            // it looks at 5 first.
            it->position = i + 1;
            name->str = Code_Variable_GetNameString(e.key);
            name->flags = 0;
            name->kind = VALUE_STRING;
            *cell = *e.value;
            return true;
        }
        it->state = 1;
        // From here position counts elements instead of map entries, so it has to start again at
        // 0.
        it->position = 0;
    }
    return it->state == 1 && Iterator_NextElement(it, name, cell);
}

bool JS_PropertyIterator_NextKey(PropertyIterator* it, RValue* name, RValue* cell)
{
    return Iterator_NextKey(it, name, cell);
}

static bool Iterator_IsInternal(const char* name)
{
    // "[[x" is internal, "[[" alone is not. The tests stop at the first mismatch, so a shorter
    // name is not read past its ending zero.
    return name[0] == '[' && name[1] == '[' && name[2] != '\0';
}

// True when the origin sees the same cell under the name as the iterator's object holds.
static bool Iterator_SeenByOrigin(PropertyIterator* it, const char* name)
{
    // With x = 1 on the origin and x = 2 on its prototype, the origin reads 1, the two differ, and
    // the prototype's x is dropped as shadowed.
    RValue fromOrigin, fromObject;
    JS_GetProperty(it->origin, &fromOrigin, name);
    JS_GetProperty(it->object, &fromObject, name);
    return RValue_Kind(&fromOrigin) == RValue_Kind(&fromObject) && fromOrigin.v64 == fromObject.v64;
}

// The key must hold nothing on entry, since the raw step writes over it without a release. Once
// the object itself is done, later calls pass over the loop and go straight to the nested
// iterator.
bool JS_PropertyIterator_Next(PropertyIterator* it, RValue* key)
{
    while (it->state != 2) {
        RValue cell;
        Iterator_SetUnset(&cell);
        if (!Iterator_NextKey(it, key, &cell))
            break;
        const char* name = key->str && key->str->text ? key->str->text : "";
        // An unset cell, such as a hole in an array, gives no name. With mask 1 the cell's flags
        // must carry bit 1; with mask 0 that test drops out.
        bool skip = (!it->includeInternal && Iterator_IsInternal(name)) || RValue_Kind(&cell) == VALUE_UNSET
                    || ((it->mask & 1) && !(cell.flags & uint32_t(it->mask)));
        if (!skip && (!it->origin || Iterator_SeenByOrigin(it, name)))
            return true;
        // The skipped name has to go here, or the next step would write over it and leak it.
        RValue_Release(key);
    }
    if (!it->walkPrototypes)
        return false;
    if (!it->nested) {
        ZyObjectBase* prototype = it->object->m_prototype;
        if (!prototype) {
            it->walkPrototypes = false;
            return false;
        }
        it->nested = static_cast<PropertyIterator*>(
            MemoryManager::Alloc(sizeof(PropertyIterator), __FILE__, __LINE__, false));
        JS_PropertyIterator_Init(it->nested, prototype, it->mask);
        it->nested->walkPrototypes = true;
        // The first object of the walk is handed down unchanged, so a grandparent's names are also
        // checked against the child where the loop began, not against the parent.
        it->nested->origin = it->origin ? it->origin : it->object;
    }
    if (JS_PropertyIterator_Next(it->nested, key))
        return true;
    // Nested iterators are not on the live list, so the search in there finds no entry and only
    // the memory is freed.
    JS_PropertyIterator_Free(it->nested);
    it->nested = nullptr;
    // The chain is done: a later call must not start it over.
    it->walkPrototypes = false;
    return false;
}

void JS_PropertyIterator_FreeNested(PropertyIterator* it)
{
    PropertyIterator* nested = it->nested;
    it->nested = nullptr;
    while (nested) {
        PropertyIterator* next = nested->nested;
        MemoryManager::Free(nested);
        nested = next;
    }
}

// The for-in iterators alive: a loop's iterator is held by the running code as a value the collector
// cannot read, so the objects it walks are marked from here while it lives.
static struct {
    PropertyIterator** items;
    int32_t count, capacity;
} s_liveIterators;

PropertyIterator* JS_PropertyIterator_New(ZyObjectBase* object)
{
    auto* it = static_cast<PropertyIterator*>(
        MemoryManager::Alloc(sizeof(PropertyIterator), __FILE__, __LINE__, false));
    JS_PropertyIterator_Init(it, object, 1);
    it->walkPrototypes = true;
    auto& live = s_liveIterators;
    if (live.count == live.capacity) {
        live.capacity = live.capacity ? live.capacity * 2 : 8;
        live.items = static_cast<PropertyIterator**>(MemoryManager::ReAlloc(
            live.items, sizeof(PropertyIterator*) * size_t(live.capacity), __FILE__, __LINE__, false));
    }
    // Only the outermost iterator is listed; JS_PropertyIterator_MarkLive reaches the others
    // through nested.
    live.items[live.count++] = it;
    return it;
}

void JS_PropertyIterator_Free(PropertyIterator* it)
{
    if (!it)
        return;
    auto& live = s_liveIterators;
    for (int32_t i = live.count; i-- > 0;) {
        if (live.items[i] == it) {
            // The last entry fills the gap, so the list keeps no order: freeing the first of three
            // puts the third in its place.
            live.items[i] = live.items[--live.count];
            break;
        }
    }
    JS_PropertyIterator_FreeNested(it);
    MemoryManager::Free(it);
}

void JS_PropertyIterator_MarkLive()
{
    auto& live = s_liveIterators;
    for (int32_t i = 0; i < live.count; i++) {
        for (const PropertyIterator* it = live.items[i]; it; it = it->nested) {
            GC_QueueObject(it->object, true);
            GC_QueueObject(it->origin, true);
        }
    }
}

static void Iterator_SetUndefined(RValue& v)
{
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
}

void F_JS_ForInIterator(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    Iterator_SetUndefined(result);
    uint32_t kind = argc > 0 ? RValue_Kind(&args[0]) : VALUE_UNDEFINED;
    // These raise no error; there is just no iterator. The undefined result must not be passed to
    // F_JS_ForInIteratorGetNext, which raises the stack error for it, while
    // F_JS_ForInIteratorDelete accepts it.
    if (kind == VALUE_UNDEFINED || kind == VALUE_NULL || kind == VALUE_UNSET)
        return;
    RValue object = {{0}, 0, VALUE_UNDEFINED};
    // A null object must stop here, because the prototype step of JS_PropertyIterator_Next reads
    // through the iterator's object without a test.
    if (F_JS_ToObject(&object, &args[0]) != JS_DONE || RValue_Kind(&object) != VALUE_OBJECT || !object.obj) {
        JS_ThrowTypeError("Cannot convert argument of for-in loop to an object");
        return;
    }
    result.ptr = JS_PropertyIterator_New(object.obj);
    result.kind = VALUE_ITERATOR;
}

// The iterator the argument holds; raises the stack-imbalance error for anything else.
static PropertyIterator* Iterator_Argument(int argc, RValue* args)
{
    if (argc < 1 || RValue_Kind(&args[0]) != VALUE_ITERATOR) {
        RaiseError("%s", ITERATOR_STACK_MESSAGE);
        return nullptr;
    }
    return static_cast<PropertyIterator*>(args[0].ptr);
}

void F_JS_ForInIteratorGetNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    PropertyIterator* it = Iterator_Argument(argc, args);
    if (!it)
        return;
    RValue key = {{0}, 0, VALUE_UNDEFINED};
    RValue_Release(&result);
    if (JS_PropertyIterator_Next(it, &key))
        result = key;
}

void F_JS_ForInIteratorDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)result, (void)self, (void)other;
    if (argc < 1 || RValue_Kind(&args[0]) == VALUE_UNDEFINED)
        return;
    PropertyIterator* it = Iterator_Argument(argc, args);
    if (!it)
        return;
    JS_PropertyIterator_Free(it);
    args[0].ptr = nullptr;
    // Being undefined, the same value can be deleted again: the second call returns at the top
    // instead of freeing the iterator twice.
    Iterator_SetUndefined(args[0]);
}
