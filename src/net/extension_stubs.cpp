// Stand-ins for extension functions whose native libraries this runner never loads.
#include "net/extension_stubs.h"

#include "core/rvalue.h"
#include "core/text.h"
#include "script/builtin_table.h"

// Every native call of an extension lands here; the arguments are never read.
static void F_ExtensionStubReal(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Release(&result);
    result.real = 0;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

static void F_ExtensionStubString(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetString(&result, nullptr);
}

void ExtensionStubs_Register()
{
    Code_Function_Add("extension_stubfunc_real", F_ExtensionStubReal, 0, false);
    Code_Function_Add("extension_stubfunc_string", F_ExtensionStubString, 0, false);
}
