#!/usr/bin/env python3
"""An outside peer of the UDP endpoint: runs the exchange program against a socket of its own on
127.0.0.1 and checks that datagrams from other loopback sources are dropped while the peer's are
delivered. Loopback addresses only."""
import argparse
import socket
import subprocess
import sys


def bound(ip, port=0):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((ip, port))
    s.settimeout(30)
    return s


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program", nargs="+", help="the exchange program, after its launcher if any")
    args = parser.parse_args()

    peer = bound("127.0.0.1")
    other_address = bound("127.0.0.2")
    other_port = bound("127.0.0.1")
    command = args.program + ["127.0.0.1", str(peer.getsockname()[1]), "3", "2000"]
    program = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    try:
        hello, endpoint = peer.recvfrom(64)
        if hello != b"hello":
            sys.exit(f"unexpected first datagram {hello!r}")
        other_address.sendto(b"from another address", endpoint)
        peer.sendto(b"first answer", endpoint)
        other_port.sendto(b"from another port", endpoint)
        peer.sendto(b"second answer", endpoint)
        out, _ = program.communicate(timeout=60)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    expected = "sent 0\nreceived first answer\nreceived second answer\nstatus -4\n"
    if program.returncode != 0 or out.replace("\r\n", "\n") != expected:
        sys.exit(f"exit {program.returncode}, output:\n{out}\nexpected:\n{expected}")
    print("foreign datagrams dropped, the peer's delivered")


if __name__ == "__main__":
    main()
