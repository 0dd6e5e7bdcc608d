#!/usr/bin/env python3
"""A handheld peer standing where usbmuxd stands, for the libimobiledevice backend's tests.

It listens on a UNIX socket (point libusbmuxd at it with USBMUXD_SOCKET_ADDRESS=UNIX:<path>) and
speaks three protocols, as a real usbmuxd and device would:
  usbmuxd   plist messages: Listen (then Attached / Detached), ListDevices, ReadBUID,
            ReadPairRecord, Connect (the socket then belongs to the device port)
  lockdown  on port 62078: QueryType, GetValue (without a key: every value), ValidatePair
            (refused from ProductVersion 11 on, as current devices do), StartSession (then the
            session speaks TLS: TLS 1.0 and later, which libimobiledevice asks of devices before
            version 10), StartService "com.apple.afc", StopSession, Goodbye
  AFC       on the started service's port: file info (with "LinkTarget" for links), device info,
            directory read, file open (read-only only), read, seek, tell, close

The pairing record it serves holds root, host and device keys and certificates made with the
openssl command when it starts (beside its socket); the device certificate is the one its TLS
side shows.

Commands on standard input, one per line: "attach", "detach", "quit". It prints "READY" once it
listens and appends one line per request it served to the --log file, so a test can read what
the program asked for (a "Pair" request or a write open would show there; lockdown requests
inside the TLS session end in " tls").
"""

import argparse
import os
import plistlib
import socket
import ssl
import struct
import subprocess
import sys
import threading
import warnings

LOCKDOWN_PORT = 62078
AFC_PORT = 49152
DEVICE_ID = 7

AFC_MAGIC = b"CFA6LPAA"
AFC_OP_STATUS = 0x01
AFC_OP_DATA = 0x02
AFC_OP_READ_DIR = 0x03
AFC_OP_GET_FILE_INFO = 0x0A
AFC_OP_GET_DEVINFO = 0x0B
AFC_OP_FILE_OPEN = 0x0D
AFC_OP_FILE_OPEN_RES = 0x0E
AFC_OP_FILE_READ = 0x0F
AFC_OP_FILE_SEEK = 0x11
AFC_OP_FILE_TELL = 0x12
AFC_OP_FILE_TELL_RES = 0x13
AFC_OP_FILE_CLOSE = 0x14
AFC_E_OBJECT_NOT_FOUND = 8
AFC_E_OP_NOT_SUPPORTED = 15
AFC_E_PERM_DENIED = 10
AFC_E_INVALID_ARG = 7
AFC_FOPEN_RDONLY = 1


def make_keys(folder):
    """Root, host and device keys and certificates, made once per folder with the openssl command."""
    os.makedirs(folder, exist_ok=True)
    files = {}
    for name in ("root", "host", "device"):
        key, cert = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".crt")
        if not (os.path.exists(key) and os.path.exists(cert)):
            quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "check": True}
            subprocess.run(["openssl", "genrsa", "-traditional", "-out", key + ".new", "2048"], **quiet)
            subprocess.run(["openssl", "req", "-new", "-x509", "-key", key + ".new", "-out", cert + ".new",
                            "-subj", "/CN=Peer " + name, "-days", "3650"], **quiet)
            os.replace(cert + ".new", cert)
            os.replace(key + ".new", key)
        files[name] = (key, cert)
    return files


class Link:
    """One device connection: plain, or TLS on memory buffers so that the switch back to plain
    after StopSession is exact (the client sends its close_notify and goes on in plain)."""

    def __init__(self, sock):
        self.sock = sock
        self.tls = None
        self.plain = b""   # bytes read from the socket that belong to the plain stream

    def _feed(self):
        data = self.sock.recv(65536)
        if not data:
            raise EOFError
        self.incoming.write(data)

    def _flush(self):
        data = self.outgoing.read()
        if data:
            self.sock.sendall(data)

    def start_tls(self, context):
        self.incoming, self.outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        self.tls = context.wrap_bio(self.incoming, self.outgoing, server_side=True)
        if self.plain:
            self.incoming.write(self.plain)
            self.plain = b""
        while True:
            try:
                self.tls.do_handshake()
                break
            except ssl.SSLWantReadError:
                self._flush()
                self._feed()
        self._flush()

    def stop_tls(self):
        try:
            while True:
                try:
                    self.tls.read(1)
                except ssl.SSLWantReadError:
                    self._feed()
        except (ssl.SSLZeroReturnError, ssl.SSLError, EOFError):
            pass
        self.plain = self.incoming.read()   # what came after the close_notify
        self.tls = None

    def recv_exact(self, n):
        data = b""
        try:
            while len(data) < n:
                if self.tls:
                    try:
                        data += self.tls.read(n - len(data))
                    except ssl.SSLWantReadError:
                        self._feed()
                elif self.plain:
                    take = self.plain[:n - len(data)]
                    self.plain = self.plain[len(take):]
                    data += take
                else:
                    chunk = self.sock.recv(n - len(data))
                    if not chunk:
                        return None
                    data += chunk
        except (EOFError, ssl.SSLError, OSError):
            return None
        return data

    def sendall(self, data):
        if self.tls:
            self.tls.write(data)
            self._flush()
        else:
            self.sock.sendall(data)


class Peer:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.attached = False
        self.listeners = []        # (socket, lock)
        self.device_sockets = []   # sockets connected to a device port
        self.served_bytes = 0      # file bytes sent, for --drop-after-bytes
        self.log_lock = threading.Lock()
        self.keys = make_keys(os.path.join(os.path.dirname(os.path.abspath(args.socket)), "peer-keys"))
        self.context = self.tls_context()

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

    def pair_record(self):
        read = lambda path: open(path, "rb").read()
        keys = self.keys
        return {"HostID": self.args.host_id, "SystemBUID": "00000000-1111-2222-3333-444444444444",
                "RootCertificate": read(keys["root"][1]), "RootPrivateKey": read(keys["root"][0]),
                "HostCertificate": read(keys["host"][1]), "HostPrivateKey": read(keys["host"][0]),
                "DeviceCertificate": read(keys["device"][1]), "WiFiMACAddress": "00:11:22:33:44:55"}

    def tls_context(self):
        # As old as libimobiledevice asks of a device before version 10: TLS 1.0, whose
        # signatures only security level 0 allows.
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            context.minimum_version = ssl.TLSVersion.TLSv1
        context.set_ciphers("DEFAULT:@SECLEVEL=0")
        context.load_cert_chain(self.keys["device"][1], self.keys["device"][0])
        return context

    def values(self):
        return {"DeviceName": self.args.name, "ProductVersion": self.args.version,
                "SerialNumber": self.args.serial, "FirmwareVersion": "iBoot-1537.9.55",
                "UniqueDeviceID": self.args.udid, "ProductType": "iPhone3,1", "DeviceClass": "iPhone",
                "BuildVersion": "8F190"}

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
                        self.send_mux(sock, tag, {"PairRecordData": plistlib.dumps(self.pair_record(),
                                                                                   fmt=plistlib.FMT_XML)})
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
        if self.args.silent_lockdown:
            self.log("lockdown silent")
            self.hold(sock)   # reads every request and answers none, as a hung device
            return
        link = Link(sock)
        session = False
        while True:
            size = link.recv_exact(4)
            if size is None:
                return
            body = link.recv_exact(struct.unpack(">I", size)[0])
            if body is None:
                return
            request = plistlib.loads(body)
            name = request.get("Request")
            self.log("lockdown " + str(name) + ("" if "Key" not in request else " " + str(request["Key"])) +
                     (" tls" if link.tls else ""))
            reply = {"Request": name}
            start_tls = stop_tls = False
            if name == "QueryType":
                reply["Type"] = "com.apple.mobile.lockdown"
            elif name == "GetValue":
                values = self.values()
                if "Domain" in request:
                    reply["Error"] = "MissingValue"
                elif "Key" not in request:
                    reply["Value"] = values
                elif request["Key"] in values:
                    reply["Key"] = request["Key"]
                    reply["Value"] = values[request["Key"]]
                else:
                    reply["Error"] = "MissingValue"
            elif name == "ValidatePair" and self.major_version() >= 11:
                reply["Error"] = "InvalidHostID"   # current devices refuse the request itself
            elif name in ("ValidatePair", "StartSession"):
                record = request.get("PairRecord", {})
                host = request.get("HostID") if name == "StartSession" else record.get("HostID")
                if host != self.args.host_id:
                    reply["Error"] = "InvalidHostID"
                elif name == "StartSession" and self.args.session_error:
                    reply["Error"] = self.args.session_error
                elif name == "StartSession":
                    session = start_tls = True
                    reply["SessionID"] = "SESSION-1"
                    reply["EnableSessionSSL"] = True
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
                stop_tls = session and name == "StopSession" and link.tls is not None
                session = False
            else:
                reply["Error"] = "UnsupportedRequest"   # "Pair" lands here, and in the log
            data = plistlib.dumps(reply, fmt=plistlib.FMT_XML)
            if name == self.args.cut_lockdown:
                # A reply cut short: its length promises the whole reply, half of it comes, and the
                # connection ends.
                try:
                    link.sendall(struct.pack(">I", len(data)) + data[:len(data) // 2])
                    self.log("lockdown cut")
                    sock.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                return
            try:
                link.sendall(struct.pack(">I", len(data)) + data)
                if start_tls:
                    link.start_tls(self.context)
                    self.log("lockdown tls " + link.tls.version())
                elif stop_tls:
                    link.stop_tls()
            except (OSError, ssl.SSLError, EOFError) as error:
                self.log("lockdown failed " + str(error))
                return

    def major_version(self):
        try:
            return int(self.args.version.split(".")[0])
        except ValueError:
            return 0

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
                        kind = "S_IFLNK" if os.path.islink(full) else "S_IFDIR" if os.path.isdir(full) else "S_IFREG"
                        pairs = ["st_size", str(st.st_size), "st_blocks", str(st.st_blocks), "st_nlink",
                                 str(st.st_nlink), "st_ifmt", kind, "st_mtime", str(int(st.st_mtime) * 10**9),
                                 "st_birthtime", str(int(st.st_mtime) * 10**9)]
                        if kind == "S_IFLNK":
                            pairs += ["LinkTarget", os.readlink(full)]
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
                    hang = self.args.hang_after_bytes
                    if hang >= 0 and path.endswith(self.args.drop_suffix) and self.served_bytes + len(chunk) > hang:
                        # A device that stops answering: the request is read, no reply ever comes,
                        # and the connection stays open until the program closes it.
                        self.log("afc hung")
                        self.hold(sock)
                        return
                    short = self.args.short_after_bytes
                    if short >= 0 and path.endswith(self.args.drop_suffix) and self.served_bytes + len(chunk) > short:
                        chunk = b""   # claims the end of the file before its size is reached
                        self.log("afc short")
                    if path.endswith(self.args.drop_suffix):
                        self.served_bytes += len(chunk)
                    sock.sendall(self.afc_packet(number, AFC_OP_DATA, payload=chunk))
                elif op == AFC_OP_FILE_SEEK:
                    handle, whence, offset = struct.unpack("<QQq", data[:24])
                    self.log("afc seek %d %d" % (whence, offset))
                    if handle not in files or whence not in (0, 1, 2):
                        sock.sendall(status(AFC_E_INVALID_ARG))
                        continue
                    files[handle][0].seek(offset, whence)
                    sock.sendall(status(0))
                elif op == AFC_OP_FILE_TELL:
                    handle = struct.unpack("<Q", data[:8])[0]
                    if handle not in files:
                        sock.sendall(status(AFC_E_INVALID_ARG))
                        continue
                    sock.sendall(self.afc_packet(number, AFC_OP_FILE_TELL_RES, struct.pack("<Q", files[handle][0].tell())))
                elif op == AFC_OP_GET_DEVINFO:
                    self.log("afc devinfo")
                    st = os.statvfs(self.args.tree)
                    pairs = ["Model", "iPhone3,1", "FSTotalBytes", str(st.f_blocks * st.f_frsize),
                             "FSFreeBytes", str(st.f_bavail * st.f_frsize), "FSBlockSize", str(st.f_frsize)]
                    sock.sendall(self.afc_packet(number, AFC_OP_DATA, payload=b"".join(p.encode() + b"\0" for p in pairs)))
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
    parser.add_argument("--hang-after-bytes", type=int, default=-1, help="stop answering AFC after this many")
    parser.add_argument("--drop-suffix", default="", help="only reads of paths ending so count")
    parser.add_argument("--attached", action="store_true")
    parser.add_argument("--silent-lockdown", action="store_true", help="lockdown reads requests, answers none")
    parser.add_argument("--session-error", default="", help="StartSession answers with this error")
    parser.add_argument("--cut-lockdown", default="", help="cut the reply to this lockdown request short")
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
