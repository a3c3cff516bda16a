#!/usr/bin/env bash
# The program as the package installs it (dpkg -x into a scratch root), run
# from a scratch folder with a data file of its own: first offscreen, where it
# has to start and settle in its event loop, then on the X screen of DISPLAY
# (tests/with-x-server gives it one), where xdotool clicks "Save" as a user
# would. The saved file must hold the records read and the one spare row
# added below them, byte for byte.
# Usage: save.sh PACKAGE.deb
set -euo pipefail
deb=$1
work=$(mktemp -d)
program_pid=""
stop() {
    [[ -n "$1" ]] || return 0
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    stop "$program_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Nothing of the user's: home, settings, caches and sockets in the scratch folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset LC_ALL LC_NUMERIC WAYLAND_DISPLAY SESSION_MANAGER
export LANG=C.UTF-8

dpkg -x "$deb" "$work/root"
program="$work/root/usr/bin/quillbarn"

running() {
    local state
    state=$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null) && [[ "$state" != Z ]]
}
# Polls until the command succeeds while the process runs. The limit is
# generous: a loaded machine may take its time, and no step waits a fixed time.
wait_for() {
    local what=$1 pid=$2
    shift 2
    local deadline=$((SECONDS + 60))
    until "$@"; do
        if ! running "$pid"; then
            echo "FAIL: ended while waiting for $what" >&2
            return 1
        fi
        if ((SECONDS >= deadline)); then
            echo "FAIL: no $what within 60 s" >&2
            return 1
        fi
        sleep 0.1
    done
}
show_log() { [[ ! -s "$work/program.log" ]] || sed 's/^/  program: /' "$work/program.log" >&2; }
start() {  # FOLDER LC_NUMERIC PLATFORM
    (cd "$1" && LC_NUMERIC=$2 QT_QPA_PLATFORM=$3 exec "$program") >"$work/program.log" 2>&1 &
    program_pid=$!
}

# Offscreen: the main thread asleep in poll(2) or ppoll(2) is Qt's event loop
# waiting for input, after start-up and the data file are done.
case $(uname -m) in
    x86_64) poll_calls=" 7 271 " ;;
    aarch64) poll_calls=" 73 " ;;
    *) poll_calls="" ;;
esac
in_event_loop() {
    local call
    read -r call _ <"/proc/$program_pid/syscall" 2>/dev/null && [[ "$poll_calls" == *" $call "* ]]
}
if [[ -n "$poll_calls" ]]; then
    mkdir "$work/offscreen"
    printf '%s' 'ACME;100;12 3/8;;13 1/4;;;#' >"$work/offscreen/data.pdb"
    start "$work/offscreen" C.UTF-8 offscreen
    wait_for "the offscreen program's event loop" "$program_pid" in_event_loop || { show_log; exit 1; }
    stop "$program_pid"
    program_pid=""
    echo "offscreen: started with a data file and waits for input"
fi

window=""
window_shown() {
    window=$(xdotool search --onlyvisible --name '^Quillbarn  ver\. 1b$' 2>/dev/null | head -n 1)
    [[ -n "$window" ]]
}
replaced() { [[ "$(stat -c %i "$1" 2>/dev/null)" != "$2" ]]; }

# name | LC_NUMERIC | the records in data.pdb
cases=(
    "two positions, decimal point|C.UTF-8|ACME;100;12 3/8;1247.49;13 1/4;1315.01;67.52;5.41#Globex;250;31.5;;29.75;;;#"
    "decimal commas and UTF-8 bytes|de_DE.UTF-8|Société Générale;10;45,125;461,24;47 1/2;465,01;3,77;0,82#Ümlaut AG;;;;;;;#"
)
failures=0
for i in "${!cases[@]}"; do
    IFS='|' read -r name locale records <<<"${cases[$i]}"
    folder="$work/case$i"
    mkdir "$folder"
    printf '%s' "$records" >"$folder/data.pdb"
    expected="$records;;;;;;;#"
    inode=$(stat -c %i "$folder/data.pdb")

    start "$folder" "$locale" xcb
    if ! wait_for "window" "$program_pid" window_shown; then
        show_log
        exit 1
    fi
    # The middle of "Save": the button panel starts 257 px down the window,
    # the button 11 px into it, 296 px from the left, 76 x 28 px.
    xdotool mousemove --window "$window" 334 282 click 1
    # A save writes a new file and renames it over the old one.
    if ! wait_for "save of data.pdb" "$program_pid" replaced "$folder/data.pdb" "$inode"; then
        xdotool getwindowgeometry "$window" >&2 || true
        show_log
        exit 1
    fi
    stop "$program_pid"
    program_pid=""

    if cmp -s <(printf '%s' "$expected") "$folder/data.pdb"; then
        echo "saved: $name"
    else
        echo "FAIL: $name: data.pdb holds" >&2
        od -c "$folder/data.pdb" | sed 's/^/  /' >&2
        echo "  instead of" >&2
        printf '%s' "$expected" | od -c | sed 's/^/  /' >&2
        failures=$((failures + 1))
    fi
done
((failures == 0))
