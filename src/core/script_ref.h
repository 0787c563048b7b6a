// CScriptRef: the object behind method and function values.
#pragma once

#include "core/object_base.h"
#include "core/rvalue.h"

class CScript;

// Builtin-form entry, as the builtin table holds it.
typedef void (*ZyBuiltinFunction)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Handlers the script-object runtime installs on its function objects.
typedef int (*ZyCallHandler)(ZyObjectBase* function, RValue* result, ZyObjectBase* self, int argc, RValue* args);
typedef int (*ZyHasInstanceHandler)(ZyObjectBase* function, const RValue* value);

class CScriptRef : public ZyObjectBase {
public:
    // Registers with the collector in the generation for new objects.
    CScriptRef(uint32_t slotCount, int32_t defaultKind);

    CScript* m_script = nullptr;
    ZyBuiltinFunction m_builtin = nullptr;
    ZyAccessorFunction m_compiledFunction = nullptr;
    RValue m_value;      // the script-object runtime's captured scope
    RValue m_boundSelf;  // a struct value of the bound self, unset when unbound
    ZyObjectBase* m_staticObject = nullptr;
    ZyCallHandler m_callHandler = nullptr;
    ZyCallHandler m_constructHandler = nullptr;
    ZyHasInstanceHandler m_hasInstance = nullptr;
    const char* m_name = nullptr;
};
