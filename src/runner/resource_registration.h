// The resource builtin family: assets of every kind by index and name.
#pragma once

// Adds the family's rows in their fixed order; rows of the newer format only when its flag is set.
void Resource_RegisterFunctions();
