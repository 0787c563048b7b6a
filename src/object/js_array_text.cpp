// Array.prototype toString, toLocaleString, join and concat.
#include "object/js_array_methods.h"

#include <cstdio>

#include "core/gc.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "object/array_method_support.h"
#include "object/js_call.h"
#include "object/js_convert.h"
#include "object/js_exception.h"
#include "object/js_get_put.h"
#include "object/js_object.h"

// The objects being joined on the current path, outermost first: an Array that holds itself, or a
// chain deeper than the path, joins to "".
constexpr int ARRAY_JOIN_DEPTH = 256;
// Shared by nested joins, which arise when converting an element calls join again. Only the first
// s_JoinDepth entries are meaningful.
static ZyObjectBase* s_JoinPath[ARRAY_JOIN_DEPTH];
static int s_JoinDepth;

namespace {
// Enters the object on the join path for a scope; `entered` is false when it may not be joined.
struct JoinEntry {
    bool entered = false;
    // Refuses an object already on the path. For an Array a holding 1 and a itself, the inner join
    // of a is refused and gives "", so the outer result is "1,".
    explicit JoinEntry(ZyObjectBase* object)
    {
        if (s_JoinDepth >= ARRAY_JOIN_DEPTH)
            return;
        for (int i = 0; i < s_JoinDepth; i++)
            if (s_JoinPath[i] == object)
                return;
        s_JoinPath[s_JoinDepth++] = object;
        entered = true;
    }
    // Entries nest as scopes do, so the top of the path is this object's own. A refused entry
    // pushed nothing and must not pop its caller's.
    ~JoinEntry()
    {
        if (entered)
            s_JoinDepth--;
    }
    // A copy would lower the depth a second time when destroyed.
    JoinEntry(const JoinEntry&) = delete;
    JoinEntry& operator=(const JoinEntry&) = delete;
};

// Frees the text on the early returns of ArrayText_Join as well as at its end.
struct Builder {
    StringBuilder b = {nullptr, 0, 0};
    ~Builder() { StringBuilder_Free(&b); }
};
}

// The old result is released first, so text must not point into it.
static void ArrayText_SetResult(RValue& result, const char* text)
{
    RValue_Release(&result);
    RValue_InitString(&result, text);
}

static const char* ArrayText_Of(const RValue* s)
{
    return s->str && s->str->text ? s->str->text : "";
}

// Appends ToString of value; false (after the TypeError with the message on a failed conversion)
// when the method must end.
static bool ArrayText_Append(StringBuilder* builder, const RValue* value, const char* message)
{
    // A conversion that threw gets no second exception. The final test also stops on an exception
    // left pending by a conversion that reported success.
    RValue text = {{0}, 0, VALUE_UNDEFINED};
    int code = F_JS_ToString(&text, value);
    if (code == JS_DONE)
        StringBuilder_AppendText(builder, ArrayText_Of(&text));
    RValue_Release(&text);
    if (code == JS_FAILED)
        JS_ThrowTypeError(message);
    return code == JS_DONE && !JS_HandlerFound;
}

// The element's toLocaleString through its object form, appended; false when the method must end.
static bool ArrayText_AppendLocale(StringBuilder* builder, const RValue* element)
{
    const char* message = "Array.toLocaleString : toString on element caused exception";
    RValue object = {{0}, 0, VALUE_UNDEFINED};
    if (F_JS_ToObject(&object, element) != JS_DONE || RValue_Kind(&object) != VALUE_OBJECT) {
        JS_ThrowTypeError(message);
        return false;
    }
    // The object form may be a new object that nothing else refers to, so it is kept alive through
    // the lookup and the call.
    GCContextScope keep(object.obj);
    RValue method = {{0}, 0, VALUE_UNSET};
    JS_Get(object.obj, &method, "toLocaleString");
    if (JS_HandlerFound)
        return false;
    // An element without a callable toLocaleString adds nothing, but the join goes on.
    if (!JS_IsCallable(&method))
        return true;
    RValue out = {{0}, 0, VALUE_UNDEFINED};
    if (JS_CallFunction(object.obj, object.obj, &out, method.obj, 0, nullptr) == JS_THROWN) {
        RValue_Release(&out);
        return false;
    }
    bool going = ArrayText_Append(builder, &out, message);
    RValue_Release(&out);
    return going;
}

// join and toLocaleString: elements of the object between separators; a missing element appends
// nothing and drops the separator after it.
static void ArrayText_Join(RValue& result, ZyObjectBase* object, const char* separator, bool locale)
{
    JoinEntry entry(object);
    if (!entry.entered) {
        ArrayText_SetResult(result, "");
        return;
    }
    // The length is taken once, while elements are fetched one at a time; an element's conversion
    // can change later elements but not the number of rounds.
    uint32_t length;
    if (!ArrayMethod_Length(object, &length))
        return;
    Builder text;
    bool previousMissing = false;
    for (uint32_t i = 0; i < length; i++) {
        // With 1, a missing element and 3, the separator before the gap is written and the one
        // after it is not, giving "1,3". An undefined or null in the gap adds no text but keeps
        // both separators, giving "1,,3".
        if (i > 0 && !previousMissing)
            StringBuilder_AppendText(&text.b, separator);
        RValue element;
        if (!ArrayMethod_Get(object, i, &element))
            return;
        uint32_t kind = RValue_Kind(&element);
        previousMissing = kind == VALUE_UNSET;
        bool going = true;
        if (kind != VALUE_UNSET && kind != VALUE_UNDEFINED && kind != VALUE_NULL)
            going = locale ? ArrayText_AppendLocale(&text.b, &element)
                           : ArrayText_Append(&text.b, &element, "Array.join : toString on element caused exception");
        // Released before the exit test, so a failed append does not leak it. Ending here leaves
        // result unset by the join.
        RValue_Release(&element);
        if (!going)
            return;
    }
    ArrayText_SetResult(result, StringBuilder_Text(&text.b));
}

void F_JS_Array_join(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    ZyObjectBase* object = ArrayMethod_Self(self);
    if (!object)
        return;
    GCContextScope keep(object);
    if (argc == 0) {
        ArrayText_Join(result, object, ",", false);
        return;
    }
    // The join borrows its separator text from this value, which is therefore released only after
    // the join has returned.
    RValue separator = {{0}, 0, VALUE_UNDEFINED};
    int code = F_JS_ToString(&separator, &args[0]);
    if (code == JS_DONE)
        ArrayText_Join(result, object, ArrayText_Of(&separator), false);
    else if (code == JS_FAILED)
        JS_ThrowTypeError("Array.join : toString on seperator caused exception");
    RValue_Release(&separator);
}

void F_JS_Array_toLocaleString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    ZyObjectBase* object = ArrayMethod_Self(self);
    if (!object)
        return;
    GCContextScope keep(object);
    ArrayText_Join(result, object, ",", true);
}

// Goes through the object's "join" property and not straight to F_JS_Array_join, so a join
// replaced by a script takes effect here. Without a callable one the text is built from the class
// name.
void F_JS_Array_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    ZyObjectBase* object = ArrayMethod_Self(self);
    if (!object)
        return;
    GCContextScope keep(object);
    RValue join = {{0}, 0, VALUE_UNSET};
    JS_Get(object, &join, "join");
    if (JS_HandlerFound)
        return;
    if (JS_IsCallable(&join)) {
        RValue out = {{0}, 0, VALUE_UNDEFINED};
        JS_CallFunction(object, object, &out, join.obj, 0, nullptr);
        RValue_Release(&result);
        // The value moves into result with its count, so out is not released.
        result = out;
        return;
    }
    char text[1024];
    // Longer class names are cut to fit the buffer, including its closing zero.
    std::snprintf(text, sizeof text, "[object %s]", object->m_className ? object->m_className : "");
    ArrayText_SetResult(result, text);
}

void F_JS_Array_concat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    RValue array = {{0}, 0, VALUE_UNDEFINED};
    JS_Array_New(&array, 0);
    // Until result takes it, the new Array is held only by this function, and the conversions
    // below may run script code.
    GCContextScope keep(array.obj);
    ZyObjectBase* target = JS_Array_Elements(array.obj);
    uint32_t n = 0;
    // Round -1 handles self, so it goes through the same steps as the arguments and its elements
    // come first.
    for (int a = -1; a < argc; a++) {
        RValue item = {{0}, 0, VALUE_UNDEFINED};
        // item only borrows the value from args or self, without a count of its own, and must not
        // be released.
        if (a >= 0)
            item = args[a];
        else if (self) {
            item.obj = reinterpret_cast<ZyObjectBase*>(self);
            item.kind = VALUE_OBJECT;
        }
        if (RValue_Kind(&item) == VALUE_OBJECT && ArrayMethod_IsArray(item.obj)) {
            ZyObjectBase* source = JS_Array_Elements(item.obj);
            for (uint32_t i = 0; source->m_slots && i < source->m_slotCount; i++) {
                // n advances only for stored elements, so gaps close up: 1, a missing element and
                // 3 arrive as indices 0 and 1. Arrays are opened one level deep; an Array inside
                // one is stored as a single element.
                if (RValue_Kind(&source->m_slots[i]) == VALUE_UNSET)
                    continue;
                if (!JS_Array_SetElement(target, n++, &source->m_slots[i])) {
                    JS_ThrowRangeError("NoMessage");
                    return;
                }
            }
            continue;
        }
        // An item that is not an Array is stored as its text, so the number 2 goes in as the
        // string "2".
        RValue text = {{0}, 0, VALUE_UNDEFINED};
        int code = F_JS_ToString(&text, &item);
        if (code == JS_DONE && !JS_Array_SetElement(target, n++, &text)) {
            RValue_Release(&text);
            JS_ThrowRangeError("NoMessage");
            return;
        }
        RValue_Release(&text);
        if (code == JS_FAILED)
            JS_ThrowTypeError("Array.concat : toString on element caused exception");
        // Leaves before result is set, so a partly filled Array is not handed out.
        if (code != JS_DONE || JS_HandlerFound)
            return;
    }
    ArrayMethod_SetObject(result, array.obj);
}
