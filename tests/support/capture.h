// Captures what the library writes to standard output or standard error during a block.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kvt_test {

inline std::string capture_stdout(const std::function<void()> &body) {
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

inline std::string capture_stderr(const std::function<void()> &body) {
    testing::internal::CaptureStderr();
    body();
    return testing::internal::GetCapturedStderr();
}

}  // namespace kvt_test
