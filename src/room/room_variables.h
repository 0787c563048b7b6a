// Builtin variables over the current room, its backgrounds and views, handed over by name.
#pragma once

void Room_ProvideVariables();
