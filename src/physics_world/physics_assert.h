// The physics library's assertion hook. The packaged library aborts on a failed assertion, so the
// engine tests each asserted condition itself before the call (Physics_Check) and the caller skips the
// call; with the engine's hook installed (the "-debug" option) the failure is also a runtime error.
#pragma once

using PhysicsAssertHook = void (*)(bool condition, const wchar_t* text);

// The installed hook; none until the "-debug" option installs the engine's.
extern PhysicsAssertHook g_PhysicsAssertHook;

// Copies up to 511 characters into the context text, only while the engine's hook is installed.
void Physics_SetAssertContext(const char* text);
// The condition handed to the installed hook; returns it. The engine's hook raises "%ls %s" (the
// assertion text, the context text) when the condition fails.
bool Physics_Check(bool condition, const wchar_t* text);
