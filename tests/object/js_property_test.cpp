// The object model's property operations: definition, deletion, hooks along the prototype chain,
// descriptors, and the reserved cells kept apart from every name.
#include "core/object_model.h"

#include <cmath>

#include "object/js_get_put.h"
#include "object/js_call.h"
#include "object/js_descriptor.h"
#include "js_fixture.h"
#include "runner/runner_variables.h"

namespace {

// In these tests a property's attributes are bits in its cell's flags: 1 enumerable, 2
// configurable, 4 writable. "Fixed" in the case names means that bit 2 is missing.
class JSProperty : public JSTest {};

// Serves as the body of function objects that are only stored or checked for being callable; it
// leaves the result slot as it finds it.
void NoOperation(RValue&, CInstance*, CInstance*, int, RValue*) {}

TEST_F(JSProperty, DefinitionFollowsTheAttributeRules)
{
    const RValue absent = V_Kind(VALUE_UNSET);
    // A configurable property may be replaced by anything. A fixed one accepts a new value only
    // while writable, and otherwise only an identical definition: real 3 over real 3 passes, but
    // int 3 over real 3 is refused because the kind differs. It never gains the enumerable,
    // configurable or writable bit. NaN is refused over NaN, as it does not equal itself.
    const struct {
        const char* what;
        bool extensible;
        RValue current;   // unset: no property
        RValue descriptor;
        bool throwOnReject;
        // 1 means defined or already as asked, 0 means refused, and 2 means refused with
        // throwOnReject set.
        int expected;
        RValue after;     // the cell afterwards; unset: still absent
    } cases[] = {
        {"new name, not extensible", false, absent, Flagged(V_Real(1), 7), false, 0, absent},
        {"new name, not extensible, throw", false, absent, Flagged(V_Real(1), 7), true, 2, absent},
        {"new name", true, absent, Flagged(V_Real(1), 5), false, 1, Flagged(V_Real(1), 5)},
        {"undefined counts as absent", true, Flagged(V_Kind(VALUE_UNDEFINED), 0), Flagged(V_Real(5), 7), false, 1,
         Flagged(V_Real(5), 7)},
        {"fixed, same value and attributes", true, Flagged(V_Real(3), 0), Flagged(V_Int32(3), 0), false, 0,
         Flagged(V_Real(3), 0)}, // another kind is another value
        {"fixed, same value", true, Flagged(V_Real(3), 0), Flagged(V_Real(3), 0), false, 1, Flagged(V_Real(3), 0)},
        {"fixed, another value", true, Flagged(V_Real(3), 0), Flagged(V_Real(4), 0), false, 0, Flagged(V_Real(3), 0)},
        {"fixed, another value, throw", true, Flagged(V_Real(3), 0), Flagged(V_Real(4), 0), true, 2,
         Flagged(V_Real(3), 0)},
        {"fixed, NaN over NaN", true, Flagged(V_Real(NAN), 0), Flagged(V_Real(NAN), 0), false, 0,
         Flagged(V_Real(NAN), 0)},
        {"fixed, made configurable", true, Flagged(V_Real(3), 1), Flagged(V_Real(3), 3), false, 0,
         Flagged(V_Real(3), 1)},
        {"fixed, made enumerable", true, Flagged(V_Real(3), 4), Flagged(V_Real(3), 5), false, 0,
         Flagged(V_Real(3), 4)},
        {"fixed but writable", true, Flagged(V_Real(3), 4), Flagged(V_Real(9), 4), false, 1, Flagged(V_Real(9), 4)},
        {"fixed, made writable", true, Flagged(V_Real(3), 0), Flagged(V_Real(3), 4), false, 0,
         Flagged(V_Real(3), 0)},
        {"configurable", true, Flagged(V_Real(3), 2), Flagged(V_Bool(true), 0), false, 1, Flagged(V_Bool(true), 0)},
        {"nothing to define", true, Flagged(V_Real(3), 0), absent, false, 1, Flagged(V_Real(3), 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZyObjectBase* object = Keep(JS_NewPlainObject());
        if (RValue_Kind(&c.current) != VALUE_UNSET)
            object->AddValue("p", &c.current, c.current.flags);
        // Cleared after the current property has been added, so the restriction applies only to
        // the definition under test.
        if (!c.extensible)
            object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
        // The table is const while the call gets a pointer to a modifiable descriptor, hence the
        // copy.
        RValue descriptor = c.descriptor;
        EXPECT_EQ(JS_DefineOwnProperty(object, "p", &descriptor, c.throwOnReject), c.expected);
        RValue* cell = Cell(object, "p");
        // Absence has two valid forms: no cell for the name, or a cell that exists but is unset.
        if (RValue_Kind(&c.after) == VALUE_UNSET) {
            EXPECT_TRUE(!cell || RValue_Kind(cell) == VALUE_UNSET);
            continue;
        }
        ASSERT_NE(cell, nullptr);
        // The kind is compared apart from the number, since int 3 and real 3 would look equal by
        // value alone.
        EXPECT_EQ(RValue_Kind(cell), RValue_Kind(&c.after));
        EXPECT_EQ(cell->flags, c.after.flags);
        // NaN compares unequal to itself, so an equality check would fail even on an untouched NaN
        // cell.
        if (std::isnan(c.after.real))
            EXPECT_TRUE(std::isnan(cell->real));
        else
            EXPECT_EQ(cell->real, c.after.real);
    }
}

TEST_F(JSProperty, AccessorDefinitions)
{
    ZyObjectBase* object = Keep(JS_NewPlainObject());
    // An accessor is defined by passing a pair object as the descriptor's value. Flags 1 make it
    // enumerable and fixed.
    RValue first = Flagged(Obj(Keep(JS_NewAccessorPair())), 1);
    EXPECT_EQ(JS_DefineOwnProperty(object, "p", &first, false), 1);
    // The same pair with the same attributes is the same definition.
    EXPECT_EQ(Raised([&] { EXPECT_EQ(JS_DefineOwnProperty(object, "p", &first, false), 1); }), "<none>");
    // A different pair over the fixed accessor ends in a runtime error instead of a return value
    // of 0, even though throwOnReject is false.
    RValue second = Flagged(Obj(Keep(JS_NewAccessorPair())), 1);
    EXPECT_EQ(Raised([&] { JS_DefineOwnProperty(object, "p", &second, false); }), "these are both accessors i guess??");
    // Data over an accessor of a fixed property is refused; on a configurable one the enumerable and
    // configurable bits are kept only where the old property had them.
    RValue data = Flagged(V_Real(1), 7);
    EXPECT_EQ(JS_DefineOwnProperty(object, "p", &data, false), 0);
    RValue configurable = Flagged(Obj(Keep(JS_NewAccessorPair())), 2);
    EXPECT_EQ(JS_DefineOwnProperty(object, "q", &configurable, false), 1);
    EXPECT_EQ(JS_DefineOwnProperty(object, "q", &data, false), 1);
    // The old flags were 2 and the data descriptor asks for 7. Enumerable (1) is dropped because
    // the old property lacked it, configurable (2) is kept, and writable (4) comes from the new
    // data, which makes 6.
    EXPECT_EQ(Cell(object, "q")->flags, 6u);
    EXPECT_EQ(Cell(object, "q")->real, 1.0);
}

TEST_F(JSProperty, DeletionOfNamesAndElements)
{
    // Numeric names address elements by their value, so "3" and "03" both hit element 3, while "7"
    // lies outside the five elements and reports false. A name that was never defined reports
    // true, as there is nothing left to delete.
    const struct {
        const char* name;
        bool result;
        int undefinedElement; // -1: every element kept
    } cases[] = {
        {"neverUsedAnywhere", true, -1},
        {"3", true, 3},
        {"03", true, 3},
        {"7", false, -1},
        {"", true, -1},          // the empty name is no element name here
        {"loose", true, -1},
        {"fixed", false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new array, because a deletion leaves a lasting mark on the elements.
        // "loose" has the configurable bit and can be deleted; "fixed" has flags 5 and can't.
        ZyObjectBase* array = JS_TestArray(5);
        array->AddReal("loose", 1, 2);
        array->AddReal("fixed", 1, 5);
        RValue out = V_Kind(VALUE_UNSET);
        JS_DeletePropertyDefault(array, &out, c.name, false);
        EXPECT_EQ(RValue_Kind(&out), uint32_t{VALUE_BOOL});
        EXPECT_EQ(out.real != 0, c.result);
        ZyObjectBase* store = JS_TestElements(array);
        // Deleting an element neither shrinks the store nor shifts the others; the slot just turns
        // undefined.
        ASSERT_EQ(store->m_slotCount, 5u);
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(RValue_Kind(&store->m_slots[i]), uint32_t(i == c.undefinedElement ? VALUE_UNDEFINED : VALUE_REAL));
    }
    ZyObjectBase* object = Keep(JS_NewPlainObject());
    object->AddReal("loose", 1, 2);
    object->AddReal("fixed", 1, 0);
    RValue out = V_Kind(VALUE_UNSET);
    JS_DeletePropertyDefault(object, &out, "loose", true);
    EXPECT_NE(out.real, 0);
    // The cell stays in the property map after deletion and only its kind becomes unset. Code that
    // looks a name up must therefore check the kind as well as the pointer.
    EXPECT_EQ(RValue_Kind(Cell(object, "loose")), uint32_t{VALUE_UNSET});
    // With the last argument true, a refused deletion raises an error. In the array cases above,
    // where it is false, the same refusal is just reported as false in the out value.
    EXPECT_EQ(Raised([&] { JS_DeletePropertyDefault(object, &out, "fixed", true); }),
              "Trying to delete a non-configurable variable in a strict mode script.");
    EXPECT_EQ(Cell(object, "fixed")->real, 1.0);
}

TEST_F(JSProperty, HooksComeFromTheNearestPrototype)
{
    ZyObjectBase* prototype = Keep(JS_NewPlainObject());
    // Allocated directly rather than through JS_NewPlainObject, so the object starts without
    // property hooks and even its own property can't be read until a prototype supplies them.
    ZyObjectBase* object = Keep(ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
    object->AddReal("own", 4, 7);
    RValue out;
    // No hook anywhere: nothing is visible.
    JS_GetProperty(object, &out, "own");
    EXPECT_EQ(RValue_Kind(&out), uint32_t{VALUE_UNSET});
    // The prototype's hook reads the object's own map.
    object->m_prototype = prototype;
    prototype->AddReal("inherited", 5, 7);
    JS_GetProperty(object, &out, "own");
    EXPECT_EQ(out.real, 4.0);
    JS_GetProperty(object, &out, "inherited");
    // "inherited" is absent from the object's own map, so the 5 shows that the hook goes on to
    // search the prototype as well.
    EXPECT_EQ(out.real, 5.0);
    EXPECT_TRUE(JS_HasProperty(object, "inherited"));
    EXPECT_FALSE(JS_HasProperty(object, "nowhere"));
    object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    RValue value = Flagged(V_Real(1), 7);
    // The definition reached through the prototype's hook must still obey the object's own
    // extensible flag: 0 is a refusal.
    EXPECT_EQ(JS_DefineOwnProperty(object, "added", &value, false), 0);
}

TEST_F(JSProperty, ReservedCellsStayApartFromNames)
{
    // The builtin variables are set up anew before the names are looked up. The ids 0 and 1 are
    // essential here, since they are also valid indexes into a two-element array, and the asserts
    // stop the test if they differ.
    BuiltinVariable_ClearProvided();
    Runner_ProvideAllVariables();
    Variable_BuiltIn_Init();
    // Member writes of compiled code reach "x" and "y" by their builtin ids, 0 and 1.
    int32_t x = Code_Variable_FindOrAddMember("x"), y = Code_Variable_FindOrAddMember("y");
    ASSERT_EQ(x, 0);
    ASSERT_EQ(y, 1);
    ZyObjectBase* array = JS_TestArray(2);
    ZyObjectBase* store = JS_TestElements(array);
    RValue one = V_Real(1);
    // Writes by id 1 and id 0 go to the array object itself. If ids shared cells with the element
    // store or its reserved slots, these writes would damage the array.
    RValue_Assign(Object_ValueForId(array, y), &one);
    RValue_Assign(Object_ValueForId(array, x), &one);
    JS_Put(array, &one, "y", false);
    // The same store pointer and count show that neither the writes by id nor the one by name
    // replaced or resized the elements.
    EXPECT_EQ(JS_TestElements(array), store);
    EXPECT_EQ(store->m_slotCount, 2u);
    RValue out;
    EXPECT_EQ(Object_ValueForId(array, y)->real, 1.0);
    JS_Get(array, &out, "1");
    EXPECT_EQ(out.real, 1.0); // element 1 is still the real 1 it was made with
    JS_Get(array, &out, "0");
    // This is the telling check: element 0 was made as 0 while the member with id 0 was set to 1,
    // so a mix-up would show. Element 1 holds 1 either way.
    EXPECT_EQ(out.real, 0.0);

    ZyObjectBase* constructor = Keep(JS_NewBuiltinFunction(NoOperation, 0, true));
    ZyObjectBase* prototype = Keep(JS_NewPlainObject());
    PropertyMap_SetReservedObject(constructor, PROPERTY_CELL_INSTANCE_PROTOTYPE, prototype, 6);
    // The same test for a function: writing the member with id 0 must leave the reserved prototype
    // cell untouched.
    RValue_Assign(Object_ValueForId(constructor, x), &one);
    EXPECT_EQ(Object_ReservedObject(constructor, PROPERTY_CELL_INSTANCE_PROTOTYPE), prototype);
    BuiltinVariable_ClearProvided();
}

TEST_F(JSProperty, DescriptorsFromObjects)
{
    RValue getter = Obj(Keep(JS_NewBuiltinFunction(NoOperation, 0, false)));
    RValue out;
    // Builds an object from the given fields and converts it into the shared out value. The
    // conversion returns 0 on success and 1 on refusal; out is reset first so that nothing from an
    // earlier descriptor remains.
    auto describe = [&](std::initializer_list<std::pair<const char*, RValue>> fields) {
        ZyObjectBase* object = Keep(JS_NewPlainObject());
        for (const auto& f : fields)
            object->AddValue(f.first, &f.second, 7);
        RValue value = Obj(object);
        out = V_Kind(VALUE_UNSET);
        return JS_ToPropertyDescriptor(&out, &value);
    };
    // Refused because a descriptor can't be both data and accessor. The next three fail for a
    // getter that can't be called, for writable next to a setter, and for a descriptor that is no
    // object.
    EXPECT_EQ(describe({{"value", V_Real(1)}, {"get", getter}}), 1);
    EXPECT_EQ(describe({{"get", V_Real(5)}}), 1);
    EXPECT_EQ(describe({{"writable", V_Bool(false)}, {"set", getter}}), 1);
    RValue number = V_Real(1);
    EXPECT_EQ(JS_ToPropertyDescriptor(&out, &number), 1);

    // An undefined getter is allowed and differs from one not given: slot 0, the getter, becomes
    // an accessor cell with a null function, while slot 1, the setter, stays unset.
    ASSERT_EQ(describe({{"get", V_Kind(VALUE_UNDEFINED)}}), 0);
    ASSERT_TRUE(JS_IsAccessorDescriptor(&out));
    EXPECT_EQ(RValue_Kind(&out.obj->m_slots[0]), uint32_t{VALUE_ACCESSOR});
    EXPECT_EQ(out.obj->m_slots[0].obj, nullptr);
    EXPECT_EQ(RValue_Kind(&out.obj->m_slots[1]), uint32_t{VALUE_UNSET});

    // Attributes are taken by truth value, not by kind: the real 2 counts as true and sets bit 1.
    ASSERT_EQ(describe({{"set", getter}, {"enumerable", V_Real(2)}}), 0);
    EXPECT_EQ(out.obj->m_slots[1].obj, getter.obj);
    EXPECT_EQ(out.flags, 1u);

    ASSERT_EQ(describe({{"value", V_Real(7)}, {"configurable", V_Int32(0)}, {"writable", V_Bool(true)}}), 0);
    EXPECT_TRUE(JS_IsDataDescriptor(&out));
    EXPECT_EQ(out.real, 7.0);
    // Configurable is int 0 and so false, enumerable was not given and defaults to false, which
    // leaves only the writable bit, 4.
    EXPECT_EQ(out.flags, 4u);

    // Inherited fields count.
    ZyObjectBase* base = Keep(JS_NewPlainObject());
    RValue yes = V_Bool(true);
    base->AddValue("enumerable", &yes, 7);
    ZyObjectBase* derived = Keep(JS_NewPlainObject());
    derived->m_prototype = base;
    RValue derivedValue = Obj(derived);
    ASSERT_EQ(JS_ToPropertyDescriptor(&out, &derivedValue), 0);
    EXPECT_EQ(out.flags, 1u);
    // With no value, getter or setter the result is a data descriptor holding undefined, not an
    // unset one.
    EXPECT_EQ(RValue_Kind(&out), uint32_t{VALUE_UNDEFINED});
}

TEST_F(JSProperty, DescriptorKinds)
{
    // Exactly one of the three answers is true in each row. Undefined is data, since it is a real
    // value, and an object is data too unless it is an accessor pair.
    const struct {
        const char* what;
        RValue cell;
        bool data, accessor, unset;
    } cases[] = {
        {"unset", V_Kind(VALUE_UNSET), false, false, true},
        {"undefined", V_Kind(VALUE_UNDEFINED), true, false, false},
        {"real", V_Real(2), true, false, false},
        {"plain object", Obj(Keep(JS_NewPlainObject())), true, false, false},
        {"accessor pair", Obj(Keep(JS_NewAccessorPair())), false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(JS_IsDataDescriptor(&c.cell), c.data);
        EXPECT_EQ(JS_IsAccessorDescriptor(&c.cell), c.accessor);
        EXPECT_EQ(JS_IsUnsetDescriptor(&c.cell), c.unset);
    }
}

TEST_F(JSProperty, DescriptorsAsObjects)
{
    RValue out;
    // Flags 5 are writable (4) plus enumerable (1), so the object must show those two as true and
    // configurable as false.
    RValue data = Flagged(V_Real(3), 5);
    JS_FromPropertyDescriptor(&out, &data);
    ASSERT_EQ(RValue_Kind(&out), uint32_t{VALUE_OBJECT});
    const struct {
        const char* name;
        uint32_t kind;
        double value;
    } fields[] = {{"value", VALUE_REAL, 3}, {"writable", VALUE_BOOL, 1}, {"enumerable", VALUE_BOOL, 1},
                  {"configurable", VALUE_BOOL, 0}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        RValue* cell = Cell(out.obj, f.name);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(RValue_Kind(cell), f.kind);
        // Bools keep their value in the real field too, so one comparison covers the number and
        // the three attributes.
        EXPECT_EQ(cell->real, f.value);
        EXPECT_EQ(cell->flags, 7u);
    }
    EXPECT_EQ(Cell(out.obj, "get"), nullptr);

    ZyObjectBase* pair = Keep(JS_NewAccessorPair());
    ZyObjectBase* getter = Keep(JS_NewBuiltinFunction(NoOperation, 0, false));
    pair->m_slots[0] = Obj(getter);
    // Obj gives the slot the object kind, so the kind is changed afterwards to mark it as a
    // getter. Slot 1 is left as created, and the missing setter then appears as an undefined "set"
    // field.
    pair->m_slots[0].kind = VALUE_ACCESSOR;
    RValue accessor = Flagged(Obj(pair), 2);
    JS_FromPropertyDescriptor(&out, &accessor);
    EXPECT_EQ(Cell(out.obj, "get")->obj, getter);
    EXPECT_EQ(RValue_Kind(Cell(out.obj, "set")), uint32_t{VALUE_UNDEFINED});
    EXPECT_EQ(Cell(out.obj, "configurable")->real, 1.0);
    EXPECT_EQ(Cell(out.obj, "value"), nullptr);

    // An undefined descriptor stays undefined and no object is built for it.
    RValue undefined = V_Kind(VALUE_UNDEFINED);
    JS_FromPropertyDescriptor(&out, &undefined);
    EXPECT_EQ(RValue_Kind(&out), uint32_t{VALUE_UNDEFINED});
}

} // namespace
