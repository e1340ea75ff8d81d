// kvtctl.exe list under Wine among emulated products: once Wine has brought them up, the table
// and the JSON report show every recognised product, in the scan's order, as the model scan of
// this same Wine run sees them. No product can be opened (libusb reaches no device under Wine),
// so no name is shown.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvt_comm.h"
#include "wine/products_wait.h"

namespace {

struct KvtctlRun {
    DWORD exit_code = 1;
    std::string out;
};

// Reads a pipe to its end on a thread of its own, so that neither pipe of the child fills up.
DWORD WINAPI drain(void *context) {
    auto *pipe = static_cast<std::pair<HANDLE, std::string *> *>(context);
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(pipe->first, chunk, sizeof chunk, &got, nullptr) && got > 0) pipe->second->append(chunk, got);
    return 0;
}

// Runs kvtctl.exe (beside this program) with the arguments; its standard output, and its
// standard error discarded after reading.
KvtctlRun run_kvtctl(const std::string &arguments) {
    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string program(self, length);
    program = program.substr(0, program.find_last_of("\\/") + 1) + "kvtctl.exe";
    std::string command = "\"" + program + "\" " + arguments;

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
    KvtctlRun run;
    if (!CreatePipe(&out_read, &out_write, &inherit, 0) || !CreatePipe(&err_read, &err_write, &inherit, 0)) {
        ADD_FAILURE() << "CreatePipe failed: " << GetLastError();
        return run;
    }
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(out_write);
    CloseHandle(err_write);
    std::string err;
    if (started) {
        std::pair<HANDLE, std::string *> out_pipe{out_read, &run.out};
        std::pair<HANDLE, std::string *> err_pipe{err_read, &err};
        HANDLE readers[] = {CreateThread(nullptr, 0, drain, &out_pipe, 0, nullptr),
                            CreateThread(nullptr, 0, drain, &err_pipe, 0, nullptr)};
        WaitForMultipleObjects(2, readers, TRUE, INFINITE);
        for (HANDLE reader : readers) CloseHandle(reader);
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &run.exit_code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    } else {
        ADD_FAILURE() << "cannot start " << command << ": " << GetLastError();
    }
    CloseHandle(out_read);
    CloseHandle(err_read);
    return run;
}

std::string model_name(kvt_model_type type) {
    char name[64] = {};
    kvt_model_get_type_name(type, name, sizeof name);
    return name;
}

std::vector<kvt_model_entry> recognised_products() {
    std::vector<kvt_model_entry> entries(32);
    std::int32_t count = 32;
    EXPECT_EQ(kvt_model_scan_devices(entries.data(), &count), KVT_OK);
    entries.resize(static_cast<std::size_t>(count));
    return entries;
}

class KvtctlUnderWine : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(kvt_wine_test::wait_for_products()); }
};

TEST_F(KvtctlUnderWine, JsonListShowsTheRecognisedProducts) {
    const std::vector<kvt_model_entry> entries = recognised_products();
    ASSERT_GE(entries.size(), 3u);
    std::string expected = "{\"products\":[";
    for (const kvt_model_entry &entry : entries) {
        if (&entry != &entries.front()) expected += ",";
        expected += "{\"model\":\"" + model_name(entry.model_type) + "\",\"serial_number\":\"" + entry.info.usb_serial +
                    "\",\"product\":\"" + entry.product_name + "\",\"name\":null}";
    }
    expected += "]}";

    const KvtctlRun run = run_kvtctl("--json list");
    EXPECT_EQ(run.exit_code, 0u);
    // The report may end with a line feed.
    std::string out = run.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    EXPECT_EQ(out, expected);
}

TEST_F(KvtctlUnderWine, ListShowsOneRowPerRecognisedProduct) {
    const std::vector<kvt_model_entry> entries = recognised_products();
    const KvtctlRun run = run_kvtctl("list");
    EXPECT_EQ(run.exit_code, 0u);

    std::vector<std::string> lines;
    std::string line;
    for (char c : run.out) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    ASSERT_EQ(lines.size(), entries.size() + 2) << run.out;
    EXPECT_EQ(lines[0], "products:");
    // Columns: model, serial number, product, name ("-" when it cannot be read).
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string &row = lines[i + 2];
        const std::string model = model_name(entries[i].model_type);
        SCOPED_TRACE(row);
        EXPECT_EQ(row.rfind("  " + model + " ", 0), 0u);
        const std::size_t serial_at = row.find(std::string(" ") + entries[i].info.usb_serial + " ");
        const std::size_t product_at = row.find(std::string(" ") + entries[i].product_name + " ");
        ASSERT_NE(serial_at, std::string::npos);
        ASSERT_NE(product_at, std::string::npos);
        EXPECT_LT(serial_at, product_at);
        EXPECT_EQ(row.substr(row.size() - 2), " -");
    }
}

}  // namespace
