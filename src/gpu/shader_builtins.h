// The shader builtins: selection, uniform handles and uploads, sampler stages and texel sizes.
#pragma once

struct RValue;

// The direct calls of compiled code: the handle and up to four values, as shader_set_uniform_i and
// shader_set_uniform_f take them.
void F_ShaderSetUniformI(int argc, RValue* values);
void F_ShaderSetUniformF(int argc, RValue* values);
