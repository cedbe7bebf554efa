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

# shellcheck source=../support/installed-program.sh
source "$source/tests/support/installed-program.sh"

root=$(mktemp -d)
prefix=$root/prefix
trap 'rm -rf "$root"' EXIT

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
home=$root/home
start_and_quit "$root" "$program" || exit 1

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
