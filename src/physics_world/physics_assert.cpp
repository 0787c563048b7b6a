// The engine's assertion hook: a failed condition becomes a runtime error.
#include "physics_world/physics_assert.h"

#include <cstring>

#include "physics_world/physics_world_setup.h"
#include "script/runtime_error.h"

namespace {

char g_PhysicsAssertContext[512];

void Physics_EngineAssertHook(bool condition, const wchar_t* text)
{
    // The hook is called for every checked condition, so one that holds must return without
    // raising anything.
    if (condition)
        return;
    RaiseError("%ls %s", text, g_PhysicsAssertContext);
}

}  // namespace

PhysicsAssertHook g_PhysicsAssertHook;

void Physics_InitAssertHandler()
{
    // Comparing against this function is how Physics_SetAssertContext knows the engine's hook is
    // in place.
    g_PhysicsAssertHook = Physics_EngineAssertHook;
    g_PhysicsAssertContext[0] = '\0';
}

void Physics_SetAssertContext(const char* text)
{
    if (g_PhysicsAssertHook != Physics_EngineAssertHook || !text)
        return;
    std::strncpy(g_PhysicsAssertContext, text, sizeof g_PhysicsAssertContext - 1);
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand.
    g_PhysicsAssertContext[sizeof g_PhysicsAssertContext - 1] = '\0';
}

bool Physics_Check(bool condition, const wchar_t* text)
{
    if (g_PhysicsAssertHook)
        g_PhysicsAssertHook(condition, text);
    // Returned with or without a hook, because callers use it to decide whether to make the
    // library call.
    return condition;
}
