// The game options' defaults before the options chunk is read, and the constant lists' release.
#pragma once

#include "format/game_header.h"

// Before the game file's chunks are read: every option the options chunk may set gets its default,
// the error dialog is on again ("-noerrors" undone) and the old constant lists are freed.
void Option_ResetDefaults();
// Frees the constant lists; the count becomes 0.
void Option_FreeConstants();
