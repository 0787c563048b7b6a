// Switching between the checked and the trusting forms of the builtins that have both.
#pragma once

// checks: install the forms that validate their arguments; otherwise the trusting ones.
void Runner_SetReleaseMode(bool checks);
