// The property iterator behind for-in and the Object functions that list properties, and the
// for-in runtime entries.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;
class ZyObjectBase;

// Walks an object's own named properties in map order, then the elements of an Array or arguments
// object, then (for for-in) each prototype's properties that the origin sees as they are.
struct PropertyIterator {
    ZyObjectBase* object;
    int32_t state;       // 0 the property map, 1 the element store, 2 done with this object
    int32_t position;    // the next map entry (state 0) or element (state 1)
    int32_t mask;        // 1: only enumerable properties; 0: all
    bool walkPrototypes;
    bool includeInternal; // also names of the form "[[...": never for for-in
    ZyObjectBase* origin; // the object the walk started from, for prototypes; null at the start
    PropertyIterator* nested;
};

void JS_PropertyIterator_Init(PropertyIterator* it, ZyObjectBase* object, int32_t mask);
// One raw step: name becomes a new string, cell the raw cell (attributes included). False at the end.
bool JS_PropertyIterator_NextKey(PropertyIterator* it, RValue* name, RValue* cell);
// The next name the filters let through, as a new string in key; false at the end.
bool JS_PropertyIterator_Next(PropertyIterator* it, RValue* key);
// Frees the iterator's nested iterators (not the iterator itself).
void JS_PropertyIterator_FreeNested(PropertyIterator* it);
// A new iterator for a for-in loop (mask 1, prototypes walked); free it with JS_PropertyIterator_Free.
PropertyIterator* JS_PropertyIterator_New(ZyObjectBase* object);
// Frees the iterator and every nested iterator of it.
void JS_PropertyIterator_Free(PropertyIterator* it);
// Queues the objects every living for-in iterator walks as roots of the collection in progress.
void JS_PropertyIterator_MarkLive();

// "@@ForInIterator@@" (value): an iterator value (kind 14), or undefined for undefined, null and unset.
void F_JS_ForInIterator(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@ForInIteratorGetNext@@" (iterator): the next name, or undefined at the end.
void F_JS_ForInIteratorGetNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@ForInIteratorDelete@@" (iterator): frees it with its nested iterators; undefined does nothing.
void F_JS_ForInIteratorDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
