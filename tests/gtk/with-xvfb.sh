#!/bin/sh
# Runs a command on a private Xvfb display, as on a build machine: maybe root, no D-Bus session,
# no sound device, software GL. The display number is chosen by Xvfb itself, so parallel tests
# never collide.
set -eu
tmp=$(mktemp -d "${TMPDIR:-/tmp}/wickora-xvfb.XXXXXX")
cleanup() {
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM
Xvfb -displayfd 3 -screen 0 1400x1400x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
i=0
while [ ! -s "$tmp/display" ]; do
  i=$((i + 1))
  if [ $i -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "with-xvfb: Xvfb did not start:" >&2
    cat "$tmp/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
DISPLAY=":$(cat "$tmp/display")"
export DISPLAY
export GDK_BACKEND=x11
export LIBGL_ALWAYS_SOFTWARE=1
export WEBKIT_DISABLE_COMPOSITING_MODE=1
export NO_AT_BRIDGE=1                  # no accessibility bus to look for
export GSETTINGS_BACKEND=memory        # no dconf over D-Bus
export XDG_RUNTIME_DIR="$tmp/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
# WebKit's web process sandbox cannot start as root; only then is it switched off.
if [ "$(id -u)" -eq 0 ]; then export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1; fi
status=0
"$@" || status=$?
exit "$status"
