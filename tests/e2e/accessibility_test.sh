#!/usr/bin/env bash
# The running editor as screen readers and UI test tools see it: over the accessibility bus, in a
# session bus and an X server of the test's own. Usage: accessibility_test.sh EDITOR
set -eu
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# What the session bus needs, checked first: without it the test is skipped (status 77), saying why.
skip() {
    echo "skipped: $*"
    exit 77
}
for program in dbus-run-session dbus-send Xvfb; do
    command -v "$program" >/dev/null || skip "needs $program"
done
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' 2>/dev/null ||
    skip "needs the Atspi bindings of python3-gi"
# The bus daemon looks its user up in the password database and gives up without an entry.
getent passwd "$(id -u)" >/dev/null || skip "the session bus needs an account for user id $(id -u)"
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
export GSETTINGS_BACKEND=memory
dbus-run-session -- "$here/../support/with-xvfb" /usr/bin/python3 "$here/accessibility_test.py" "$1"
