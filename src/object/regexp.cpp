// Release of the PCRE records a regular-expression object owns.
#include "object/regexp.h"

#include <pcre.h>

void JS_RegExp_FreePattern(void* pattern, void* studyData)
{
    if (studyData)
        pcre_free_study(static_cast<pcre_extra*>(studyData));
    if (pattern)
        pcre_free(pattern);
}
