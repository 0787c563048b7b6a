// The process-wide state that exists before main, made by one static initialiser in a fixed order.
#pragma once

// The collector's start state: the object table, a remembered set of capacity 16 for each generation
// with an empty slot range, and the trace name table. Each is freed at exit in the reverse order.
void Startup_InitDefaults();
