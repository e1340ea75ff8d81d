// The UDP endpoint against real sockets on loopback addresses.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "kvt_comm.h"
#include "loopback_socket.h"
#include "support/capture.h"

namespace {

using net_test::Address;
using net_test::Bytes;
using net_test::LoopbackSocket;

// Runs the UDP endpoint against real loopback sockets. UdpLoopback creates and connects an
// endpoint, then lets it send first so that the peer learns the address to answer; its tests
// exchange datagrams through send_and_catch and receive. UdpForeignDatagram adds a second sender,
// whose datagrams must be ignored. The UdpEndpoint tests do without the fixture and cover host
// text, stopping and restarting the socket layer, and argument checks.
Bytes text_bytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

// The bytes run 3, 10, 17 and so on, modulo 256. As 7 is odd, the sequence repeats only after 256
// bytes, so lost, shifted or swapped bytes show up in a comparison.
Bytes pattern(std::size_t size) {
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return data;
}

// The steady clock does not jump when the system time is adjusted. The result is cut to whole
// milliseconds.
long long elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// An endpoint connected to a peer socket on 127.0.0.1, and the address its datagrams come from.
class UdpLoopback : public testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(peer_.usable());
        ASSERT_EQ(kvt_udp_create("127.0.0.1", peer_.port(), &udp_), KVT_OK);
        ASSERT_EQ(kvt_udp_connect(udp_), KVT_OK);
        // The endpoint's local port is picked at its first send; the peer learns it from there.
        endpoint_ = send_and_catch(text_bytes("hello")).source;
        // Tests reply to this address, so the fixture stops here if the first datagram did not
        // come from it.
        ASSERT_EQ(endpoint_.ip, "127.0.0.1");
    }

    // After an early failure in SetUp udp_ may still be null, which kvt_udp_destroy accepts.
    void TearDown() override { kvt_udp_destroy(udp_); }

    // Sends from the endpoint, waits up to 2 s at the peer, and returns the datagram with its
    // source address. It uses EXPECT because ASSERT cannot be used in a function that returns a
    // value; when nothing arrives, the test is marked failed and an empty datagram comes back.
    net_test::Datagram send_and_catch(const Bytes &data) {
        EXPECT_EQ(kvt_udp_send(udp_, data.data(), static_cast<int32_t>(data.size()), 0), KVT_OK);
        auto got = peer_.receive(2000);
        EXPECT_TRUE(got.has_value());
        if (!got) return {};
        EXPECT_EQ(got->data, data);
        return *got;
    }

    // Receives into a buffer of the given capacity; the bytes received on success.
    kvt_status receive(int32_t capacity, int32_t timeout_ms, Bytes *out = nullptr) {
        Bytes buffer(static_cast<std::size_t>(capacity));
        // Carries the buffer's capacity in and the number of bytes received out.
        int32_t length = capacity;
        const kvt_status status = kvt_udp_receive(udp_, buffer.data(), &length, timeout_ms);
        // The buffer is trimmed to the received length. On failure *out keeps its old content, so
        // callers check the status as well.
        if (status == KVT_OK && out != nullptr) *out = Bytes(buffer.begin(), buffer.begin() + length);
        return status;
    }

    LoopbackSocket peer_;
    // Owned by the fixture: created in SetUp and destroyed in TearDown.
    kvt_udp *udp_ = nullptr;
    // Holds as long as the endpoint keeps its socket. After a disconnect and a new connect the
    // address must be learned again.
    Address endpoint_;
};

TEST_F(UdpLoopback, DatagramsGoBothWaysIntact) {
    // 60000 bytes is close to the limit of a UDP datagram over IPv4, 65507. The receive capacity
    // of 65536 is above that limit, so length cannot be the reason for a failure here.
    for (const std::size_t size : {std::size_t{1}, std::size_t{1400}, std::size_t{60000}}) {
        SCOPED_TRACE(size);
        const Bytes data = pattern(size);
        send_and_catch(data);
        ASSERT_TRUE(peer_.send_to(endpoint_, data));
        Bytes got;
        EXPECT_EQ(receive(65536, 2000, &got), KVT_OK);
        EXPECT_EQ(got, data);
    }
    // A datagram that fills the buffer exactly is not too long.
    ASSERT_TRUE(peer_.send_to(endpoint_, pattern(8)));
    Bytes got;
    EXPECT_EQ(receive(8, 2000, &got), KVT_OK);
    EXPECT_EQ(got, pattern(8));
}

TEST_F(UdpLoopback, FramedPacketArrivesIntactBothWays) {
    const Bytes payload = pattern(1024);
    Bytes packet(1034);
    int32_t packet_length = static_cast<int32_t>(packet.size());
    // Of command 0x142 the header keeps the low byte, hence the 0x42 expected after unpacking.
    ASSERT_EQ(kvt_packet_pack(0x142, payload.data(), 1024, packet.data(), &packet_length, 0xBEEF), KVT_OK);
    ASSERT_EQ(packet_length, 1034);

    // The peer sees the packet as built, and sends it back unchanged.
    const net_test::Datagram seen = send_and_catch(packet);
    ASSERT_TRUE(peer_.send_to(endpoint_, seen.data));

    Bytes got;
    // The capacity of 2048 is well above 1034, so the size check that follows shows that the
    // reported length is that of the datagram, not of the buffer.
    ASSERT_EQ(receive(2048, 2000, &got), KVT_OK);
    ASSERT_EQ(got.size(), 1034u);
    // Verified separately, since unpacking does not compare the payload with its CRC.
    EXPECT_EQ(kvt_packet_verify_crc(got.data(), static_cast<int32_t>(got.size())), 1);
    kvt_packet_header header{};
    Bytes unpacked(1024);
    int32_t unpacked_length = static_cast<int32_t>(unpacked.size());
    ASSERT_EQ(
        kvt_packet_unpack(got.data(), static_cast<int32_t>(got.size()), &header, unpacked.data(), &unpacked_length),
        KVT_OK);
    EXPECT_EQ(header.command, 0x42);
    EXPECT_EQ(header.length, 1024);
    EXPECT_EQ(header.sequence, 0xBEEF);
    EXPECT_EQ(header.crc, kvt_packet_calc_crc(payload.data(), 1024));
    EXPECT_EQ(unpacked_length, 1024);
    EXPECT_EQ(unpacked, payload);
}

TEST_F(UdpLoopback, ConnectingAgainKeepsTheSocket) {
    EXPECT_EQ(kvt_udp_connect(udp_), KVT_OK);
    // An unchanged source port is the sign that the second connect did not replace the socket.
    EXPECT_EQ(send_and_catch(text_bytes("again")).source.port, endpoint_.port);
}

TEST_F(UdpLoopback, ReconnectingOpensAFreshSocket) {
    kvt_udp_disconnect(udp_);
    const uint8_t byte = 1;
    int32_t length = 1;
    uint8_t buffer[1];
    // The arguments are valid, so the status comes from the missing connection alone.
    EXPECT_EQ(kvt_udp_send(udp_, &byte, 1, 0), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_udp_receive(udp_, buffer, &length, 100), KVT_ERR_NOT_READY);
    ASSERT_EQ(kvt_udp_connect(udp_), KVT_OK);
    // The new socket has its own local port, so the reply goes to the address caught here and not
    // to endpoint_.
    const Address fresh = send_and_catch(text_bytes("fresh")).source;
    ASSERT_TRUE(peer_.send_to(fresh, text_bytes("reply")));
    Bytes got;
    EXPECT_EQ(receive(64, 2000, &got), KVT_OK);
    EXPECT_EQ(got, text_bytes("reply"));
}

TEST_F(UdpLoopback, TimeOutEndsTheCallSilentlyAndIsKeptForLaterCalls) {
    // 200 ms first; then 0 and a negative value keep using it.
    for (const int32_t timeout : {200, 0, -1}) {
        SCOPED_TRACE(timeout);
        kvt_status status = KVT_OK;
        const auto start = std::chrono::steady_clock::now();
        const std::string err = kvt_test::capture_stderr([&] { status = receive(64, timeout); });
        const long long took = elapsed_ms(start);
        EXPECT_EQ(status, KVT_ERR_TIMEOUT);
        EXPECT_EQ(err, "");
        // Allows the wait to end up to 20 ms early, as timers are coarse; the upper bound leaves
        // room for a busy machine.
        EXPECT_GE(took, 180);
        EXPECT_LT(took, 1000);
    }
}

TEST_F(UdpLoopback, TooLongDatagramFailsAndLeavesTheEndpointUsable) {
    ASSERT_TRUE(peer_.send_to(endpoint_, pattern(16)));
    kvt_status status = KVT_OK;
    // 16 bytes do not fit the buffer of 8. The call fails with a message instead of delivering the
    // first half.
    const std::string err = kvt_test::capture_stderr([&] { status = receive(8, 2000); });
    EXPECT_EQ(status, KVT_ERR_NETWORK);
    EXPECT_EQ(err, "UDP receive failed\n");

    ASSERT_TRUE(peer_.send_to(endpoint_, pattern(4)));
    Bytes got;
    // Receives the 4-byte datagram, which shows that no remainder of the long one is still queued.
    EXPECT_EQ(receive(8, 2000, &got), KVT_OK);
    EXPECT_EQ(got, pattern(4));
}

TEST_F(UdpLoopback, SendFailureIsReportedAndLeavesTheEndpointUsable) {
    const Bytes too_big = pattern(70000);  // more than one UDP datagram can carry
    kvt_status status = KVT_OK;
    // Unlike a time-out, a failed send writes a line to standard error.
    const std::string err = kvt_test::capture_stderr(
        [&] { status = kvt_udp_send(udp_, too_big.data(), static_cast<int32_t>(too_big.size()), 0); });
    EXPECT_EQ(status, KVT_ERR_NETWORK);
    EXPECT_EQ(err, "UDP send failed\n");
    // Sends through the same endpoint without reconnecting.
    send_and_catch(text_bytes("still here"));
}

// A foreign sender: a socket bound to a loopback address other than the peer's port.
struct ForeignSource {
    // Becomes the last part of the test name, so it must be unique and contain only characters
    // that GoogleTest permits there.
    const char *name;
    const char *ip;
};

// Runs each TEST_P once per ForeignSource. The connected endpoint and its peer come from
// UdpLoopback, and the test itself opens the foreign socket.
class UdpForeignDatagram : public UdpLoopback, public testing::WithParamInterface<ForeignSource> {
protected:
    // Some socket layers (Wine's) send from 127.0.0.1 whatever loopback address the socket is
    // bound to; there the case cannot be staged from inside the process.
    void expect_foreign_source(LoopbackSocket &foreign) {
        ASSERT_TRUE(foreign.usable());
        // A throwaway receiver that reveals the source address the foreign socket really sends
        // from, before the endpoint is involved.
        LoopbackSocket probe;
        ASSERT_TRUE(foreign.send_to({"127.0.0.1", probe.port()}, text_bytes("probe")));
        const auto seen = probe.receive(2000);
        ASSERT_TRUE(seen.has_value());
        if (seen->source.ip != GetParam().ip) {
            // GTEST_SKIP returns from this helper only, which is why the tests ask IsSkipped()
            // after calling it.
            GTEST_SKIP() << "datagrams bound to " << GetParam().ip << " leave from " << seen->source.ip;
        }
    }
};

TEST_P(UdpForeignDatagram, IsDroppedWhileThePeersFollowingDatagramIsDelivered) {
    LoopbackSocket foreign(GetParam().ip);
    expect_foreign_source(foreign);
    if (IsSkipped()) return;

    ASSERT_TRUE(foreign.send_to(endpoint_, text_bytes("intruder")));
    // From the peer, 64 bytes into a buffer of 16 would be a network error. Here the sender has to
    // be judged before the length, or the call would fail instead of waiting for the answer.
    ASSERT_TRUE(foreign.send_to(endpoint_, pattern(64)));  // too long for the buffer, still only dropped
    ASSERT_TRUE(peer_.send_to(endpoint_, text_bytes("answer")));
    Bytes got;
    kvt_status status = KVT_OK;
    // A single call must pass over both foreign datagrams and return the third.
    const std::string err = kvt_test::capture_stderr([&] { status = receive(16, 2000, &got); });
    EXPECT_EQ(status, KVT_OK);
    EXPECT_EQ(got, text_bytes("answer"));
    EXPECT_EQ(err, "");
    // Nothing of the foreign sender is left over for the next call either.
    EXPECT_EQ(receive(16, 200), KVT_ERR_TIMEOUT);
}

TEST_P(UdpForeignDatagram, StreamOfForeignDatagramsDoesNotStretchTheTimeOut) {
    LoopbackSocket foreign(GetParam().ip);
    expect_foreign_source(foreign);
    if (IsSkipped()) return;

    // Shared between the test and the sending thread, hence atomic.
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        // 40 datagrams at 25 ms make a stream of about 1 s. If each arrival restarted the 200 ms
        // wait, the wait could not run out before the stream ended.
        for (int i = 0; i < 40 && !stop; ++i) {
            foreign.send_to(endpoint_, text_bytes("noise"));
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    const kvt_status status = receive(64, 200);
    const long long took = elapsed_ms(start);
    // Set before the join so that the thread ends after its current sleep instead of finishing the
    // stream.
    stop = true;
    // The checks come after the join: an ASSERT that returned earlier would destroy a thread that
    // can still be joined, which terminates the program.
    flood.join();
    EXPECT_EQ(status, KVT_ERR_TIMEOUT);
    EXPECT_GE(took, 180);
    EXPECT_LT(took, 700);  // a wait per datagram would last as long as the stream, 1 s
}

// The generator puts the source's name in the test name in place of an index.
INSTANTIATE_TEST_SUITE_P(Sources, UdpForeignDatagram,
                         testing::Values(ForeignSource{"OtherPortOfTheHostAddress", "127.0.0.1"},
                                         ForeignSource{"OtherLoopbackAddress", "127.0.0.2"}),
                         [](const auto &source) { return std::string(source.param.name); });

TEST(UdpEndpoint, HostTextThatIsNoDottedAddressSendsNothing) {
    LoopbackSocket peer;
    ASSERT_TRUE(peer.usable());
    for (const char *host : {"localhost", "127.1", "127.0.0.1 ", "127.0.0.256", ""}) {
        SCOPED_TRACE(host);
        kvt_udp *udp = nullptr;
        ASSERT_EQ(kvt_udp_create(host, peer.port(), &udp), KVT_OK);
        // Creating and connecting do not reject the text; the send is the call that reports it.
        ASSERT_EQ(kvt_udp_connect(udp), KVT_OK);
        const uint8_t byte = 0x5A;
        kvt_status status = KVT_OK;
        const std::string err = kvt_test::capture_stderr([&] { status = kvt_udp_send(udp, &byte, 1, 0); });
        EXPECT_EQ(status, KVT_ERR_INVALID_PARAM);
        EXPECT_EQ(err, "");
        kvt_udp_destroy(udp);
    }
    // One wait after the loop covers all the attempts.
    EXPECT_FALSE(peer.receive(100).has_value());
}

TEST(UdpEndpoint, SocketLayerWorksAgainAfterAStop) {
    EXPECT_EQ(kvt_udp_phy_init(), KVT_OK);
    kvt_udp_phy_cleanup();
    // A second cleanup in a row must do no harm, and the init after it must succeed again.
    kvt_udp_phy_cleanup();
    EXPECT_EQ(kvt_udp_phy_init(), KVT_OK);

    LoopbackSocket peer;
    ASSERT_TRUE(peer.usable());
    kvt_udp *udp = nullptr;
    // A complete send shows that the restarted layer really works, beyond what the status of init
    // says.
    ASSERT_EQ(kvt_udp_create("127.0.0.1", peer.port(), &udp), KVT_OK);
    ASSERT_EQ(kvt_udp_connect(udp), KVT_OK);
    const Bytes data = text_bytes("after restart");
    EXPECT_EQ(kvt_udp_send(udp, data.data(), static_cast<int32_t>(data.size()), 0), KVT_OK);
    const auto got = peer.receive(2000);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->data, data);
    kvt_udp_destroy(udp);
    // Follows the destroy, so the endpoint is gone before the socket layer stops.
    kvt_udp_phy_cleanup();
}

TEST(UdpEndpoint, RefusesMissingArgumentsBeforeLookingAtState) {
    kvt_udp *udp = nullptr;
    EXPECT_EQ(kvt_udp_create(nullptr, 1, &udp), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_udp_create("127.0.0.1", 1, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_udp_connect(nullptr), KVT_ERR_INVALID_PARAM);
    ASSERT_EQ(kvt_udp_create("127.0.0.1", 9, &udp), KVT_OK);  // unconnected: state would say NOT_READY

    uint8_t buffer[4] = {};
    int32_t capacity = 4, zero = 0, negative = -1;
    EXPECT_EQ(kvt_udp_send(nullptr, buffer, 4, 0), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_udp_send(udp, nullptr, 4, 0), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_udp_send(udp, buffer, 0, 0), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_udp_send(udp, buffer, -1, 0), KVT_ERR_INVALID_PARAM);
    // With all arguments valid, the missing connection is finally what gets reported; the complete
    // receive call below does the same.
    EXPECT_EQ(kvt_udp_send(udp, buffer, 4, 0), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_udp_receive(nullptr, buffer, &capacity, 10), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_udp_receive(udp, nullptr, &capacity, 10), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_udp_receive(udp, buffer, nullptr, 10), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_udp_receive(udp, buffer, &zero, 10), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_udp_receive(udp, buffer, &negative, 10), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_udp_receive(udp, buffer, &capacity, 10), KVT_ERR_NOT_READY);

    kvt_udp_disconnect(udp);  // unconnected: ignored
    // These calls return nothing, so the check is simply that a null endpoint is tolerated.
    kvt_udp_disconnect(nullptr);
    kvt_udp_destroy(nullptr);
    kvt_udp_destroy(udp);
}

}  // namespace
