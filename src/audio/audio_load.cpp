// The audio chunks: taken, not read yet.
#include "audio/audio_load.h"

bool Audio_Load(GameReader* reader)
{
    (void)reader;
    return true;
}

bool AudioGroup_Load(GameReader* reader)
{
    (void)reader;
    return true;
}

bool Audio_WAVs(GameReader* reader, int32_t group)
{
    (void)reader;
    (void)group;
    return true;
}
