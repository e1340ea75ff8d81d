// Where the loader looks for the SDK beside a module: the folder of the module's file name, cut at
// its last backslash, else its last forward slash, else nothing; never past the path buffer.
#include <string>

#include <gtest/gtest.h>

#include "support/capture.h"
#include "tp7704/rtice_loader.h"

namespace {

struct PathCase {
    const char *module_path;
    const char *expected;
};

TEST(ChipLoaderPath, FolderOfTheModule) {
    const PathCase cases[] = {
        {"C:\\Program Files\\App\\kvt_comm_x64.dll", "C:\\Program Files\\App\\SDK.dll"},
        {"/usr/lib/libkvt_comm.so.1", "/usr/lib/SDK.dll"},
        {"Z:\\mixed/dir\\sub/kvt_comm_x64.dll", "Z:\\mixed/dir\\SDK.dll"},  // backslash wins
        {"kvt_comm_x64.dll", "SDK.dll"},
        {"", "SDK.dll"},
        {"/", "/SDK.dll"},
    };
    for (const PathCase &c : cases) {
        char candidate[kvt::rtice::kPathSize];
        EXPECT_TRUE(kvt::rtice::sdk_path_beside(c.module_path, "SDK.dll", candidate)) << c.module_path;
        EXPECT_STREQ(candidate, c.expected) << c.module_path;
    }
}

TEST(ChipLoaderPath, PathsThatDoNotFitAreRefused) {
    const std::string name = "RTICE_SDK_x64.dll";  // 17 characters
    char candidate[kvt::rtice::kPathSize];
    // Folder and name together take 259 characters: they fit with the terminator.
    const std::string fits = std::string(259 - name.size() - 1, 'd') + "\\module.dll";
    ASSERT_TRUE(kvt::rtice::sdk_path_beside(fits.c_str(), name.c_str(), candidate));
    EXPECT_EQ(std::string(candidate).size(), 259U);
    const std::string too_long = std::string(260 - name.size() - 1, 'd') + "\\module.dll";
    candidate[0] = 'x';
    EXPECT_FALSE(kvt::rtice::sdk_path_beside(too_long.c_str(), name.c_str(), candidate));
    EXPECT_STREQ(candidate, "");
}

// The trace line and the load of one folder strategy for each answer the platform can give.
TEST(ChipLoaderPath, FolderStrategyTracesThePathItTries) {
    using kvt::rtice_module::PathResult;
    using Question = kvt::rtice::PathQuestion;
    const std::string sdk = kvt::rtice_module::sdk_file_name();
    struct StrategyCase {
        const char *what;
        Question where;
        std::string expected_out;
    };
    const StrategyCase cases[] = {
        {"no module: the path stays empty",
         [](char *buffer, std::size_t) {
             buffer[0] = '\0';
             return PathResult::no_module;
         },
         "[RTICE] Trying here: \n"},
        {"a module without a file name: the bare SDK name",
         [](char *buffer, std::size_t) {
             buffer[0] = '\0';
             return PathResult::found;
         },
         "[RTICE] Trying here: " + sdk + "\n"},
        {"a module in a folder",
         [](char *buffer, std::size_t size) {
             kvt_strncpy(buffer, "/no/such/folder/module.bin", size);
             return PathResult::found;
         },
         "[RTICE] Trying here: /no/such/folder/" + sdk + "\n"},
        {"a file name too long for the buffer: skipped",
         [](char *buffer, std::size_t) {
             buffer[0] = '\0';
             return PathResult::too_long;
         },
         ""},
    };
    for (const StrategyCase &c : cases) {
        void *module = reinterpret_cast<void *>(1);
        const std::string out = kvt_test::capture_stdout([&] { module = kvt::rtice::load_beside(c.where, "here"); });
        EXPECT_EQ(out, c.expected_out) << c.what;
        EXPECT_EQ(module, nullptr) << c.what;  // the SDK lies nowhere this program can see
    }
}

}  // namespace
