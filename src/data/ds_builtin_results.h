// Result helpers shared by the ds builtins: copies handed back to scripts and handle arguments.
#pragma once
#include <cstdint>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "data/builtin_result.h"
#include "data/ds_container.h"

// A copy of a stored value; the marks go unless kept. A pointer the container owns stays its own.
inline void DsResult_Copy(RValue& result, const RValue* stored, bool keepMarks = false)
{
    RValue_Assign(&result, stored);
    if (!keepMarks)
        result.kind &= RVALUE_KIND_MASK;
    if (RValue_Kind(&result) == VALUE_PTR)
        result.flags &= ~RVALUE_FLAG_OWNED;
}

// The kind word of a stored value carries a nested-container mark.
inline bool DsValue_HasMark(const RValue* stored, uint32_t mark)
{
    return (stored->kind & mark) != 0;
}

// A handle argument as the int32 getter reads it, without the call for the common plain real.
inline int32_t DsArg_Index(const RValue* args, int index)
{
    const RValue* arg = &args[index];
    if (arg->kind == VALUE_REAL && arg->real > -2147483649.0 && arg->real < 2147483648.0)
        return static_cast<int32_t>(arg->real);
    return ZyGetInt32(args, index);
}
