#!/usr/bin/env python3
"""Plays the vendor's XML-RPC service in tests: Python's own xmlrpc.server on 127.0.0.1.

The remote methods have exactly the parameter counts the service expects, and check the
types of what they receive, so a wrong count or type comes back as a fault. Every call is
appended to --log as one JSON line: {"method": name, "params": [[type, value], ...]}.
Prints "PORT <n>" once listening.
"""
import argparse
import base64
import datetime
import json
import ssl
import sys
import time
from xmlrpc.client import Binary, DateTime, Fault
from xmlrpc.server import SimpleXMLRPCRequestHandler, SimpleXMLRPCServer


def type_name(value):
    if isinstance(value, bool):
        return "boolean"
    if isinstance(value, int):
        return "int"
    if isinstance(value, float):
        return "double"
    if isinstance(value, str):
        return "string"
    if isinstance(value, (DateTime, datetime.datetime)):
        return "dateTime.iso8601"
    if isinstance(value, (Binary, bytes)):
        return "base64"
    if isinstance(value, list):
        return "array"
    if isinstance(value, dict):
        return "struct"
    return type(value).__name__


def plain(value):
    if isinstance(value, DateTime):
        return value.value
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y%m%dT%H:%M:%S")
    if isinstance(value, Binary):
        return base64.b64encode(value.data).decode()
    if isinstance(value, bytes):
        return base64.b64encode(value).decode()
    if isinstance(value, list):
        return [plain(v) for v in value]
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    return value


def expect(method, params, types):
    for i, (value, wanted) in enumerate(zip(params, types), start=1):
        if type_name(value) != wanted:
            raise Fault(2, f"{method}: parameter {i} is {type_name(value)}, expected {wanted}")


class Peer(SimpleXMLRPCServer):
    def __init__(self, options):
        super().__init__(("127.0.0.1", 0), requestHandler=SimpleXMLRPCRequestHandler,
                         logRequests=False, use_builtin_types=True)
        self.options = options

    def _dispatch(self, method, params):
        with open(self.options.log, "a") as log:
            log.write(json.dumps({"method": method,
                                  "params": [[type_name(p), plain(p)] for p in params]}) + "\n")
        return super()._dispatch(method, params)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--report-fault", action="store_true",
                        help="answer CreateComputerInformation with fault 7")
    parser.add_argument("--report-delay", type=float, default=0.0,
                        help="seconds before CreateComputerInformation answers")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    options = parser.parse_args()
    server = Peer(options)

    def CreateComputerInformation(version, key, machine, platform, system, cpu, count, memory):
        expect("CreateComputerInformation", [version, key, machine, platform, system, cpu, count, memory],
               ["string"] * 6 + ["int", "double"])
        time.sleep(options.report_delay)
        if options.report_fault:
            raise Fault(7, "report refused")
        return True

    def LogMessage(version, key, machine, program, event, detail):
        expect("LogMessage", [version, key, machine, program, event, detail], ["string"] * 6)
        return True

    def ReturnUpdateInformation(version, key, machine, program):
        expect("ReturnUpdateInformation", [version, key, machine, program], ["string"] * 4)
        return {"FreeVersion": "10.3", "FreeDescription": "Fixes", "FreeDownloadUrl": "https://example.invalid/u.dmg",
                "FreeForceUpdate": False, "PaidVersion": "", "PaidDescription": "", "PaidDownloadUrl": "",
                "PaidForceUpdate": True}

    def Echo(*params):
        return list(params)

    for function in (CreateComputerInformation, LogMessage, ReturnUpdateInformation, Echo):
        server.register_function(function)

    if options.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*options.tls)
        server.socket = context.wrap_socket(server.socket, server_side=True)

    print(f"PORT {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
