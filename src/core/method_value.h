// Method values: values holding a new CScriptRef.
#pragma once

struct RValue;

// value becomes kind 6 holding a new CScriptRef with every own field empty; its old content is not released.
void RValue_InitScriptRef(RValue* value);
