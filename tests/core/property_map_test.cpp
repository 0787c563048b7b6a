// Property map: cells by id, one prototype level, map creation and cell reuse.
#include "core/property_map.h"

#include <gtest/gtest.h>

#include "support/object_fixture.h"

namespace {

using PropertyMap = ObjectTest;

// Makes a struct object that starts without a map. defaultKind becomes the kind of a cell the
// object adds for an id it cannot find, so tests pass a distinct kind to recognise such a cell.
ZyObjectBase* Struct(int32_t defaultKind = VALUE_UNSET)
{
    return ZyObjectBase::Alloc(0, defaultKind, OBJECT_KIND_STRUCT, false);
}

} // namespace

TEST_F(PropertyMap, LookupConsultsOnePrototypeLevelOnly)
{
    ZyObjectBase* grand = Struct();
    ZyObjectBase* parent = Struct();
    ZyObjectBase* child = Struct(VALUE_NULL);
    parent->m_prototype = grand;
    child->m_prototype = parent;
    grand->AddReal("deep", 1, 0);
    parent->AddReal("near", 2, 0);

    // One level up is in reach: the lookup returns the parent's own cell, uncopied, and adds
    // nothing to the child.
    RValue* near = child->LookupSlot(Id("near"));
    EXPECT_EQ(near, parent->FindSlot(Id("near")));
    EXPECT_EQ(child->FindSlot(Id("near")), nullptr);

    // Two levels up is out of reach, so the child gets a new cell with its default kind,
    // VALUE_NULL, and a zero payload. The real 1 in the grandparent is never seen.
    RValue* deep = child->LookupSlot(Id("deep"));
    EXPECT_NE(deep, grand->FindSlot(Id("deep")));
    EXPECT_EQ(deep, child->FindSlot(Id("deep")));
    EXPECT_EQ(deep->kind, uint32_t(VALUE_NULL));
    EXPECT_EQ(deep->v64, 0);
}

TEST_F(PropertyMap, WriteLookupCopiesThePrototypeValueIntoAnOwnCell)
{
    ZyObjectBase* parent = Struct();
    ZyObjectBase* child = Struct();
    child->m_prototype = parent;
    parent->AddString("name", "inherited", 5);
    RValue* inherited = parent->FindSlot(Id("name"));

    // Unlike LookupSlot, the write lookup must not hand out the parent's cell, or a write through
    // the child would change the parent.
    RValue* own = child->LookupSlotForWrite(Id("name"));
    ASSERT_NE(own, inherited);
    EXPECT_EQ(own, child->FindSlot(Id("name")));
    EXPECT_EQ(own->str, inherited->str);
    // The copy shares the string record instead of duplicating the text: one count for the
    // parent's cell and one for the child's. The flags value 5 is copied too.
    EXPECT_EQ(inherited->str->count, 2);
    EXPECT_EQ(own->flags, 5u);

    // The assignment below overwrites the raw cell and drops no count, so the shared string has to
    // be released first. That brings its count from 2 back to 1.
    RValue_Release(own);
    *own = RValue{{0}, 0, VALUE_REAL};
    own->real = 9;
    EXPECT_EQ(inherited->kind, uint32_t(VALUE_STRING));
    EXPECT_EQ(inherited->str->count, 1);
    EXPECT_EQ(child->LookupSlotForWrite(Id("name")), own);

    // With no value to copy from the parent, the new cell takes the child's own default kind.
    RValue* fresh = child->LookupSlotForWrite(Id("nowhere"));
    EXPECT_EQ(fresh->kind, uint32_t(VALUE_UNSET));
}

TEST_F(PropertyMap, EveryLookupGivesAMaplessObjectAnEmptyMapOfEight)
{
    RValue* (*lookups[])(ZyObjectBase*, int32_t) = {
        [](ZyObjectBase* o, int32_t id) { return o->LookupSlot(id); },
        [](ZyObjectBase* o, int32_t id) { return o->LookupSlotForWrite(id); },
        [](ZyObjectBase* o, int32_t id) { return o->GetOrAddSlot(id); },
        [](ZyObjectBase* o, int32_t id) { return o->FindSlot(id); },
    };
    // Cells expected after the call, in the order of lookups: the first three add one for the
    // missing id, while FindSlot creates the map but returns null and leaves it empty.
    int made[] = {1, 1, 1, 0};
    for (int i = 0; i < 4; i++) {
        ZyObjectBase* object = Struct();
        ASSERT_EQ(object->m_propertyMap, nullptr);
        RValue* cell = lookups[i](object, Id("k"));
        ASSERT_NE(object->m_propertyMap, nullptr) << i;
        EXPECT_EQ(object->m_propertyMap->m_capacity, 8);
        EXPECT_EQ(object->m_propertyMap->m_count, made[i]);
        EXPECT_EQ(cell == nullptr, made[i] == 0);
        EXPECT_EQ(object->m_mapCounter, 0);
    }
}

TEST_F(PropertyMap, HasPropertyNeedsASetOwnCell)
{
    ZyObjectBase* object = Struct();
    EXPECT_FALSE(object->HasProperty("p")); // no map yet
    object->GetOrAddSlot(Id("p"));
    EXPECT_FALSE(object->HasProperty("p")); // an unset cell
    EXPECT_FALSE(object->HasProperty("never-named"));
    object->AddReal("p", 1, 0);
    EXPECT_TRUE(object->HasProperty("p"));
    ZyObjectBase* child = Struct();
    child->m_prototype = object;
    // Gives the child a map of its own, so the false answer below comes from the missing own cell
    // and not from a missing map.
    child->GetOrAddSlot(Id("other"));
    EXPECT_FALSE(child->HasProperty("p"));
}

TEST_F(PropertyMap, AFreedCellIsTheNextOneHandedOut)
{
    ZyObjectBase* object = Struct();
    RValue* cell = object->GetOrAddSlot(Id("a"));
    // Returns the cell to the pool, whose free list hands out the last freed cell first. No other
    // cell may be allocated before the GetOrAddSlot below, or the addresses would differ.
    ZyObjectBase::FreeSlots(object, false, nullptr);
    ZyObjectBase* other = Struct(VALUE_BOOL);
    RValue* reused = other->GetOrAddSlot(Id("b"));
    EXPECT_EQ(reused, cell);
    // A reused cell must be set up afresh from its new owner's default kind, with payload and
    // flags cleared.
    EXPECT_EQ(reused->kind, uint32_t(VALUE_BOOL));
    EXPECT_EQ(reused->v64, 0);
    EXPECT_EQ(reused->flags, 0u);
}

TEST_F(PropertyMap, GetOrAddKeepsOneCellPerIdAcrossGrowth)
{
    ZyObjectBase* object = Struct();
    // Forty ids outgrow the initial capacity of 8. The saved pointers check that growth moves only
    // the map's entries and never the cells, since callers keep cell pointers.
    RValue* cells[40];
    for (int i = 0; i < 40; i++) {
        cells[i] = object->GetOrAddSlot(1000 + i);
        cells[i]->real = i;
        cells[i]->kind = VALUE_REAL;
    }
    EXPECT_EQ(object->m_propertyMap->m_count, 40);
    for (int i = 0; i < 40; i++) {
        EXPECT_EQ(object->GetOrAddSlot(1000 + i), cells[i]);
        EXPECT_EQ(object->FindSlot(1000 + i)->real, i);
    }
}
