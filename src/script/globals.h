// Global variables: the global object, the scope chain, the global-declared flags and saved globals.
#pragma once
#include <cstdint>

// Byte p belongs to variable id 100000 + p.
struct GlobalDeclaredFlags {
    uint8_t* bytes;
    int32_t length;
};

extern GlobalDeclaredFlags g_GlobalDeclared;

// 10000 clear flags.
void Variable_Global_InitDeclared();
bool Variable_Global_IsDeclared(int32_t id);
void Variable_Global_FreeDeclared();
