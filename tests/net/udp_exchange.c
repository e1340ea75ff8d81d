/* A host program of the UDP endpoint for an outside peer to talk to: it connects to host:port,
 * sends "hello", then receives count times with the given time-out, writing one line per call:
 * "received <text>" or "status <code>". */
#include <stdio.h>
#include <stdlib.h>

#include "kvt_comm.h"

int main(int argc, char **argv) {
    kvt_udp *udp = NULL;
    const uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
    int count, timeout_ms, i;
    kvt_status status;

    if (argc != 5) {
        fprintf(stderr, "usage: %s host port count timeout_ms\n", argv[0]);
        return 2;
    }
    count = atoi(argv[3]);
    timeout_ms = atoi(argv[4]);
    if (kvt_udp_create(argv[1], (uint16_t)atoi(argv[2]), &udp) != KVT_OK || kvt_udp_connect(udp) != KVT_OK) return 1;
    status = kvt_udp_send(udp, hello, (int32_t)sizeof hello, 0);
    printf("sent %d\n", (int)status);
    fflush(stdout);
    for (i = 0; i < count; ++i) {
        uint8_t buffer[64];
        int32_t length = (int32_t)sizeof buffer;
        status = kvt_udp_receive(udp, buffer, &length, timeout_ms);
        if (status == KVT_OK) printf("received %.*s\n", (int)length, (const char *)buffer);
        else printf("status %d\n", (int)status);
        fflush(stdout);
    }
    kvt_udp_destroy(udp);
    kvt_udp_phy_cleanup();
    return 0;
}
