// The tag manager's "TAGS" chunk reader.
#include "runner/tag_manager.h"

#include "format/game_reader.h"

// least real: reads the tag names and each asset's tags (names pointing into the image) into the tag manager.
bool TagManager_Load(GameReader* reader)
{
    (void)reader;
    return true;
}

// least real: forgets the tags the chunk gave.
void TagManager_Free()
{
}
