#!/usr/bin/env python3
"""How fast corvel --dap answers: a whole session driven over its standard input and output (launch
a program, stop on entry, then 500 single-instruction stepIn requests, 500 stepIn and next requests
by source line, 200 continue and pause pairs, 500 continue requests each stopped by a breakpoint,
500 stackTrace requests), each timed from the request written to its response or to the stopped
event it leads to. Prints the median, the 99th
percentile and the longest, in milliseconds.

    bench/dap/latency.py [BUILD_DIR]

BUILD_DIR defaults to build/release and must hold bin/corvel, bin/corvel.rom and the client
tests' program tests/dap/programs/session.prg."""
import json
import os
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../build/release")
adapter = subprocess.Popen([os.path.join(build, "bin/corvel"), "--dap"], stdin=subprocess.PIPE,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
sequence = 0
unread = b""


def send(command, arguments=None):
    global sequence
    sequence += 1
    body = json.dumps({"seq": sequence, "type": "request", "command": command,
                       "arguments": arguments or {}}).encode()
    adapter.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
    adapter.stdin.flush()


def receive():
    global unread
    while True:
        end = unread.find(b"\r\n\r\n")
        if end >= 0:
            length = int(unread[:end].split(b":")[1])
            if len(unread) >= end + 4 + length:
                message = json.loads(unread[end + 4:end + 4 + length])
                unread = unread[end + 4 + length:]
                return message
        more = os.read(adapter.stdout.fileno(), 65536)
        if not more:
            sys.exit("corvel --dap ended early")
        unread += more


def until(match):
    while True:
        message = receive()
        if match(message):
            return message


def stopped(message):
    return message.get("event") == "stopped"


def answer(command):
    return lambda message: message.get("type") == "response" and message.get("command") == command


def report(what, times):
    times.sort()
    print(f"{what:34} median {times[len(times) // 2] * 1e3:7.3f}  p99 {times[len(times) * 99 // 100] * 1e3:7.3f}"
          f"  longest {times[-1] * 1e3:7.3f} ms")


def timed(count, request, match, before=lambda: None, after=lambda: None):
    """The times of `count` requests, each from its sending to the first message `match` takes."""
    times = []
    for _ in range(count):
        before()
        start = time.perf_counter()
        request()
        until(match)
        times.append(time.perf_counter() - start)
        after()
    return times


with tempfile.TemporaryDirectory() as folder:
    send("initialize", {"adapterID": "benchmark"})
    until(answer("initialize"))
    send("launch", {"program": os.path.join(build, "tests/dap/programs/session.prg"), "start": "echo",
                    "firmware": os.path.join(build, "bin/corvel.rom"), "folder": folder, "stopOnEntry": True})
    until(lambda message: message.get("event") == "initialized")
    send("configurationDone")
    until(stopped)
    instruction = {"threadId": 1, "granularity": "instruction"}
    # The response comes before the stopped event, which is waited for after each.
    report("stepIn (instruction) to response",
           timed(500, lambda: send("stepIn", instruction), answer("stepIn"), after=lambda: until(stopped)))
    report("stepIn (instruction) to stopped", timed(500, lambda: send("stepIn", instruction), stopped))
    report("stepIn (line) to stopped", timed(500, lambda: send("stepIn", {"threadId": 1}), stopped))
    report("next (line) to stopped", timed(500, lambda: send("next", {"threadId": 1}), stopped))
    report("pause to stopped", timed(200, lambda: send("pause", {"threadId": 1}), stopped,
                                     before=lambda: (send("continue", {"threadId": 1}), until(answer("continue")))))
    # A breakpoint at the echo loop's first instruction: each continue runs the loop once round
    # (three instructions at 1 MHz) into it again.
    send("evaluate", {"expression": "echo", "context": "watch"})
    echo = until(answer("evaluate"))["body"]["memoryReference"]
    send("setInstructionBreakpoints", {"breakpoints": [{"instructionReference": echo}]})
    until(answer("setInstructionBreakpoints"))
    report("continue to breakpoint stopped", timed(500, lambda: send("continue", {"threadId": 1}), stopped))
    send("setInstructionBreakpoints", {"breakpoints": []})
    until(answer("setInstructionBreakpoints"))
    report("stackTrace to its response",
           timed(500, lambda: send("stackTrace", {"threadId": 1}), answer("stackTrace")))
    send("disconnect")
    until(answer("disconnect"))
    adapter.wait()
