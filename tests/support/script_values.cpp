// Runtime-error capture for tests.
#include "support/script_values.h"

#include "core/object_base.h"
#include "object/js_exception.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"

// Turns a caught runtime error into plain text, and brackets a test with the setup and teardown of
// the variable name tables. An exception struct yields its "message" member, a thrown string
// yields itself, and anything else yields an empty text.
std::string Raised_Message(const ZyQSLException& e)
{
    RValue value = e.value;
    std::string message;
    if (ErrorValue_IsExceptionStruct(&value)) {
        RValue* member = value.obj->FindValue("message");
        if (member && RValue_Kind(member) == VALUE_STRING)
            message = V_Text(*member);
    } else if (RValue_Kind(&value) == VALUE_STRING) {
        message = V_Text(value); // a thrown script value
    }
    // The text has already been copied into a std::string, so it outlives the value released here.
    RValue_Release(&value);
    return message;
}

VariableNamesScope::VariableNamesScope()
{
    Variable_BuiltIn_Init();
    Code_Variable_Free();
    Code_Variable_Init(0, 0, 0);
}

VariableNamesScope::~VariableNamesScope()
{
    Code_Variable_Free();
    Variable_Shutdown();
}

RValue* V_Member(const RValue& structValue, const char* name)
{
    if (RValue_Kind(&structValue) != VALUE_OBJECT || !structValue.obj)
        return nullptr;
    return structValue.obj->FindValue(name);
}
