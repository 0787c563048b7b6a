// WebSocket client sockets against a loopback server end: upgrade, frames sent, frames read.
#include <regex>

#include "support/net_fixture.h"
#include "net/net_signatures.h"
#include "net/websocket_transport.h"
#include "net/zy_socket.h"
#include "core/digest.h"
#include "support/websocket_peer.h"

// Plays the server end of a WebSocket connection on the loopback interface and checks what the
// client socket sends, delivers, prints and returns. Connect makes a kind-6 socket, lets the peer
// answer the upgrade while the blocking connect runs, and joins the peer before it returns, so the
// test may then use the connection from its own thread. Most tests start with Upgraded, send
// frames through m_peer, wait with Pump or Settle and compare s_payloads or the socket's slot. The
// payload and event lists outlive a single connection, so loops clear them. A test that connects
// m_peer repeatedly closes and rebuilds it before the next Connect.
class WebSocketTransport : public NetFixture {
protected:
    // A kind-6 socket connected to the peer with a blocking connect; answer is what the peer sends back
    // to the upgrade, in parts with a pause between them.
    int32_t Connect(const char* url, const std::vector<std::string>& answer, int32_t* rc, std::string* printed)
    {
        // The peer listens before the connect so that its port is known and the client has
        // something to reach. EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_TRUE(m_peer.Listen());
        int32_t socket = int32_t(Call(F_NetworkCreateSocket, {6}));
        std::string* request = &m_request;
        m_peer.Run([request, answer](NetPeer& peer) {
            // If the client does not connect or finish its request within 3000 ms, the peer's work
            // ends early. Join can then return and the test fails on its checks instead of
            // hanging.
            if (!peer.Accept(3000) || !WebSocketPeer_ReadRequest(peer, request, 3000))
                return;
            for (const std::string& part : answer) {
                // An empty part stands for the proper 101 answer. It cannot be written in advance,
                // because it is built from the request just read, so {""} in a test means a normal
                // upgrade.
                peer.Send(part.empty() ? WebSocketPeer_Answer(*request) : part);
                // The pause lets the client read one part before the next is sent, so a split
                // answer is met as two reads.
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
        });
        testing::internal::CaptureStdout();
        *rc = int32_t(Call(F_NetworkConnectRaw, {socket, url, m_peer.Port()}));
        *printed = testing::internal::GetCapturedStdout();
        // The peer writes m_request while it runs. Joining first makes the request complete before
        // a test looks at it.
        m_peer.Join();
        return socket;
    }
    // A connection with the upgrade done and nothing more: it uses the raw connect, so no engine
    // handshake follows and the next bytes are the test's own frames. The start value -2 differs
    // from both results the tests expect, 0 and -1.
    int32_t Upgraded()
    {
        int32_t rc = -2;
        std::string printed;
        int32_t socket = Connect("127.0.0.1", {""}, &rc, &printed);
        EXPECT_EQ(rc, 0) << printed;
        return socket;
    }
    // Returns what work prints to stdout. GoogleTest allows one capture at a time, so work must
    // not call Connect or Upgraded, which capture for themselves.
    static std::string Logged(const std::function<void()>& work)
    {
        testing::internal::CaptureStdout();
        work();
        return testing::internal::GetCapturedStdout();
    }
    NetPeer m_peer;
    // Filled by the peer during Connect. It holds the upgrade request of the latest connection.
    std::string m_request;
};

TEST(WebSocketPeer, AcceptKeyIsTheOneOfTheProtocolExample)
{
    // Checks the peer's helper, not the client. The key decodes to 16 bytes, and the answer is a
    // 20-byte SHA-1 digest in Base64, hence 28 characters.
    EXPECT_EQ(WebSocketPeer_AcceptKey("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST_F(WebSocketTransport, UpgradeRequestIsByteExactAndNamesTheUrlGiven)
{
    // Both texts reach the same peer, but the Host line must repeat the text passed in. The
    // asynchronous connect differs: given "localhost", it names 127.0.0.1.
    for (const char* url : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(url);
        int32_t rc = -2;
        std::string printed;
        int32_t socket = Connect(url, {""}, &rc, &printed);
        EXPECT_EQ(rc, 0);
        EXPECT_NE(printed.find("Socket(" + std::to_string(socket) + "): synchronous WebSocket handshake completed.\n"),
                  std::string::npos)
            << printed;
        std::smatch found;
        // regex_match has to cover the whole request, so an added header, another order or a stray
        // byte fails. The two groups capture the host with its port and the key.
        std::regex shape("GET / HTTP/1\\.1\r\nHost: ([^\r]*)\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Key: ([A-Za-z0-9+/=]{24})\r\nSec-WebSocket-Version: 13\r\n\r\n");
        ASSERT_TRUE(std::regex_match(m_request, found, shape)) << m_request;
        EXPECT_EQ(found[1].str(), std::string(url) + ":" + std::to_string(m_peer.Port()));
        // 24 Base64 characters can hold 16, 17 or 18 bytes depending on the padding, so the
        // pattern alone does not prove a 16-byte nonce. The 20-byte buffer has room for the longer
        // results, which would then show as a wrong count.
        uint8_t nonce[20];
        EXPECT_EQ(Base64_Decode(found[2].str().c_str(), sizeof nonce, nonce, false), 16);
        Call(F_NetworkDestroy, {socket});
        m_peer.Close();
        // The next round needs a peer in its initial state, so the member is destroyed and built
        // again in the same storage. The two statements belong together: the fixture destroys
        // m_peer once more at its end and must find a live object.
        m_peer.~NetPeer();
        new (&m_peer) NetPeer();
    }
}

TEST_F(WebSocketTransport, RefusedOrUnfinishedAnswersFailAndWholeOnesInPartsSucceed)
{
    struct Case {
        const char* name;
        std::vector<std::string> answer;
        int32_t rc;
    };
    const Case cases[] = {
        {"bad request", {"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n"}, -1},
        {"status alone, then the peer stops", {"HTTP/1.1 101 Switching Protocols\r\n"}, -1},
        {"header block in two reads", {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: web", "socket\r\n\r\n"}, 0},
    };
    // In the second case the peer sends a status line and then nothing, so it is this limit that
    // ends the wait. 400 ms still leaves ample room for the 30 ms pause inside the third case's
    // header block.
    g_NetworkConfig.handshakeLimitMs = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t rc = -2;
        std::string printed;
        int32_t socket = Connect("127.0.0.1", c.answer, &rc, &printed);
        EXPECT_EQ(rc, c.rc);
        std::string slot = "Socket(" + std::to_string(socket) + "): ";
        if (c.rc == 0) {
            EXPECT_NE(printed.find(slot + "synchronous WebSocket handshake completed.\n"), std::string::npos);
            // The rest of the header block was not taken for frames: data after it arrives whole.
            m_peer.Send(WebSocketPeer_Frame(2, "after"));
            EXPECT_TRUE(Pump([] { return s_payloads.size() == 1; }));
            EXPECT_EQ(s_payloads, std::vector<std::string>{"after"});
        } else {
            EXPECT_NE(printed.find(slot + "synchronous WebSocket handshake failed.\n"), std::string::npos) << printed;
            // A failed upgrade closes the descriptor but keeps the slot and its record, which is
            // why they can still be read here. Destroying the socket remains the caller's task.
            EXPECT_EQ(g_SocketSlots[socket].socket->fd, -1);
        }
        Call(F_NetworkDestroy, {socket});
        m_peer.Close();
        m_peer.~NetPeer();
        new (&m_peer) NetPeer();
        // The wait above counts payloads from zero, so one left over from this case would satisfy
        // it too early.
        s_payloads.clear();
    }
}

TEST(WebSocketResponse, HeaderBlockMustBeWholeAndCarryStatus101)
{
    struct Case {
        std::string text;
        // What the parser must return: the length of the header block with its blank line, 0 while
        // more bytes may still complete it, or -1 for an answer to refuse. In the first case
        // "HTTP/1.1 101 OK" is 15 bytes and the two line ends add 4, giving 19; "xyz" behind it is
        // not counted.
        int32_t end;
    };
    const Case cases[] = {
        {"HTTP/1.1 101 OK\r\n\r\nxyz", 19},
        {"HTTP/1.1 101 OK\r\nA: b\r\n", 0},
        {"HTTP/1.1 1", 0},
        {"HTTP/1.0 101 OK\r\n\r\n", -1},
        {"HTTP/1.1 200 OK\r\n\r\n", -1},
        {"HTTP/1.1 400 Bad Request\r\n\r\n", -1},
        {"HTTP/1.1 101" + std::string(70000, 'a'), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebSocket_ResponseEnd(reinterpret_cast<const uint8_t*>(c.text.data()), int32_t(c.text.size())),
                  c.end)
            << c.text.substr(0, 40);
}

TEST_F(WebSocketTransport, EachSendIsOneMaskedBinaryFrameWithTheRightLengthForm)
{
    int32_t socket = Upgraded();
    struct Case {
        const char* name;
        NetBuiltin send;
        size_t size;
        // The first byte 0x82 is FIN plus the binary opcode, and the second is the mask bit 0x80
        // plus a length code. 0xF0 holds 112 directly, a 12-byte header and 100 bytes; 0xFE is
        // code 126 with 0x00C8 = 200 in two bytes; 0xFF is code 127 with 0x11170 = 70000 in eight.
        std::string head;  // the bytes before the key
        std::string payload;  // unmasked
    };
    // The header that a packet send puts before its data, with the lowest byte of each word first:
    // the last word, 0x64, is the 100 bytes sent. The explicit 12 is needed because a plain C
    // string would end at the first zero byte.
    std::string header100("\xDE\xC0\xAD\xDE\x0C\x00\x00\x00\x64\x00\x00\x00", 12);
    const Case cases[] = {
        {"raw 200", F_NetworkSendRaw, 200, std::string("\x82\xFE\x00\xC8", 4), Payload(200)},
        {"packet 100", F_NetworkSendPacket, 100, std::string("\x82\xF0", 2), header100 + Payload(100)},
        {"raw 70000", F_NetworkSendRaw, 70000, std::string("\x82\xFF\x00\x00\x00\x00\x00\x01\x11\x70", 10),
         Payload(70000)},
    };
    std::vector<std::string> keys;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t buffer = NewBuffer(Payload(c.size));
        Call(c.send, {socket, buffer, int(c.size)});
        WebSocketPeerFrame frame = WebSocketPeer_ReadFrame(m_peer, 3000);
        EXPECT_EQ(frame.raw.substr(0, c.head.size()), c.head);
        // The 4 is the masking key between the head and the payload. An exact size also shows that
        // the header and data of a packet travel in one frame.
        EXPECT_EQ(frame.raw.size(), c.head.size() + 4 + c.payload.size());
        EXPECT_EQ(frame.payload, c.payload);
        keys.push_back(frame.key);
        Buffer_Free(buffer);
    }
    // A client must pick a new key for each frame. Neighbouring keys are compared, so a key fixed
    // once per connection fails here.
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_NE(keys[1], keys[2]);
}

TEST_F(WebSocketTransport, FramesReadBecomeMessagesHoweverTheyArrive)
{
    int32_t socket = Upgraded();
    std::string message = Payload(100, 3);
    // The frame is 102 bytes, a 2-byte header and 100 of data. The cuts fall after byte 1, in the
    // middle of the header, and after byte 51, inside the data, so both kinds of unfinished frame
    // are met.
    std::string whole = WebSocketPeer_Frame(2, message);
    // One binary message in three parts: nothing until the last part.
    m_peer.Send(whole.substr(0, 1));
    // Settle is used where nothing is expected to arrive, as there is no condition that Pump could
    // wait for.
    Settle();
    m_peer.Send(whole.substr(1, 50));
    Settle();
    EXPECT_TRUE(s_payloads.empty());
    m_peer.Send(whole.substr(51));
    ASSERT_TRUE(Pump([] { return s_payloads.size() == 1; }));
    EXPECT_EQ(s_payloads[0], message);
    // A text frame without FIN and two continuations: one joined message.
    m_peer.Send(WebSocketPeer_Frame(1, "one ", false) + WebSocketPeer_Frame(0, "two ", false) +
                WebSocketPeer_Frame(0, "three"));
    ASSERT_TRUE(Pump([] { return s_payloads.size() == 2; }));
    EXPECT_EQ(s_payloads[1], "one two three");
    // A ping is answered with its payload; the data behind it still arrives.
    m_peer.Send(WebSocketPeer_Frame(9, "are you there") + WebSocketPeer_Frame(2, "behind the ping"));
    ASSERT_TRUE(Pump([] { return s_payloads.size() == 3; }));
    EXPECT_EQ(s_payloads[2], "behind the ping");
    // The pong has been waiting on the peer's side since the ping was handled. It must be read
    // now, or the next ReadFrame would return it in place of the later one.
    WebSocketPeerFrame pong = WebSocketPeer_ReadFrame(m_peer, 3000);
    EXPECT_EQ(pong.opcode, 10);
    EXPECT_TRUE(pong.fin && pong.masked);
    EXPECT_EQ(pong.payload, "are you there");
    // A framed packet inside one binary frame gives its payload alone.
    m_peer.Send(WebSocketPeer_Frame(2, NetPeer_Frame("inner")));
    ASSERT_TRUE(Pump([] { return s_payloads.size() == 4; }));
    EXPECT_EQ(s_payloads[3], "inner");
    // A control frame may come between the fragments of a message: answered, and the message still joined.
    m_peer.Send(WebSocketPeer_Frame(2, "split ", false) + WebSocketPeer_Frame(9, "mid") + WebSocketPeer_Frame(0, "message"));
    ASSERT_TRUE(Pump([] { return s_payloads.size() == 5; }));
    EXPECT_EQ(s_payloads[4], "split message");
    WebSocketPeerFrame midPong = WebSocketPeer_ReadFrame(m_peer, 3000);
    EXPECT_EQ(midPong.opcode, 10);
    EXPECT_EQ(midPong.payload, "mid");
    // Takes the joined message off again, so the list is back at four and the masked frame below
    // becomes the fifth.
    s_payloads.pop_back();
    // A masked frame from the server is accepted.
    std::string masked("\x82\x85\x01\x02\x03\x04", 6);
    // The second byte 0x85 above is the mask bit plus length 5, followed by the key 1, 2, 3, 4.
    // The key repeats every four bytes, so the "o" at index 4 is combined with 1 again.
    for (size_t i = 0; i < 5; i++)
        masked += char("hello"[i] ^ (i % 4 + 1));
    m_peer.Send(masked);
    ASSERT_TRUE(Pump([] { return s_payloads.size() == 5; }));
    EXPECT_EQ(s_payloads[4], "hello");
    EXPECT_GE(g_SocketSlots[socket].socket->fd, 0);
}

TEST_F(WebSocketTransport, CloseAndUnknownFramesDropTheRestOfTheRead)
{
    int32_t socket = Upgraded();
    std::string slot = "Socket(" + std::to_string(socket) + "): ";
    // Its first byte is 0x83, FIN plus opcode 3. The length in the expected message counts the
    // bytes of the read from this frame on: 5 for it and 9 for the "dropped" frame, so 14 and not
    // the payload's 3.
    std::string unknown = WebSocketPeer_Frame(3, "xyz");
    struct Case {
        std::string bytes;
        std::string line;
    };
    const Case cases[] = {
        {WebSocketPeer_Frame(8, std::string("\x03\xE8", 2)), slot + "Connection closed, error code 1000.\n"},
        {WebSocketPeer_Frame(8, ""), slot + "Connection closed, no error.\n"},
        {unknown, slot + "Unknown WebSocket opcode 3 (header is 0x83, length is " +
                      std::to_string(unknown.size() + WebSocketPeer_Frame(2, "dropped").size()) + ")\n"},
    };
    for (const Case& c : cases) {
        // Both frames go out in one Send so that they land in the same read. What is dropped is
        // the rest of that read, not what comes later.
        std::string printed = Logged([&] {
            m_peer.Send(c.bytes + WebSocketPeer_Frame(2, "dropped"));
            Settle(40);
        });
        EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
        EXPECT_TRUE(s_payloads.empty());
        EXPECT_GE(g_SocketSlots[socket].socket->fd, 0);
    }
    // The socket goes on reading after each.
    m_peer.Send(WebSocketPeer_Frame(2, "later"));
    ASSERT_TRUE(Pump([] { return s_payloads.size() == 1; }));
    EXPECT_EQ(s_payloads[0], "later");
}

// A WebSocket message is a whole message whatever its first bytes: bytes that begin like the engine's
// message header are held for no later message, and a header promising more than the message holds is data.
TEST_F(WebSocketTransport, EveryMessageArrivesWholeWhateverItsFirstBytes)
{
    // Lays out three words as the engine's message header does, so the cases can forge headers
    // whose length does not match what follows.
    auto header = [](uint32_t magic, uint32_t second, uint32_t length) {
        std::string bytes(12, '\0');
        Net_WriteWord(reinterpret_cast<uint8_t*>(&bytes[0]), magic);
        Net_WriteWord(reinterpret_cast<uint8_t*>(&bytes[4]), second);
        Net_WriteWord(reinterpret_cast<uint8_t*>(&bytes[8]), length);
        return bytes;
    };
    const std::string frameHeader = header(NET_FRAME_MAGIC, NET_FRAME_HEADER_SIZE, 5);
    struct Case {
        const char* name;
        std::string message;
        // The messages the scripts must receive, in order, before the marker "after". Two complete
        // packets inside one WebSocket message still give two entries.
        std::vector<std::string> delivered;
    };
    const Case cases[] = {
        {"one byte of the magic", "\xDE", {"\xDE"}},
        {"eight bytes of a header", frameHeader.substr(0, 8), {frameHeader.substr(0, 8)}},
        {"eleven bytes of a header", frameHeader.substr(0, 11), {frameHeader.substr(0, 11)}},
        {"a header promising more than follows", frameHeader + "abc", {frameHeader + "abc"}},
        {"a header promising beyond every cap", header(NET_FRAME_MAGIC, NET_FRAME_HEADER_SIZE, 0xFFFFFFFFu) + "x",
         {header(NET_FRAME_MAGIC, NET_FRAME_HEADER_SIZE, 0xFFFFFFFFu) + "x"}},
        {"a debugger header promising more", header(NET_DEBUG_MAGIC, NET_DEBUG_HEADER_WORD, 1000) + "yz",
         {header(NET_DEBUG_MAGIC, NET_DEBUG_HEADER_WORD, 1000) + "yz"}},
        {"a framed packet", NetPeer_Frame("inner"), {"inner"}},
        {"two framed packets", NetPeer_Frame("one") + NetPeer_Frame("two"), {"one", "two"}},
    };
    // One connection serves the whole table, so bytes wrongly held back by one case would spoil
    // the next.
    int32_t socket = Upgraded();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_payloads.clear();
        // The marker is a separate frame sent right behind the message. If the client waited for
        // the rest of a promised length, it would swallow the marker or never deliver the message.
        m_peer.Send(WebSocketPeer_Frame(2, c.message) + WebSocketPeer_Frame(2, "after"));
        size_t count = c.delivered.size() + 1;
        // Waiting for at least the expected number lets surplus payloads through to the comparison
        // below, where they are shown.
        EXPECT_TRUE(Pump([count] { return s_payloads.size() >= count; }));
        std::vector<std::string> expected = c.delivered;
        expected.push_back("after");
        EXPECT_EQ(s_payloads, expected);
        EXPECT_GE(g_SocketSlots[socket].socket->fd, 0);
    }
}

// The closing handshake: a Close from the server is answered with a Close carrying its status code, once;
// after it no data goes out. network_destroy of an open connection sends Close(1000) before it goes.
TEST_F(WebSocketTransport, ACloseIsAnsweredAndDestroySendsOne)
{
    struct Case {
        const char* name;
        std::string closePayload;  // what the server's Close carries
        std::string answer;        // the status the client's Close carries back
    };
    // A status code is two bytes, high byte first: 0x03 0xE8 is 1000 and 0x03 0xE9 is 1001. The
    // reason "bye" is not sent back, and a Close without a status is answered with an empty one.
    const Case cases[] = {
        {"normal", std::string("\x03\xE8", 2), std::string("\x03\xE8", 2)},
        {"going away with a reason", std::string("\x03\xE9") + "bye", std::string("\x03\xE9", 2)},
        {"no status", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t socket = Upgraded();
        std::string printed = Logged([&] {
            m_peer.Send(WebSocketPeer_Frame(8, c.closePayload));
            Settle();
        });
        WebSocketPeerFrame reply = WebSocketPeer_ReadFrame(m_peer, 3000);
        EXPECT_EQ(reply.opcode, 8);
        EXPECT_TRUE(reply.fin && reply.masked);
        EXPECT_EQ(reply.payload, c.answer);
        // A second Close is not answered again, and nothing may be sent after the Close.
        m_peer.Send(WebSocketPeer_Frame(8, c.closePayload));
        Settle();
        int32_t buffer = NewBuffer("late");
        EXPECT_LT(Call(F_NetworkSendRaw, {socket, buffer, 4}), 0);
        Buffer_Free(buffer);
        Call(F_NetworkDestroy, {socket});
        // One read covers three things that must not appear: an answer to the second Close, the
        // "late" data, and a further Close from the destroy, since this side has already sent its
        // own.
        EXPECT_EQ(m_peer.Read(1, 300), "");
        EXPECT_TRUE(m_peer.WaitClosed(3000));
        m_peer.Close();
        m_peer.~NetPeer();
        new (&m_peer) NetPeer();
    }
    // Destroyed while open: Close(1000), then the connection ends.
    int32_t socket = Upgraded();
    Call(F_NetworkDestroy, {socket});
    WebSocketPeerFrame closing = WebSocketPeer_ReadFrame(m_peer, 3000);
    EXPECT_EQ(closing.opcode, 8);
    EXPECT_TRUE(closing.fin && closing.masked);
    EXPECT_EQ(closing.payload, std::string("\x03\xE8", 2));
    EXPECT_TRUE(m_peer.WaitClosed(3000));
}

TEST_F(WebSocketTransport, OversizedLengthsCloseTheSocket)
{
    // Code 127 announces an eight-byte length. The first has its top bit set; the second is
    // 0x04000001 = 67,108,865, one above 64 MiB. Only three bytes of data follow, so the socket
    // must close on the header alone.
    const std::string heads[] = {
        std::string("\x82\x7F\x80\x00\x00\x00\x00\x00\x00\x01", 10),  // top bit set
        std::string("\x82\x7F\x00\x00\x00\x00\x04\x00\x00\x01", 10),  // 64 MiB + 1
    };
    for (const std::string& head : heads) {
        int32_t socket = Upgraded();
        m_peer.Send(head + "abc");
        EXPECT_TRUE(Pump([&] { return g_SocketSlots[socket].socket->fd < 0; }));
        Call(F_NetworkDestroy, {socket});
        m_peer.Close();
        m_peer.~NetPeer();
        new (&m_peer) NetPeer();
    }
}

TEST_F(WebSocketTransport, AsynchronousUpgradeNamesTheAddressAndReportsItsOutcome)
{
    struct Case {
        const char* name;
        std::vector<std::string> answer;
        const char* succeeded;
    };
    const Case cases[] = {
        {"101 in two parts, a frame behind it",
         {"HTTP/1.1 101 Switching Protocols\r\nUpgr", "ade: websocket\r\n\r\n" + WebSocketPeer_Frame(2, "first")},
         "1"},
        {"400", {"HTTP/1.1 400 Bad Request\r\n\r\n"}, "0"},
    };
    // Option 1 set to 1 goes with the asynchronous connects; the engine handshake test sets it to
    // 0 for its blocking ones.
    Call(F_NetworkSetConfig, {1, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_seen.clear();
        s_payloads.clear();
        NetPeer peer;
        ASSERT_TRUE(peer.Listen());
        std::string request;
        std::vector<std::string> answer = c.answer;
        peer.Run([&request, answer](NetPeer& p) {
            if (!p.Accept(3000) || !WebSocketPeer_ReadRequest(p, &request, 3000))
                return;
            for (const std::string& part : answer) {
                p.Send(part);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
        });
        int32_t socket = int32_t(Call(F_NetworkCreateSocket, {6}));
        // The call returns the socket itself, which says nothing about success. The outcome comes
        // later as an event in the "4" maps.
        EXPECT_EQ(Call(F_NetworkConnectRawAsync, {socket, "localhost", peer.Port()}), socket);
        EXPECT_TRUE(Pump([] { return HasMaps("4"); }));
        // The peer writes request through a reference, so it must be finished before request is
        // read, and before an ASSERT below could leave the round and destroy the string.
        peer.Join();
        std::string start = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(peer.Port()) + "\r\n";
        EXPECT_EQ(request.substr(0, start.size()), start);
        ASSERT_EQ(Maps("4").size(), 1u);
        EXPECT_EQ(Maps("4")[0]["succeeded"], c.succeeded);
        // The frame sent with the end of the answer may share its read. It must be kept through
        // the upgrade and delivered afterwards.
        if (std::string(c.succeeded) == "1") {
            EXPECT_TRUE(Pump([] { return s_payloads.size() == 1; }));
            EXPECT_EQ(s_payloads, std::vector<std::string>{"first"});
        }
        Call(F_NetworkDestroy, {socket});
    }
}

namespace {

// Joins words in the byte order of Net_WriteWord, to build the engine's handshake messages.
std::string Words(std::initializer_list<uint32_t> words)
{
    std::string bytes;
    for (uint32_t word : words) {
        uint8_t out[4];
        Net_WriteWord(out, word);
        bytes.append(reinterpret_cast<char*>(out), 4);
    }
    return bytes;
}

} // namespace

// The engine's handshake runs inside frames: a greeting that rides in the same read as the upgrade answer is
// answered at once, one that comes later is read as a framed message; either way the acknowledgement ends it.
TEST_F(WebSocketTransport, EngineHandshakeRunsInsideFrames)
{
    struct Case {
        const char* name;
        bool async;
        bool greetingWithAnswer;
        const char* line;  // printed once the greeting is answered
    };
    const Case cases[] = {
        {"blocking, greeting behind the answer", false, true, "synchronous handshake step 1 completed.\n"},
        {"blocking, greeting later", false, false, "synchronous handshake step 1 completed.\n"},
        {"asynchronous, greeting behind the answer", true, true, "Handshake step 1 completed (was after WS handshake).\n"},
        {"asynchronous, greeting later", true, false, "Handshake step 1 completed.\n"},
    };
    const std::string greeting(NET_GREETING, NET_GREETING_SIZE);
    // The client's answer is three words, 12 bytes, filled with zeros up to its full size. It is
    // compared whole, so the filler is checked too.
    const std::string expectedAnswer = Words({NET_ANSWER_SIGNATURE_1, NET_ANSWER_SIGNATURE_2, uint32_t(NET_ANSWER_SIZE)}) +
                                       std::string(NET_ANSWER_SIZE - 12, '\0');
    const std::string ack = Words({NET_ACK_SIGNATURE_1, NET_ACK_SIGNATURE_2, uint32_t(NET_ACK_SIZE)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_seen.clear();
        Call(F_NetworkSetConfig, {1, c.async ? 1 : 0});
        NetPeer peer;
        ASSERT_TRUE(peer.Listen());
        WebSocketPeerFrame answered;
        bool greetWithAnswer = c.greetingWithAnswer;
        peer.Run([&answered, greeting, ack, greetWithAnswer](NetPeer& p) {
            std::string request;
            if (!p.Accept(3000) || !WebSocketPeer_ReadRequest(p, &request, 3000))
                return;
            if (greetWithAnswer) {
                // A single Send puts the greeting right behind the header block. The other branch
                // waits 50 ms so that the upgrade is finished before the greeting comes.
                p.Send(WebSocketPeer_Answer(request) + WebSocketPeer_Frame(2, greeting));
            } else {
                p.Send(WebSocketPeer_Answer(request));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                p.Send(WebSocketPeer_Frame(2, greeting));
            }
            answered = WebSocketPeer_ReadFrame(p, 3000);
            p.Send(WebSocketPeer_Frame(2, ack));
        });
        int32_t socket = int32_t(Call(F_NetworkCreateSocket, {6}));
        std::string printed = Logged([&] {
            if (c.async) {
                EXPECT_EQ(Call(F_NetworkConnectAsync, {socket, "127.0.0.1", peer.Port()}), socket);
                EXPECT_TRUE(Pump([] { return HasMaps("4"); }));
            } else {
                EXPECT_EQ(Call(F_NetworkConnect, {socket, "127.0.0.1", peer.Port()}), 0);
            }
        });
        peer.Join();
        std::string slot = "Socket(" + std::to_string(socket) + "): ";
        EXPECT_NE(printed.find(slot + c.line), std::string::npos) << printed;
        EXPECT_EQ(answered.opcode, 2);
        EXPECT_TRUE(answered.masked);
        EXPECT_EQ(answered.payload, expectedAnswer);
        if (c.async) {
            // One event reports both handshakes together. A second one, sent for the upgrade
            // alone, would fail this count.
            ASSERT_EQ(Maps("4").size(), 1u);
            EXPECT_EQ(Maps("4")[0]["succeeded"], "1");
            EXPECT_NE(printed.find(slot + "WebSocket handshake completed.\n"), std::string::npos) << printed;
            EXPECT_NE(printed.find(slot + "Handshake completed.\n"), std::string::npos) << printed;
        } else {
            EXPECT_NE(printed.find(slot + "synchronous handshake step 2 completed.\n"), std::string::npos) << printed;
        }
        // The greeting was the handshake's, not a message for the scripts.
        EXPECT_TRUE(s_payloads.empty());
        Call(F_NetworkDestroy, {socket});
    }
}

// A synchronous read on a WebSocket takes the first whole message, here one with the 64-bit length form (a
// 10-byte header), sent in two parts; a message behind it in the same read still reaches the scripts.
TEST_F(WebSocketTransport, SynchronousReadTakesALongMessageWhole)
{
    int32_t socket = Upgraded();
    zySocket* record = g_SocketSlots[socket].socket;
    const std::string message = Payload(70000, 5);
    const std::string frame = WebSocketPeer_Frame(2, message);
    // 70000 does not fit a 16-bit length, so the header takes 10 bytes: two, and eight for the
    // length.
    ASSERT_EQ(frame.size(), 70010u);
    m_peer.Send(frame.substr(0, 30000));
    // The remainder is sent from a second thread while SyncRead is already waiting with 30,000
    // bytes of the frame available.
    std::thread rest([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_peer.Send(frame.substr(30000) + WebSocketPeer_Frame(2, "behind"));
    });
    int32_t got = record->SyncRead(3000, 70000);
    // Joined before the ASSERT, because leaving the test with a joinable std::thread would
    // terminate the program.
    rest.join();
    ASSERT_EQ(got, 70000);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record->receiveBuffer), size_t(got)), message);
    EXPECT_TRUE(Pump([] { return s_payloads.size() == 1; }));
    EXPECT_EQ(s_payloads, std::vector<std::string>{"behind"});
}
