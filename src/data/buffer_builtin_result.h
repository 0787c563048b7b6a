// The checked lookup shared by the buffer builtins, with the data builtins' result setters.
#pragma once
#include <cstdint>

#include "core/rvalue.h"
#include "data/builtin_result.h"

class IBuffer;

// The buffer of an id, or null after raising "Illegal Buffer Index %d".
IBuffer* Buffer_GetOrError(int32_t id);
