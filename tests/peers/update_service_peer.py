#!/usr/bin/env python3
"""Plays the vendor service for the update check and the feedback window: the xmlrpc_peer
service (same call log, same parameter checks) with chosen answers.

  --update JSON        the struct ReturnUpdateInformation answers (a JSON object)
  --update-kind KIND   instead: "fault" (fault 9), "text" (a string, not a struct), "nil" (<nil/>),
                       "silent" (never answers)
  --log-fault          LogMessage answers with fault 4
Prints "PORT <n>" once listening.
"""
import argparse
import json
import sys
import threading
from xmlrpc.client import Fault
from xmlrpc.server import SimpleXMLRPCRequestHandler

from xmlrpc_peer import Peer, expect
from socketserver import ThreadingMixIn


class ThreadingPeer(ThreadingMixIn, Peer):
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--update", default="{}")
    parser.add_argument("--update-kind", default="struct")
    parser.add_argument("--log-fault", action="store_true")
    options = parser.parse_args()
    server = ThreadingPeer(options)
    server.allow_none = True
    never = threading.Event()

    def CreateComputerInformation(*params):
        expect("CreateComputerInformation", params, ["string"] * 6 + ["int", "double"])
        return True

    def LogMessage(version, key, machine, program, event, detail):
        expect("LogMessage", [version, key, machine, program, event, detail], ["string"] * 6)
        if options.log_fault:
            raise Fault(4, "feedback refused")
        return True

    def ReturnUpdateInformation(version, key, machine, program):
        expect("ReturnUpdateInformation", [version, key, machine, program], ["string"] * 4)
        if options.update_kind == "fault":
            raise Fault(9, "no updates today")
        if options.update_kind == "text":
            return "not a struct"
        if options.update_kind == "nil":
            return None
        if options.update_kind == "silent":
            never.wait()
        return json.loads(options.update)

    for function in (CreateComputerInformation, LogMessage, ReturnUpdateInformation):
        server.register_function(function)
    print(f"PORT {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
