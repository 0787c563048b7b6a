// The timeline table.
#include "anim/timeline_table.h"

#include "core/name_table.h"

static NameTable s_timelines;

int32_t TimeLine_Add(const char* name)
{
    return NameTable_Add(&s_timelines, name);
}

int32_t TimeLine_Number()
{
    return s_timelines.count;
}

const char* TimeLine_Name(int32_t index)
{
    const char* name = NameTable_Get(&s_timelines, index);
    return name ? name : "<undefined>";
}

void TimeLine_FreeAll()
{
    NameTable_Free(&s_timelines);
}
