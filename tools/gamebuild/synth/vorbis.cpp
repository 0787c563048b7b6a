// Music as Ogg Vorbis, encoded by libvorbis with a fixed stream serial number.
#include <vorbis/vorbisenc.h>

#include <algorithm>

#include "gamebuild/synth/synth.h"

namespace {

// Encodes two channels of doubles to an Ogg Vorbis stream in memory. Samples go into the analyser
// in chunks; each finished block passes through the bitrate stage into packets, the packets into
// the Ogg stream, and completed pages are appended to the output. With `flush` the helper also
// forces out a page that isn't full yet, which is needed after the headers and at the end.
void TakePages(ogg_stream_state* os, bool flush, std::vector<uint8_t>& out)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(os, &page) : ogg_stream_pageout(os, &page)) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}

} // namespace

std::vector<uint8_t> Synth_EncodeVorbis(const std::vector<double>& left, const std::vector<double>& right,
    int32_t serial)
{
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // On failure only `vi` has been set up, and the empty result is the sign of it.
    if (vorbis_encode_init_vbr(&vi, 2, SYNTH_RATE, 0.3f) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Vorbis in Ogg wants the audio to begin on a fresh page after the headers.
    TakePages(&os, true, out);
    const size_t frames = std::min(left.size(), right.size());
    size_t done = 0;
    for (;;) {
        // 10000 frames go in as 4096, 4096, 1808 and then 0.
        const size_t n = std::min<size_t>(frames - done, 4096);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; i++) {
                buffer[0][i] = float(left[done + i]);
                buffer[1][i] = float(right[done + i]);
            }
        }
        vorbis_analysis_wrote(&vd, int(n)); // 0 ends the stream
        done += n;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                TakePages(&os, false, out);
            }
        }
        if (n == 0)
            break;
    }
    TakePages(&os, true, out);
    // `vi` goes last, because the analyser state was built on it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}
