// Object base: allocation and pools, members by name, freeing, destruction and "dispose".
#include "core/object_base.h"

#include <gtest/gtest.h>

#include <string>

#include "core/function_object.h"
#include "core/gc_deferred.h"
#include "core/object_model.h"
#include "core/property_map.h"
#include "core/script_ref.h"
#include "object/js_call.h"
#include "support/object_fixture.h"
#include "script/runtime_error.h"

namespace {

// The destructor raises the caller's counter, which lets a test tell a deleted object from a
// pointer that was merely overwritten. The counter is borrowed and has to outlive the object.
class CountedOwned : public COwnedObject {
public:
    explicit CountedOwned(int* deaths) : m_deaths(deaths) {}
    ~CountedOwned() override { ++*m_deaths; }
    int* m_deaths;
};

// The owned flag is what sets this apart from the plain pointer AddPtr stores: releasing the value
// deletes the object. Pass something made with new unless the test expects that no release
// happens.
RValue OwnedPtr(COwnedObject* object)
{
    RValue v;
    v.ptr = object;
    v.flags = RVALUE_FLAG_OWNED;
    v.kind = VALUE_PTR;
    return v;
}

// The value takes over a reference without counting one, so the caller must already hold a spare.
// RefString_Create gives a count of 1; after one RefString_AddRef it is 2, one for the test and
// one for the value.
RValue StringValue(RefString* record)
{
    RValue v;
    v.str = record;
    v.flags = 0;
    v.kind = VALUE_STRING;
    return v;
}

using ObjectAlloc = ObjectTest;
using ObjectMembers = ObjectTest;
using ObjectFree = ObjectTest;
using ObjectDestroy = ObjectTest;

} // namespace

TEST_F(ObjectAlloc, SlotsAreZeroFilledAndTakeTheDefaultKindUnlessUndefined)
{
    // The last row is the special one: asking for undefined leaves the slots as the zero fill made
    // them, and kind 0 is a real, so they read as the number 0.
    struct Case {
        int32_t defaultKind;
        uint32_t expected;
    } cases[] = {{VALUE_UNSET, VALUE_UNSET}, {VALUE_NULL, VALUE_NULL}, {VALUE_UNDEFINED, VALUE_REAL}};
    for (const Case& c : cases) {
        ZyObjectBase* object = ZyObjectBase::Alloc(4, c.defaultKind, OBJECT_KIND_SCRIPTREF, true);
        ASSERT_NE(object->m_slots, nullptr);
        EXPECT_EQ(object->m_slotCapacity, 4u);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(object->m_slots[i].kind, c.expected) << c.defaultKind;
            EXPECT_EQ(object->m_slots[i].v64, 0);
            EXPECT_EQ(object->m_slots[i].flags, 0u);
        }
        ZyObjectBase::Destroy(object, false);
    }
}

TEST_F(ObjectAlloc, RegistersInTheGenerationForNewObjects)
{
    // Generation 4 and a moved epoch differ from what an untouched field would hold, so the checks
    // below fail if Alloc does not copy them into the object.
    g_GCNewObjectGeneration = 4;
    g_GCState.epoch += 3;
    ZyObjectBase* object = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    int32_t slot = object->m_collectorSlot;
    ASSERT_GE(slot, 0);
    EXPECT_EQ(g_GCObjectTable.objects[slot], object);
    EXPECT_EQ(object->m_flags, OBJECT_FLAG_EXTENSIBLE);
    EXPECT_EQ(object->m_generation, 4);
    EXPECT_EQ(object->m_birthEpoch, g_GCState.epoch);
    // A generation keeps the lowest and highest table slot of its objects. Only inequalities are
    // checked, because other objects may widen the range.
    EXPECT_LE(g_GCGenerations[4].lowestSlot, slot);
    EXPECT_GE(g_GCGenerations[4].highestSlot, slot);
    // A lowest slot above the highest one is how an empty range looks: the object was not entered
    // in generation 0 as well.
    EXPECT_GT(g_GCGenerations[0].lowestSlot, g_GCGenerations[0].highestSlot);
}

TEST_F(ObjectAlloc, PooledKindsReuseTheirStorageWithLinksCleared)
{
    for (int32_t kind : {OBJECT_KIND_STRUCT, OBJECT_KIND_TWO_SLOT, OBJECT_KIND_ACCESSOR}) {
        ZyObjectBase* object = ZyObjectBase::Alloc(2, VALUE_UNSET, kind, true);
        ZyObjectBase* prototype = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        // The fields are given values that a fresh object would not have, so anything that
        // survives the trip through the pool shows up after the second Alloc.
        object->m_prototype = prototype;
        object->m_scopeParent = prototype;
        object->m_getHook = JS_GetOwnPropertyDefault;
        object->m_className = "Thing";
        // This puts a member in the property map; the lookup of "a" after the reuse then proves
        // that the old map did not come back with the storage.
        object->GetOrAddSlot(Id("a"))->real = 1;
        ZyObjectBase::Destroy(object, false);
        // The object just destroyed is the head of its kind's pool, so the next Alloc of that kind
        // takes it first.
        EXPECT_EQ(g_ObjectPools[kind], object);
        EXPECT_EQ(object->m_collectorSlot, -1);
        EXPECT_EQ(object->m_slots, nullptr);

        // The slot count and the default kind both differ from the first Alloc (3 for 2, null for
        // unset), so leftover slots could not pass the checks.
        ZyObjectBase* again = ZyObjectBase::Alloc(3, VALUE_NULL, kind, true);
        EXPECT_EQ(again, object) << kind;
        EXPECT_EQ(again->m_poolNext, nullptr);
        EXPECT_EQ(again->m_secondLink, nullptr);
        EXPECT_EQ(again->m_prototype, nullptr);
        EXPECT_EQ(again->m_scopeParent, nullptr);
        EXPECT_EQ(again->m_getHook, nullptr);
        EXPECT_EQ(again->m_className, nullptr);
        EXPECT_EQ(again->m_slotCount, 3u);
        EXPECT_EQ(again->m_slots[2].kind, uint32_t(VALUE_NULL));
        EXPECT_EQ(again->FindSlot(Id("a")), nullptr);
        EXPECT_GE(again->m_collectorSlot, 0);
        ZyObjectBase::Destroy(again, false);
        // The prototype goes last for a reason. It is a struct too, so destroying it before the
        // second Alloc would put it at the head of the struct pool, and that Alloc would return it
        // instead of the object.
        ZyObjectBase::Destroy(prototype, false);
    }
}

TEST_F(ObjectDestroy, OnlyKindsZeroTwoAndFourArePooled)
{
    for (int32_t kind : {1, 6, 7, 8, 18, 20}) {
        // The pool head is compared with its earlier value and not with null, so the check does
        // not depend on the pool being empty.
        ZyObjectBase* before = g_ObjectPools[kind];
        ZyObjectBase* object = new ZyObjectBase(0, VALUE_UNSET);
        // The kind is set by hand on a plain base object, so the kind alone decides whether
        // Destroy pools it. Registering it gives Destroy a table entry to give up.
        object->m_objectKind = kind;
        GC_RegisterNew(object);
        ZyObjectBase::Destroy(object, false);
        EXPECT_EQ(g_ObjectPools[kind], before) << kind;
        EXPECT_EQ(object->m_collectorSlot, -1);
        delete object; // the base Free leaves the storage to the class
    }
}

TEST_F(ObjectDestroy, MethodObjectLeavesTheTableAndIsDeleted)
{
    CScriptRef* method = new CScriptRef(0, VALUE_UNSET);
    CWeakRef* weak = new CWeakRef();
    // A weak reference is linked both ways: it points at its target, and the target lists it. The
    // list is what lets the dying target reach m_target and clear it.
    weak->m_target = method;
    method->AddWeakRef(weak);
    // The slot and the live count are read beforehand, because Destroy deletes the method object
    // and its fields cannot be read afterwards.
    int32_t slot = method->m_collectorSlot;
    int32_t live = g_GCObjectTable.liveCount;
    // The cursor is moved past the slot on purpose. Freeing a slot below the cursor has to pull it
    // back, which the check for cursor == slot proves.
    g_GCObjectTable.cursor = slot + 1;

    ZyObjectBase::Destroy(method, false);
    EXPECT_EQ(g_GCObjectTable.objects[slot], nullptr);
    EXPECT_EQ(g_GCObjectTable.freeIndices[g_GCObjectTable.freeCount - 1], slot);
    EXPECT_EQ(g_GCObjectTable.cursor, slot);
    EXPECT_EQ(g_GCObjectTable.liveCount, live - 1);
    EXPECT_EQ(weak->m_target, nullptr);
    ZyObjectBase::Destroy(weak, false);
    EXPECT_EQ(g_ObjectPools[OBJECT_KIND_WEAKREF], nullptr); // weak references are never reused
    delete weak;
}

namespace {

// These three carry what happened inside Dispose out to the tests. They outlive a test, so each
// test that relies on them sets them first.
int g_disposeCalls;
ZyObjectBase* g_disposeSelf;
bool g_disposeThrows;

void Dispose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)result;
    (void)other;
    (void)argc;
    (void)args;
    // The call is counted before the throw, so a "dispose" that fails still counts as having run.
    g_disposeCalls++;
    g_disposeSelf = reinterpret_cast<ZyObjectBase*>(self);
    if (g_disposeThrows)
        throw ZyQSLException();
}

// A struct whose "dispose" member is a function object over Dispose.
ZyObjectBase* DisposableStruct()
{
    // The slot count of 0 matters: a struct with slots is destroyed without a look at its
    // "dispose" member.
    ZyObjectBase* object = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->m_getHook = JS_GetOwnPropertyDefault;
    object->AddObject("dispose", JS_NewBuiltinFunction(Dispose, 0, false), 6);
    return object;
}

} // namespace

TEST_F(ObjectDestroy, DisposeRunsOnceAndTheObjectStaysRegisteredUntilTheNextEnd)
{
    // Both rounds expect the same state afterwards: a "dispose" that throws marks the object as
    // disposed just as one that returns does, so it is not called a second time.
    for (bool throws : {false, true}) {
        g_disposeCalls = 0;
        g_disposeSelf = nullptr;
        g_disposeThrows = throws;
        ZyObjectBase* object = DisposableStruct();
        int32_t slot = object->m_collectorSlot;

        if (throws)
            EXPECT_THROW(ZyObjectBase::Destroy(object, false), ZyQSLException);
        else
            ZyObjectBase::Destroy(object, false);
        EXPECT_EQ(g_disposeCalls, 1);
        EXPECT_EQ(g_disposeSelf, object);
        // The first Destroy only disposes. The object keeps its table slot and its property map,
        // so script code that still reaches it finds its members.
        EXPECT_EQ(g_GCObjectTable.objects[slot], object);
        EXPECT_TRUE(object->m_flags & OBJECT_FLAG_DISPOSED);
        EXPECT_NE(object->m_propertyMap, nullptr);

        // With the disposed flag set, the second Destroy skips the call and really ends the
        // object: its table entry is cleared and its storage goes to the struct pool.
        ZyObjectBase::Destroy(object, false);
        EXPECT_EQ(g_disposeCalls, 1);
        EXPECT_EQ(g_GCObjectTable.objects[slot], nullptr);
        EXPECT_EQ(g_ObjectPools[OBJECT_KIND_STRUCT], object);
    }
    // Reset for later tests, since the last round leaves it true.
    g_disposeThrows = false;
}

TEST_F(ObjectDestroy, DisposeIsOnlyLookedForOnSlotlessStructsWithACallable)
{
    g_disposeCalls = 0;
    // Each object breaks one condition only. This one has a callable "dispose" but also a slot;
    // the next has no slots but a number as its "dispose".
    ZyObjectBase* withSlots = ZyObjectBase::Alloc(1, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    withSlots->m_getHook = JS_GetOwnPropertyDefault;
    withSlots->AddObject("dispose", JS_NewBuiltinFunction(Dispose, 0, false), 6);
    ZyObjectBase::Destroy(withSlots, false);

    ZyObjectBase* notCallable = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    notCallable->m_getHook = JS_GetOwnPropertyDefault;
    notCallable->AddReal("dispose", 3, 6);
    ZyObjectBase::Destroy(notCallable, false);

    EXPECT_EQ(g_disposeCalls, 0);
    // Without a "dispose" call to wait for, one Destroy is enough to leave the table. The fields
    // can still be read because struct storage goes to the pool and is not freed.
    EXPECT_EQ(withSlots->m_collectorSlot, -1);
    EXPECT_EQ(notCallable->m_collectorSlot, -1);
}

TEST_F(ObjectMembers, AddOperationsStoreTheirKindAndAttributes)
{
    ZyObjectBase* object = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    ZyObjectBase* other = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    int target = 0;
    RValue int64Value;
    int64Value.v64 = 1;
    int64Value.flags = 0;
    int64Value.kind = VALUE_INT64;
    // The attributes differ from member to member, so a value stored under the wrong name or with
    // a neighbour's attributes would be noticed.
    object->AddObject("o", other, 1);
    object->AddBool("b", true, 2);
    object->AddInt("i", 7, 3);
    object->AddReal("r", 2.5, 4);
    object->AddInt64("l", int64_t(1) << 40, 5);
    object->AddString("s", "text", 6);
    object->AddPtr("p", &target, 7);
    object->AddNull("n", 0);
    object->AddValue("v", &int64Value, 9);

    // The kinds are written as bare numbers to pin the stored values themselves. AddInt shares
    // kind 0 with AddReal because it stores its integer as a real: 7 is read back as 7.0. AddInt64
    // keeps an integer payload under kind 10.
    struct Case {
        const char* name;
        uint32_t kind;
        uint32_t attributes;
    } cases[] = {{"o", 6, 1}, {"b", 13, 2}, {"i", 0, 3}, {"r", 0, 4}, {"l", 10, 5},
                 {"s", 1, 6}, {"p", 3, 7}, {"n", 12, 0}, {"v", 10, 9}};
    for (const Case& c : cases) {
        RValue* value = object->FindValue(c.name);
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(value->kind, c.kind) << c.name;
        EXPECT_EQ(value->flags, c.attributes) << c.name;
    }
    EXPECT_EQ(object->FindValue("o")->obj, other);
    EXPECT_EQ(object->FindValue("b")->real, 1.0);
    EXPECT_EQ(object->FindValue("i")->real, 7.0);
    EXPECT_EQ(object->FindValue("l")->v64, int64_t(1) << 40);
    EXPECT_STREQ(object->FindValue("s")->str->text, "text");
    EXPECT_EQ(object->FindValue("p")->ptr, &target);
    EXPECT_EQ(object->FindValue("missing-name"), nullptr);
}

TEST_F(ObjectMembers, NonExtensibleObjectsIgnoreNamedAdditions)
{
    ZyObjectBase* object = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->AddReal("kept", 1, 0);
    // Clearing the flag blocks more than new names. The second AddReal on "kept" is ignored too,
    // so the member stays 1 and does not become 2.
    object->m_flags &= ~uint32_t(OBJECT_FLAG_EXTENSIBLE);
    object->AddReal("kept", 2, 0);
    object->AddString("fresh", "x", 0);
    RValue v = Real(3);
    object->AddValue("fresh", &v, 0);
    EXPECT_EQ(object->FindValue("kept")->real, 1.0);
    EXPECT_FALSE(object->HasProperty("fresh"));
}

TEST_F(ObjectMembers, AddReleasesTheOldContentButAddValueKeepsOwnedPointers)
{
    ZyObjectBase* object = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    // The count runs 1 on creation, 2 with the reference handed to the cell, and back to 1 when
    // AddReal releases the cell's old string.
    RefString* shared = RefString_Create("old");
    RefString_AddRef(shared);
    *object->FindOrAddValue("s") = StringValue(shared);
    object->AddReal("s", 1, 0);
    EXPECT_EQ(shared->count, 1);

    int deaths = 0;
    // This object lives on the stack, so the test depends on AddValue not deleting it. Its own
    // destructor runs at the end of the scope, after the last check of deaths.
    CountedOwned owned(&deaths);
    *object->FindOrAddValue("p") = OwnedPtr(&owned);
    RValue number = Real(4);
    object->AddValue("p", &number, 0); // not deleted: AddValue leaves owned pointers alone
    EXPECT_EQ(deaths, 0);

    *object->FindOrAddValue("s") = StringValue(shared);
    // The cell took the pointer on the line before, and this adds the reference that goes with it:
    // 1 becomes 2, and AddValue releases the cell's share back to 1. Strings are thus released by
    // AddValue, unlike owned pointers.
    RefString_AddRef(shared);
    object->AddValue("s", &number, 0);
    EXPECT_EQ(shared->count, 1);
    RefString_Release(shared);

    CountedOwned* heapOwned = new CountedOwned(&deaths);
    *object->FindOrAddValue("q") = OwnedPtr(heapOwned);
    // AddNull, in contrast to AddValue, releases whatever the cell held, so the owned object dies
    // here.
    object->AddNull("q", 0);
    EXPECT_EQ(deaths, 1);
}

TEST_F(ObjectMembers, AddValueRecordsTheObjectAsTheContainer)
{
    ZyObjectBase* old = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    // The generation is raised by hand to make an old object hold a young one, the case in which
    // the collector has to be told about the store.
    old->m_generation = 3;
    ZyObjectBase* young = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    ZyObjectBase* unrelated = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    // Another object is on top of the context stack during the store. If AddValue took the
    // container from there, this one would be recorded and not the object that received the
    // member.
    GC_PushContext(unrelated);
    RValue v = Object(young);
    old->AddValue("child", &v, 0);
    GC_PopContext(1);
    // The young child is entered in set 0. The container, at generation 3, is entered in the sets
    // between the child's generation and its own, which are 1 and 2.
    EXPECT_TRUE(InSet(0, young));
    EXPECT_TRUE(InSet(1, old));
    EXPECT_TRUE(InSet(2, old));
    // One pop empties the stack again, so AddValue left no context of its own behind.
    EXPECT_EQ(GC_ContextTop(), nullptr);
}

TEST_F(ObjectMembers, SlotArrayHoldsOnlyIdsInsideIt)
{
    // Ids 100000 and 100001 fall inside a two-slot array, later ids go to the map.
    int32_t first = Id("first");
    // The value is not used later, but the call is needed: it takes the id after "first", which is
    // why "third" comes out as the first slot id plus 2.
    int32_t second = Id("second");
    int32_t third = Id("third");
    ASSERT_EQ(first, OBJECT_FIRST_SLOT_ID);
    ASSERT_EQ(third, OBJECT_FIRST_SLOT_ID + 2);
    ZyObjectBase* object = ZyObjectBase::Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    // An id maps to the slot at id minus the first slot id: "first" gives 0 and "second" gives 1.
    // "third" gives 2, which is no longer below the slot count, so its lookup goes to the map.
    EXPECT_EQ(object->FindValue("first"), &object->m_slots[0]);
    EXPECT_EQ(object->FindValue("second"), &object->m_slots[1]);
    RValue* outside = object->FindValue("third");
    EXPECT_EQ(outside, object->FindSlot(third));
    (void)second;

    // With false as the second argument the accessor is bound to this object, and slot 0 of the
    // accessor holds the owner.
    object->AddAccessor("fourth", false, nullptr, nullptr, 0);
    RValue* accessor = object->FindSlot(Id("fourth"));
    ASSERT_NE(accessor, nullptr);
    ASSERT_EQ(accessor->kind, uint32_t(VALUE_OBJECT));
    EXPECT_EQ(accessor->obj->m_objectKind, OBJECT_KIND_ACCESSOR);
    EXPECT_EQ(accessor->obj->m_slots[0].ptr, object);
}

TEST_F(ObjectMembers, AccessorOfABuiltinNameUsesTheBuiltinIndex)
{
    int32_t row = Variable_BuiltIn_Find("x");
    ASSERT_GE(row, 0);
    ZyObjectBase* object = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->AddAccessor("x", true, nullptr, nullptr, 1);
    // The cell is looked up by the builtin's row and not by Id("x"), which shows that a builtin
    // name is keyed by its index.
    RValue* cell = object->FindSlot(row);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->flags, 1u);
    EXPECT_EQ(cell->obj->m_slots[0].ptr, nullptr); // without owner
}

TEST_F(ObjectMembers, ClassNameIsSetOnce)
{
    ZyObjectBase* object = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    ZyObjectBase::SetClassName(object, "First");
    ZyObjectBase::SetClassName(object, "Second");
    // A null object is accepted and ignored, so callers need no check of their own.
    ZyObjectBase::SetClassName(nullptr, "Ignored");
    EXPECT_STREQ(object->m_className, "First");
}

TEST_F(ObjectMembers, PreFreeAndDeletionClearEveryWeakTarget)
{
    // Both ways of ending the target have to clear the weak references: deleting it straight away,
    // and PreFree followed by the delete. In the second case the destructor meets a list that is
    // already empty.
    for (bool viaDelete : {false, true}) {
        ZyObjectBase* target = new ZyObjectBase(0, VALUE_UNSET);
        CWeakRef* a = new CWeakRef();
        CWeakRef* b = new CWeakRef();
        for (CWeakRef* weak : {a, b}) {
            weak->m_target = target;
            target->AddWeakRef(weak);
        }
        EXPECT_EQ(target->m_weakCount, 2u);
        if (viaDelete) {
            delete target;
        } else {
            target->PreFree();
            EXPECT_EQ(target->m_weakCount, 0u);
            EXPECT_EQ(target->m_weakList, nullptr);
            delete target;
        }
        EXPECT_EQ(a->m_target, nullptr);
        EXPECT_EQ(b->m_target, nullptr);
        for (CWeakRef* weak : {a, b}) {
            // The weak reference has to give up its collector slot before it is deleted, or the
            // table would go on pointing at freed storage.
            GC_ReleaseSlot(&g_GCObjectTable, weak);
            delete weak;
        }
    }
}

// The prototype's accessors are bound to no object: they answer for the object they are read on.
template <int Width>
void SideOf(CInstance* self, CInstance*, RValue& result, int, RValue**)
{
    // The width is a template argument because a plain function pointer cannot carry data, so 3
    // and 4 tell which accessor ran. A result of -1 would mean that it was called without an
    // object.
    result.real = self ? Width : -1;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

TEST_F(ObjectMembers, SetupPrototypeMakesItsHolderOnceAsARoot)
{
    // SetupPrototype enters the holder it makes in the root container, so one has to be in place
    // before the first call.
    GCObjectContainer* container = new GCObjectContainer(0);
    g_GCRootContainer = container;
    static const ZyAccessorRow rows[] = {{"width", SideOf<3>, nullptr}, {"height", SideOf<4>, nullptr}};
    ZyObjectBase* holder = nullptr;
    ZyObjectBase* a = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    ZyObjectBase* b = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    // Clearing the flags first lets the IsExtensible check below show that SetupPrototype sets
    // that flag itself.
    a->m_flags = 0;
    ZyObjectBase::SetupPrototype(a, &holder, "NineSlice", "NineSlicePrototype", rows, 2);
    // The holder is remembered between the calls. The first call finds a null pointer and fills
    // it; the second must use the same object, even though it passes the same names and rows
    // again.
    ZyObjectBase* made = holder;
    ZyObjectBase::SetupPrototype(b, &holder, "NineSlice", "NineSlicePrototype", rows, 2);

    ASSERT_NE(made, nullptr);
    EXPECT_EQ(holder, made);
    EXPECT_EQ(a->m_prototype, made);
    EXPECT_EQ(b->m_prototype, made);
    EXPECT_STREQ(a->m_className, "NineSlice");
    EXPECT_TRUE(a->IsExtensible());
    EXPECT_EQ(a->m_getHook, JS_GetOwnPropertyDefault);
    EXPECT_EQ(a->m_deleteHook, JS_DeletePropertyDefault);
    EXPECT_EQ(a->m_putHook, JS_DefineOwnPropertyDefault);
    EXPECT_STREQ(made->m_className, "NineSlicePrototype");
    EXPECT_EQ(made->m_prototype, nullptr);
    EXPECT_EQ(made->m_getHook, JS_GetOwnPropertyDefault);
    EXPECT_EQ(made->m_deleteHook, nullptr);
    EXPECT_NE(container->m_objects->Find(made), nullptr);
    // Two setups but one entry: the holder becomes a root when it is made, not each time an object
    // is given it as prototype.
    EXPECT_EQ(container->m_objects->m_count, 1);

    RValue* toString = made->FindValue("toString");
    ASSERT_NE(toString, nullptr);
    EXPECT_EQ(toString->flags, 6u);
    EXPECT_TRUE(JS_IsCallable(toString));
    RValue text;
    text.kind = VALUE_UNDEFINED;
    // The function comes from the prototype but is called on the object, so the text describes the
    // object: its own empty part first, then what it inherits.
    JS_CallIfFunction(a, &text, toString, 0, nullptr);
    ASSERT_EQ(text.kind, uint32_t(VALUE_STRING));
    // Nothing of the object's own, then the prototype's members.
    std::string printed = text.str->text;
    // A search by rfind from position 0 can only match at the very start, which makes this a test
    // for the prefix.
    EXPECT_EQ(printed.rfind("{ , ", 0), 0u) << printed;
    EXPECT_EQ(printed.substr(printed.size() - 2), " }") << printed;
    // Each member is searched for separately, so the order in which the map lists them does not
    // matter. The numbers 3 and 4 prove that the accessors were run with an object.
    for (const char* member : {"width : 3", "height : 4", "toString : "})
        EXPECT_NE(printed.find(member), std::string::npos) << member << " in " << printed;
    RValue_Release(&text);
    for (const char* name : {"width", "height"}) {
        RValue* accessor = made->FindValue(name);
        ASSERT_NE(accessor, nullptr) << name;
        EXPECT_EQ(accessor->obj->m_objectKind, OBJECT_KIND_ACCESSOR);
    }
    // The global is cleared before the container is deleted, so nothing can reach the container
    // through it afterwards.
    g_GCRootContainer = nullptr;
    GC_ReleaseSlot(&g_GCObjectTable, container);
    delete container;
}

TEST_F(ObjectMembers, CopyPropertiesReleasesTheOldMapAndRecordsTheCopier)
{
    ZyObjectBase* source = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    ZyObjectBase* target = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    ZyObjectBase* young = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    // The target is made older than the child it is about to receive, so the copy has to tell the
    // collector about it.
    target->m_generation = 2;
    RefString* old = RefString_Create("old");
    RefString_AddRef(old);
    *target->FindOrAddValue("gone") = StringValue(old);
    source->AddString("s", "copied", 0);
    source->AddObject("child", young, 7);

    // The copy replaces the target's whole map and does not merge into it. "gone" disappears, and
    // its string drops from 2 references to the one held by the test.
    target->CopyProperties(source);
    EXPECT_EQ(old->count, 1);
    RefString_Release(old);
    EXPECT_EQ(target->FindSlot(Id("gone")), nullptr);
    RValue* s = target->FindSlot(Id("s"));
    ASSERT_NE(s, nullptr);
    // The string record is shared and not duplicated: both maps point at it, hence the count of 2.
    EXPECT_EQ(s->str, source->FindValue("s")->str);
    EXPECT_EQ(s->str->count, 2);
    EXPECT_EQ(target->FindValue("child")->flags, 7u);
    // The same rule as for AddValue: the child goes into set 0, and the target at generation 2
    // into set 1.
    EXPECT_TRUE(InSet(0, young));
    EXPECT_TRUE(InSet(1, target));

    ZyPropertyMap* map = source->m_propertyMap;
    // Copying an object onto itself must do nothing. Releasing the old map first would destroy the
    // very members to be copied.
    source->CopyProperties(source);
    EXPECT_EQ(source->m_propertyMap, map);
    EXPECT_EQ(source->FindValue("s")->str->count, 2);
}

TEST_F(ObjectFree, FreeSlotsReleasesSlotValuesAndFreesTheArray)
{
    ZyObjectBase* object = ZyObjectBase::Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    RefString* text = RefString_Create("kept");
    RefString_AddRef(text);
    object->m_slots[0] = StringValue(text);
    int deaths = 0;
    object->m_slots[1] = OwnedPtr(new CountedOwned(&deaths));
    // With a null record the values are released at once, on this thread. With a record, as in the
    // ThreadFree test below, they are only noted.
    ZyObjectBase::FreeSlots(object, false, nullptr);
    EXPECT_EQ(text->count, 1);
    EXPECT_EQ(deaths, 1);
    // The pointer and both counts are cleared together, so no later lookup can index the freed
    // array.
    EXPECT_EQ(object->m_slots, nullptr);
    EXPECT_EQ(object->m_slotCount, 0u);
    EXPECT_EQ(object->m_slotCapacity, 0u);
    RefString_Release(text);
}

TEST_F(ObjectFree, KeepSmallMapKeepsOnlyACapacityEightMap)
{
    // Keeping the map takes both the request and a small map. Three members fit a capacity of 8
    // and the map stays if asked for; six have grown it to 16, so it is dropped in spite of the
    // request.
    struct Case {
        int members;
        bool keep;
        bool mapStays;
    } cases[] = {{3, true, true}, {3, false, false}, {6, true, false}};
    for (const Case& c : cases) {
        ZyObjectBase* object = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        char name[] = "m0";
        for (int i = 0; i < c.members; i++) {
            // Only the digit changes, giving "m0", "m1" and so on. One digit is enough for the six
            // members used here.
            name[1] = char('0' + i);
            object->AddReal(name, i, 0);
        }
        int32_t capacity = object->m_propertyMap->m_capacity;
        EXPECT_EQ(capacity, c.members > 4 ? 16 : 8);
        ZyObjectBase::FreeSlots(object, c.keep, nullptr);
        if (c.mapStays) {
            ASSERT_NE(object->m_propertyMap, nullptr);
            // A kept map is emptied first: its capacity can be used again, but its old names are
            // no longer found.
            EXPECT_EQ(object->m_propertyMap->m_count, 0);
            EXPECT_EQ(object->FindSlot(Id("m0")), nullptr);
        } else {
            EXPECT_EQ(object->m_propertyMap, nullptr) << c.members << c.keep;
        }
    }
}

TEST_F(ObjectFree, ARecordTakesCountedValuesUntouchedAndChainsTheOtherCells)
{
    GCDeferredRelease record{};
    ZyObjectBase* object = ZyObjectBase::Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    // After the two extra references the count is 3: one for the test, one for slot 0 and one for
    // the map cell "s".
    RefString* shared = RefString_Create("shared");
    RefString_AddRef(shared);
    RefString_AddRef(shared);
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    int deaths = 0;
    object->m_slots[0] = StringValue(shared);
    // Numbers hold nothing that needs a release. Of the two slots and four cells, the real in this
    // slot and the cell "n" are therefore left out of the values, which makes valueCount 4.
    object->m_slots[1] = Real(1);
    RValue* cellString = object->GetOrAddSlot(Id("s"));
    *cellString = StringValue(shared);
    RValue* cellArray = object->GetOrAddSlot(Id("a"));
    cellArray->arr = array;
    cellArray->flags = 0;
    cellArray->kind = VALUE_ARRAY;
    RValue* cellOwned = object->GetOrAddSlot(Id("o"));
    *cellOwned = OwnedPtr(new CountedOwned(&deaths));
    RValue* cellNumber = object->GetOrAddSlot(Id("n"));
    *cellNumber = Real(2);
    // Saved now, because ThreadFree clears m_slots and the checks need the old address.
    RValue* slots = object->m_slots;

    // All counts must be the same after this call: dropping a reference or deleting an object is
    // left to whoever works through the record.
    object->ThreadFree(false, &record);
    EXPECT_EQ(shared->count, 3);
    EXPECT_EQ(array->m_refCount, 1);
    EXPECT_EQ(deaths, 0);
    ASSERT_EQ(record.valueCount, 4);
    EXPECT_EQ(record.values[0], &slots[0]);
    // A mark of 0 means the value lies inside the slot array and goes with that block. A mark of 1
    // means it is a cell of its own, which has to be recycled after its release.
    EXPECT_EQ(record.recycleMarks[0], 0);
    for (int i = 1; i < 4; i++) {
        EXPECT_EQ(record.recycleMarks[i], 1);
        // The order of the cells depends on the map, so only membership is checked.
        EXPECT_TRUE(record.values[i] == cellString || record.values[i] == cellArray || record.values[i] == cellOwned);
    }
    EXPECT_EQ(cellString->str, shared);
    ASSERT_EQ(record.blockCount, 1);
    EXPECT_EQ(record.blocks[0], slots);
    // The number cell needs no release, so it skips the value list and is chained for recycling
    // directly. Being the only one, it is both head and tail.
    EXPECT_EQ(record.cellHead, cellNumber);
    EXPECT_EQ(record.cellTail, cellNumber);
    EXPECT_EQ(cellNumber->kind, uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(object->m_slots, nullptr);
    EXPECT_EQ(object->m_propertyMap, nullptr);

    // What the merge does on the main thread.
    for (int i = 0; i < record.valueCount; i++) {
        // The release comes before the recycling, since a recycled cell no longer belongs to this
        // value.
        RValue_Release(record.values[i]);
        if (record.recycleMarks[i])
            PropertyCell_Recycle(record.values[i]);
    }
    PropertyCell_Recycle(cellNumber);
    // The slot array is freed only after the loop, because values[0] points into it.
    MemoryManager::Free(record.blocks[0]);
    MemoryManager::Free(record.blocks);
    MemoryManager::Free(record.values);
    MemoryManager::Free(record.recycleMarks);
    EXPECT_EQ(shared->count, 1);
    EXPECT_EQ(deaths, 1);
    RefString_Release(shared);
}

namespace {

void ThrowingBuiltin(RValue&, CInstance*, CInstance*, int, RValue*)
{
    throw ZyQSLException();
}

// Keeps the argument count the compiled function saw, which proves that the call got as far as
// that function and did not fail earlier.
int g_compiledArgc;
void ThrowingCompiled(CInstance*, CInstance*, RValue&, int argc, RValue**)
{
    g_compiledArgc = argc;
    throw ZyQSLException();
}

} // namespace

using FunctionCall = ObjectTest;

// A script error unwinding through a call must leave the collector's context stack as it found it
// (and free the argument table of a long call: the leak checker sees a lost one).
TEST_F(FunctionCall, AnErrorInTheCalledFunctionUnwindsTheContextStack)
{
    ZyObjectBase* self = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    auto* compiled = static_cast<CScriptRef*>(JS_NewBuiltinFunction(ThrowingBuiltin, 0, false));
    ZyObjectBase* builtin = JS_NewBuiltinFunction(ThrowingBuiltin, 0, false);
    // The object is made as a builtin and then switched over. With m_builtin null and a compiled
    // function set, JS_CallFunction has to take its other path, so both ways of calling are
    // covered.
    compiled->m_builtin = nullptr;
    compiled->m_compiledFunction = ThrowingCompiled;
    RValue args[12] = {};
    for (int argc : {0, 3, 12}) {
        for (ZyObjectBase* function : {builtin, static_cast<ZyObjectBase*>(compiled)}) {
            // The depth is taken before each call and compared after it, so the test does not
            // assume an empty stack.
            int depth = g_GCContextStack.count;
            RValue out = {};
            EXPECT_THROW(JS_CallFunction(self, self, &out, function, argc, args), ZyQSLException);
            EXPECT_EQ(g_GCContextStack.count, depth) << "argc " << argc;
        }
        EXPECT_EQ(g_compiledArgc, argc);
    }
    ZyObjectBase::Destroy(compiled, false);
    ZyObjectBase::Destroy(builtin, false);
    ZyObjectBase::Destroy(self, false);
}
