// Reliable UDP between a script socket and raw loopback UDP peers, timers moved through the clock seam.
#include "core/digest.h"
#include "net/net_signatures.h"
#include "net/reliable_udp.h"
#include "support/net_fixture.h"
#include "os/timing.h"

namespace {

std::string Word(uint32_t value)
{
    uint8_t bytes[4];
    Net_WriteWord(bytes, value);
    return std::string(reinterpret_cast<char*>(bytes), 4);
}

uint32_t WordAt(const std::string& bytes, size_t at)
{
    return Net_ReadWord(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}

// {check, type, sequence?, body} with a valid check.
std::string Packet(uint32_t type, const std::string& rest)
{
    std::string body = Word(type) + rest;
    return Word(CRC32_Buffer(body.data(), int(body.size()))) + body;
}

}  // namespace

class ReliableUdp : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        // A bound script socket: its port is one the system just handed out.
        NetPeer probe;
        ASSERT_TRUE(probe.BindUdp());
        m_port = probe.Port();
        probe.Close();
        m_socket = int32_t(Call(F_NetworkCreateSocketExt, {1, m_port}));
        ASSERT_GE(m_socket, 0);
        Call(F_NetworkSetConfig, {2, m_socket});
        ASSERT_TRUE(m_peer.BindUdp());
    }
    void TearDown() override
    {
        Timing_SetClockOffset(0);
        NetFixture::TearDown();
    }
    void Advance(int64_t microseconds)
    {
        m_offset += microseconds;
        Timing_SetClockOffset(m_offset);
    }
    static std::string Logged(const std::function<void()>& work)
    {
        testing::internal::CaptureStdout();
        work();
        return testing::internal::GetCapturedStdout();
    }
    std::string SendFromSocket(const std::string& payload)
    {
        int32_t buffer = NewBuffer(payload);
        EXPECT_EQ(Call(F_NetworkSendUdp, {m_socket, "127.0.0.1", m_peer.Port(), buffer, int(payload.size())}),
                  double(payload.size()));
        Buffer_Free(buffer);
        return m_peer.ReadDatagram(2000);
    }
    NetPeer m_peer;
    int32_t m_socket = -1;
    int32_t m_port = 0;
    int64_t m_offset = 0;
};

TEST_F(ReliableUdp, SendWritesOneCheckedSequencedPacket)
{
    std::string first = SendFromSocket("0123456789");
    ASSERT_EQ(first.size(), 22u);
    EXPECT_EQ(WordAt(first, 0), CRC32_Buffer(first.data() + 4, 18));
    EXPECT_EQ(WordAt(first, 4), 1u);
    EXPECT_EQ(first.substr(12), "0123456789");
    // One counter for every socket of the process.
    int32_t other = int32_t(Call(F_NetworkCreateSocket, {1}));
    Call(F_NetworkSetConfig, {2, other});
    int32_t buffer = NewBuffer("x");
    Call(F_NetworkSendUdp, {other, "127.0.0.1", m_peer.Port(), buffer, 1});
    Buffer_Free(buffer);
    std::string second = m_peer.ReadDatagram(2000);
    ASSERT_EQ(second.size(), 13u);
    EXPECT_EQ(WordAt(second, 8), WordAt(first, 8) + 1);
}

// A plain packet carries no sequence number and is not kept for resending; the receiving layer delivers it.
TEST_F(ReliableUdp, PlainPacketIsCheckedUnsequencedAndNotKept)
{
    struct Case {
        std::string payload;
        size_t size;
    };
    const Case cases[] = {{"plain", 13u}, {"", 8u}, {std::string(3000, 'p'), 3008u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload.size());
        int32_t pending = ReliableUdp_PendingCount();
        EXPECT_EQ(ReliableUdp_SendPlain(m_socket, "127.0.0.1", m_peer.Port(), c.payload.data(), int32_t(c.payload.size())),
                  int32_t(c.size));
        std::string sent = m_peer.ReadDatagram(2000);
        ASSERT_EQ(sent.size(), c.size);
        EXPECT_EQ(WordAt(sent, 0), CRC32_Buffer(sent.data() + 4, int(sent.size() - 4)));
        EXPECT_EQ(WordAt(sent, 4), 0u);
        EXPECT_EQ(sent.substr(8), c.payload);
        EXPECT_EQ(ReliableUdp_PendingCount(), pending);
        if (!c.payload.empty()) {
            s_payloads.clear();
            m_peer.SendTo(m_port, sent);
            Pump([] { return !s_payloads.empty(); });
            EXPECT_EQ(s_payloads, std::vector<std::string>{c.payload});
        }
    }
    EXPECT_EQ(ReliableUdp_SendPlain(63, "127.0.0.1", m_peer.Port(), "x", 1), -1);
    EXPECT_EQ(ReliableUdp_SendPlain(-1, "127.0.0.1", m_peer.Port(), "x", 1), -1);
}

TEST_F(ReliableUdp, ReceivedPacketsAreCheckedDeliveredOnceAndMalformedOnesDropped)
{
    std::string reliable = Packet(1, Word(40) + "hello");
    std::string corrupt = reliable;
    corrupt[14] ^= 1;
    std::string from = "127.0.0.1:" + std::to_string(m_peer.Port());
    const char* malformed = "RELY: malformed packet from ";
    struct Case {
        std::string datagram;
        std::vector<std::string> delivered;
        std::string line;
    };
    const Case cases[] = {
        {reliable, {"hello"}, ""},
        {reliable, {}, "Already received packet 40 from " + from + "\n"},
        {corrupt, {}, "RELY: crc on incoming packet from " + from + " does not match, discarding!\n"},
        {Packet(7, Word(1) + "abc"), {}, malformed + from + " (unknown type).  discarding!\n"},
        {Packet(0, "plain"), {"plain"}, ""},
        {Packet(0, ""), {""}, ""},
        {std::string("\x01\x02\x03", 3), {}, malformed + from},
        {Packet(1, "ab"), {}, malformed + from},
        {Packet(2, "ab"), {}, malformed + from},
        // Sequence 0 from a known peer is a new packet, not an empty ring entry.
        {Packet(1, Word(0) + "zero"), {"zero"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.datagram.size());
        s_payloads.clear();
        s_seen.clear();
        std::string printed = Logged([&] {
            m_peer.SendTo(m_port, c.datagram);
            if (c.delivered.empty())
                Settle(30);
            else
                Pump([] { return !s_payloads.empty(); });
            Settle(5);
        });
        // An empty payload gives a data map without bytes worth reading, so count maps.
        EXPECT_EQ(Maps("3").size(), c.delivered.size()) << printed;
        if (!c.delivered.empty() && !c.delivered[0].empty()) {
            EXPECT_EQ(s_payloads, c.delivered);
        }
        if (!c.line.empty()) {
            EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
        }
    }
}

TEST_F(ReliableUdp, BatchedAcknowledgementEmptiesTheResendList)
{
    // Ten of the socket's packets; the peer acknowledges them all in one type 2 packet.
    std::vector<uint32_t> sent;
    for (int i = 0; i < 10; i++)
        sent.push_back(WordAt(SendFromSocket("p" + std::to_string(i)), 8));
    EXPECT_EQ(ReliableUdp_PendingCount(), 10);
    std::string ids;
    for (uint32_t id : sent)
        ids += Word(id);
    m_peer.SendTo(m_port, Packet(2, Word(9000) + ids + "\x01\x02"));
    ASSERT_TRUE(Pump([] { return ReliableUdp_PendingCount() == 0; }));

    // Ten packets received: nothing until the clock passes 1 s, then one acknowledgement in arrival order,
    // behind the peer's own acknowledgement, which is sequenced like any packet.
    std::vector<uint32_t> received = {9000, 105, 103, 100, 109, 101, 102, 108, 107, 106, 104};
    for (size_t i = 1; i < received.size(); i++)
        m_peer.SendTo(m_port, Packet(1, Word(received[i]) + "d"));
    ASSERT_TRUE(Pump([] { return s_payloads.size() == 10; }));
    EXPECT_EQ(m_peer.ReadDatagram(50), "");
    Advance(1100000);
    Settle(3);
    std::string ack = m_peer.ReadDatagram(2000);
    ASSERT_EQ(ack.size(), 12u + 44u);
    EXPECT_EQ(WordAt(ack, 0), CRC32_Buffer(ack.data() + 4, int(ack.size() - 4)));
    EXPECT_EQ(WordAt(ack, 4), 2u);
    for (size_t i = 0; i < received.size(); i++)
        EXPECT_EQ(WordAt(ack, 12 + 4 * i), received[i]);
    EXPECT_EQ(m_peer.ReadDatagram(50), "");
}

TEST_F(ReliableUdp, OverduePacketsAreResentOnePerPassOldestFirstAndGivenUpAfterTen)
{
    std::vector<std::string> sent;
    for (int i = 0; i < 5; i++)
        sent.push_back(SendFromSocket("r" + std::to_string(i)));
    Advance(3100000);
    for (const std::string& packet : sent) {
        Pass();
        EXPECT_EQ(m_peer.ReadDatagram(2000), packet);
        EXPECT_EQ(m_peer.ReadDatagram(20), "");
    }
    // Each is resent until the tenth time, then dropped.
    for (int round = 1; round < RELIABLE_MAX_RESENDS; round++) {
        Advance(3100000);
        for (int i = 0; i < 5; i++)
            Pass();
    }
    EXPECT_EQ(ReliableUdp_PendingCount(), 5);
    Advance(3100000);
    std::string printed = Logged([] { Pass(); });
    EXPECT_NE(printed.find("RELY: giving up on packet " + std::to_string(WordAt(sent[0], 8))), std::string::npos)
        << printed;
    for (int i = 0; i < 5; i++)
        Pass();
    EXPECT_EQ(ReliableUdp_PendingCount(), 0);
}

TEST_F(ReliableUdp, DestroyingTheSocketForgetsItsRecords)
{
    SendFromSocket("keep");
    m_peer.SendTo(m_port, Packet(1, Word(7) + "x"));
    ASSERT_TRUE(Pump([] { return s_payloads.size() == 1; }));
    EXPECT_EQ(ReliableUdp_PeerCount(m_socket), 1);
    EXPECT_EQ(ReliableUdp_PendingCount(), 1);
    Call(F_NetworkDestroy, {m_socket});
    EXPECT_EQ(ReliableUdp_PeerCount(m_socket), 0);
    EXPECT_EQ(ReliableUdp_PendingCount(), 0);
}

TEST_F(ReliableUdp, A254thPendingIdIsAcknowledgedAtOnce)
{
    for (uint32_t id = 0; id < 254; id++)
        m_peer.SendTo(m_port, Packet(1, Word(id) + "d"));
    ASSERT_TRUE(Pump([] { return s_payloads.size() == 254; }));
    std::string ack = m_peer.ReadDatagram(2000);
    ASSERT_EQ(ack.size(), 12u + 254u * 4u);
    EXPECT_EQ(WordAt(ack, 12), 0u);
    EXPECT_EQ(WordAt(ack, 12 + 253 * 4), 253u);
}

TEST(ReliableUdpPeers, RecordsAreKeptPerAddressPortAndSlotUpToTheCap)
{
    ReliableUdp_Reset();
    zySocket socket(1);
    socket.reliableUdp = true;
    socket.slotId = 5;
    std::string packet = Packet(1, Word(1) + "x");
    const uint8_t* payload = nullptr;
    auto receive = [&](const char* ip, int32_t port, int32_t slot) {
        snprintf(socket.ip, sizeof socket.ip, "%s", ip);
        socket.port = port;
        socket.slotId = slot;
        return ReliableUdp_Receive(&socket, reinterpret_cast<const uint8_t*>(packet.data()), int32_t(packet.size()),
                                   &payload);
    };
    // The same sequence number from another address, port or slot is another peer's packet.
    testing::internal::CaptureStdout();
    EXPECT_EQ(receive("127.0.0.1", 4000, 5), 1);
    EXPECT_EQ(receive("127.0.0.1", 4000, 5), -1);
    EXPECT_EQ(receive("127.0.0.2", 4000, 5), 1);
    EXPECT_EQ(receive("127.0.0.1", 4001, 5), 1);
    EXPECT_EQ(receive("127.0.0.1", 4000, 6), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReliableUdp_PeerCount(5), 3);
    EXPECT_EQ(ReliableUdp_PeerCount(6), 1);
    // At the cap, while every peer still has an id to acknowledge, a newcomer is refused; once they are
    // acknowledged, the longest-idle one makes room.
    for (int32_t port = 5000; port < 5000 + RELIABLE_PEERS_PER_SLOT; port++)
        receive("127.0.0.3", port, 5);
    EXPECT_EQ(ReliableUdp_PeerCount(5), RELIABLE_PEERS_PER_SLOT);
    testing::internal::CaptureStdout();
    EXPECT_EQ(receive("127.0.0.4", 1, 5), -1);
    Timing_SetClockOffset(1500000);
    ReliableUdp_Update();
    EXPECT_EQ(receive("127.0.0.4", 1, 5), 1);
    EXPECT_EQ(ReliableUdp_PeerCount(5), RELIABLE_PEERS_PER_SLOT);
    // The one that went was the oldest: its packet counts as new again.
    EXPECT_EQ(receive("127.0.0.1", 4000, 5), 1);
    testing::internal::GetCapturedStdout();
    Timing_SetClockOffset(0);
    ReliableUdp_Reset();
}

TEST_F(ReliableUdp, AResendThatFailsDropsItsRecord)
{
    // Port 0 cannot be sent to: the first send fails, the packet is kept, and its resend drops it.
    int32_t buffer = NewBuffer("lost");
    EXPECT_LT(Call(F_NetworkSendUdp, {m_socket, "127.0.0.1", 0, buffer, 4}), 0);
    Buffer_Free(buffer);
    EXPECT_EQ(ReliableUdp_PendingCount(), 1);
    Advance(3100000);
    Pass();
    EXPECT_EQ(ReliableUdp_PendingCount(), 0);
}
