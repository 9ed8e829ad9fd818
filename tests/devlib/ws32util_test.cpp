// The socket server: inert as the system leaves it; a loopback-only server when started.
#include "devlib/ws32util.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "devlib/osutil.h"
#include "platform/clock.h"
#include "tests/support/envguard.h"

namespace {

// Resets the socket server around every test because its slots outlive a single test. A test
// therefore starts as if ws32utilInit had not run, and one that needs a server calls ws32utilInit,
// ws32utilConfigure and ws32utilOpenServer in that order.
class Ws32util : public ::testing::Test {
  protected:
    void SetUp() override { ws32utilResetForTests(); }
    void TearDown() override { ws32utilResetForTests(); }

    // A free loopback port for this run.
    static int freePort(int type) {
        // Port 0 in the bind lets the system pick an unused port, which getsockname then reports.
        // The socket is closed so that the server can bind the same port. TCP and UDP have
        // separate port spaces, so type must match the server's protocol.
        int fd = socket(AF_INET, type, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        close(fd);
        return ntohs(a.sin_port);
    }

    static sockaddr_in loopback(int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    // Polls the slot for one byte for up to 5 s.
    static int readByte(int slot, unsigned char& byte) {
        double deadline = platform::monotonicSeconds() + 5.0;
        while (platform::monotonicSeconds() < deadline) {
            // A result of 1 with got still 0 means nothing has arrived yet, and only then does the
            // loop go on. A byte, a closed connection (0) or a failure (-1) ends it at once; -2 is
            // this helper's own time-out value.
            int got = 0;
            int r = ws32utilReadByte(slot, &byte, &got);
            if (r != 1 || got) return r;
            platform::sleepSeconds(0.001);
        }
        return -2;
    }

    tbtest::EnvGuard quiet{"VT_NOLOG", ""};
};

TEST_F(Ws32util, AsTheSystemLeavesItEveryCallFails) {
    unsigned char byte;
    int got = 5;
    for (int slot : {0, 1, 16, 17}) {
        EXPECT_EQ(ws32utilOpenServer(slot, 1, 5000), 0);
        EXPECT_EQ(ws32utilSend(slot, "x", 1, 1), 0);
        EXPECT_EQ(ws32utilReadByte(slot, &byte, &got), -1);
        EXPECT_EQ(got, 0);
        EXPECT_EQ(ws32utilClose(slot), 0);
        EXPECT_EQ(ws32utilConfigure(slot, 1, 1), 0);
    }
}

TEST_F(Ws32util, ATcpServerOnLoopbackEchoesThroughItsBuffers) {
    ASSERT_EQ(ws32utilInit(), 1);
    ASSERT_EQ(ws32utilConfigure(3, 1, 1), 1);
    EXPECT_EQ(ws32utilConfigure(17, 1, 1), 0);
    int port = freePort(SOCK_STREAM);
    testing::internal::CaptureStdout();
    ASSERT_EQ(ws32utilOpenServer(3, 1, port), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Listening on port " + std::to_string(port) + ", protocol TCP\n");

    int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(port);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(write(client, "hey", 3), 3);
    std::string got;
    // connect returns once the system has queued the connection. The server's accept message is
    // looked for in the output of these reads, so the capture must start before them.
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i) {
        unsigned char b = 0;
        ASSERT_EQ(readByte(3, b), 1);
        got += static_cast<char>(b);
    }
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Accepted connection from 127.0.0.1"),
              std::string::npos);
    EXPECT_EQ(got, "hey");

    // On this TCP slot a last argument of 0 leaves the bytes in the buffer and 1 sends it, so the
    // client gets the bytes of both calls in order.
    EXPECT_EQ(ws32utilSend(3, "ab", 2, 0), 1);
    EXPECT_EQ(ws32utilSend(3, "cd", 2, 1), 1) << "the flush sends what was buffered";
    char buf[8] = {};
    ASSERT_EQ(read(client, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "abcd");

    close(client);
    unsigned char b;
    testing::internal::CaptureStdout();
    // The client's close shows as 0 from the read, not as a failure, and the slot still closes
    // normally afterwards.
    EXPECT_EQ(readByte(3, b), 0) << "the client went away";
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Client closed connection, time"),
              std::string::npos);
    EXPECT_EQ(ws32utilClose(3), 1);
}

TEST_F(Ws32util, AUdpServerAnswersTheLastPeer) {
    ASSERT_EQ(ws32utilInit(), 1);
    ASSERT_EQ(ws32utilConfigure(1, 2, 1), 1);
    int port = freePort(SOCK_DGRAM);
    testing::internal::CaptureStdout();
    ASSERT_EQ(ws32utilOpenServer(1, 2, port), 1);
    EXPECT_EQ(ws32utilSend(1, "early", 5, 1), 1) << "nothing to send to before a peer has spoken";

    int peer = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = loopback(port);
    // The server learns where to send from this datagram's source address, so it must be read
    // before the reply below is sent.
    ASSERT_EQ(sendto(peer, "Q", 1, 0, reinterpret_cast<sockaddr*>(&a), sizeof a), 1);
    unsigned char b = 0;
    ASSERT_EQ(readByte(1, b), 1);
    EXPECT_EQ(b, 'Q');
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Listening on port " + std::to_string(port) + ", protocol UDP"), std::string::npos);
    EXPECT_NE(out.find("Accepted connection from 127.0.0.1"), std::string::npos);

    // The last argument is 0, yet the reply arrives without a flush: this UDP slot does not hold
    // data back as the TCP slot does.
    ASSERT_EQ(ws32utilSend(1, "reply", 5, 0), 1);
    char buf[16] = {};
    ASSERT_EQ(recv(peer, buf, sizeof buf, 0), 5);
    EXPECT_EQ(std::string(buf, 5), "reply");
    close(peer);
}

TEST_F(Ws32util, FailuresCarryTheFixedErrorWording) {
    ASSERT_EQ(ws32utilInit(), 1);
    ASSERT_EQ(ws32utilConfigure(1, 1, 1), 1);
    ASSERT_EQ(ws32utilConfigure(2, 1, 1), 1);
    int port = freePort(SOCK_STREAM);
    testing::internal::CaptureStdout();
    ASSERT_EQ(ws32utilOpenServer(1, 1, port), 1);
    // Slot 1 still listens on the port, so the second bind fails and leaves its text for
    // ws32utilErrorText.
    EXPECT_EQ(ws32utilOpenServer(2, 1, port), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WSOCK_ERR: Error "), std::string::npos) << out;
    EXPECT_STREQ(ws32utilErrorText(), "The specified address is already in use");

    // An error is printed as every message is, then once more after the mark.
    testing::internal::CaptureStdout();
    // -1 is never an open descriptor, so the close fails with EBADF, worded here as "Bad file
    // number".
    EXPECT_EQ(ws32utilCloseSocket(-1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ws32utilCloseSocket() failed (Bad file number)\n\n"
              "WSOCK_ERR: ws32utilCloseSocket() failed (Bad file number)\n");
}

}  // namespace
