// Switching between the checked and the trusting forms of the builtins that have both.
#include "runner/release_mode.h"

#include "data/ds_direct.h"

// least real: installs the checked or trusting forms of the vertex-building builtins as well, once
// they have both.
void Runner_SetReleaseMode(bool checks)
{
    DS_SetReleaseMode(checks);
}
