// Opening chip connections by serial number: the serial number cleaning, the already-open short
// cut and the port it leaves open, setPort's retries and the failure paths with their trace lines
// and SDK calls.
#include <string>

#include <gtest/gtest.h>

#include "chip_support.h"
#include "support/capture.h"

namespace {

std::string open_traced(const char *serial, kvt_status &status) {
    return kvt_test::capture_stdout([&] { status = kvt_tp7704_rtice_open_by_sn(serial); });
}

class ChipConnection : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Loads the SDK once for the whole program; later opens start with the initialize line.
        kvt_status status = KVT_ERR_INVALID_PARAM;
        open_traced("LOADER", status);
        ASSERT_EQ(status, KVT_OK);
    }

    void SetUp() override {
        emulator_ = chip_test::attach();
        emulator_.reset();
    }

    chip_test::Emulator emulator_;
};

TEST_F(ChipConnection, TrailingBlanksAndControlCharactersAreCut) {
    kvt_status status = KVT_ERR_INVALID_PARAM;
    std::string out = open_traced("AB12  \r\n", status);
    EXPECT_EQ(status, KVT_OK);
    EXPECT_EQ(out,
              "[RTICE] initialize()...\n"
              "[RTICE] setPort(2, 'AB12')... (attempt 1)\n"
              "[RTICE] openPort()...\n"
              "[RTICE] open OK, registered sn='AB12'\n");
    EXPECT_EQ(emulator_.journal(), "initialize()\nsetPort(2,AB12)\nopenPort()\n");

    // Registered as the cleaned text: the plain serial number is already open.
    emulator_.clear_journal();
    out = open_traced("AB12", status);
    EXPECT_EQ(status, KVT_OK);
    EXPECT_EQ(out, "[RTICE] device 'AB12' already open, skip re-init\n");
    EXPECT_EQ(emulator_.journal(), "");
}

TEST_F(ChipConnection, HighBytesAndInnerBlanksStay) {
    kvt_status status = KVT_ERR_INVALID_PARAM;
    const std::string out = open_traced("A B\xC3\xA9 \x01", status);
    EXPECT_EQ(status, KVT_OK);
    EXPECT_EQ(emulator_.journal(), "initialize()\nsetPort(2,A B\xC3\xA9)\nopenPort()\n");
    EXPECT_NE(out.find("[RTICE] open OK, registered sn='A B\xC3\xA9'\n"), std::string::npos) << out;
}

TEST_F(ChipConnection, LongSerialNumbersAreCutTo63Characters) {
    const std::string serial70(70, 'S');
    const std::string serial63(63, 'S');
    kvt_status status = KVT_ERR_INVALID_PARAM;
    std::string out = open_traced(serial70.c_str(), status);
    EXPECT_EQ(status, KVT_OK);
    EXPECT_EQ(emulator_.journal(), "initialize()\nsetPort(2," + serial63 + ")\nopenPort()\n");
    out = open_traced(serial63.c_str(), status);
    EXPECT_EQ(out, "[RTICE] device '" + serial63 + "' already open, skip re-init\n");
}

TEST_F(ChipConnection, SetPortFailingTwiceIsRetried) {
    emulator_.fail_set_port(2, 4);
    kvt_status status = KVT_ERR_INVALID_PARAM;
    const std::string out = open_traced("RETRY-1", status);
    EXPECT_EQ(status, KVT_OK);
    EXPECT_EQ(out,
              "[RTICE] initialize()...\n"
              "[RTICE] setPort(2, 'RETRY-1')... (attempt 1)\n"
              "[RTICE] setPort ret=4 (ecNoFoundDevice), retrying...\n"
              "[RTICE] setPort(2, 'RETRY-1')... (attempt 2)\n"
              "[RTICE] setPort ret=4 (ecNoFoundDevice), retrying...\n"
              "[RTICE] setPort(2, 'RETRY-1')... (attempt 3)\n"
              "[RTICE] openPort()...\n"
              "[RTICE] open OK, registered sn='RETRY-1'\n");
    EXPECT_EQ(emulator_.port_open(), 1);
}

struct SetPortFailure {
    int32_t result;
    const char *meaning;
};

class ChipSetPortFailure : public ChipConnection, public testing::WithParamInterface<SetPortFailure> {};

TEST_P(ChipSetPortFailure, FiveFailuresGiveUpWithHints) {
    const SetPortFailure failure = GetParam();
    emulator_.fail_set_port(5, failure.result);
    kvt_status status = KVT_OK;
    const std::string serial = "GONE-" + std::to_string(failure.result);
    const std::string out = open_traced(serial.c_str(), status);
    EXPECT_EQ(status, KVT_ERR_CHIP_SDK);

    std::string expected = "[RTICE] initialize()...\n";
    for (int attempt = 1; attempt <= 5; ++attempt) {
        expected += "[RTICE] setPort(2, '" + serial + "')... (attempt " + std::to_string(attempt) + ")\n";
        if (attempt < 5) {
            expected +=
                "[RTICE] setPort ret=" + std::to_string(failure.result) + " (" + failure.meaning + "), retrying...\n";
        }
    }
    expected +=
        "[RTICE] setPort failed after 5 attempts\n"
        "[RTICE] HINT: ret=4 (ecNoFoundDevice) usually means:\n"
        "[RTICE]   1. WinUSB driver not installed for the RTICE interface\n"
        "[RTICE]   2. SN does not match the device's USB serial_number exactly\n"
        "[RTICE]   3. Another process holds the RTICE interface\n";
    EXPECT_EQ(out, expected);
    std::string calls = "initialize()\n";
    for (int attempt = 0; attempt < 5; ++attempt) calls += "setPort(2," + serial + ")\n";
    EXPECT_EQ(emulator_.journal(), calls + "uninitialize()\n");

    // Nothing was registered: the next open tries again.
    const std::string again = open_traced(serial.c_str(), status);
    EXPECT_EQ(status, KVT_OK);
    EXPECT_EQ(again.find("already open"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Results, ChipSetPortFailure,
                         testing::Values(SetPortFailure{4, "ecNoFoundDevice"}, SetPortFailure{7, "other"}));

TEST_F(ChipConnection, OpenPortFailureUninitializes) {
    emulator_.force_result("openPort", 9, 0);
    kvt_status status = KVT_OK;
    const std::string out = open_traced("NOPORT-1", status);
    EXPECT_EQ(status, KVT_ERR_CHIP_SDK);
    EXPECT_EQ(out,
              "[RTICE] initialize()...\n"
              "[RTICE] setPort(2, 'NOPORT-1')... (attempt 1)\n"
              "[RTICE] openPort()...\n"
              "[RTICE] openPort failed, ret=9\n");
    EXPECT_EQ(emulator_.journal(), "initialize()\nsetPort(2,NOPORT-1)\nopenPort()\nuninitialize()\n");
}

TEST_F(ChipConnection, InitializeFailureStopsAtOnce) {
    emulator_.force_result("initialize", -3, 0);
    kvt_status status = KVT_OK;
    const std::string out = open_traced("NOINIT-1", status);
    EXPECT_EQ(status, KVT_ERR_CHIP_SDK);
    EXPECT_EQ(out,
              "[RTICE] initialize()...\n"
              "[RTICE] initialize failed ret=-3\n");
    EXPECT_EQ(emulator_.journal(), "initialize()\n");
}

// ---- the port an open leaves open -----------------------------------------------------------------

// The SDK has one port. An open answers "already open" only while that port is open for its own
// serial number; otherwise it selects and opens the port for it again, so that the feature calls
// that follow act on the device opened. Earlier versions answered "already open" for any registered
// serial number, wherever the port was.
struct PortCase {
    const char *name;
    const char *steps;   // before the open under test: "+X" opens X, "-X" closes a handle of X
    char opened;         // the serial number opened last
    bool already_open;   // the port is open for it before that open
    const char *before;  // what earlier versions gave, where it differs
};

class ChipPortCase : public ChipConnection, public testing::WithParamInterface<PortCase> {};

TEST_P(ChipPortCase, OpenLeavesThePortOpenForItsSerialNumber) {
    const PortCase c = GetParam();
    // Serial numbers of their own per case: the registry lives as long as the program.
    const auto serial = [&](char device) { return std::string(c.name) + "-" + device; };
    const chip_test::SerialHandle a(serial('A'));
    const chip_test::SerialHandle b(serial('B'));
    const auto handle_of = [&](char device) { return device == 'A' ? a.get() : b.get(); };
    for (const char *step = c.steps; step[0] != '\0'; step += 2) {
        kvt_test::capture_stdout([&] {
            if (step[0] == '+') EXPECT_EQ(kvt_tp7704_rtice_open(handle_of(step[1])), KVT_OK);
            else kvt_tp7704_rtice_close(handle_of(step[1]));
        });
    }
    const std::string wanted = serial(c.opened);
    emulator_.clear_journal();
    kvt_status status = KVT_ERR_INVALID_PARAM;
    const std::string out = open_traced(wanted.c_str(), status);
    EXPECT_EQ(status, KVT_OK);
    if (c.already_open) {
        EXPECT_EQ(out, "[RTICE] device '" + wanted + "' already open, skip re-init\n");
        EXPECT_EQ(emulator_.journal(), "");
    } else {
        EXPECT_EQ(out,
                  "[RTICE] initialize()...\n"
                  "[RTICE] setPort(2, '" +
                      wanted +
                      "')... (attempt 1)\n"
                      "[RTICE] openPort()...\n"
                      "[RTICE] open OK, registered sn='" +
                      wanted + "'\n")
            << "earlier versions: " << c.before;
        EXPECT_EQ(emulator_.journal(), "initialize()\nsetPort(2," + wanted + ")\nopenPort()\n");
    }
    EXPECT_EQ(emulator_.port_serial(), wanted);
    const char other = c.opened == 'A' ? 'B' : 'A';
    EXPECT_EQ(kvt_tp7704_rtice_is_open(handle_of(c.opened)), 1);
    EXPECT_EQ(kvt_tp7704_rtice_is_open(handle_of(other)), 0);

    // A feature call now reaches the device opened.
    EXPECT_EQ(kvt_tp7704_rtice_set_hdmidprx_gain(handle_of(c.opened), 7), KVT_OK);
    EXPECT_EQ(emulator_.chip()->hdmidprx_gain, 7);
    EXPECT_EQ(emulator_.port_serial(), wanted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChipPortCase,
    testing::Values(PortCase{"OPEN-ON-IT", "+A", 'A', true, "the same"},
                    PortCase{"SHUT-BY-OWN-CLOSE", "+A-A", 'A', false, "the same"},
                    PortCase{"MOVED-TO-OTHER", "+A+B", 'A', false,
                             "already open, the port on the other device, which the feature calls then changed"},
                    PortCase{"SHUT-BY-OTHER-CLOSE", "+A+B-B", 'A', false,
                             "already open with the port shut, every feature call failing"},
                    PortCase{"OTHER-SHUT-BY-CLOSE", "+A+B-A", 'B', false,
                             "already open with the port shut, every feature call failing"},
                    PortCase{"BACK-ON-IT", "+A+B+A", 'A', true, "the same, but with the port on the other device"}),
    [](const testing::TestParamInfo<PortCase> &param) {
        std::string name = param.param.name;
        for (char &c : name) c = c == '-' ? '_' : c;
        return name;
    });

// ---- connections for model handles ----------------------------------------------------------------

std::string close_traced(kvt_model_handle *handle) {
    return kvt_test::capture_stdout([&] { kvt_tp7704_rtice_close(handle); });
}

TEST_F(ChipConnection, HandleOpensByItsSerialNumber) {
    const chip_test::SerialHandle handle("HANDLE-1");
    EXPECT_EQ(kvt_tp7704_rtice_is_open(handle.get()), 0);
    kvt_status status = KVT_ERR_INVALID_PARAM;
    const std::string out = kvt_test::capture_stdout([&] { status = kvt_tp7704_rtice_open(handle.get()); });
    EXPECT_EQ(status, KVT_OK);
    EXPECT_EQ(out,
              "[RTICE] initialize()...\n"
              "[RTICE] setPort(2, 'HANDLE-1')... (attempt 1)\n"
              "[RTICE] openPort()...\n"
              "[RTICE] open OK, registered sn='HANDLE-1'\n");
    EXPECT_EQ(kvt_tp7704_rtice_is_open(handle.get()), 1);

    emulator_.clear_journal();
    EXPECT_EQ(close_traced(handle.get()), "[RTICE] closed, unregistered sn='HANDLE-1'\n");
    EXPECT_EQ(emulator_.journal(), "closePort()\nuninitialize()\n");
    EXPECT_EQ(emulator_.port_open(), 0);
    EXPECT_EQ(kvt_tp7704_rtice_is_open(handle.get()), 0);
    // Closing again still writes the line and closes the port.
    emulator_.clear_journal();
    EXPECT_EQ(close_traced(handle.get()), "[RTICE] closed, unregistered sn='HANDLE-1'\n");
    EXPECT_EQ(emulator_.journal(), "closePort()\nuninitialize()\n");
}

TEST_F(ChipConnection, HandleSerialNumberEndingInABlank) {
    const chip_test::SerialHandle handle("BLANK-1 ");
    kvt_status status = KVT_ERR_INVALID_PARAM;
    const std::string out = kvt_test::capture_stdout([&] { status = kvt_tp7704_rtice_open(handle.get()); });
    EXPECT_EQ(status, KVT_OK);
    EXPECT_NE(out.find("[RTICE] open OK, registered sn='BLANK-1'\n"), std::string::npos) << out;
    EXPECT_EQ(open_traced("BLANK-1", status), "[RTICE] device 'BLANK-1' already open, skip re-init\n");
    // The query uses the serial number as the handle holds it.
    EXPECT_EQ(kvt_tp7704_rtice_is_open(handle.get()), 0);

    // The close removes what the open registered, so that opening the handle again opens the
    // port again rather than taking the closed port for open.
    EXPECT_EQ(close_traced(handle.get()), "[RTICE] closed, unregistered sn='BLANK-1 '\n");
    EXPECT_EQ(emulator_.port_open(), 0);
    kvt_test::capture_stdout([&] { EXPECT_EQ(kvt_tp7704_rtice_open(handle.get()), KVT_OK); });
    EXPECT_EQ(emulator_.port_open(), 1);
}

TEST_F(ChipConnection, NullHandle) {
    kvt_status status = KVT_OK;
    const std::string out = kvt_test::capture_stdout([&] { status = kvt_tp7704_rtice_open(nullptr); });
    EXPECT_EQ(status, KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(out, "");
    EXPECT_EQ(kvt_tp7704_rtice_is_open(nullptr), 0);
    // Nothing to unregister, but with the SDK loaded the port is closed all the same.
    EXPECT_EQ(close_traced(nullptr), "");
    EXPECT_EQ(emulator_.journal(), "closePort()\nuninitialize()\n");
}

TEST_F(ChipConnection, ClosingOneOfTwoShutsThePortForBoth) {
    const chip_test::SerialHandle first("PAIR-1");
    const chip_test::SerialHandle second("PAIR-2");
    kvt_test::capture_stdout([&] {
        EXPECT_EQ(kvt_tp7704_rtice_open(first.get()), KVT_OK);
        EXPECT_EQ(kvt_tp7704_rtice_open(second.get()), KVT_OK);
    });
    EXPECT_EQ(kvt_tp7704_rtice_is_open(first.get()), 0);  // the port moved to the second
    EXPECT_EQ(kvt_tp7704_rtice_is_open(second.get()), 1);
    emulator_.clear_journal();
    EXPECT_EQ(close_traced(first.get()), "[RTICE] closed, unregistered sn='PAIR-1'\n");
    EXPECT_EQ(emulator_.journal(), "closePort()\nuninitialize()\n");
    // Earlier versions still reported the second as open, on a shut port.
    EXPECT_EQ(kvt_tp7704_rtice_is_open(first.get()), 0);
    EXPECT_EQ(kvt_tp7704_rtice_is_open(second.get()), 0);
}

}  // namespace
