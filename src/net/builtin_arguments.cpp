// Argument routines of the platform-service builtins.
#include "net/builtin_arguments.h"

#include <cstdarg>

#include "core/builtin_record.h"
#include "core/rvalue.h"

// Reads and checks script arguments, raising the script error itself on a mismatch.
int64_t Builtin_GetInt64(const RValue* args, int index)
{
    return ZyGetInt64(args, index);
}

bool Builtin_CheckArgumentKinds(int count, const RValue* args, int expected, ...)
{
    // Comes first because the loop below trusts count for both args and the variable list.
    if (count != expected) {
        RaiseError("Illegal argument count");
        return false;
    }
    va_list kinds;
    va_start(kinds, expected);
    bool match = true;
    // Stops at the first mismatch.
    for (int i = 0; i < count && match; i++)
        match = RValue_Kind(&args[i]) == va_arg(kinds, unsigned);
    va_end(kinds);
    if (!match)
        RaiseError("Illegal argument type");
    return match;
}
