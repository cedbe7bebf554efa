#!/usr/bin/env bash
# Installs the build into a throwaway prefix and starts the installed program
# the way a desktop would: the files must land where menus, icon themes and
# "Open with" look for them, and an installed reader must keep its data in
# the user's configuration folder, never beside itself in bin/.
#
# usage: install-test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
shopt -s nullglob

build=${1:?build directory}
source=${2:?source directory}
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

root=$(mktemp -d)
prefix=$root/prefix
pid=
cleanup() {
    if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null; fi
    rm -rf "$root"
}
trap cleanup EXIT

if ! "${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >"$root/install.log" 2>&1; then
    cat "$root/install.log"
    echo "FAIL: cmake --install into $prefix did not succeed"
    exit 1
fi

program=$prefix/bin/mozhou-reader
entry=$prefix/share/applications/mozhou-reader.desktop
[ -x "$program" ] || fail "no executable program at bin/mozhou-reader"
[ -f "$entry" ] || fail "no desktop entry at share/applications/mozhou-reader.desktop"
[ -f "$prefix/share/icons/hicolor/scalable/apps/mozhou-reader.svg" ] ||
    fail "no scalable icon at share/icons/hicolor/scalable/apps/mozhou-reader.svg"
# Every size kept in the source tree must be installed, whichever sizes that is.
sizes=0
for png in "$source"/desktop/icons/hicolor/*/apps/mozhou-reader.png; do
    relative=${png#"$source/desktop/icons/"}
    sizes=$((sizes + 1))
    cmp -s "$png" "$prefix/share/icons/$relative" || fail "icon share/icons/$relative missing or not the one in the source tree"
done
[ "$sizes" -gt 0 ] || fail "no PNG icons found under $source/desktop/icons/hicolor"

if ! command -v desktop-file-validate >/dev/null; then
    fail "desktop-file-validate not found (scripts/install-deps.sh installs desktop-file-utils)"
elif [ -f "$entry" ]; then
    verdict=$(desktop-file-validate "$entry" 2>&1)
    status=$?
    if [ "$status" -ne 0 ] || [ -n "$verdict" ]; then
        fail "desktop-file-validate rejects the installed entry (exit $status): $verdict"
    fi
fi

if [ ! -x "$program" ]; then
    echo "$failures check(s) failed"
    exit 1
fi

# A home of its own, so nothing the program writes can reach the real one.
# Sanitizer options are inherited on purpose: an ASan build needs them.
home=$root/home
mkdir -p "$home/.config" "$home/.cache" "$home/.local/share" "$home/.local/state" "$root/runtime"
chmod 0700 "$root/runtime"
env -u DISPLAY -u WAYLAND_DISPLAY \
    QT_QPA_PLATFORM=offscreen HOME="$home" XDG_RUNTIME_DIR="$root/runtime" \
    XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" \
    "$program" >"$root/program.log" 2>&1 &
pid=$!

sleep 3
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    status=$?
    pid=
    cat "$root/program.log"
    echo "FAIL: the installed program ended by itself within 3 s (exit $status)"
    exit 1
fi

# The program listens for a second start only once it has taken over
# SIGTERM; a slow sanitized build gets time to reach that point. Without the
# socket the signal is sent anyway.
listening() {
    local path
    for path in "$root"/runtime/mozhou-reader-*; do
        [ -S "$path" ] && return 0
    done
    return 1
}
for _ in $(seq 200); do
    listening && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -TERM "$pid" 2>/dev/null
# Only a guard against a program that ignores the signal; a slow exit passes.
for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    fail "the program was still running 60 s after SIGTERM"
    kill -KILL "$pid"
fi
wait "$pid"
status=$?
pid=
if [ "$status" -eq 143 ]; then
    fail "the program was killed by SIGTERM instead of quitting on it"
elif [ "$status" -ne 0 ]; then
    fail "the program exited with status $status after SIGTERM"
fi

[ -f "$home/.config/mozhou-reader/Config.ini" ] ||
    fail "no Config.ini in \$XDG_CONFIG_HOME/mozhou-reader/ after the program quit"
beside=$(find "$prefix/bin" -mindepth 1 ! -name mozhou-reader -printf "%f\n" | paste -sd " ")
[ -z "$beside" ] || fail "data files written beside the installed program in bin/: $beside"

if [ "$failures" -ne 0 ]; then
    echo "--- program output ---"
    cat "$root/program.log"
    echo "$failures check(s) failed"
    exit 1
fi
echo "installed into a temporary prefix, started, quit on SIGTERM: all checks passed"
