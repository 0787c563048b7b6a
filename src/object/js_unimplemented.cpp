// The one function behind every built-in the object runtime does not implement.
#include "object/js_unimplemented.h"

#include "object/js_convert.h"

void JS_Unimplemented(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    JS_ThrowReferenceError("unimplemented function");
}
