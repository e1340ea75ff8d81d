// Opening chip connections by serial number: the serial number cleaning, the already-open short
// cut, setPort's retries and the failure paths with their trace lines and SDK calls.
#include <string>

#include <gtest/gtest.h>

#include "chip_support.h"
#include "support/capture.h"

namespace {

// Runs opens and closes through the public API while stdout is captured, then compares three views
// of each: the returned status, the trace text and the emulator's journal of SDK calls. The
// library keeps a register of opened serial numbers that outlives a single test, and no teardown
// empties it. Each test therefore uses serial numbers of its own; a reused one would take the
// already-open short cut and leave the journal empty.
std::string open_traced(const char *serial, kvt_status &status) {
    return kvt_test::capture_stdout([&] { status = kvt_tp7704_rtice_open_by_sn(serial); });
}

// The suite setup must come before SetUp, which attaches to the emulator that the first open has
// loaded. ChipSetPortFailure inherits the suite setup, so it can run twice in one program; the
// second time LOADER is still registered and the open succeeds by the short cut.
class ChipConnection : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Loads the SDK once for the whole program; later opens start with the initialize line.
        kvt_status status = KVT_ERR_INVALID_PARAM;
        // The loader's own trace lines are swallowed here, which lets the tests compare whole
        // traces without them.
        open_traced("LOADER", status);
        ASSERT_EQ(status, KVT_OK);
    }

    void SetUp() override {
        emulator = chip_test::attach();
        // Without the reset, calls and forced failures of an earlier test would show up in this
        // one, and the exact journal comparisons would fail.
        emulator.reset();
    }

    chip_test::Emulator emulator;
};

// The cleaning has to happen before the register is searched, before setPort and before
// registering. If one of these steps used the raw text, the second open would miss the entry or
// the port would get the wrong serial number.
TEST_F(ChipConnection, TrailingBlanksAndControlCharactersAreCut) {
    kvt_status status = KVT_ERR_INVALID_PARAM;
    std::string out = open_traced("AB12  \r\n", status);
    EXPECT_EQ(status, KVT_OK);
    EXPECT_EQ(out,
              "[RTICE] initialize()...\n"
              "[RTICE] setPort(2, 'AB12')... (attempt 1)\n"
              "[RTICE] openPort()...\n"
              "[RTICE] open OK, registered sn='AB12'\n");
    EXPECT_EQ(emulator.journal(), "initialize()\nsetPort(2,AB12)\nopenPort()\n");

    // Registered as the cleaned text: the plain serial number is already open.
    emulator.clear_journal();
    out = open_traced("AB12", status);
    EXPECT_EQ(status, KVT_OK);
    EXPECT_EQ(out, "[RTICE] device 'AB12' already open, skip re-init\n");
    EXPECT_EQ(emulator.journal(), "");
}

TEST_F(ChipConnection, HighBytesAndInnerBlanksStay) {
    // Cutting works from the end and stops at the first character worth keeping: \x01 and the
    // blank before it go, \xA9 stops it, and the blank after A is never reached. Where char is
    // signed, \xC3 and \xA9 are negative, so a plain signed comparison with the blank would cut
    // them as control characters.
    kvt_status status = KVT_ERR_INVALID_PARAM;
    const std::string out = open_traced("A B\xC3\xA9 \x01", status);
    EXPECT_EQ(status, KVT_OK);
    EXPECT_EQ(emulator.journal(), "initialize()\nsetPort(2,A B\xC3\xA9)\nopenPort()\n");
    EXPECT_NE(out.find("[RTICE] open OK, registered sn='A B\xC3\xA9'\n"), std::string::npos) << out;
}

// The cut applies to the registered text as well as to the port. Opening with the 63 characters
// therefore finds the entry made from 70, and two longer serial numbers that differ only after the
// 63rd character count as the same device.
TEST_F(ChipConnection, LongSerialNumbersAreCutTo63Characters) {
    const std::string serial70(70, 'S');
    const std::string serial63(63, 'S');
    kvt_status status = KVT_ERR_INVALID_PARAM;
    std::string out = open_traced(serial70.c_str(), status);
    EXPECT_EQ(status, KVT_OK);
    EXPECT_EQ(emulator.journal(), "initialize()\nsetPort(2," + serial63 + ")\nopenPort()\n");
    out = open_traced(serial63.c_str(), status);
    EXPECT_EQ(out, "[RTICE] device '" + serial63 + "' already open, skip re-init\n");
}

TEST_F(ChipConnection, SetPortFailingTwiceIsRetried) {
    // The first two setPort calls return 4 and the third succeeds, so the trace must show three
    // attempts with a retry line after each of the first two.
    emulator.fail_set_port(2, 4);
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
    // Asks the emulator itself, since the trace only tells what the library believes.
    EXPECT_EQ(emulator.port_open(), 1);
}

// A setPort result and the word the trace puts in brackets after it. The value 4 has a name of its
// own; 7 stands for the results that are traced as "other".
struct SetPortFailure {
    int32_t result;
    const char *meaning;
};

class ChipSetPortFailure : public ChipConnection, public testing::WithParamInterface<SetPortFailure> {};

// The fifth failure gets no retry line; the summary and the hints follow its attempt line
// directly. The hints are the same for both results, although their text speaks of ret=4.
TEST_P(ChipSetPortFailure, FiveFailuresGiveUpWithHints) {
    const SetPortFailure failure = GetParam();
    emulator.fail_set_port(5, failure.result);
    kvt_status status = KVT_OK;
    // Gives each parameter its own serial number, GONE-4 and GONE-7, so the successful open at the
    // end of one run cannot short-cut the other.
    const std::string serial = "GONE-" + std::to_string(failure.result);
    const std::string out = open_traced(serial.c_str(), status);
    EXPECT_EQ(status, KVT_ERR_CHIP_SDK);

    std::string expected = "[RTICE] initialize()...\n";
    for (int attempt = 1; attempt <= 5; ++attempt) {
        expected += "[RTICE] setPort(2, '" + serial + "')... (attempt " + std::to_string(attempt) + ")\n";
        // Attempts 1 to 4 announce a retry; after attempt 5 there is none to announce.
        if (attempt < 5) {
            expected += "[RTICE] setPort ret=" + std::to_string(failure.result) + " (" + failure.meaning +
                        "), retrying...\n";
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
    // Giving up must undo the initialize, and it does so once, not per attempt. There is no
    // closePort, as no port was opened.
    EXPECT_EQ(emulator.journal(), calls + "uninitialize()\n");

    // Nothing was registered: the next open tries again.
    const std::string again = open_traced(serial.c_str(), status);
    // The five forced failures are used up, so this open's first setPort succeeds. The status
    // alone would not prove a real open, because the short cut returns KVT_OK too; hence the
    // search for its text.
    EXPECT_EQ(status, KVT_OK);
    EXPECT_EQ(again.find("already open"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Results, ChipSetPortFailure,
                         testing::Values(SetPortFailure{4, "ecNoFoundDevice"}, SetPortFailure{7, "other"}));

// Unlike setPort, openPort gets a single attempt. Its failure is followed by uninitialize, which
// balances the initialize, and not by closePort.
TEST_F(ChipConnection, OpenPortFailureUninitializes) {
    emulator.force_result("openPort", 9, 0);
    kvt_status status = KVT_OK;
    const std::string out = open_traced("NOPORT-1", status);
    EXPECT_EQ(status, KVT_ERR_CHIP_SDK);
    EXPECT_EQ(out,
              "[RTICE] initialize()...\n"
              "[RTICE] setPort(2, 'NOPORT-1')... (attempt 1)\n"
              "[RTICE] openPort()...\n"
              "[RTICE] openPort failed, ret=9\n");
    EXPECT_EQ(emulator.journal(), "initialize()\nsetPort(2,NOPORT-1)\nopenPort()\nuninitialize()\n");
}

// A failed initialize leaves nothing to undo, so neither setPort nor uninitialize may follow it.
// The negative result also shows that the trace prints it signed.
TEST_F(ChipConnection, InitializeFailureStopsAtOnce) {
    emulator.force_result("initialize", -3, 0);
    kvt_status status = KVT_OK;
    const std::string out = open_traced("NOINIT-1", status);
    EXPECT_EQ(status, KVT_ERR_CHIP_SDK);
    EXPECT_EQ(out,
              "[RTICE] initialize()...\n"
              "[RTICE] initialize failed ret=-3\n");
    EXPECT_EQ(emulator.journal(), "initialize()\n");
}

// The second open runs all three SDK calls again without closing the port first. Being registered
// therefore means that a serial number was opened and not closed since, not that the port is on
// that device now.
TEST_F(ChipConnection, SecondSerialNumberMovesThePort) {
    kvt_status status = KVT_ERR_INVALID_PARAM;
    open_traced("FIRST-1", status);
    ASSERT_EQ(status, KVT_OK);
    open_traced("SECOND-1", status);
    ASSERT_EQ(status, KVT_OK);
    EXPECT_EQ(emulator.journal(),
              "initialize()\nsetPort(2,FIRST-1)\nopenPort()\n"
              "initialize()\nsetPort(2,SECOND-1)\nopenPort()\n");
    // Both stay registered.
    EXPECT_EQ(open_traced("FIRST-1", status), "[RTICE] device 'FIRST-1' already open, skip re-init\n");
    EXPECT_EQ(open_traced("SECOND-1", status), "[RTICE] device 'SECOND-1' already open, skip re-init\n");
}

// ---- connections for model handles ----------------------------------------------------------------

std::string close_traced(kvt_model_handle *handle) {
    return kvt_test::capture_stdout([&] { kvt_tp7704_rtice_close(handle); });
}

// Follows one handle through its whole life. The open takes the serial number from the handle and
// then does the same as an open by serial number, and is_open changes with the registration.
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

    // Drops the calls of the open, so that the journal holds just what the close does.
    emulator.clear_journal();
    EXPECT_EQ(close_traced(handle.get()), "[RTICE] closed, unregistered sn='HANDLE-1'\n");
    EXPECT_EQ(emulator.journal(), "closePort()\nuninitialize()\n");
    EXPECT_EQ(emulator.port_open(), 0);
    EXPECT_EQ(kvt_tp7704_rtice_is_open(handle.get()), 0);
    // Closing again still writes the line and closes the port.
    emulator.clear_journal();
    EXPECT_EQ(close_traced(handle.get()), "[RTICE] closed, unregistered sn='HANDLE-1'\n");
    EXPECT_EQ(emulator.journal(), "closePort()\nuninitialize()\n");
}

// Two forms of one serial number meet here: the handle holds "BLANK-1 " and the register
// "BLANK-1". The close writes the handle's form in its trace but has to remove the cleaned one.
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
    EXPECT_EQ(emulator.port_open(), 0);
    kvt_test::capture_stdout([&] { EXPECT_EQ(kvt_tp7704_rtice_open(handle.get()), KVT_OK); });
    // This is the proof that the entry was removed. With a stale entry the second open would also
    // return KVT_OK, by the short cut, but the port would still be closed.
    EXPECT_EQ(emulator.port_open(), 1);
}

// Open refuses a null handle before it writes or calls anything, and is_open answers 0. Close has
// no status to report, and goes on to the port.
TEST_F(ChipConnection, NullHandle) {
    kvt_status status = KVT_OK;
    const std::string out = kvt_test::capture_stdout([&] { status = kvt_tp7704_rtice_open(nullptr); });
    EXPECT_EQ(status, KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(out, "");
    EXPECT_EQ(kvt_tp7704_rtice_is_open(nullptr), 0);
    // Nothing to unregister, but with the SDK loaded the port is closed all the same.
    EXPECT_EQ(close_traced(nullptr), "");
    EXPECT_EQ(emulator.journal(), "closePort()\nuninitialize()\n");
}

// The port is shared by all registered serial numbers. Closing the first handle closes it although
// the second was opened last, and the second stays registered.
TEST_F(ChipConnection, ClosingOneOfTwoLeavesTheOtherRegistered) {
    const chip_test::SerialHandle first("PAIR-1");
    const chip_test::SerialHandle second("PAIR-2");
    kvt_test::capture_stdout([&] {
        EXPECT_EQ(kvt_tp7704_rtice_open(first.get()), KVT_OK);
        EXPECT_EQ(kvt_tp7704_rtice_open(second.get()), KVT_OK);
    });
    emulator.clear_journal();
    EXPECT_EQ(close_traced(first.get()), "[RTICE] closed, unregistered sn='PAIR-1'\n");
    EXPECT_EQ(emulator.journal(), "closePort()\nuninitialize()\n");
    EXPECT_EQ(kvt_tp7704_rtice_is_open(first.get()), 0);
    // The answer comes from the register: it is 1 even though the journal has just shown
    // closePort.
    EXPECT_EQ(kvt_tp7704_rtice_is_open(second.get()), 1);
}

}  // namespace
