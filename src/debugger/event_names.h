// Descriptions of events and keys for error texts.
#pragma once
#include <cstdint>

// Both return a shared buffer (512 and 64 bytes) that the next call overwrites.
const char* Event_GetName(int32_t type, int32_t number);
const char* Key_GetName(int32_t code);
