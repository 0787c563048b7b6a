// Method values.
#include "core/method_value.h"

#include "core/rvalue.h"
#include "core/script_ref.h"
#include "script/code_variable.h"

void RValue_InitScriptRef(RValue* value)
{
    auto* ref = new CScriptRef(static_cast<uint32_t>(g_CodeVariables.instances.count), VALUE_UNSET);
    value->obj = ref;
    value->kind = VALUE_OBJECT;
}
