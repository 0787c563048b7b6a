// The test WebSocket server end: upgrade answer, server frames, client frames read back.
#include "support/websocket_peer.h"

#include "core/digest.h"

// Plays the server side of a WebSocket connection over a NetPeer. A test reads the client's
// upgrade request, sends back the answer built from it, and then exchanges frames. Frames for the
// client are built unmasked, while frames from it are unmasked on reading.
std::string WebSocketPeer_AcceptKey(const std::string& clientKey)
{
    std::string text = clientKey + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    SHA1Context context;
    SHA1_Init(&context);
    SHA1_Update(&context, text.data(), uint32_t(text.size()));
    SHA1_Final(&context);
    uint8_t digest[20];
    // SHA-1 state words are written high byte first: byte 5 comes from word 1 shifted right by 16.
    for (int i = 0; i < 20; i++)
        digest[i] = uint8_t(context.state[i / 4] >> (24 - 8 * (i % 4)));
    char out[32];
    Base64_Encode(digest, 20, out);
    return out;
}

bool WebSocketPeer_ReadRequest(NetPeer& peer, std::string* request, int timeoutMs)
{
    request->clear();
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        // Reading single bytes stops exactly after the blank line, so frame data that follows
        // stays unread.
        std::string byte = peer.Read(1, 10);
        if (byte.empty())
            continue;
        *request += byte;
        // Each byte restarts the wait, which makes timeoutMs a limit on silence and not on the
        // whole request.
        waited = 0;
        if (request->size() >= 4 && request->compare(request->size() - 4, 4, "\r\n\r\n") == 0)
            return true;
    }
    return false;
}

std::string WebSocketPeer_Answer(const std::string& request)
{
    std::string field = "Sec-WebSocket-Key: ";
    size_t at = request.find(field);
    // A client key is 16 bytes in Base64, hence 24 characters.
    std::string key = at == std::string::npos ? "" : request.substr(at + field.size(), 24);
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " + WebSocketPeer_AcceptKey(key) + "\r\n\r\n";
}

std::string WebSocketPeer_Frame(int opcode, const std::string& payload, bool fin)
{
    std::string frame;
    frame += char((fin ? 0x80 : 0) | opcode);
    size_t n = payload.size();
    // Up to 125 the length fits the second byte; beyond that 126 or 127 announces a 2 or 8 byte
    // big-endian length. A payload of 300 gives 126, 1, 44.
    if (n <= 125) {
        frame += char(n);
    } else if (n < 65536) {
        frame += char(126);
        frame += char(n >> 8);
        frame += char(n & 0xFF);
    } else {
        frame += char(127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += char((uint64_t(n) >> shift) & 0xFF);
    }
    return frame + payload;
}

// The timeout applies to each of up to three reads, not to the frame as a whole. Without a full
// two-byte head the default frame is returned.
WebSocketPeerFrame WebSocketPeer_ReadFrame(NetPeer& peer, int timeoutMs)
{
    WebSocketPeerFrame frame;
    std::string head = peer.Read(2, timeoutMs);
    if (head.size() < 2)
        return frame;
    frame.raw = head;
    uint8_t b0 = uint8_t(head[0]);
    uint8_t b1 = uint8_t(head[1]);
    uint64_t length = b1 & 0x7F;
    int extra = length == 126 ? 2 : length == 127 ? 8 : 0;
    std::string more = peer.Read(size_t(extra + ((b1 & 0x80) ? 4 : 0)), timeoutMs);
    frame.raw += more;
    if (extra) {
        length = 0;
        for (int i = 0; i < extra; i++)
            length = length << 8 | uint8_t(more[size_t(i)]);
    }
    frame.masked = (b1 & 0x80) != 0;
    if (frame.masked)
        frame.key = more.substr(size_t(extra), 4);
    std::string payload = peer.Read(size_t(length), timeoutMs);
    // raw takes the payload before unmasking, so it keeps the bytes as they arrived.
    frame.raw += payload;
    if (frame.masked && frame.key.size() == 4)
        for (size_t i = 0; i < payload.size(); i++)
            payload[i] = char(payload[i] ^ frame.key[i & 3]);
    frame.payload = payload;
    frame.opcode = b0 & 0x0F;
    frame.fin = (b0 & 0x80) != 0;
    return frame;
}
