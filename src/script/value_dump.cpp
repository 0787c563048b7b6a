// The value text of the instance dump.
#include <cmath>
#include <cstdint>

#include "core/console.h"
#include "core/rvalue.h"
#include "script/code_variable.h"

// Prints a value as console text, one format for each kind. Array elements are printed by
// recursion, which passes down the chain of arrays still being walked, so an array holding itself
// ends in "..." instead of recursing forever. The entry point supplies that chain as a local
// buffer and starts at depth 0.
static constexpr int32_t VALUE_DUMP_ELEMENTS = 30;
// Arrays nested deeper than this, or holding themselves, are not walked again.
static constexpr int32_t VALUE_DUMP_DEPTH = 32;

// A number printed as "%d" is truncated to int32 the way the processor does: out of range gives INT32_MIN.
static int32_t ValueDump_TruncateToInt32(double v)
{
    // The bounds lie one outside int32 because the cast drops the fraction: -2147483648.5 still
    // gives -2147483648. NaN fails both tests and gives INT32_MIN.
    return v > -2147483649.0 && v < 2147483648.0 ? static_cast<int32_t>(v) : INT32_MIN;
}

// Entries 0 to depth - 1 of chain are the enclosing arrays, outermost first; later entries are
// stale or unset and must not be read.
static void ValueDump_Write(tagIConsole* console, const RValue* value, const RefDynamicArrayOfRValue** chain,
                            int32_t depth)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
        // 3.0 prints as 3 and 2.5 as 2.500000. NaN never equals itself, so it takes the "%f"
        // branch.
        if (value->real == std::nearbyint(value->real))
            console->Output("%d", ValueDump_TruncateToInt32(value->real));
        else
            console->Output("%f", value->real);
        break;
    case VALUE_STRING:
        console->Output("\"%s\"", value->str && value->str->text ? value->str->text : "(null)");
        break;
    case VALUE_ARRAY: {
        console->Output("{ ");
        const RefDynamicArrayOfRValue* array = value->arr;
        // This limit also keeps chain[depth] inside the buffer.
        bool seen = depth >= VALUE_DUMP_DEPTH;
        // Only enclosing arrays count as seen, so one array held twice side by side is printed in
        // full both times.
        for (int32_t i = 0; i < depth && !seen; i++)
            seen = chain[i] == array;
        if (seen) {
            console->Output("...");
        } else if (array) {
            chain[depth] = array;
            int32_t shown = array->m_length < VALUE_DUMP_ELEMENTS ? array->m_length : VALUE_DUMP_ELEMENTS;
            for (int32_t i = 0; i < shown; i++) {
                if (i > 0)
                    console->Output(" ,");
                ValueDump_Write(console, &array->m_items[i], chain, depth + 1);
            }
            if (array->m_length > VALUE_DUMP_ELEMENTS)
                console->Output(" ... ");
        }
        console->Output(" }");
        break;
    }
    case VALUE_PTR:
        console->Output("%p", value->ptr);
        break;
    case VALUE_UNDEFINED:
        console->Output("undefined");
        break;
    case VALUE_OBJECT:
        console->Output("[[Object %p]]", static_cast<void*>(value->obj));
        break;
    case VALUE_INT32:
        console->Output("%d", value->v32);
        break;
    case VALUE_INT64:
        console->Output("%ld", static_cast<long>(value->v64));
        break;
    case VALUE_BOOL:
        console->Output(value->real == 0 ? "false" : "true");
        break;
    case VALUE_ITERATOR:
        console->Output("iterator");
        break;
    case VALUE_UNSET:
        console->Output("unset");
        break;
    default:
        console->Output("UNKNOWN TYPE!!!");
        break;
    }
}

void Variable_WriteValueText(tagIConsole* console, const RValue* value)
{
    const RefDynamicArrayOfRValue* chain[VALUE_DUMP_DEPTH];
    ValueDump_Write(console, value, chain, 0);
}
