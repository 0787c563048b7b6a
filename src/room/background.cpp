// The background table and its "BGND" chunk reader.
#include "room/background.h"

#include "format/game_reader.h"

bool Background_Exists(int32_t index)
{
    return Background_Data(index) != nullptr;
}

// least real: returns the loaded background of that index.
CBackground* Background_Data(int32_t)
{
    return nullptr;
}

// least real: frees every background of the previous load and empties the table.
void Background_Free() {}

// least real: reads each background (name, size, texture item, tile settings) into the background table.
bool Background_Load(GameReader* reader)
{
    (void)reader;
    return true;
}
