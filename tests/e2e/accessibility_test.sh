#!/usr/bin/env bash
# The running editor as screen readers and UI test tools see it: over the accessibility bus, in a
# session bus and an X server of the test's own. Usage: accessibility_test.sh EDITOR
set -eu
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
export GSETTINGS_BACKEND=memory
dbus-run-session -- "$here/../support/with-xvfb" /usr/bin/python3 "$here/accessibility_test.py" "$1"
