// The server end of a WebSocket connection for the network tests: reads the upgrade, answers it,
// writes server frames and reads client frames back unmasked.
#pragma once
#include <cstdint>
#include <string>

#include "support/net_peer.h"

// One frame read from the client.
struct WebSocketPeerFrame {
    int opcode = -1;
    bool fin = false;
    bool masked = false;
    std::string key;  // the 4 masking bytes
    std::string payload;  // unmasked
    std::string raw;  // every byte of the frame as it came
};

// The Sec-WebSocket-Accept value for a client key.
std::string WebSocketPeer_AcceptKey(const std::string& clientKey);
// Reads the request's header block (up to "\r\n\r\n") into *request; false after the time ran out.
bool WebSocketPeer_ReadRequest(NetPeer& peer, std::string* request, int timeoutMs);
// The "101 Switching Protocols" answer to a request.
std::string WebSocketPeer_Answer(const std::string& request);
// An unmasked server frame.
std::string WebSocketPeer_Frame(int opcode, const std::string& payload, bool fin = true);
// The next client frame; opcode -1 when none arrived in time.
WebSocketPeerFrame WebSocketPeer_ReadFrame(NetPeer& peer, int timeoutMs);
