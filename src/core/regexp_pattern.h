// Regular-expression objects' compiled patterns.
#pragma once

// Releases a compiled pattern and its study data; either may be null.
void RegExpPattern_Free(void* pattern, void* studyData);
