#include "descriptors.h"

#include <fcntl.h>
#include <io.h>

namespace kvtctl::descriptors {

int duplicate(int fd) { return _dup(fd); }
bool point(int fd, int target) { return _dup2(target, fd) >= 0; }
int open_null_device() { return _open("NUL", _O_WRONLY | _O_NOINHERIT); }
std::FILE *stream_on(int fd) { return _fdopen(fd, "w"); }
void close(int fd) { _close(fd); }
// The kvtctl tool starts no programs; C runtime descriptors are inherited only by _spawn calls.
void keep_from_children(int) {}

}  // namespace kvtctl::descriptors
