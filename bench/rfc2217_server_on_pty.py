#!/usr/bin/env python3
"""pyserial's example RFC 2217 server, from Debian's python3-serial documentation, serving a
pseudo-terminal on a TCP port:

    rfc2217_server_on_pty.py DEVICE TCPPORT

A pseudo-terminal has no modem lines, and the calls that set or read them fail on one; they
are made inert here (the lines read as off), and the example runs unchanged otherwise.
"""
import runpy
import sys

import serial

EXAMPLE = "/usr/share/doc/python3-serial/examples/rfc2217_server.py"


def inert(self, *arguments):
    return None


for line in ("cts", "dsr", "ri", "cd"):
    setattr(serial.Serial, line, property(lambda self: False))
serial.Serial._update_dtr_state = inert
serial.Serial._update_rts_state = inert
serial.Serial._update_break_state = inert

device, port = sys.argv[1], sys.argv[2]
sys.argv = [EXAMPLE, "--localport", port, device]
runpy.run_path(EXAMPLE, run_name="__main__")
