/*
 * Reads and writes whole binary files, turning a failed open, read, write or close into the tool's
 * own error.
 */
#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "failure.h"
#include "file_open.h"

namespace kvtctl {

namespace {

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::vector<std::uint8_t> read_input_file(const std::string &path, std::size_t max_size) {
    std::string reason;
    File file(open_regular_file(path, reason));
    if (!file) usage_error("cannot read '" + path + "': " + reason);
    // One byte of room beyond the limit tells a full file from an oversized one: with max_size
    // 512, a 600-byte file yields 513 bytes and is refused, while a 512-byte one passes.
    std::vector<std::uint8_t> bytes(max_size + 1);
    const std::size_t size = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (std::ferror(file.get())) usage_error("cannot read '" + path + "': " + std::strerror(errno));
    if (size > max_size) {
        usage_error("'" + path + "' is larger than " + std::to_string(max_size) + " bytes");
    }
    bytes.resize(size);
    return bytes;
}

void write_output_file(const std::string &path, const std::uint8_t *data, std::size_t size) {
    File file(open_file_for_writing(path));
    if (!file) throw Failure{exit_failed, "cannot write '" + path + "': " + std::strerror(errno)};
    const bool written = std::fwrite(data, 1, size, file.get()) == size;
    // Buffered bytes may reach the disk only at close, so its result counts too; release() keeps
    // the deleter from closing a second time.
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed) throw Failure{exit_failed, "cannot write '" + path + "': " + std::strerror(errno)};
}

}  // namespace kvtctl
