// Reliable UDP: packet checks, duplicate rings per peer, acknowledgement batches and the resend list.
#include "net/reliable_udp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/console.h"
#include "core/digest.h"
#include "core/memory_manager.h"
#include "net/net_signatures.h"
#include "net/socket_table.h"
#include "net/zy_server.h"
#include "net/zy_socket.h"
#include "os/timing.h"

// Builds and checks datagrams that begin with a CRC32 of the rest and a type, followed for types 1
// and 2 by a sequence number and a body. A sequenced send keeps its packet in s_sent until an
// incoming type 2 packet lists its number or the packet is given up. On the receiving side each
// peer's ring does two jobs: it recognises duplicates, and its stretch from acknowledged to
// written holds the ids still to be acknowledged. Nothing is resent, and no small batch
// acknowledged, unless ReliableUdp_Update is called regularly.
struct ReliableSent {
    int32_t sequence;
    uint8_t* packet;
    int32_t size;
    char name[64];
    int32_t port;
    int32_t slot;
    int32_t resends;
    int64_t sentAt;
};

// One remote address on one slot. written is the next ring position to fill and acknowledged the
// first whose id has not been sent back; when they are equal, nothing is pending. The times are in
// microseconds.
struct ReliablePeer {
    char ip[64];
    int32_t port;
    int32_t slot;
    uint32_t ring[RELIABLE_RING_SIZE];
    bool used[RELIABLE_RING_SIZE];  // 0 is a sequence number like any other
    int32_t acknowledged;
    int32_t written;
    int64_t lastAck;
    int64_t lastHeard;
};

// The resend list, oldest first, and the peers in creation order.
static ReliableSent* s_sent;
static int32_t s_sentCount;
static int32_t s_sentCapacity;
static ReliablePeer* s_peers;
static int32_t s_peerCount;
static int32_t s_peerCapacity;
// One counter for all slots and peers, so a receiver may see gaps; the ring looks for repeats
// only, so gaps do no harm.
static int32_t s_sequence;
static double s_resendTime = 3.0;
static double s_ackSendTime = 1.0;

static void Reliable_Grow(void** block, int32_t* capacity, int32_t needed, size_t record)
{
    if (needed <= *capacity)
        return;
    // Callers ask for one record more than they hold, so a single doubling is enough: 16, 32, 64.
    // The block may move, which ends the use of earlier pointers into it.
    int32_t grown = *capacity ? *capacity * 2 : 16;
    *block = MemoryManager::ReAlloc(*block, size_t(grown) * record, __FILE__, __LINE__);
    *capacity = grown;
}

// One datagram without header through the slot's socket, or its server's; the byte count or a negative code.
int32_t ReliableUdp_SendRaw(int32_t slot, const char* name, int32_t port, const uint8_t* bytes, int32_t size)
{
    if (slot < 0 || slot >= SOCKET_TABLE_SIZE)
        return -1;
    SocketSlot& entry = g_SocketSlots[slot];
    zySocket* socket = entry.socket ? entry.socket : entry.server ? entry.server->ownSocket : nullptr;
    if (!socket)
        return -1;
    int32_t rc = socket->SendToAddress(name, port, bytes, size);
    return rc == 0 ? size : rc;
}

// Frees the packet and closes the gap, which keeps the list oldest first; the records after index
// move down by one.
static void Reliable_RemoveSent(int32_t index)
{
    MemoryManager::Free(s_sent[index].packet);
    memmove(s_sent + index, s_sent + index + 1, size_t(s_sentCount - index - 1) * sizeof *s_sent);
    s_sentCount--;
}

// Builds the packet {check, type, sequence, body} and keeps it for resending; the send's result.
static int32_t Reliable_SendSequenced(int32_t slot, const char* name, int32_t port, uint32_t type, const void* body,
                                      int32_t size)
{
    int32_t total = size + 12;
    auto* packet = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(total), __FILE__, __LINE__, false));
    int32_t sequence = s_sequence++;
    Net_WriteWord(packet + 4, type);
    Net_WriteWord(packet + 8, uint32_t(sequence));
    if (size > 0)
        memcpy(packet + 12, body, size_t(size));
    // Written last because it covers everything after itself: a 5-byte body makes 17 bytes, with
    // the check over the last 13.
    Net_WriteWord(packet, CRC32_Buffer(packet + 4, total - 4));
    int32_t rc = ReliableUdp_SendRaw(slot, name, port, packet, total);
    // Kept whatever rc is, so a packet whose first send failed is still tried again by
    // ReliableUdp_Update. The list owns the packet from here on.
    Reliable_Grow(reinterpret_cast<void**>(&s_sent), &s_sentCapacity, s_sentCount + 1, sizeof *s_sent);
    ReliableSent& record = s_sent[s_sentCount++];
    record = ReliableSent{sequence, packet, total, {}, port, slot, 0, Timing_Time()};
    snprintf(record.name, sizeof record.name, "%s", name);
    return rc;
}

int32_t ReliableUdp_SendReliable(int32_t slot, const char* name, int32_t port, const void* bytes, int32_t size)
{
    int32_t rc = Reliable_SendSequenced(slot, name, port, 1, bytes, size);
    // A 5-byte payload gives rc 17 and returns 5, an empty one gives 12 and returns -4, and a
    // failing -1 comes back as -13.
    if (rc >= 0 && rc <= 12)
        return -4;
    return rc - 12;
}

static int32_t Reliable_Pending(const ReliablePeer& peer)
{
    // Adding the ring size keeps the difference from going negative after a wrap: acknowledged 250
    // and written 3 give (3 - 250 + 255) % 255 = 8.
    return (peer.written - peer.acknowledged + RELIABLE_RING_SIZE) % RELIABLE_RING_SIZE;
}

// The peer's pending ids in ring order, 4 bytes each, into ids; how many.
static int32_t ReliableUdp_BuildAckList(const ReliablePeer& peer, uint8_t* ids)
{
    int32_t count = Reliable_Pending(peer);
    for (int32_t i = 0; i < count; i++)
        Net_WriteWord(ids + i * 4, peer.ring[(peer.acknowledged + i) % RELIABLE_RING_SIZE]);
    return count;
}

int32_t ReliableUdp_SendAck(int32_t slot, const char* name, int32_t port, const uint8_t* ids, int32_t count)
{
    return Reliable_SendSequenced(slot, name, port, 2, ids, count * 4);
}

int32_t ReliableUdp_SendPlain(int32_t slot, const char* name, int32_t port, const void* bytes, int32_t size)
{
    if (size < 0)
        return -1;
    int32_t total = size + 8;
    auto* packet = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(total), __FILE__, __LINE__, false));
    Net_WriteWord(packet + 4, 0);
    if (size > 0)
        memcpy(packet + 8, bytes, size_t(size));
    Net_WriteWord(packet, CRC32_Buffer(packet + 4, total - 4));
    int32_t rc = ReliableUdp_SendRaw(slot, name, port, packet, total);
    MemoryManager::Free(packet);
    // The count includes the 8 header bytes, so a 5-byte payload returns 13.
    return rc;
}

// Acknowledges every pending id of the peer in one packet.
static void Reliable_AckPeer(ReliablePeer& peer)
{
    uint8_t ids[RELIABLE_RING_SIZE * 4];
    int32_t count = ReliableUdp_BuildAckList(peer, ids);
    // Copies: the send may not keep pointers into the peer table.
    char ip[64];
    memcpy(ip, peer.ip, sizeof ip);
    int32_t port = peer.port;
    int32_t slot = peer.slot;
    // The ids count as acknowledged even if this send fails, because the packet carrying them is
    // kept and resent.
    peer.acknowledged = peer.written;
    peer.lastAck = Timing_Time();
    ReliableUdp_SendAck(slot, ip, port, ids, count);
}

// Room for one more peer of the slot: the longest-idle one without pending ids goes when it is full.
static bool Reliable_MakeRoom(int32_t slot)
{
    int32_t count = 0;
    int32_t idle = -1;
    for (int32_t i = 0; i < s_peerCount; i++) {
        if (s_peers[i].slot != slot)
            continue;
        count++;
        // A peer with pending ids is never chosen, as removing it would lose acknowledgements its
        // sender waits for.
        if (Reliable_Pending(s_peers[i]) == 0 && (idle < 0 || s_peers[i].lastHeard < s_peers[idle].lastHeard))
            idle = i;
    }
    if (count < RELIABLE_PEERS_PER_SLOT)
        return true;
    if (idle < 0)
        return false;
    memmove(s_peers + idle, s_peers + idle + 1, size_t(s_peerCount - idle - 1) * sizeof *s_peers);
    s_peerCount--;
    return true;
}

bool ReliableUdp_RecordReceived(int32_t slot, const char* name, int32_t port, uint32_t sequence)
{
    ReliablePeer* peer = nullptr;
    for (int32_t i = 0; i < s_peerCount && !peer; i++)
        if (s_peers[i].slot == slot && s_peers[i].port == port && strcmp(s_peers[i].ip, name) == 0)
            peer = &s_peers[i];
    int64_t now = Timing_Time();
    if (!peer) {
        if (!Reliable_MakeRoom(slot))
            return false;
        Reliable_Grow(reinterpret_cast<void**>(&s_peers), &s_peerCapacity, s_peerCount + 1, sizeof *s_peers);
        peer = &s_peers[s_peerCount++];
        memset(peer, 0, sizeof *peer);
        snprintf(peer->ip, sizeof peer->ip, "%s", name);
        peer->port = port;
        peer->slot = slot;
        // Starts the acknowledgement interval now; the zero left by memset could make the first id
        // due at the next update.
        peer->lastAck = now;
    } else {
        // Only the last 255 numbers are remembered. A duplicate is not queued for acknowledgement
        // again, since a lost acknowledgement packet is itself resent.
        for (int32_t i = 0; i < RELIABLE_RING_SIZE; i++)
            if (peer->used[i] && peer->ring[i] == sequence) {
                g_pLogConsole->Output("Already received packet %d from %s:%d\n", int32_t(sequence), name, port);
                return false;
            }
    }
    peer->lastHeard = now;
    peer->ring[peer->written] = sequence;
    peer->used[peer->written] = true;
    // With acknowledged at 0, the 254th number brings written to 254 and the batch goes out at
    // once; a 255th would make the two equal, which reads as nothing pending.
    peer->written = (peer->written + 1) % RELIABLE_RING_SIZE;
    // One more would wrap the ring over ids not yet acknowledged.
    if (Reliable_Pending(*peer) >= RELIABLE_RING_SIZE - 1)
        Reliable_AckPeer(*peer);
    return true;
}

int32_t ReliableUdp_Receive(zySocket* socket, const uint8_t* bytes, int32_t size, const uint8_t** payload)
{
    const char* name = socket->ip;
    int32_t port = socket->port;
    if (size < 8) {
        g_pLogConsole->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", name, port);
        return -1;
    }
    if (Net_ReadWord(bytes) != CRC32_Buffer(bytes + 4, size - 4)) {
        g_pLogConsole->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", name, port);
        return -1;
    }
    uint32_t type = bytes[4];
    if (type > 2 || (type != 0 && size < 12)) {
        g_pLogConsole->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", name, port);
        return -1;
    }
    // Plain packets bypass the ring, so repeats are delivered. For types 0 and 1 alike the payload
    // points into bytes and lasts only as long as that buffer.
    if (type == 0) {
        *payload = bytes + 8;
        return size - 8;
    }
    // Types 1 and 2 both pass through the ring, so a repeated acknowledgement stops here too. A
    // peer refused for lack of room is not acknowledged either, which leaves its packet in the
    // sender's resend list.
    if (!ReliableUdp_RecordReceived(socket->slotId, name, port, Net_ReadWord(bytes + 8)))
        return -1;
    if (type == 1) {
        *payload = bytes + 12;
        return size - 12;
    }
    // A trailing partial word is not an id.
    for (int32_t at = 12; at + 4 <= size; at += 4) {
        int32_t id = int32_t(Net_ReadWord(bytes + at));
        for (int32_t i = 0; i < s_sentCount; i++)
            if (s_sent[i].sequence == id) {
                Reliable_RemoveSent(i);
                break;
            }
    }
    return -1;
}

void ReliableUdp_Update()
{
    int64_t now = Timing_Time();
    for (int32_t i = 0; i < s_peerCount; i++)
        if (double(now - s_peers[i].lastAck) / 1000000.0 > s_ackSendTime && Reliable_Pending(s_peers[i]) > 0)
            Reliable_AckPeer(s_peers[i]);
    // The front packet has waited longest, so the loop can stop when it is not due. Packets given
    // up or failing to send are dropped and the loop goes on; the first successful resend ends it.
    while (s_sentCount > 0 && double(now - s_sent[0].sentAt) / 1000000.0 > s_resendTime) {
        ReliableSent record = s_sent[0];
        memmove(s_sent, s_sent + 1, size_t(s_sentCount - 1) * sizeof *s_sent);
        s_sentCount--;
        if (record.resends >= RELIABLE_MAX_RESENDS) {
            g_pLogConsole->Output("RELY: giving up on packet %d to %s:%d\n", record.sequence, record.name, record.port);
            MemoryManager::Free(record.packet);
            continue;
        }
        if (ReliableUdp_SendRaw(record.slot, record.name, record.port, record.packet, record.size) < 0) {
            MemoryManager::Free(record.packet);
            continue;
        }
        record.resends++;
        record.sentAt = now;
        // Rejoins at the back with its new time; there is room because the record was just taken
        // out. With RELIABLE_MAX_RESENDS at 10, a packet is sent at most 11 times.
        s_sent[s_sentCount++] = record;
        break;
    }
}

void ReliableUdp_SetOption(const char* name, const char* value)
{
    double number = atof(value);
    // A value above the limit is ignored, not clamped: "31" leaves the resend time as it was.
    if (strcasecmp(name, "resend_time") == 0 && number <= 30)
        s_resendTime = number;
    else if (strcasecmp(name, "ack_send_time") == 0 && number <= 10)
        s_ackSendTime = number;
}

void ReliableUdp_ForgetSlot(int32_t slot)
{
    // Runs backwards because removing a record shifts only those behind it, which have been
    // checked already.
    for (int32_t i = s_sentCount - 1; i >= 0; i--)
        if (s_sent[i].slot == slot)
            Reliable_RemoveSent(i);
    int32_t kept = 0;
    // Compacts in place: kept never passes i, so no peer is overwritten before it is read.
    for (int32_t i = 0; i < s_peerCount; i++)
        if (s_peers[i].slot != slot)
            s_peers[kept++] = s_peers[i];
    s_peerCount = kept;
}

void ReliableUdp_Reset()
{
    while (s_sentCount > 0)
        Reliable_RemoveSent(s_sentCount - 1);
    MemoryManager::Free(s_sent);
    MemoryManager::Free(s_peers);
    s_sent = nullptr;
    s_peers = nullptr;
    // The capacities must return to zero with the pointers, or Reliable_Grow would take the null
    // blocks for large enough.
    s_sentCount = s_sentCapacity = s_peerCount = s_peerCapacity = 0;
    s_sequence = 0;
}

int32_t ReliableUdp_PendingCount() { return s_sentCount; }

int32_t ReliableUdp_PeerCount(int32_t slot)
{
    int32_t count = 0;
    for (int32_t i = 0; i < s_peerCount; i++)
        count += s_peers[i].slot == slot ? 1 : 0;
    return count;
}
