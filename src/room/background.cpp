// The "BGND" chunk: taken, not read yet.
#include "room/background.h"

bool Background_Exists(int32_t index)
{
    return Background_Data(index) != nullptr;
}

CBackground* Background_Data(int32_t)
{
    return nullptr;
}

void Background_Free() {}

bool Background_Load(GameReader* reader)
{
    (void)reader;
    return true;
}
