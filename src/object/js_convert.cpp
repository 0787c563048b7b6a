// Script-object conversion of values to strings.
#include "object/js_convert.h"

#include <cmath>

#include "core/memory_manager.h"
#include "core/number_text.h"
#include "core/rvalue.h"
#include "core/value_text.h"

static const char* JS_NumberText(double x, char* buffer, int size)
{
    if (std::isnan(x))
        return "NaN";
    if (std::isinf(x))
        return x > 0 ? "Infinity" : "-Infinity";
    if (x == 0.0)
        return "0";
    Dtoa_Format(buffer, &x, 0, size);
    return buffer;
}

int F_JS_ToString(RValue* out, const RValue* value)
{
    char buffer[256];
    out->flags = 0;
    switch (RValue_Kind(value)) {
    case VALUE_REAL: RValue_InitString(out, JS_NumberText(value->real, buffer, sizeof buffer)); return 0;
    case VALUE_INT32: RValue_InitString(out, JS_NumberText(value->v32, buffer, sizeof buffer)); return 0;
    case VALUE_INT64:
        RValue_InitString(out, JS_NumberText(static_cast<double>(value->v64), buffer, sizeof buffer));
        return 0;
    case VALUE_BOOL: RValue_InitString(out, value->real != 0.0 ? "true" : "false"); return 0;
    case VALUE_NULL: RValue_InitString(out, "null"); return 0;
    case VALUE_UNDEFINED: RValue_InitString(out, "undefined"); return 0;
    case VALUE_STRING:
        RValue_InitString(out, value->str && value->str->text ? value->str->text : "");
        return 0;
    default: {
        char* text = RValue_ToNewText(value);
        RValue_InitString(out, text ? text : "");
        MemoryManager::Free(text);
        return 0;
    }
    }
}
