// Builtin variables over the runner's game state, identity and directories, handed over by name.
#pragma once

// Sets the working-directory text to "assets/" when it is not yet set (the game-file loader).
void Variable_BuiltIn_InitWorkingDirectory();
// Frees the working-directory text (shutdown).
void RunnerVariables_FreeWorkingDirectory();
void Runner_ProvideVariables();
// Hands every folder's accessors to the builtin variable table; before Variable_BuiltIn_Init.
void Runner_ProvideAllVariables();
