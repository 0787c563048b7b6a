// Writes the Ogg Vorbis test sounds with the reference encoder; a build-time tool, never linked with the runtime.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Frame f of channel c: a tone per sound, so the sounds are easy to tell apart.
using SampleFunction = float (*)(long frame, int channel, long rate);

// The channel number shifts the phase by one radian, so the left and right of a stereo sound
// differ.
float Tone440(long f, int c, long rate) { return 0.5f * std::sin(6.2831853f * 440.0f * float(f) / float(rate) + float(c)); }
float Tone1k(long f, int, long rate) { return 0.5f * std::sin(6.2831853f * 1000.0f * float(f) / float(rate)); }
float Tone220(long f, int, long rate) { return 0.4f * std::sin(6.2831853f * 220.0f * float(f) / float(rate)); }

void WritePages(FILE* out, ogg_stream_state* os, bool flush)
{
    ogg_page page;
    // Pageout hands over a page once enough data has gathered, while flush forces out what is
    // left. Both return 0 when there is nothing more to write, which ends the loop.
    while (flush ? ogg_stream_flush(os, &page) : ogg_stream_pageout(os, &page)) {
        fwrite(page.header, 1, size_t(page.header_len), out);
        fwrite(page.body, 1, size_t(page.body_len), out);
    }
}

// frames < 0: the three header packets and nothing after them.
bool Write(const std::string& path, int channels, long rate, long frames, SampleFunction sample)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.3f) != 0) {
        fclose(out);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    // Vorbis fixes this order: identification, comments, codebooks.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Flushed so that the first audio packet starts on a page of its own, as Vorbis in Ogg
    // requires.
    WritePages(out, &os, true);

    if (frames >= 0) {
        long done = 0;
        for (;;) {
            // Feeds at most 1024 frames at a time: 3000 frames go in as 1024, 1024, 952 and then
            // 0.
            long n = frames - done < 1024 ? frames - done : 1024;
            if (n > 0) {
                // Asked for again on each round, because the encoder may move its storage as it
                // grows.
                float** buffer = vorbis_analysis_buffer(&vd, int(n));
                for (long i = 0; i < n; i++)
                    for (int c = 0; c < channels; c++)
                        buffer[c][i] = sample(done + i, c, rate);
            }
            vorbis_analysis_wrote(&vd, int(n));   // 0: the end of the stream
            done += n;
            // One write can complete several blocks or none, so the encoder is drained before it
            // gets more samples.
            while (vorbis_analysis_blockout(&vd, &vb) == 1) {
                vorbis_analysis(&vb, nullptr);
                vorbis_bitrate_addblock(&vb);
                ogg_packet packet;
                while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                    ogg_stream_packetin(&os, &packet);
                    WritePages(out, &os, false);
                }
            }
            // Leaves after the drain above and not before it, because the write of 0 is what
            // releases the last blocks.
            if (n == 0)
                break;
        }
        WritePages(out, &os, true);
    }
    // The block and the encoder state refer to vi, so it is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // Closing writes out what is still buffered, so an error at this point also counts as a failed
    // fixture.
    return fclose(out) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    struct Fixture {
        const char* name;
        int channels;
        long rate;
        long frames;
        SampleFunction sample;
    };
    // The frame counts are per channel, and the decoder tests rely on them: 1000 mono frames come
    // back as 2000 bytes.
    const Fixture fixtures[] = {
        {"mono_1000.ogg", 1, 44100, 1000, Tone440},
        {"stereo_1000.ogg", 2, 44100, 1000, Tone440},
        {"tone_1k.ogg", 1, 44100, 44100, Tone1k},
        {"oneshot_small.ogg", 1, 44100, 3000, Tone440},   // 6000 bytes of PCM: one chunk
        {"member_4s.ogg", 2, 44100, 4 * 44100, Tone440},
        {"member_8s.ogg", 2, 44100, 8 * 44100, Tone220},
        {"headers_only.ogg", 1, 44100, -1, Tone440},
    };
    for (const Fixture& f : fixtures) {
        // The first failure ends the run with a nonzero exit code, which a build step can detect.
        if (!Write(dir + "/" + f.name, f.channels, f.rate, f.frames, f.sample)) {
            fprintf(stderr, "ogg_fixture_writer: cannot write %s\n", f.name);
            return 1;
        }
    }
    return 0;
}
