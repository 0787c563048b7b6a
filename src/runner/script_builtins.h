// The script builtins: test, name and call a builtin row or a script by index, or a function value.
#pragma once
#include "core/builtin_record.h"

void F_ScriptExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ScriptGetName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ScriptExecute(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// script_execute's hand-on entry (BuiltinFunctionRecord::handOn): the caller's pointers, at most CALL_SHORT_ARGS.
void F_ScriptExecuteHandOn(RValue& result, CInstance* self, CInstance* other, int argc, RValue** args);
void F_ScriptExecuteExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
