// The real builtin variable table, filled with every folder's accessors, and reads and writes by name.
#pragma once
#include <gtest/gtest.h>

#include "core/rvalue.h"
#include "runner/runner_variables.h"
#include "script/builtin_variable.h"
#include "support/script_values.h"

#include <string>

// Fills the table as the early start-up does.
inline void Rows_Init()
{
    BuiltinVariable_ClearProvided();
    Runner_ProvideAllVariables();
    Variable_BuiltIn_Init();
}

inline const BuiltinVariable& Rows_Row(const char* name)
{
    int32_t id = Variable_BuiltIn_Find(name);
    EXPECT_GE(id, 0) << name;
    return g_BuiltinVariables.rows[id < 0 ? 0 : id];
}

constexpr int32_t ROWS_NO_INDEX = INT32_MIN;

// The row's getter into an unset value; the caller releases the result.
inline RValue Rows_Get(const char* name, CInstance* self = nullptr, int32_t index = ROWS_NO_INDEX)
{
    RValue out;
    out.v64 = 0;
    out.flags = 0;
    out.kind = VALUE_UNSET;
    EXPECT_TRUE(Rows_Row(name).getter(self, index, &out)) << name;
    return out;
}

// The kind the row reads; the value is released.
inline uint32_t Rows_Kind(const char* name, CInstance* self = nullptr, int32_t index = ROWS_NO_INDEX)
{
    RValue out = Rows_Get(name, self, index);
    uint32_t kind = RValue_Kind(&out);
    RValue_Release(&out);
    return kind;
}

inline double Rows_Real(const char* name, CInstance* self = nullptr, int32_t index = ROWS_NO_INDEX)
{
    RValue out = Rows_Get(name, self, index);
    EXPECT_EQ(RValue_Kind(&out), VALUE_REAL) << name;
    return out.real;
}

inline bool Rows_Set(const char* name, const RValue& value, CInstance* self = nullptr, int32_t index = ROWS_NO_INDEX)
{
    const BuiltinVariable& row = Rows_Row(name);
    EXPECT_NE(row.setter, nullptr) << name;
    return row.setter ? row.setter(self, index, &value) : false;
}

inline bool Rows_SetReal(const char* name, double x, CInstance* self = nullptr, int32_t index = ROWS_NO_INDEX)
{
    RValue v;
    v.real = x;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return Rows_Set(name, v, self, index);
}

// The row's text; the value is released.
inline std::string Rows_Text(const char* name, CInstance* self = nullptr, int32_t index = ROWS_NO_INDEX)
{
    RValue v = Rows_Get(name, self, index);
    EXPECT_EQ(RValue_Kind(&v), VALUE_STRING) << name;
    std::string text = V_Text(v);
    RValue_Release(&v);
    return text;
}

inline bool Rows_SetText(const char* name, const char* text, CInstance* self = nullptr, int32_t index = ROWS_NO_INDEX)
{
    RValue v = V_String(text);
    bool done = Rows_Set(name, v, self, index);
    RValue_Release(&v);
    return done;
}
