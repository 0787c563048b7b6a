// The language table's "LANG" chunk reader.
#include "runner/language.h"

#include "format/game_reader.h"

// least real: reads the languages and their entries (names pointing into the image) into the language table.
bool Language_Load(GameReader* reader)
{
    (void)reader;
    return true;
}

// least real: forgets the languages and entries the chunk gave.
void Language_Free()
{
}
