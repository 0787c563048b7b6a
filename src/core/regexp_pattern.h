// Regular-expression objects' compiled patterns.
#pragma once

// Releases a compiled pattern and its study data; either may be null.
void JS_RegExp_FreePattern(void* pattern, void* studyData);
