// Switching between the checked and the trusting forms of the builtins that have both.
#include "net/release_mode.h"

#include "data/ds_native.h"
#include "gpu/gpu_setup.h"

void Runner_SetReleaseMode(bool checks)
{
    DS_SetReleaseMode(checks);
    VertexBuffer_SetReleaseMode(checks);
}
