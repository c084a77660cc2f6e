#!/usr/bin/env python3
"""A loopback TCP relay that delays every chunk and counts request/response turns.

usage: turnrelay.py LISTEN_PORT TARGET_PORT ROUND_TRIP_MS STATS_FILE

Each chunk read from either side is forwarded after half the round trip (so a
request and its answer cost ROUND_TRIP_MS together), in order per direction.
A turn is a chunk from the client that follows a chunk from the server (or
opens a connection): the client waited for the server once.

STATS_FILE is rewritten after every chunk with one line
    turns=N c2s=N s2c=N conns=N
so a caller can read the counts between the steps it times. (The operations
themselves cannot be told apart here: after the log-on the wire is encrypted,
Firebird 3's default WireCrypt.)
"""
import asyncio
import os
import signal
import sys
import time

LISTEN, TARGET = int(sys.argv[1]), int(sys.argv[2])
ONE_WAY = float(sys.argv[3]) / 2000.0
STATS = sys.argv[4]

stats = {"turns": 0, "c2s": 0, "s2c": 0, "conns": 0}


def write_stats():
    tmp = STATS + ".tmp"
    with open(tmp, "w") as f:
        f.write("turns=%(turns)d c2s=%(c2s)d s2c=%(s2c)d conns=%(conns)d\n" % stats)
    os.replace(tmp, STATS)


async def pipe(reader, writer, key, last):
    queue = asyncio.Queue()

    async def sender():
        while True:
            due, data = await queue.get()
            if data is None:
                break
            wait = due - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            await writer.drain()
        writer.close()

    task = asyncio.create_task(sender())
    while True:
        data = await reader.read(1 << 20)
        if not data:
            await queue.put((0, None))
            break
        stats[key] += 1
        if key == "c2s" and last[0] != "c2s":
            stats["turns"] += 1
        last[0] = key
        write_stats()
        await queue.put((time.monotonic() + ONE_WAY, data))
    await task


async def handle(client_reader, client_writer):
    stats["conns"] += 1
    try:
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", TARGET)
    except OSError:
        client_writer.close()
        return
    last = [None]
    await asyncio.gather(pipe(client_reader, server_writer, "c2s", last),
                         pipe(server_reader, client_writer, "s2c", last), return_exceptions=True)


async def main():
    server = await asyncio.start_server(handle, "127.0.0.1", LISTEN)
    write_stats()
    loop = asyncio.get_running_loop()
    stop = loop.create_future()
    for s in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(s, lambda: stop.done() or stop.set_result(None))
    async with server:
        await stop
    write_stats()


asyncio.run(main())
