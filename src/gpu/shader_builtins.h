// The shader builtins: selection, uniform handles and uploads, sampler stages and texel sizes.
#pragma once

void Shader_RegisterFunctions();
