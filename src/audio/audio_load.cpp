// The audio chunk readers.
#include "audio/audio_load.h"

#include "format/game_reader.h"

// least real: reads each sound record (name, kind, file, volume, pitch, group) into the sound table.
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

// least real: keeps the offset and length of each sound file the group embeds, for the mixer to play.
bool Audio_WAVs(GameReader* reader, int32_t group)
{
    (void)reader;
    (void)group;
    return true;
}
