/*
 * Opens files on Windows from UTF-8 paths, widened first because the narrow C functions would read
 * them in another code page, and refuses to read anything but a regular file.
 */
#include "file_open.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "wide_text_win.h"

namespace kvtctl {

std::FILE *open_regular_file(const std::string &path, std::string &reason) {
    std::FILE *file = _wfopen(wide_from_utf8(path).c_str(), L"rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return nullptr;
    }
    struct _stat64 status {};
    // Asks the open file, not the path, so the answer holds for the very stream returned.
    if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        reason = "not a regular file";
        std::fclose(file);
        return nullptr;
    }
    return file;
}

std::FILE *open_file_for_writing(const std::string &path) { return _wfopen(wide_from_utf8(path).c_str(), L"wb"); }

}  // namespace kvtctl
