// The loader finds this library's own folder without taking a reference on the library: a host
// that loads the library itself and releases it once has it unloaded again, chip connection
// opens or not. Earlier versions' GetModuleHandleExA took a reference on every open that nothing
// released. The program links nothing of the library.
#include <windows.h>

#include <gtest/gtest.h>

#include "kvt_comm.h"

namespace {

constexpr const char *library_name = "kvt_comm_x64.dll";

TEST(ChipLoaderReference, LibraryUnloadsWhenTheHostReleasesIt) {
    ASSERT_EQ(GetModuleHandleA(library_name), nullptr);
    HMODULE library = LoadLibraryA(library_name);
    ASSERT_NE(library, nullptr);
    const auto open_by_sn = reinterpret_cast<kvt_status (*)(const char *)>(
        reinterpret_cast<void *>(GetProcAddress(library, "kvt_tp7704_rtice_open_by_sn")));
    ASSERT_NE(open_by_sn, nullptr);
    // No SDK is anywhere: each open runs every strategy, the first one asking for this library.
    EXPECT_EQ(open_by_sn("REF-1"), KVT_ERR_CHIP_SDK);
    EXPECT_EQ(open_by_sn("REF-2"), KVT_ERR_CHIP_SDK);
    FreeLibrary(library);
    EXPECT_EQ(GetModuleHandleA(library_name), nullptr);
}

}  // namespace
