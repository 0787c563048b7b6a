// Release of the compiled PCRE pattern and study data a regular-expression object owns.
#include "core/regexp_pattern.h"

#include <pcre.h>

void RegExpPattern_Free(void* pattern, void* studyData)
{
    if (studyData)
        pcre_free_study(static_cast<pcre_extra*>(studyData));
    if (pattern)
        pcre_free(pattern);
}
