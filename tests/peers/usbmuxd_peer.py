#!/usr/bin/env python3
"""A handheld peer standing where usbmuxd stands, for the libimobiledevice backend's tests.

It listens on a UNIX socket (point libusbmuxd at it with USBMUXD_SOCKET_ADDRESS=UNIX:<path>) and
speaks three protocols, as a real usbmuxd and device would:
  usbmuxd   plist messages: Listen (then Attached / Detached), ListDevices, ReadBUID,
            ReadPairRecord, Connect (the socket then belongs to the device port)
  lockdown  on port 62078: QueryType, GetValue, ValidatePair, StartSession (answered without
            session TLS), StartService "com.apple.afc", StopSession, Goodbye
  AFC       on the started service's port: file info, directory read, file open (read-only only),
            read, close

Commands on standard input, one per line: "attach", "detach", "quit". It prints "READY" once it
listens and appends one line per request it served to the --log file, so a test can read what
the program asked for (a "Pair" request or a write open would show there).
"""

import argparse
import os
import plistlib
import socket
import struct
import sys
import threading

LOCKDOWN_PORT = 62078
AFC_PORT = 49152
DEVICE_ID = 7

AFC_MAGIC = b"CFA6LPAA"
AFC_OP_STATUS = 0x01
AFC_OP_DATA = 0x02
AFC_OP_READ_DIR = 0x03
AFC_OP_GET_FILE_INFO = 0x0A
AFC_OP_FILE_OPEN = 0x0D
AFC_OP_FILE_OPEN_RES = 0x0E
AFC_OP_FILE_READ = 0x0F
AFC_OP_FILE_CLOSE = 0x14
AFC_E_OBJECT_NOT_FOUND = 8
AFC_E_OP_NOT_SUPPORTED = 15
AFC_E_PERM_DENIED = 10
AFC_E_INVALID_ARG = 7
AFC_FOPEN_RDONLY = 1


class Peer:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.attached = False
        self.listeners = []        # (socket, lock)
        self.device_sockets = []   # sockets connected to a device port
        self.served_bytes = 0      # file bytes sent, for --drop-after-bytes
        self.log_lock = threading.Lock()

    def log(self, line):
        if not self.args.log:
            return
        with self.log_lock, open(self.args.log, "a") as f:
            f.write(line + "\n")

    # --- usbmuxd framing -------------------------------------------------------------------------
    @staticmethod
    def recv_exact(sock, n):
        data = b""
        while len(data) < n:
            chunk = sock.recv(n - len(data))
            if not chunk:
                return None
            data += chunk
        return data

    @staticmethod
    def send_mux(sock, tag, message):
        payload = plistlib.dumps(message, fmt=plistlib.FMT_XML)
        sock.sendall(struct.pack("<IIII", 16 + len(payload), 1, 8, tag) + payload)

    def properties(self):
        return {"ConnectionType": "USB", "DeviceID": DEVICE_ID, "LocationID": 0x14100000,
                "ProductID": 0x12A8, "SerialNumber": self.args.udid, "ConnectionSpeed": 480000000}

    def attach(self):
        with self.lock:
            self.attached = True
            listeners = list(self.listeners)
        for sock, lock in listeners:
            with lock:
                try:
                    self.send_mux(sock, 0, {"MessageType": "Attached", "DeviceID": DEVICE_ID,
                                            "Properties": self.properties()})
                except OSError:
                    pass

    def detach(self):
        with self.lock:
            self.attached = False
            listeners = list(self.listeners)
            devices, self.device_sockets = self.device_sockets, []
        for sock in devices:   # unplugging cuts every connection to the device
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        for sock, lock in listeners:
            with lock:
                try:
                    self.send_mux(sock, 0, {"MessageType": "Detached", "DeviceID": DEVICE_ID})
                except OSError:
                    pass

    def serve_client(self, sock):
        try:
            while True:
                header = self.recv_exact(sock, 16)
                if header is None:
                    return
                length, version, message, tag = struct.unpack("<IIII", header)
                body = self.recv_exact(sock, length - 16) if length > 16 else b""
                if body is None:
                    return
                request = plistlib.loads(body)
                kind = request.get("MessageType")
                self.log("usbmuxd " + str(kind))
                if kind == "Listen":
                    lock = threading.Lock()
                    with lock:
                        self.send_mux(sock, tag, {"MessageType": "Result", "Number": 0})
                        with self.lock:
                            self.listeners.append((sock, lock))
                            attached = self.attached
                        if attached:
                            self.send_mux(sock, 0, {"MessageType": "Attached", "DeviceID": DEVICE_ID,
                                                    "Properties": self.properties()})
                    self.hold(sock)
                    return
                if kind == "ListDevices":
                    devices = []
                    if self.attached:
                        devices.append({"MessageType": "Attached", "DeviceID": DEVICE_ID,
                                        "Properties": self.properties()})
                    self.send_mux(sock, tag, {"DeviceList": devices})
                elif kind == "ReadBUID":
                    self.send_mux(sock, tag, {"BUID": "00000000-1111-2222-3333-444444444444"})
                elif kind == "ReadPairRecord":
                    if self.args.paired and request.get("PairRecordID") == self.args.udid:
                        record = {"HostID": self.args.host_id, "SystemBUID": "00000000-1111-2222-3333-444444444444",
                                  "HostCertificate": b"-", "DeviceCertificate": b"-", "RootCertificate": b"-"}
                        self.send_mux(sock, tag, {"PairRecordData": plistlib.dumps(record, fmt=plistlib.FMT_XML)})
                    else:
                        self.send_mux(sock, tag, {"MessageType": "Result", "Number": 2})
                elif kind == "Connect":
                    port = request.get("PortNumber", 0)
                    port = ((port & 0xFF) << 8) | ((port >> 8) & 0xFF)
                    self.log("connect %d" % port)
                    if not self.attached or request.get("DeviceID") != DEVICE_ID or port not in (LOCKDOWN_PORT, AFC_PORT):
                        self.send_mux(sock, tag, {"MessageType": "Result", "Number": 3})
                        continue
                    self.send_mux(sock, tag, {"MessageType": "Result", "Number": 0})
                    with self.lock:
                        self.device_sockets.append(sock)
                    if port == LOCKDOWN_PORT:
                        self.serve_lockdown(sock)
                    else:
                        self.serve_afc(sock)
                    return
                else:
                    self.send_mux(sock, tag, {"MessageType": "Result", "Number": 1})
        except (OSError, ValueError, plistlib.InvalidFileException):
            return
        finally:
            with self.lock:
                self.listeners = [(s, l) for (s, l) in self.listeners if s is not sock]
            try:
                sock.close()
            except OSError:
                pass

    @staticmethod
    def hold(sock):
        while True:
            try:
                if not sock.recv(4096):
                    return
            except OSError:
                return

    # --- lockdown ---------------------------------------------------------------------------------
    def serve_lockdown(self, sock):
        session = False
        while True:
            size = self.recv_exact(sock, 4)
            if size is None:
                return
            body = self.recv_exact(sock, struct.unpack(">I", size)[0])
            if body is None:
                return
            request = plistlib.loads(body)
            name = request.get("Request")
            self.log("lockdown " + str(name) + ("" if "Key" not in request else " " + str(request["Key"])))
            reply = {"Request": name}
            if name == "QueryType":
                reply["Type"] = "com.apple.mobile.lockdown"
            elif name == "GetValue":
                values = {"DeviceName": self.args.name, "ProductVersion": self.args.version,
                          "SerialNumber": self.args.serial, "FirmwareVersion": "iBoot-1537.9.55",
                          "UniqueDeviceID": self.args.udid}
                if "Key" in request and request["Key"] in values:
                    reply["Key"] = request["Key"]
                    reply["Value"] = values[request["Key"]]
                else:
                    reply["Error"] = "MissingValue"
            elif name in ("ValidatePair", "StartSession"):
                record = request.get("PairRecord", {})
                host = request.get("HostID") if name == "StartSession" else record.get("HostID")
                if host != self.args.host_id:
                    reply["Error"] = "InvalidHostID"
                elif name == "StartSession":
                    session = True
                    reply["SessionID"] = "SESSION-1"
                    reply["EnableSessionSSL"] = False
            elif name == "StartService":
                if not session:
                    reply["Error"] = "NoRunningSession"
                elif request.get("Service") != "com.apple.afc":
                    reply["Error"] = "InvalidService"
                else:
                    reply["Service"] = "com.apple.afc"
                    reply["Port"] = AFC_PORT
                    reply["EnableServiceSSL"] = False
            elif name in ("StopSession", "Goodbye"):
                session = False
            else:
                reply["Error"] = "UnsupportedRequest"   # "Pair" lands here, and in the log
            data = plistlib.dumps(reply, fmt=plistlib.FMT_XML)
            sock.sendall(struct.pack(">I", len(data)) + data)

    # --- AFC --------------------------------------------------------------------------------------
    def local(self, path):
        """The file below the tree for a device path; None when it would leave the tree."""
        parts = [p for p in path.split("/") if p not in ("", ".")]
        if ".." in parts:
            return None
        full = os.path.join(self.args.tree, *parts)
        real = os.path.realpath(full)
        root = os.path.realpath(self.args.tree)
        if real != root and not real.startswith(root + os.sep):
            return None
        return full

    @staticmethod
    def afc_packet(number, op, header_data=b"", payload=b""):
        this = 40 + len(header_data)
        return struct.pack("<8sQQQQ", AFC_MAGIC, this + len(payload), this, number, op) + header_data + payload

    def serve_afc(self, sock):
        files = {}
        next_handle = 1
        try:
            while True:
                header = self.recv_exact(sock, 40)
                if header is None:
                    return
                magic, entire, this, number, op = struct.unpack("<8sQQQQ", header)
                if magic != AFC_MAGIC or entire < 40:
                    return
                data = self.recv_exact(sock, entire - 40) if entire > 40 else b""
                if data is None:
                    return
                status = lambda code: self.afc_packet(number, AFC_OP_STATUS, struct.pack("<Q", code))
                if op in (AFC_OP_GET_FILE_INFO, AFC_OP_READ_DIR):
                    path = data.split(b"\0", 1)[0].decode("utf-8", "replace")
                    self.log("afc %s %s" % ("info" if op == AFC_OP_GET_FILE_INFO else "readdir", path))
                    full = self.local(path)
                    if full is None or not os.path.lexists(full):
                        sock.sendall(status(AFC_E_OBJECT_NOT_FOUND))
                    elif op == AFC_OP_GET_FILE_INFO:
                        st = os.lstat(full)
                        kind = "S_IFDIR" if os.path.isdir(full) else "S_IFLNK" if os.path.islink(full) else "S_IFREG"
                        pairs = ["st_size", str(st.st_size), "st_blocks", str(st.st_blocks), "st_nlink",
                                 str(st.st_nlink), "st_ifmt", kind, "st_mtime", str(int(st.st_mtime) * 10**9),
                                 "st_birthtime", str(int(st.st_mtime) * 10**9)]
                        sock.sendall(self.afc_packet(number, AFC_OP_DATA, payload=b"\0".join(p.encode() for p in pairs) + b"\0"))
                    elif not os.path.isdir(full):
                        sock.sendall(status(4))
                    else:
                        names = [".", ".."] + sorted(os.listdir(full))
                        sock.sendall(self.afc_packet(number, AFC_OP_DATA, payload=b"".join(n.encode() + b"\0" for n in names)))
                elif op == AFC_OP_FILE_OPEN:
                    mode = struct.unpack("<Q", data[:8])[0]
                    path = data[8:].split(b"\0", 1)[0].decode("utf-8", "replace")
                    self.log("afc open %d %s" % (mode, path))
                    full = self.local(path)
                    if mode != AFC_FOPEN_RDONLY:
                        sock.sendall(status(AFC_E_PERM_DENIED))
                    elif full is None or not os.path.isfile(full):
                        sock.sendall(status(AFC_E_OBJECT_NOT_FOUND))
                    else:
                        files[next_handle] = (open(full, "rb"), path)
                        sock.sendall(self.afc_packet(number, AFC_OP_FILE_OPEN_RES, struct.pack("<Q", next_handle)))
                        next_handle += 1
                elif op == AFC_OP_FILE_READ:
                    handle, size = struct.unpack("<QQ", data[:16])
                    if handle not in files:
                        sock.sendall(status(AFC_E_INVALID_ARG))
                        continue
                    f, path = files[handle]
                    chunk = f.read(size)
                    self.log("afc read %s %d" % (path, len(chunk)))
                    drop = self.args.drop_after_bytes
                    if drop >= 0 and path.endswith(self.args.drop_suffix) and self.served_bytes + len(chunk) > drop:
                        # Cut the connection in the middle of a reply: a header that promises the
                        # whole chunk, half of it, then nothing, as a cable pulled mid-transfer.
                        packet = self.afc_packet(number, AFC_OP_DATA, payload=chunk)
                        sock.sendall(packet[:40 + len(chunk) // 2])
                        self.log("afc dropped")
                        sock.shutdown(socket.SHUT_RDWR)
                        return
                    short = self.args.short_after_bytes
                    if short >= 0 and path.endswith(self.args.drop_suffix) and self.served_bytes + len(chunk) > short:
                        chunk = b""   # claims the end of the file before its size is reached
                        self.log("afc short")
                    if path.endswith(self.args.drop_suffix):
                        self.served_bytes += len(chunk)
                    sock.sendall(self.afc_packet(number, AFC_OP_DATA, payload=chunk))
                elif op == AFC_OP_FILE_CLOSE:
                    handle = struct.unpack("<Q", data[:8])[0]
                    self.log("afc close")
                    entry = files.pop(handle, None)
                    if entry:
                        entry[0].close()
                    sock.sendall(status(0 if entry else AFC_E_INVALID_ARG))
                else:
                    self.log("afc op %d" % op)   # anything that would write shows here
                    sock.sendall(status(AFC_E_OP_NOT_SUPPORTED))
        finally:
            for f, _ in files.values():
                f.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--socket", required=True)
    parser.add_argument("--tree", required=True, help="the folder the AFC service shows as /")
    parser.add_argument("--udid", default="0123456789abcdef0123456789abcdef01234567")
    parser.add_argument("--name", default="Peer iPhone")
    parser.add_argument("--version", default="4.3")
    parser.add_argument("--serial", default="PEER0SERIAL")
    parser.add_argument("--host-id", default="5A1C0E2B-6F3D-4C8E-9B7A-0D1E2F3A4B5C")
    parser.add_argument("--unpaired", dest="paired", action="store_false")
    parser.add_argument("--log", default="")
    parser.add_argument("--drop-after-bytes", type=int, default=-1)
    parser.add_argument("--short-after-bytes", type=int, default=-1)
    parser.add_argument("--drop-suffix", default="", help="only reads of paths ending so count")
    parser.add_argument("--attached", action="store_true")
    args = parser.parse_args()

    peer = Peer(args)
    peer.attached = args.attached
    if os.path.exists(args.socket):
        os.unlink(args.socket)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(args.socket)
    server.listen(16)

    def accept():
        while True:
            try:
                client, _ = server.accept()
            except OSError:
                return
            threading.Thread(target=peer.serve_client, args=(client,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    print("READY", flush=True)
    for line in sys.stdin:
        command = line.strip()
        if command == "attach":
            peer.attach()
        elif command == "detach":
            peer.detach()
        elif command == "quit":
            break
        print("OK " + command, flush=True)
    server.close()
    os.unlink(args.socket)


if __name__ == "__main__":
    main()
