#!/usr/bin/env python3
"""Starts the local node for the mining dashboard.

The dashboard runs `python ./server/app.py --url PUBLIC_URL` from the repository root. The node
itself is the C++ `orvan-devnet node`; this script only finds the built binary and hands over
to it (exec, so signals and the exit code are the binary's own). Extra flags are passed on.

Binary lookup: $ORVAN_DEVNET_BIN, else build/release/devnet/orvan-devnet under the repository
root, else bin/orvan-devnet beside an installed copy (<prefix>/share/orvan-wallet/server/app.py),
else orvan-devnet on PATH. Accounts: $ORVAN_ACCOUNTS_FILE (the wallet sets it to the file it
writes), else server/accounts.json beside this script. Upstream: $ORVAN_UPSTREAM_URL (the wallet
sets it to its first node), else the first of $ORVAN_NODE_URLS, else the devnet's default.
"""

import os
import shutil
import sys
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parent.parent


def is_executable(path):
    return os.path.isfile(path) and os.access(path, os.X_OK)


def find_binary():
    configured = os.environ.get("ORVAN_DEVNET_BIN")
    if configured:
        if is_executable(configured):
            return configured
        fail(f"ORVAN_DEVNET_BIN is set to {configured}, which is not an executable file")
    built = REPO_ROOT / "build" / "release" / "devnet" / "orvan-devnet"
    if is_executable(built):
        return str(built)
    installed = REPO_ROOT.parent.parent / "bin" / "orvan-devnet"
    if is_executable(installed):
        return str(installed)
    return shutil.which("orvan-devnet")


def fail(message):
    print(f"app.py: {message}", file=sys.stderr)
    sys.exit(1)


def main(argv):
    binary = find_binary()
    if not binary:
        fail("orvan-devnet is not built. Build it with "
             "`cmake --preset release && cmake --build --preset release` "
             "or point ORVAN_DEVNET_BIN at the binary.")
    args = list(argv)
    # The wallet writes the accounts next to this script, or in its data folder when installed;
    # find them from any working folder.
    if not any(a == "--accounts" or a.startswith("--accounts=") for a in args):
        accounts = os.environ.get("ORVAN_ACCOUNTS_FILE") or str(REPO_ROOT / "server" / "accounts.json")
        args += ["--accounts", accounts]
    # The node forwards to the wallet's first node: the one the wallet names (its list as the user
    # left it in the settings), else the first of ORVAN_NODE_URLS.
    nodes = [u.strip() for u in os.environ.get("ORVAN_NODE_URLS", "").split(",") if u.strip()]
    upstream = os.environ.get("ORVAN_UPSTREAM_URL", "").strip() or (nodes[0] if nodes else "")
    if upstream and not any(a == "--upstream" or a.startswith("--upstream=") for a in args):
        args += ["--upstream", upstream]
    sys.stdout.flush()
    try:
        os.execv(binary, [binary, "node", *args])
    except OSError as error:
        fail(f"cannot start {binary}: {error.strerror}")


if __name__ == "__main__":
    main(sys.argv[1:])
