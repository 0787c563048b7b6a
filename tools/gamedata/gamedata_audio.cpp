// Writers of the audio chunks, of audio-group files and of 16-bit PCM WAV images.
#include "gamedata/gamedata_audio.h"

#include <cstring>

// Writes sound, group and audio tables through the shared writer, and WAV images straight into
// bytes. The chunk writers follow one order: begin the chunk, begin a list with a slot per entry,
// patch each slot just before its record is written, end the chunk. The audio chunk serves both a
// larger file and an audio-group file of its own.
void GD_WriteSounds(GDWriter& w, const std::vector<GDSound>& sounds)
{
    GD_BeginChunk(w, "SOND");
    std::vector<size_t> slots = GD_BeginList(w, static_cast<uint32_t>(sounds.size()));
    for (size_t i = 0; i < sounds.size(); i++) {
        const GDSound& s = sounds[i];
        // The slot isn't patched, but still counts, so the indices of later sounds don't move.
        if (!s.present)
            continue;
        GD_PatchHere(w, slots[i]);
        GD_StringRef(w, s.name);
        GD_I32(w, s.kind);
        GD_U32(w, 0);
        GD_StringRef(w, s.fileName);
        GD_U32(w, 0);
        GD_F32(w, s.gain);
        GD_F32(w, s.pitch);
        GD_I32(w, s.group);
        GD_I32(w, s.audioIndex);
    }
    GD_EndChunk(w);
}

void GD_WriteAudioGroups(GDWriter& w, const std::vector<const char*>& names)
{
    GD_BeginChunk(w, "AGRP");
    std::vector<size_t> slots = GD_BeginList(w, static_cast<uint32_t>(names.size()));
    for (size_t i = 0; i < names.size(); i++) {
        GD_PatchHere(w, slots[i]);
        GD_StringRef(w, names[i]);
    }
    GD_EndChunk(w);
}

static void GD_AudioRecords(GDWriter& w, const std::vector<GDAudio>& records)
{
    std::vector<size_t> slots = GD_BeginList(w, static_cast<uint32_t>(records.size()));
    for (size_t i = 0; i < records.size(); i++) {
        if (!records[i].present)
            continue;
        // Aligning must come before the patch, or the slot would point at padding instead of the
        // size word.
        GD_Align(w, 4);
        GD_PatchHere(w, slots[i]);
        // The size is that of the bytes alone, without the padding after them.
        GD_U32(w, static_cast<uint32_t>(records[i].bytes.size()));
        GD_Bytes(w, records[i].bytes.data(), records[i].bytes.size());
    }
    GD_Align(w, 4);
}

void GD_WriteAudio(GDWriter& w, const std::vector<GDAudio>& records)
{
    GD_BeginChunk(w, "AUDO");
    GD_AudioRecords(w, records);
    GD_EndChunk(w);
}

std::vector<uint8_t> GD_AudioGroupFile(const std::vector<GDAudio>& records)
{
    GDWriter w;
    GD_Begin(w);
    GD_WriteAudio(w, records);
    return GD_Finish(w);
}

static void Wav_U32(std::vector<uint8_t>& out, uint32_t v)
{
    // Lowest byte first on any host: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

static void Wav_U16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

std::vector<uint8_t> GD_WavImage16(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate)
{
    std::vector<uint8_t> out;
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The 36 bytes are "WAVE" (4), the format chunk (8 + 16) and the data chunk's header (8); 100
    // samples give 236.
    Wav_U32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Wav_U32(out, 16);
    Wav_U16(out, 1);
    Wav_U16(out, channels);
    Wav_U32(out, rate);
    // Bytes per second: 48000 Hz in stereo gives 192000.
    Wav_U32(out, rate * channels * 2);
    Wav_U16(out, static_cast<uint16_t>(channels * 2));
    Wav_U16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Wav_U32(out, dataBytes);
    size_t at = out.size();
    // Two bytes a sample make the size even, so RIFF needs no pad byte.
    out.resize(at + dataBytes);
    std::memcpy(out.data() + at, samples.data(), dataBytes);
    return out;
}
