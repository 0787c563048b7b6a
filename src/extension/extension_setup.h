// What the runner calls to load, register, start and end the extension packages and native libraries.
#pragma once

struct GameReader;

// Reads the "EXTN" chunk into the package table; every read goes through the reader, so a count or
// offset outside the file fails the load.
bool Extension_Load(GameReader* reader);
// Drops "OmbiGames", defines the constants, builds the per-id tables and binds every function to its
// native function. Always true: a failed binding leaves a function that answers the real 0.
bool Extension_Prepare();
// external_define, external_call and external_free; Steam launches get none.
void External_RegisterFunctions();
// Each file's initialisation (finalisation) function: a compiled script of that name, else the package's
// function. False, after raising the error, when one is neither.
bool Extension_CallInitFunctions();
bool Extension_CallFinalFunctions();
// Frees the package table and the per-id tables (a new game file replaces them).
void Extension_Free();
// At program exit: every record freed, libraries left open.
void Extension_FreeNativeTable();
