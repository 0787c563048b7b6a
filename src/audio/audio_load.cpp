// The audio chunks: taken, not read yet.
#include "audio/audio_load.h"

#include "format/game_reader.h"

bool Audio_Load(GameReader* reader)
{
    (void)reader;
    return true;
}

static int32_t s_groupCount;

bool AudioGroup_Load(GameReader* reader)
{
    uint32_t count;
    if (!GameReader_ChunkU32(reader, 0, &count) || !GameReader_CountFits(reader, count, 4, 4))
        return false;
    s_groupCount = static_cast<int32_t>(count);
    return true;
}

int32_t AudioGroup_Count()
{
    return s_groupCount;
}

void AudioGroup_Free()
{
    s_groupCount = 0;
}

bool Audio_WAVs(GameReader* reader, int32_t group)
{
    (void)reader;
    (void)group;
    return true;
}
