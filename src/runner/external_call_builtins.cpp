// The external-call builtins of the extension packages.
#include "runner/external_call_builtins.h"

#include "core/rvalue.h"

static void External_Zero(RValue& result)
{
    RValue_Release(&result);
    result.real = 0;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

// least real: checks the argument list, loads the library, finds the symbol and answers its function id.
void F_ExternalDefine(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    External_Zero(result);
}

// least real: converts the arguments by the defined types, calls the function and converts its result.
void F_ExternalCall(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    External_Zero(result);
}

// least real: unloads the library loaded under that path.
void F_ExternalFree(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    External_Zero(result);
}
