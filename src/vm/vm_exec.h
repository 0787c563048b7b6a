// The interpreter's entry: running code and interpreter errors.
#pragma once
#include <cstdint>

#include "vm/vm_buffer.h"
#include "script/vm_state.h"

// An interpreter error: raised as RaiseError does; while errors are caught, the current run ends
// after the handler that met it.
void VM_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));

