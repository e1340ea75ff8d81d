/* The check macro and the closing verdict of the plain C host programs. */
#ifndef KVT_C_CHECK_H
#define KVT_C_CHECK_H

#include <stdio.h>

static int c_check_failures = 0;

/* Prints one line per failed check to stderr and carries on. */
#define CHECK(cond)                                                                  \
    do {                                                                             \
        if (!(cond)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++c_check_failures;                                                      \
        }                                                                            \
    } while (0)

/* The program's exit status: 0 when every check passed. */
static int c_check_verdict(void) {
    if (c_check_failures == 0) fprintf(stderr, "all checks passed\n");
    return c_check_failures == 0 ? 0 : 1;
}

#endif
