// WebSocket client sockets against a loopback server end: upgrade, frames sent, frames read.
#include <regex>

#include "net_fixture.h"
#include "net/websocket_transport.h"
#include "runner/base64.h"
#include "support/websocket_peer.h"

class WebSocketTransport : public NetFixture {
protected:
    // A kind-6 socket connected to the peer with a blocking connect; answer is what the peer sends back
    // to the upgrade, in parts with a pause between them.
    int32_t Connect(const char* url, const std::vector<std::string>& answer, int32_t* rc, std::string* printed)
    {
        EXPECT_TRUE(m_peer.Listen());
        int32_t socket = int32_t(Call(F_NetworkCreateSocket, {6}));
        std::string* request = &m_request;
        m_peer.Run([request, answer](NetPeer& peer) {
            if (!peer.Accept(3000) || !WebSocketPeer_ReadRequest(peer, request, 3000))
                return;
            for (const std::string& part : answer) {
                peer.Send(part.empty() ? WebSocketPeer_Answer(*request) : part);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
        });
        testing::internal::CaptureStdout();
        *rc = int32_t(Call(F_NetworkConnectRaw, {socket, url, m_peer.Port()}));
        *printed = testing::internal::GetCapturedStdout();
        m_peer.Join();
        return socket;
    }
    int32_t Upgraded()
    {
        int32_t rc = -2;
        std::string printed;
        int32_t socket = Connect("127.0.0.1", {""}, &rc, &printed);
        EXPECT_EQ(rc, 0) << printed;
        return socket;
    }
    static std::string Logged(const std::function<void()>& work)
    {
        testing::internal::CaptureStdout();
        work();
        return testing::internal::GetCapturedStdout();
    }
    NetPeer m_peer;
    std::string m_request;
};

TEST(WebSocketPeer, AcceptKeyIsTheOneOfTheProtocolExample)
{
    EXPECT_EQ(WebSocketPeer_AcceptKey("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST_F(WebSocketTransport, UpgradeRequestIsByteExactAndNamesTheUrlGiven)
{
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
        std::regex shape("GET / HTTP/1\\.1\r\nHost: ([^\r]*)\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Key: ([A-Za-z0-9+/=]{24})\r\nSec-WebSocket-Version: 13\r\n\r\n");
        ASSERT_TRUE(std::regex_match(m_request, found, shape)) << m_request;
        EXPECT_EQ(found[1].str(), std::string(url) + ":" + std::to_string(m_peer.Port()));
        uint8_t nonce[20];
        EXPECT_EQ(Base64_Decode(found[2].str().c_str(), sizeof nonce, nonce, false), 16);
        Call(F_NetworkDestroy, {socket});
        m_peer.Close();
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
            EXPECT_EQ(g_SocketSlots[socket].socket->fd, -1);
        }
        Call(F_NetworkDestroy, {socket});
        m_peer.Close();
        m_peer.~NetPeer();
        new (&m_peer) NetPeer();
        s_payloads.clear();
    }
}

TEST(WebSocketResponse, HeaderBlockMustBeWholeAndCarryStatus101)
{
    struct Case {
        std::string text;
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
