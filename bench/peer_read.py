#!/usr/bin/env python3
"""The Read of a flowmeter written plainly with pyserial, for comparison with the program's.

    peer_read.py DEVICE COMMAND:LINES...

Each line "read" on standard input runs one Read on DEVICE: the presence probe on a port of its
own (write "?\\r?\\r", read the 12-byte answer), then a second port for the exchanges, each
COMMAND written with its carriage return and LINES reply lines read back (CR LF ended). It
prints the Read's wall time and this process's CPU time for it, in seconds, on one line.
"""
import sys
import time

import serial

PROBE = b"?\r?\r"
PROBE_ANSWER = 12
READ_TIMEOUT = 2.0


def open_port(device):
    return serial.Serial(device, 38400, timeout=READ_TIMEOUT, exclusive=True)


def read(device, exchanges):
    with open_port(device) as probe:
        probe.reset_input_buffer()
        probe.write(PROBE)
        if not probe.read(PROBE_ANSWER).endswith(b"OK\r\n"):
            raise SystemExit("no flowmeter answered the probe")
    with open_port(device) as port:
        port.reset_input_buffer()
        for command, lines in exchanges:
            port.write(command + b"\r")
            for _ in range(lines):
                port.read_until(b"\r\n")


def main():
    device = sys.argv[1]
    exchanges = []
    for argument in sys.argv[2:]:
        command, lines = argument.rsplit(":", 1)
        exchanges.append((command.encode("ascii"), int(lines)))
    for request in sys.stdin:
        if request.strip() != "read":
            continue
        cpu = time.process_time()
        wall = time.monotonic()
        read(device, exchanges)
        print(f"{time.monotonic() - wall:.6f} {time.process_time() - cpu:.6f}", flush=True)


if __name__ == "__main__":
    main()
