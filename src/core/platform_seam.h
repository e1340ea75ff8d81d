// The one shape of every platform seam: a table of the operations the portable logic needs of
// the operating system, implemented once per platform (foo_win.cpp, foo_posix.cpp or
// foo_linux.cpp), reached through a switch that tests can point at a substitute table.
//
// A platform table only answers its questions and maps the system's errors; every decision
// (filters, cuts, messages, status codes) is taken by the portable code that calls it.
#pragma once

namespace kvt {

// A failure the operating system reported to a platform table, as the system's own number
// (GetLastError, errno, a start function's result). Portable code writes it into diagnostic
// lines and decides nothing by it; 0 stands for no failure.
struct PlatformError {
    unsigned long code = 0;

    // The number shown for an allocation that failed inside a platform table: Windows' own code
    // for it, so that both platforms report it alike.
    static constexpr PlatformError out_of_memory() { return {8}; }
    explicit operator bool() const { return code != 0; }
};

// The table in use for one seam: the platform's (given by Platform()), or a substitute.
template <typename Table, const Table &(*Platform)()>
class PlatformSeam {
public:
    static const Table &in_use() { return substitute_ != nullptr ? *substitute_ : Platform(); }
    // Puts a substitute in place of the platform's table; null restores the platform's.
    static void substitute(const Table *table) { substitute_ = table; }

private:
    static inline const Table *substitute_ = nullptr;
};

}  // namespace kvt
