/*
 * Carries out the descriptor operations with the matching POSIX calls.
 */
#include "descriptors.h"

#include <fcntl.h>
#include <unistd.h>

namespace kvtctl::descriptors {

int duplicate(int fd) { return dup(fd); }
// dup2 takes the source first, hence the swapped order; whatever fd referred to before is closed.
bool point(int fd, int target) { return dup2(target, fd) >= 0; }
int open_null_device() { return open("/dev/null", O_WRONLY | O_CLOEXEC); }
std::FILE *stream_on(int fd) { return fdopen(fd, "w"); }
// Without the leading :: this function would call itself without end.
void close(int fd) { ::close(fd); }
void keep_from_children(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

}  // namespace kvtctl::descriptors
