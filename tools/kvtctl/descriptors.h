// The few file-descriptor operations that moving the standard streams aside needs, answered by
// the platform (POSIX or the Windows C runtime).
#pragma once

#include <cstdio>

namespace kvtctl::descriptors {

constexpr int standard_output = 1;
constexpr int standard_error = 2;

int duplicate(int fd);              // a new descriptor on the same file, or -1
bool point(int fd, int target);     // fd now refers to what target refers to
int open_null_device();             // write-only, or -1
std::FILE *stream_on(int fd);       // a write stream owning fd, or null
void close(int fd);
void keep_from_children(int fd);    // not inherited by programs the process starts

}  // namespace kvtctl::descriptors
