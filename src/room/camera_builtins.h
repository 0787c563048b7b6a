// The camera builtins and the view builtins, which read and set the running room's views.
#pragma once

void Camera_RegisterFunctions();
