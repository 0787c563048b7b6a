// RegExp objects: construction through PCRE, toString, and the bounded search every match runs.
#include "object/js_regexp.h"

#include <cstring>

#include <pcre.h>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/property_hooks.h"
#include "core/rvalue.h"
#include "core/string_record.h"
#include "core/value_text.h"
#include "object/js_convert.h"
#include "object/js_exception.h"
#include "object/js_get_put.h"
#include "object/js_object.h"

ZyObjectBase* g_JSRegExpPrototype;

static bool RegExp_Is(const ZyObjectBase* object)
{
    return object && object->m_className && std::strcmp(object->m_className, "RegExp") == 0;
}

static bool RegExp_Bool(ZyObjectBase* object, const char* name)
{
    RValue value = {{0}, 0, VALUE_UNSET};
    JS_Get(object, &value, name);
    return JS_ToBoolean(&value);
}

// out (holding nothing) becomes ToString of value; false after the TypeError with the message on
// failure, or when the conversion threw (*threw set).
static bool RegExp_Text(RValue* out, const RValue* value, const char* message, bool* threw)
{
    *out = RValue{{0}, 0, VALUE_UNDEFINED};
    int code = F_JS_ToString(out, value);
    if (code == JS_DONE)
        return true;
    RValue_Release(out);
    if (code == JS_FAILED)
        JS_ThrowTypeError(message);
    else
        *threw = true;
    return false;
}

static const char* RegExp_TextOf(const RValue* s)
{
    return RValue_Kind(s) == VALUE_STRING && s->str && s->str->text ? s->str->text : "";
}

int JS_RegExp_Construct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args)
{
    (void)function, (void)self;
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    const RValue* pattern = argc > 0 && RValue_Kind(&args[0]) != VALUE_UNSET ? &args[0] : &undefined;
    const RValue* flagsArgument = argc > 1 && RValue_Kind(&args[1]) != VALUE_UNSET ? &args[1] : &undefined;
    RValue source = {{0}, 0, VALUE_UNDEFINED};
    char copied[4] = {};
    RValue flagsText = {{0}, 0, VALUE_UNDEFINED};
    const char* flags = "";
    bool threw = false;
    if (RValue_Kind(pattern) == VALUE_UNDEFINED) {
        RValue_InitString(&source, "");
    } else if (RValue_Kind(pattern) == VALUE_OBJECT && RegExp_Is(pattern->obj)) {
        if (RValue_Kind(flagsArgument) != VALUE_UNDEFINED) {
            JS_ThrowTypeError("flags is not undefined at RegExp construction");
            return 0;
        }
        RValue cell = {{0}, 0, VALUE_UNSET};
        JS_Get(pattern->obj, &cell, "source");
        if (!RegExp_Text(&source, &cell, "Could not convert pattern argument to a string in new RegExp", &threw))
            return threw ? 2 : 0;
        int n = 0;
        if (RegExp_Bool(pattern->obj, "global"))
            copied[n++] = 'g';
        if (RegExp_Bool(pattern->obj, "ignoreCase"))
            copied[n++] = 'i';
        if (RegExp_Bool(pattern->obj, "multiline"))
            copied[n++] = 'm';
        flags = copied;
        flagsArgument = nullptr;
    } else if (!RegExp_Text(&source, pattern, "Could not convert pattern argument to a string in new RegExp", &threw)) {
        return threw ? 2 : 0;
    }
    if (flagsArgument && RValue_Kind(flagsArgument) != VALUE_UNDEFINED) {
        if (!RegExp_Text(&flagsText, flagsArgument, "Could not convert flags argument to a string in new RegExp", &threw)) {
            RValue_Release(&source);
            return threw ? 2 : 0;
        }
        flags = RegExp_TextOf(&flagsText);
    }
    bool global = false, ignoreCase = false, multiline = false;
    for (const char* c = flags; *c; c++) {
        bool* flag = *c == 'g' ? &global : *c == 'i' ? &ignoreCase : *c == 'm' ? &multiline : nullptr;
        if (!flag || *flag) {
            RValue_Release(&flagsText);
            RValue_Release(&source);
            JS_ThrowSyntaxError("malformed flags in RegExp");
            return 0;
        }
        *flag = true;
    }
    RValue_Release(&flagsText);
    int options = PCRE_JAVASCRIPT_COMPAT | (ignoreCase ? PCRE_CASELESS : 0) | (multiline ? PCRE_MULTILINE : 0);
    const char* error = nullptr;
    int errorOffset = 0;
    pcre* compiled = pcre_compile(RegExp_TextOf(&source), options, &error, &errorOffset, nullptr);
    if (!compiled) {
        RValue_Release(&source);
        JS_ThrowSyntaxError(error ? error : "");
        return 0;
    }
    const char* studyError = nullptr;
    pcre_extra* extra = pcre_study(compiled, 0, &studyError);
    if (!extra) {
        // A study that found nothing to add still carries the limits every match runs with.
        extra = static_cast<pcre_extra*>(pcre_malloc(sizeof(pcre_extra)));
        std::memset(extra, 0, sizeof(pcre_extra));
    }
    extra->flags |= PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    extra->match_limit = JS_REGEXP_MATCH_LIMIT;
    extra->match_limit_recursion = JS_REGEXP_RECURSION_LIMIT;

    ZyObjectBase* object = JS_NewPlainObject();
    GCContextScope keep(object);
    object->m_className = "RegExp";
    object->m_prototype = g_JSRegExpPrototype;
    object->m_pattern = compiled;
    object->m_patternExtra = extra;
    object->AddValue("source", &source, 0);
    RValue_Release(&source);
    object->AddBool("global", global, 0);
    object->AddBool("ignoreCase", ignoreCase, 0);
    object->AddBool("multiline", multiline, 0);
    object->AddReal("lastIndex", 0, PROPERTY_WRITABLE);
    RValue_Release(out);
    out->obj = object;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
    return 0;
}

void F_JS_RegExp(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    JS_RegExp_Construct(nullptr, &result, nullptr, argc, args);
}

void F_JS_RegExp_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    auto* object = reinterpret_cast<ZyObjectBase*>(self);
    if (!RegExp_Is(object)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue cell = {{0}, 0, VALUE_UNSET};
    JS_Get(object, &cell, "source");
    RValue source;
    bool threw = false;
    if (!RegExp_Text(&source, &cell, "NoMessage", &threw))
        return;
    StringBuilder text = {};
    StringBuilder_AppendText(&text, "/");
    StringBuilder_AppendText(&text, RegExp_TextOf(&source));
    StringBuilder_AppendText(&text, "/");
    RValue_Release(&source);
    if (RegExp_Bool(object, "global"))
        StringBuilder_AppendText(&text, "g");
    if (RegExp_Bool(object, "ignoreCase"))
        StringBuilder_AppendText(&text, "i");
    if (RegExp_Bool(object, "multiline"))
        StringBuilder_AppendText(&text, "m");
    RValue_SetString(&result, StringBuilder_Text(&text));
    StringBuilder_Free(&text);
}
