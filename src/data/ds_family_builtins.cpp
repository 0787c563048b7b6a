// The family-wide ds builtins: the comparison precision and ds_exists.

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "core/support.h"
#include "data/ds_builtin_results.h"
#include "data/ds_builtins.h"
#include "data/ds_native.h"

void F_DsSetPrecision(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DS_SetPrecision(ZyGetReal(args, 0));
}

// Never raises: any kind number outside 1 to 6, or any index that names nothing, is 0.
void F_DsExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, Ds_Exists(ZyGetInt32(args, 0), ZyGetInt32(args, 1)));
}
