#!/usr/bin/python3
"""Relays connections from a socket of its own to a CUPS server's socket, as a print service
that dies in the middle of an upload: once the bytes of a page ("%PDF-") begin to pass, it lets
a little of the page through, kills the server (SIGKILL) and drops the connection. Later
connections, which find no server, are dropped at once.

    cups_relay.py LISTEN_SOCKET SERVER_SOCKET SERVER_PID
"""

import os
import signal
import socket
import sys
import threading

PIECE = 65536
# How much of the page reaches the server before it dies.
PAGE_BYTES_PASSED = 1000

listen_path, server_path, server_pid = sys.argv[1], sys.argv[2], int(sys.argv[3])
killed = threading.Event()


def pass_answers(server, client):
    try:
        while data := server.recv(PIECE):
            client.sendall(data)
    except OSError:
        pass
    try:
        client.shutdown(socket.SHUT_WR)
    except OSError:
        pass


def relay(client):
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        server.connect(server_path)
    except OSError:
        client.close()
        return
    threading.Thread(target=pass_answers, args=(server, client), daemon=True).start()
    try:
        while data := client.recv(PIECE):
            at = data.find(b"%PDF-")
            if at >= 0 and not killed.is_set():
                server.sendall(data[:at + PAGE_BYTES_PASSED])
                killed.set()
                os.kill(server_pid, signal.SIGKILL)
                print("relay: server killed in the middle of the page", flush=True)
                break
            server.sendall(data)
    except OSError:
        pass
    finally:
        client.close()
        server.close()


listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(listen_path)
listener.listen(16)
print("relay: listening", flush=True)
while True:
    connection, _ = listener.accept()
    threading.Thread(target=relay, args=(connection,), daemon=True).start()
