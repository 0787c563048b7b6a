// Shared helpers of the camera tests: a clean camera manager per case and builtin calls by name.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/rvalue.h"
#include "gpu/camera.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

// Empties the manager, list and all (its first-search index and default camera go back as at start).
inline void CameraTest_Reset()
{
    CameraManager_Shutdown();
}

// Cameras alive.
inline int32_t CameraTest_Count()
{
    int32_t count = 0;
    for (int32_t i = 0; i < g_CameraManager.capacity; i++)
        count += g_CameraManager.list[i] != nullptr;
    return count;
}

inline double CameraTest_Real(const char* name, std::initializer_list<RValue> arguments)
{
    RValue result = Builtin_CallKeeping(name, arguments);
    double value = result.kind == VALUE_REAL ? result.real : -12345.0;
    RValue_Release(&result);
    return value;
}

inline void ExpectMatrixNear(const Matrix& actual, const Matrix& expected, float tolerance = 1e-4f)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}
