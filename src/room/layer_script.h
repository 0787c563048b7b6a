// Layer scripts given by index run with the layer-script instance as self and other.
#pragma once

struct CLayer;
struct RValue;

// True for a script index of 0 or more, or a function object: running it needs the layer-script instance.
bool Layer_ScriptNeedsInstance(const RValue* value);
