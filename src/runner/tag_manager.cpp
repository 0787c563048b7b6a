// The "TAGS" chunk: taken, not read yet.
#include "runner/tag_manager.h"

bool TagManager_Load(GameReader* reader)
{
    (void)reader;
    return true;
}

void TagManager_Free()
{
}
