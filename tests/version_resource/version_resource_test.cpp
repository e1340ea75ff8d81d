// Version information of kvt_comm_x64.dll and kvtctl.exe as a Windows user sees it in the file's
// properties: read through GetFileVersionInfoW and VerQueryValueW and compared with the version
// that the library itself reports.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvt_comm.h"

namespace {

// Reads the version resource of the DLL and of kvtctl.exe from their files on disk and compares it
// with the version the loaded library reports. shipped_binaries finds both paths, version_block
// copies a file's resource into memory, and query and string_value look up entries in that copy.
// The block therefore has to outlive the pointers taken from it.
std::wstring module_path(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path;
}

// Without a separator find_last_of returns npos, which wraps to 0 when 1 is added, so the whole
// string is returned.
std::wstring file_name_of(const std::wstring &path) { return path.substr(path.find_last_of(L"\\/") + 1); }

// Widens byte by byte, which is right for ASCII text such as a version number.
std::wstring widen(const char *text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

// The file's version resource, or an empty block when it has none.
std::vector<BYTE> version_block(const std::wstring &path) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    std::vector<BYTE> block(size);
    // The size test comes first so that no read is tried for a file without a resource.
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, block.data())) block.clear();
    return block;
}

// The returned pointer leads into block and is not freed. size counts characters for a text entry
// and bytes for the other kinds.
const void *query(const std::vector<BYTE> &block, const std::wstring &key, UINT *size) {
    void *value = nullptr;
    *size = 0;
    if (!VerQueryValueW(block.data(), key.c_str(), &value, size)) return nullptr;
    return value;
}

// The text under StringFileInfo for the first language and code page the file lists.
std::wstring string_value(const std::vector<BYTE> &block, const wchar_t *name) {
    UINT size = 0;
    const auto *translation = static_cast<const WORD *>(query(block, L"\\VarFileInfo\\Translation", &size));
    // One entry is a pair of words, the language and then the code page; anything shorter cannot
    // form the key below.
    if (translation == nullptr || size < 2 * sizeof(WORD)) return L"<no translation>";
    wchar_t key[64];
    // The key joins both words as four hex digits each: language 0x0409 with code page 0x04B0
    // gives 040904b0.
    swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translation[0], translation[1], name);
    const auto *text = static_cast<const wchar_t *>(query(block, key, &size));
    return text == nullptr ? L"<missing>" : std::wstring(text);
}

struct Binary {
    std::wstring path;
    DWORD file_type;
};

std::vector<Binary> shipped_binaries() {
    HMODULE library = nullptr;
    // The DLL is looked up by the address of one of its functions, so no path is assumed. The
    // reference count is left unchanged, so there is no handle to release.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&kvt_comm_get_version), &library);
    const std::wstring own = module_path(nullptr);
    // Keeps the trailing separator, so a file name can be appended directly. kvtctl.exe is
    // expected beside the test program.
    const std::wstring folder = own.substr(0, own.size() - file_name_of(own).size());
    return {{module_path(library), VFT_DLL}, {folder + L"kvtctl.exe", VFT_APP}};
}

TEST(VersionResource, BinariesCarryTheLibraryVersion) {
    int32_t major = -1, minor = -1, patch = -1;
    kvt_comm_get_version(&major, &minor, &patch);
    // MAKELONG takes the low word first, so major lands in the high word: version 1.2.3 gives
    // 0x00010002 here and 0x00030000 below.
    const DWORD version_ms = MAKELONG(minor, major);
    const DWORD version_ls = MAKELONG(0, patch);
    const std::wstring version_text = widen(kvt_comm_get_version_string());

    for (const Binary &binary : shipped_binaries()) {
        SCOPED_TRACE(std::string(binary.path.begin(), binary.path.end()));
        const std::vector<BYTE> block = version_block(binary.path);
        ASSERT_FALSE(block.empty()) << "no version resource, error " << GetLastError();

        UINT size = 0;
        const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(query(block, L"\\", &size));
        ASSERT_NE(fixed, nullptr);
        ASSERT_GE(size, sizeof(VS_FIXEDFILEINFO));
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(fixed->dwFileVersionMS, version_ms);
        EXPECT_EQ(fixed->dwFileVersionLS, version_ls);
        EXPECT_EQ(fixed->dwProductVersionMS, version_ms);
        EXPECT_EQ(fixed->dwProductVersionLS, version_ls);
        EXPECT_EQ(fixed->dwFileType, binary.file_type);
        // Only bits set in the mask are valid, so the others are left out of the comparison.
        EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "debug, pre-release or patched";

        EXPECT_EQ(string_value(block, L"FileVersion"), version_text);
        EXPECT_EQ(string_value(block, L"ProductVersion"), version_text);
        EXPECT_EQ(string_value(block, L"ProductName"), L"kvt_comm");
        EXPECT_EQ(string_value(block, L"CompanyName"), L"The kvt_comm project");
        // Compared with the name on disk, case included, so a renamed binary fails here.
        EXPECT_EQ(string_value(block, L"OriginalFilename"), file_name_of(binary.path));
        const std::wstring description = string_value(block, L"FileDescription");
        EXPECT_NE(description.find(L"USB video products"), std::wstring::npos);
    }
}

}  // namespace
