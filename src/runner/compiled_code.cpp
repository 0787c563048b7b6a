// The parts of the compiled-code face that look inside runtime records game code does not see.
#include "runner/compiled_code.h"

#include "core/object_model.h"

CompiledFunction CompiledCode_UnboundMethodFunction(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || !value->obj || value->obj->m_objectKind != OBJECT_KIND_SCRIPTREF)
        return nullptr;
    const auto* method = static_cast<const CScriptRef*>(value->obj);
    if (RValue_Kind(&method->m_boundSelf) == VALUE_OBJECT)
        return nullptr;
    return method->m_compiledFunction;
}
