# Sourced by the tests of an installed or packaged program: counts their
# failed checks, and starts the program as a desktop would, in a home of its
# own, and ends it as a session does.

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# start_and_quit ROOT PROGRAM [ARGUMENT...]
#   Runs PROGRAM offscreen with HOME=ROOT/home and its XDG folders there, and
#   quits it with SIGTERM once it listens for a second start. Calls `fail`
#   for each fault and returns 1 when the program could not be run at all.
#   The program's output is left in ROOT/program.log.

start_and_quit() {
    local root=$1 program=$2
    shift 2
    local home=$root/home pid status
    mkdir -p "$home/.config" "$home/.cache" "$home/.local/share" "$home/.local/state" "$root/runtime"
    chmod 0700 "$root/runtime"
    # Sanitizer options are inherited on purpose: an ASan build needs them.
    env -u DISPLAY -u WAYLAND_DISPLAY \
        QT_QPA_PLATFORM=offscreen HOME="$home" XDG_RUNTIME_DIR="$root/runtime" \
        XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
        XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" \
        "$program" "$@" >"$root/program.log" 2>&1 &
    pid=$!

    sleep 3
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        status=$?
        cat "$root/program.log"
        fail "the program ended by itself within 3 s (exit $status)"
        return 1
    fi

    # The program listens for a second start only once it has taken over
    # SIGTERM; a slow sanitized build gets time to reach that point. Without
    # the socket the signal is sent anyway.
    local path listening
    for _ in $(seq 200); do
        listening=
        for path in "$root"/runtime/mozhou-reader-*; do
            [ -S "$path" ] && listening=yes
        done
        [ -n "$listening" ] && break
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
    if [ "$status" -eq 143 ]; then
        fail "the program was killed by SIGTERM instead of quitting on it"
    elif [ "$status" -ne 0 ]; then
        fail "the program exited with status $status after SIGTERM"
    fi
    return 0
}
