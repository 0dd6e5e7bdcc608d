#!/usr/bin/env python3
"""The device peer against libimobiledevice-utils' own clients, which know nothing of this
program: idevice_id lists it, ideviceinfo reads every value inside the TLS session, idevicepair
validates the pairing, and ifuse mounts it read-only so that cmp finds a file byte for byte the
same and readlink finds a link's target. Both sides of the version line are tried: a device
before version 10 (TLS 1.0, ValidatePair answered) and a current one (ValidatePair refused).

Exits 77 (skipped) with a message when a client or FUSE cannot run here."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
UDID = "0123456789abcdef0123456789abcdef01234567"


def skip(why):
    print("SKIPPED: " + why)
    sys.exit(77)


def run(args, env, expect_in=None):
    result = subprocess.run(args, env=env, capture_output=True, text=True, timeout=120)
    if result.returncode != 0 or (expect_in and expect_in not in result.stdout):
        raise AssertionError("%s failed (%d):\n%s%s" % (" ".join(args), result.returncode, result.stdout,
                                                        result.stderr))
    return result.stdout


def check(version, work):
    tree = os.path.join(work, "tree")
    os.makedirs(os.path.join(tree, "iTunes_Control", "iTunes"))
    data = os.urandom(300000)   # several AFC reads
    with open(os.path.join(tree, "iTunes_Control", "iTunes", "iTunesCDB"), "wb") as f:
        f.write(data)
    os.symlink("iTunes_Control", os.path.join(tree, "Link"))
    sock, log = os.path.join(work, "usbmuxd.sock"), os.path.join(work, "peer.log")
    peer = subprocess.Popen([sys.executable, os.path.join(HERE, "usbmuxd_peer.py"), "--socket", sock, "--tree", tree,
                             "--log", log, "--attached", "--version", version],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    mount = os.path.join(work, "mnt")
    mounted = False
    try:
        if peer.stdout.readline().strip() != "READY":
            raise AssertionError("the peer did not start")
        env = dict(os.environ, USBMUXD_SOCKET_ADDRESS="UNIX:" + sock)
        run(["idevice_id", "-l"], env, UDID)
        info = run(["ideviceinfo"], env, "DeviceName: Peer iPhone")
        if "ProductVersion: " + version not in info or "SerialNumber: PEER0SERIAL" not in info:
            raise AssertionError("ideviceinfo gave:\n" + info)
        run(["idevicepair", "validate"], env, "SUCCESS")
        requests = open(log).read().splitlines()
        if not any(r.startswith("lockdown GetValue tls") for r in requests):
            raise AssertionError("all values were not read inside the TLS session:\n" + "\n".join(requests))
        if (version.split(".")[0] == "4") != any(r.startswith("lockdown ValidatePair") for r in requests):
            raise AssertionError("ValidatePair asked for at the wrong versions:\n" + "\n".join(requests))

        os.makedirs(mount)
        run(["ifuse", mount, "-o", "ro"], env)
        mounted = True
        run(["cmp", os.path.join(mount, "iTunes_Control", "iTunes", "iTunesCDB"),
             os.path.join(tree, "iTunes_Control", "iTunes", "iTunesCDB")], env)
        if os.readlink(os.path.join(mount, "Link")) != "iTunes_Control":
            raise AssertionError("readlink through ifuse gave " + os.readlink(os.path.join(mount, "Link")))
        requests = open(log).read().splitlines()
        if any(r.startswith("afc op ") or (r.startswith("afc open") and not r.startswith("afc open 1 "))
               for r in requests):
            raise AssertionError("something but a read-only open reached the device:\n" + "\n".join(requests))
    finally:
        if mounted:
            for _ in range(50):
                if subprocess.run(["fusermount", "-u", mount], capture_output=True).returncode == 0:
                    break
                time.sleep(0.1)
        peer.stdin.close()
        try:
            peer.wait(timeout=30)
        except subprocess.TimeoutExpired:
            peer.kill()
            peer.wait()


def main():
    for tool in ("idevice_id", "ideviceinfo", "idevicepair", "ifuse", "fusermount", "cmp", "openssl"):
        if not shutil.which(tool):
            skip(tool + " is not installed (tools/deps.sh installs it)")
    if not os.access("/dev/fuse", os.R_OK | os.W_OK):
        skip("/dev/fuse cannot be opened here, so ifuse cannot mount")
    for version in ("4.3", "12.0"):
        with tempfile.TemporaryDirectory() as work:
            check(version, work)
        print("version %s: idevice_id, ideviceinfo, idevicepair validate, ifuse -o ro + cmp passed" % version)


if __name__ == "__main__":
    main()
