// The camera builtins and the view builtins, which read and set the running room's views.
#pragma once

struct RValue;
class CInstance;

void Camera_RegisterFunctions();
void F_CameraSetView(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
