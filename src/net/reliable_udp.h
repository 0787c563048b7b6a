// Reliable UDP over datagram sockets: sequenced, checked packets, batched acknowledgements and resends.
#pragma once
#include <cstdint>

class zySocket;

constexpr int32_t RELIABLE_RING_SIZE = 255;
constexpr int32_t RELIABLE_PEERS_PER_SLOT = 1024;
constexpr int32_t RELIABLE_MAX_RESENDS = 10;

// Sends size bytes as one type 1 packet to name:port through the slot; the payload size sent, -4 when
// the send reported 12 bytes or fewer, or a failing send's code lowered by 12.
int32_t ReliableUdp_SendReliable(int32_t slot, const char* name, int32_t port, const void* bytes, int32_t size);
// One datagram of size bytes, without header, through the slot's socket or its server's socket; the
// byte count or a negative code.
int32_t ReliableUdp_SendRaw(int32_t slot, const char* name, int32_t port, const uint8_t* bytes, int32_t size);
// A type 2 packet with the next sequence number carrying count ids (4 bytes each), kept for resending
// like any sequenced packet; the send's result.
int32_t ReliableUdp_SendAck(int32_t slot, const char* name, int32_t port, const uint8_t* ids, int32_t count);
// A type 0 packet: the check, the type and the payload, neither sequenced nor kept; the send's result.
int32_t ReliableUdp_SendPlain(int32_t slot, const char* name, int32_t port, const void* bytes, int32_t size);
// Notes a sequence number received from name:port on the slot; false for a duplicate (or a peer there is
// no room for).
bool ReliableUdp_RecordReceived(int32_t slot, const char* name, int32_t port, uint32_t sequence);
// The payload of a datagram the socket received from socket->ip:socket->port; its size, or -1 when
// nothing is to be delivered.
int32_t ReliableUdp_Receive(zySocket* socket, const uint8_t* bytes, int32_t size, const uint8_t** payload);
// The timers: due acknowledgements, then at most one resend.
void ReliableUdp_Update();
// "resend_time" (at most 30) or "ack_send_time" (at most 10), in seconds.
void ReliableUdp_SetOption(const char* name, const char* value);
// Drops the slot's peer and sent-packet records.
void ReliableUdp_ForgetSlot(int32_t slot);
// Drops every record and restarts the sequence counter.
void ReliableUdp_Reset();
// Sent packets waiting for acknowledgement, and peers known, for checks.
int32_t ReliableUdp_PendingCount();
int32_t ReliableUdp_PeerCount(int32_t slot);
