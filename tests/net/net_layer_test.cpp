// The UDP endpoint's and the control client's logic over a scripted socket layer: start and stop
// of the layer, failures of the platform, peer filtering and time-out bookkeeping.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <fcntl.h>
#endif

#include <cstring>
#include <string>

#include "fake_socket_layer.h"
#include "kvt_comm.h"
#include "net/control_client.h"
#include "net/ipv4_text.h"
#include "net/udp_endpoint.h"
#include "support/capture.h"

namespace {

using kvt::ReceiveOutcome;
using net_test::fake;

constexpr std::uint16_t peer_port = 5000;
const kvt::Ipv4Peer loopback_peer{{127, 0, 0, 1}, peer_port};

// Fixture that puts the fake layer in place with a fresh state. TearDown runs both cleanups while
// the fake is still installed, so a start made through the fake is stopped through it and no
// started state reaches the next test.
class NetLayer : public testing::Test {
protected:
    void SetUp() override { net_test::install_fake_sockets(); }
    void TearDown() override {
        kvt_ccp_cleanup();
        kvt_udp_phy_cleanup();
        net_test::remove_fake_sockets();
    }
};

// An endpoint for 127.0.0.1:5000 on the fake layer, connected.
class FakeEndpoint : public NetLayer {
protected:
    void SetUp() override {
        NetLayer::SetUp();
        ASSERT_EQ(kvt_udp_create("127.0.0.1", peer_port, &udp_), KVT_OK);
        ASSERT_EQ(kvt_udp_connect(udp_), KVT_OK);
    }
    void TearDown() override {
        // The endpoint goes first, so that its socket is closed through the fake before the layer
        // is stopped and swapped back.
        kvt_udp_destroy(udp_);
        NetLayer::TearDown();
    }

    // Appends one result to the script. Each receive_from call of the fake takes one from the
    // front, so results arrive in the order the test queued them.
    void arrive(ReceiveOutcome outcome, kvt::Ipv4Peer source, const std::string &text) {
        fake().arrivals.push_back({outcome, source, std::vector<std::uint8_t>(text.begin(), text.end())});
    }

    // Receives into a 16-byte buffer; *got holds the text received on success.
    kvt_status receive(int32_t timeout_ms, std::string *got = nullptr) {
        char buffer[16] = {};
        int32_t length = sizeof buffer;
        const kvt_status status = kvt_udp_receive(udp_, reinterpret_cast<uint8_t *>(buffer), &length, timeout_ms);
        if (status == KVT_OK && got != nullptr) *got = std::string(buffer, static_cast<std::size_t>(length));
        return status;
    }

    kvt_udp *udp_ = nullptr;
};

TEST_F(NetLayer, SocketLayerStartsOnceAndStopsOnlyWhenStarted) {
    kvt_udp_phy_cleanup();
    EXPECT_EQ(fake().stops, 0);
    EXPECT_EQ(kvt_udp_phy_init(), KVT_OK);
    EXPECT_EQ(kvt_udp_phy_init(), KVT_OK);
    kvt_udp *udp = nullptr;
    ASSERT_EQ(kvt_udp_create("127.0.0.1", 1, &udp), KVT_OK);
    kvt_udp_destroy(udp);
    EXPECT_EQ(fake().starts, 1);
    // Starts are not counted in pairs: one cleanup undoes two inits and a create, and the second
    // cleanup finds nothing to stop.
    kvt_udp_phy_cleanup();
    kvt_udp_phy_cleanup();
    EXPECT_EQ(fake().stops, 1);
    // After a stop the layer can start again, and create starts it by itself.
    ASSERT_EQ(kvt_udp_create("127.0.0.1", 1, &udp), KVT_OK);
    kvt_udp_destroy(udp);
    EXPECT_EQ(fake().starts, 2);
}

TEST_F(NetLayer, StartFailureIsReportedWithThePlatformCode) {
    fake().start_result = 10091;
    kvt_status status = KVT_OK;
    std::string err = kvt_test::capture_stderr([&] { status = kvt_udp_phy_init(); });
    EXPECT_EQ(status, KVT_ERR_NETWORK);
    EXPECT_EQ(err, "WSAStartup failed: 10091\n");

    kvt_udp *udp = nullptr;
    // Create tries the start again, so the message appears a second time: a failed start is not
    // remembered as done.
    err = kvt_test::capture_stderr([&] { status = kvt_udp_create("127.0.0.1", 1, &udp); });
    EXPECT_EQ(status, KVT_ERR_NETWORK);
    EXPECT_EQ(udp, nullptr);
    EXPECT_EQ(err, "WSAStartup failed: 10091\n");
    // Never started, so nothing to stop.
    kvt_udp_phy_cleanup();
    EXPECT_EQ(fake().stops, 0);
}

TEST_F(NetLayer, EndpointKeepsTheFirst63CharactersOfTheHost) {
    // 9 characters of address and 91 of filler make 100; the endpoint keeps the address and the
    // first 54 fillers, 63 in all. Create reports success although the text is no address; such a
    // host is refused by send.
    const std::string host = std::string("127.0.0.1") + std::string(91, 'x');
    ASSERT_EQ(host.size(), 100u);
    kvt_udp *udp = nullptr;
    ASSERT_EQ(kvt_udp_create(host.c_str(), 7, &udp), KVT_OK);
    EXPECT_EQ(std::string(udp->host), host.substr(0, 63));
    EXPECT_EQ(udp->port, 7);
    EXPECT_EQ(udp->connected, 0);
    kvt_udp_destroy(udp);
}

TEST_F(NetLayer, SocketIsOpenedOnceAndClosedByDisconnectOrDestroy) {
    kvt_udp *udp = nullptr;
    ASSERT_EQ(kvt_udp_create("127.0.0.1", 7, &udp), KVT_OK);
    kvt_udp_disconnect(udp);  // not connected: nothing to close
    ASSERT_EQ(kvt_udp_connect(udp), KVT_OK);
    // Connecting a connected endpoint succeeds and opens nothing, so the first socket is not lost.
    ASSERT_EQ(kvt_udp_connect(udp), KVT_OK);
    EXPECT_EQ(fake().opens, 1);
    kvt_udp_disconnect(udp);
    EXPECT_EQ(fake().closes, 1);
    ASSERT_EQ(kvt_udp_connect(udp), KVT_OK);
    EXPECT_EQ(fake().opens, 2);
    const kvt::SocketId second = fake().last_opened;
    kvt_udp_destroy(udp);
    EXPECT_EQ(fake().closes, 2);
    // The fake numbers its sockets 101 and 102: destroy must close 102, the one in use, and not
    // the 101 that disconnect already closed.
    EXPECT_EQ(fake().last_closed, second);
}

TEST_F(NetLayer, SocketCreationFailureLeavesTheEndpointUnconnected) {
    fake().open_fails = true;
    kvt_udp *udp = nullptr;
    ASSERT_EQ(kvt_udp_create("127.0.0.1", 7, &udp), KVT_OK);
    kvt_status status = KVT_OK;
    const std::string err = kvt_test::capture_stderr([&] { status = kvt_udp_connect(udp); });
    EXPECT_EQ(status, KVT_ERR_NETWORK);
    EXPECT_EQ(err, "Socket creation failed\n");
    const uint8_t byte = 1;
    // A failed connect leaves the endpoint as if never connected, so a send is refused as not
    // ready and destroy has no socket to close.
    EXPECT_EQ(kvt_udp_send(udp, &byte, 1, 0), KVT_ERR_NOT_READY);
    kvt_udp_destroy(udp);
    EXPECT_EQ(fake().closes, 0);
}

TEST_F(FakeEndpoint, OnlyTheHostsAddressAndPortAreDelivered) {
    arrive(ReceiveOutcome::datagram, {{127, 0, 0, 2}, peer_port}, "other address");
    arrive(ReceiveOutcome::datagram, {{127, 0, 0, 1}, peer_port + 1}, "other port");
    // A datagram too long for the buffer is an error when it comes from the peer; from elsewhere
    // it is dropped like other foreign traffic and does not end the call.
    arrive(ReceiveOutcome::too_long, {{10, 0, 0, 1}, peer_port}, "long, foreign");
    arrive(ReceiveOutcome::interrupted, {}, "");
    arrive(ReceiveOutcome::datagram, loopback_peer, "peer");
    std::string got;
    kvt_status status = KVT_OK;
    const std::string err = kvt_test::capture_stderr([&] { status = receive(1000, &got); });
    EXPECT_EQ(status, KVT_OK);
    EXPECT_EQ(got, "peer");
    EXPECT_EQ(err, "");
    // The single receive consumed the five queued results: four skipped, the last delivered.
    EXPECT_TRUE(fake().arrivals.empty());
}

TEST_F(FakeEndpoint, FailuresOfTheLayerAreNetworkErrors) {
    struct Case {
        const char *name;
        ReceiveOutcome outcome;
        bool set_timeout_fails;
    };
    // The third case queues a good datagram from the peer, so the error can come only from setting
    // the time-out. It asks for 150 after the first two used 100, since a repeated 100 might not
    // be set again.
    for (const Case &c : {Case{"too long from the peer", ReceiveOutcome::too_long, false},
                          Case{"receive failed", ReceiveOutcome::failed, false},
                          Case{"time-out not set", ReceiveOutcome::datagram, true}}) {
        SCOPED_TRACE(c.name);
        fake().arrivals.clear();
        fake().set_timeout_fails = c.set_timeout_fails;
        arrive(c.outcome, loopback_peer, "data");
        kvt_status status = KVT_OK;
        // A time-out the socket does not hold yet, so that it is set.
        const int32_t timeout_ms = c.set_timeout_fails ? 150 : 100;
        const std::string err = kvt_test::capture_stderr([&] { status = receive(timeout_ms); });
        EXPECT_EQ(status, KVT_ERR_NETWORK);
        EXPECT_EQ(err, "UDP receive failed\n");
        // A failed receive does not disconnect the endpoint, so the next case receives on it
        // without connecting again.
        EXPECT_EQ(udp_->connected, 1);
    }
}

TEST_F(FakeEndpoint, TimeOutIsKeptUntilTheNextConnect) {
    // A socket that never had a time-out gets none.
    arrive(ReceiveOutcome::datagram, loopback_peer, "a");
    EXPECT_EQ(receive(0), KVT_OK);
    EXPECT_TRUE(fake().timeouts_set.empty());

    // The socket's time-out is set when it changes, not on every receive: calls with the same
    // time-out (or none) that begin within the same millisecond leave it as it is.
    EXPECT_EQ(receive(200), KVT_ERR_TIMEOUT);
    EXPECT_EQ(receive(-7), KVT_ERR_TIMEOUT);
    // With the two calls above these make ten receives; fewer than ten recorded time-outs prove
    // that at least one call reused the value in place. The fake times out at once, so the calls
    // follow each other closely.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(receive(200), KVT_ERR_TIMEOUT);
    ASSERT_FALSE(fake().timeouts_set.empty());
    EXPECT_LT(fake().timeouts_set.size(), 10u);
    for (std::size_t i = 0; i < fake().timeouts_set.size(); ++i) {
        // The socket is given the time left of the call, which may fall a little short of 200; 10
        // ms of slack covers the time spent before the wait.
        EXPECT_GE(fake().timeouts_set[i], 190u);
        EXPECT_LE(fake().timeouts_set[i], 200u);
        if (i > 0) {
            EXPECT_NE(fake().timeouts_set[i], fake().timeouts_set[i - 1]);
        }
    }

    // A shorter time-out is set, and so is the longer one after it.
    fake().timeouts_set.clear();
    EXPECT_EQ(receive(50), KVT_ERR_TIMEOUT);
    EXPECT_EQ(receive(200), KVT_ERR_TIMEOUT);
    // The socket held about 200, so 50 is a change and 200 after it is another: two settings.
    ASSERT_EQ(fake().timeouts_set.size(), 2u);
    EXPECT_LE(fake().timeouts_set[0], 50u);
    EXPECT_GE(fake().timeouts_set[1], 190u);

    // Each wait after a dropped datagram gets only what is left of the call: never more than
    // before, and never the same value twice.
    fake().timeouts_set.clear();
    arrive(ReceiveOutcome::datagram, {{127, 0, 0, 3}, peer_port}, "x");
    arrive(ReceiveOutcome::datagram, {{127, 0, 0, 3}, peer_port}, "y");
    EXPECT_EQ(receive(0), KVT_ERR_TIMEOUT);
    EXPECT_TRUE(fake().arrivals.empty());
    // Starts at the second value to compare neighbours. With one recorded value or none there is
    // nothing to check, which is a valid outcome when the drops take less than a millisecond.
    for (std::size_t i = 1; i < fake().timeouts_set.size(); ++i) {
        EXPECT_LT(fake().timeouts_set[i], fake().timeouts_set[i - 1]);
    }

    // The reconnect brings a new socket that holds no time-out, so a receive without one sets
    // none, as in the first step.
    kvt_udp_disconnect(udp_);
    ASSERT_EQ(kvt_udp_connect(udp_), KVT_OK);
    fake().timeouts_set.clear();
    arrive(ReceiveOutcome::datagram, loopback_peer, "b");
    EXPECT_EQ(receive(0), KVT_OK);
    EXPECT_TRUE(fake().timeouts_set.empty());
}

TEST_F(NetLayer, HostTextThatIsNoAddressMatchesNoDatagram) {
    kvt_udp *udp = nullptr;
    ASSERT_EQ(kvt_udp_create("localhost", peer_port, &udp), KVT_OK);
    ASSERT_EQ(kvt_udp_connect(udp), KVT_OK);
    const uint8_t byte = 1;
    EXPECT_EQ(kvt_udp_send(udp, &byte, 1, 0), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(fake().sends, 0);
    fake().arrivals.push_back({ReceiveOutcome::datagram, loopback_peer, {1, 2}});
    uint8_t buffer[4];
    int32_t length = sizeof buffer;
    EXPECT_EQ(kvt_udp_receive(udp, buffer, &length, 100), KVT_ERR_TIMEOUT);
    EXPECT_TRUE(fake().arrivals.empty());
    kvt_udp_destroy(udp);
}

// A process the host starts must not inherit the endpoint's socket (and with it the peer's
// datagrams or the local port).
TEST(PlatformSockets, OpenedSocketIsNotInheritedByChildProcesses) {
    // Works on the real platform layer, since the fake's ids are plain numbers without flags to
    // read. The layer is started and stopped directly here, and the socket is closed before the
    // stop.
    const kvt::SocketLayer &sockets = kvt::platform_socket_layer();
    ASSERT_EQ(sockets.start().code, 0u);
    const kvt::SocketId socket = sockets.open_udp();
    ASSERT_NE(socket, kvt::no_socket);
#if defined(_WIN32)
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(socket), &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
#else
    const int flags = fcntl(static_cast<int>(socket), F_GETFD);
    // F_GETFD gives -1 on error, a value in which the FD_CLOEXEC bit is also set, so the error is
    // ruled out first.
    ASSERT_GE(flags, 0);
    EXPECT_NE(flags & FD_CLOEXEC, 0);
#endif
    sockets.close(socket);
    sockets.stop();
}

TEST(Ipv4Text, AcceptsOnlyStrictDottedDecimal) {
    struct Case {
        const char *text;
        bool valid;
        std::array<std::uint8_t, 4> address;
    };
    // The refused texts cover parts out of range, too few or too many parts, empty parts, leading
    // zeros, blanks, signs, hexadecimal and names. Leading zeros matter because some parsers read
    // such a part as octal.
    const Case cases[] = {
        {"127.0.0.1", true, {127, 0, 0, 1}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"255.255.255.255", true, {255, 255, 255, 255}},
        {"192.168.100.20", true, {192, 168, 100, 20}},
        {"256.0.0.1", false, {}},
        {"127.0.0.1000", false, {}},
        {"127.0.0", false, {}},
        {"127.0.0.1.5", false, {}},
        {"127.0.0.", false, {}},
        {".127.0.0", false, {}},
        {"127..0.1", false, {}},
        {"127.00.0.1", false, {}},
        {"0127.0.0.1", false, {}},
        {"127.0.0.1 ", false, {}},
        {" 127.0.0.1", false, {}},
        {"127.0.0.-1", false, {}},
        {"+127.0.0.1", false, {}},
        {"0x7f.0.0.1", false, {}},
        {"localhost", false, {}},
        {"", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::array<std::uint8_t, 4> address{9, 9, 9, 9};
        EXPECT_EQ(kvt::parse_ipv4_text(c.text, address), c.valid);
        if (c.valid) EXPECT_EQ(address, c.address);
        else EXPECT_EQ(address, (std::array<std::uint8_t, 4>{9, 9, 9, 9}));
    }
    std::array<std::uint8_t, 4> address{};
    EXPECT_FALSE(kvt::parse_ipv4_text(nullptr, address));
}

TEST_F(NetLayer, ClientLayerStartsTheSocketLayerAndMustBeReadyForCreate) {
    kvt_ccp *client = nullptr;
    // The missing result pointer is reported even though the layer is not ready either, so the
    // argument check comes first.
    EXPECT_EQ(kvt_ccp_create(nullptr, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_ccp_create(nullptr, &client), KVT_ERR_NOT_READY);
    EXPECT_EQ(client, nullptr);

    ASSERT_EQ(kvt_ccp_init(), KVT_OK);
    ASSERT_EQ(kvt_ccp_init(), KVT_OK);
    EXPECT_EQ(fake().starts, 1);
    const int marker = 0;
    ASSERT_EQ(kvt_ccp_create(&marker, &client), KVT_OK);
    EXPECT_EQ(client->endpoint, nullptr);
    EXPECT_EQ(client->connected, 0);
    EXPECT_EQ(client->heartbeat_interval, 0u);

    kvt_ccp_cleanup();
    kvt_ccp_cleanup();
    // The client layer's cleanup passes on to the socket layer; the second call finds nothing
    // started.
    EXPECT_EQ(fake().stops, 1);
    // Cleanup leaves existing clients usable.
    EXPECT_EQ(kvt_ccp_start_heartbeat(client, 5), KVT_OK);
    kvt_ccp *another = nullptr;
    // Cleanup closes the layer to new clients while the old one still works and can be destroyed.
    EXPECT_EQ(kvt_ccp_create(nullptr, &another), KVT_ERR_NOT_READY);
    kvt_ccp_destroy(client);
}

TEST_F(NetLayer, ClientLayerFailsWhenTheSocketLayerCannotStart) {
    fake().start_result = 10091;
    kvt_status status = KVT_OK;
    const std::string err = kvt_test::capture_stderr([&] { status = kvt_ccp_init(); });
    EXPECT_EQ(status, KVT_ERR_NETWORK);
    EXPECT_EQ(err, "WSAStartup failed: 10091\n");
    kvt_ccp *client = nullptr;
    EXPECT_EQ(kvt_ccp_create(nullptr, &client), KVT_ERR_NOT_READY);
    kvt_ccp_cleanup();
    EXPECT_EQ(fake().stops, 0);
}

TEST_F(NetLayer, ClientOperationsCheckTheClientOnly) {
    ASSERT_EQ(kvt_ccp_init(), KVT_OK);
    kvt_ccp *client = nullptr;
    ASSERT_EQ(kvt_ccp_create(nullptr, &client), KVT_OK);
    const uint8_t payload[3] = {1, 2, 3};
    int handler_target = 0;
    std::string err;
    // Two nested captures, stdout outside and stderr inside, show that none of these calls prints
    // anything, the refused ones included.
    const std::string out = kvt_test::capture_stdout([&] {
        err = kvt_test::capture_stderr([&] {
            // A client without a connection answers not ready whatever the other arguments are: a
            // null payload, a huge command number and a length of -5 get the same status. A null
            // client is reported as an invalid parameter instead.
            EXPECT_EQ(kvt_ccp_send_command(client, 0, nullptr, 0), KVT_ERR_NOT_READY);
            EXPECT_EQ(kvt_ccp_send_command(client, 0x7FFFFFFF, payload, 3), KVT_ERR_NOT_READY);
            EXPECT_EQ(kvt_ccp_send_command(client, -1, payload, -5), KVT_ERR_NOT_READY);
            EXPECT_EQ(kvt_ccp_send_command(nullptr, 1, payload, 3), KVT_ERR_INVALID_PARAM);
            EXPECT_EQ(kvt_ccp_register_event(client, 3, nullptr, nullptr), KVT_OK);
            EXPECT_EQ(kvt_ccp_register_event(client, 3, &handler_target, &handler_target), KVT_OK);
            EXPECT_EQ(kvt_ccp_register_event(nullptr, 3, nullptr, nullptr), KVT_ERR_INVALID_PARAM);

            EXPECT_EQ(kvt_ccp_start_heartbeat(client, 1000), KVT_OK);
            EXPECT_EQ(client->heartbeat_interval, 1000u);
            kvt_ccp_stop_heartbeat(client);
            EXPECT_EQ(client->heartbeat_interval, 0u);
            EXPECT_EQ(kvt_ccp_start_heartbeat(client, 1000), KVT_OK);
            // An interval of 0 has the effect of a stop: it replaces the 1000 set just before.
            EXPECT_EQ(kvt_ccp_start_heartbeat(client, 0), KVT_OK);
            EXPECT_EQ(client->heartbeat_interval, 0u);
            EXPECT_EQ(kvt_ccp_start_heartbeat(nullptr, 1000), KVT_ERR_INVALID_PARAM);
            kvt_ccp_stop_heartbeat(nullptr);
        });
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    // Commands were issued and the heartbeat was started above, yet nothing reached the socket
    // layer.
    EXPECT_EQ(fake().sends, 0);

    // A new client holds no endpoint: destroying it touches no socket.
    kvt_ccp_destroy(client);
    kvt_ccp_destroy(nullptr);
    EXPECT_EQ(fake().opens, 0);
    EXPECT_EQ(fake().closes, 0);
}

TEST_F(NetLayer, DestroyingAClientReleasesTheEndpointItHolds) {
    ASSERT_EQ(kvt_ccp_init(), KVT_OK);
    kvt_ccp *client = nullptr;
    ASSERT_EQ(kvt_ccp_create(nullptr, &client), KVT_OK);
    // No operation gives a client an endpoint yet; stage one the way a later one would.
    ASSERT_EQ(kvt_udp_create("127.0.0.1", 7, &client->endpoint), KVT_OK);
    ASSERT_EQ(kvt_udp_connect(client->endpoint), KVT_OK);
    kvt_ccp_destroy(client);
    EXPECT_EQ(fake().closes, 1);
    EXPECT_EQ(fake().last_closed, fake().last_opened);
}

}  // namespace
