// The higher folder's face.
#pragma once
#include "low/low.h"
