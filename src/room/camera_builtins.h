// The camera builtin that sets a view's camera, which the view builtins share.
#pragma once

struct RValue;
class CInstance;

void F_CameraSetView(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
