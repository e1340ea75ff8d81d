/* The check macro and the closing verdict of the plain C host programs. */
#ifndef KVT_C_CHECK_H
#define KVT_C_CHECK_H

#include <stdio.h>
#include <string.h>

static int c_check_failures = 0;

/* Prints one line per failed check to stderr and carries on. */
#define CHECK(cond)                                                                  \
    do {                                                                             \
        if (!(cond)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++c_check_failures;                                                      \
        }                                                                            \
    } while (0)

/* Checks that the file at path holds exactly expected (what a redirected standard output got);
 * what it held instead goes to stderr. */
static inline void check_file_text(const char *path, const char *expected) {
    char text[256];
    size_t length;
    FILE *in;

    fflush(stdout);
    in = fopen(path, "r");
    CHECK(in != NULL);
    if (in == NULL) return;
    length = fread(text, 1, sizeof text - 1, in);
    fclose(in);
    text[length] = '\0';
    CHECK(strcmp(text, expected) == 0);
    if (strcmp(text, expected) != 0) fprintf(stderr, "%s held:\n%s", path, text);
}

/* The program's exit status: 0 when every check passed. */
static int c_check_verdict(void) {
    if (c_check_failures == 0) fprintf(stderr, "all checks passed\n");
    return c_check_failures == 0 ? 0 : 1;
}

#endif
