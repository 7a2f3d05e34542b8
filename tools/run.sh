#!/usr/bin/env bash
# Starts the local data service in the background, waits for it, runs the app against it, stops the service after.
# Closing the window or Ctrl-C ends it with status 0.
set -euo pipefail
build=${1:-build}
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${QT_QPA_PLATFORM:-}" != offscreen ]]; then
    echo "No display found: run 'xvfb-run make run' to start Flottaxis on a virtual display."
    exit 1
fi
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
data_dir=${FLOTTAXIS_SERVICE_DATA:-$data_home/flottaxis-dataservice}
listen=${FLOTTAXIS_SERVICE_LISTEN:-127.0.0.1:8787}
mkdir -p "$data_dir"
seed=()
[[ -f "$data_dir/installation.ini" ]] || seed=(--seed dataservice/demo/demo_seed.json)

# Job control puts each child in a process group of its own and hands the terminal to the app while it runs, so
# Ctrl-C reaches the app alone, not this script, make or the service; the script then stops the service itself.
set -m
# The service says where it serves once it is ready: its own line is the one to wait for, as another program may
# answer on the port, and port 0 leaves the choice to the system. Its output still reaches the terminal.
announced=$(mktemp)
"$build/flottaxis-dataservice" --listen "$listen" --data "$data_dir" "${seed[@]}" > >(
    while IFS= read -r line; do
        printf '%s\n' "$line"
        if [[ $line =~ ^Flottaxis\ data\ service\ on\ ([^,]+), ]]; then
            printf '%s\n' "${BASH_REMATCH[1]}" >"$announced"
        fi
    done
) &
service_pid=$!
trap 'kill $service_pid 2>/dev/null || true; wait $service_pid 2>/dev/null || true; rm -f "$announced"' EXIT
trap 'exit 0' INT TERM
# A new store hashes the demo's passwords first, which takes a while on a busy machine.
for _ in $(seq 1 600); do
    if [[ -s $announced ]]; then break; fi
    if ! kill -0 $service_pid 2>/dev/null; then echo "The data service did not start."; exit 1; fi
    sleep 0.1 || exit 0
done
if [[ ! -s $announced ]]; then
    echo "The data service did not say where it serves within a minute."
    exit 1
fi

# The service keeps the demo administrator's login in this file until that password is changed.
demo_login="$data_dir/demo_administrator.txt"
if [[ -f "$demo_login" ]]; then
    grep '^Demo administrator:' "$demo_login" || true
    echo "(kept in $demo_login until that password is changed)"
fi

status=0
FLOTTAXIS_INSTALLATION_FILE="$data_dir/installation.ini" "$build/flottaxis" || status=$?
# 130 and 143: the app ended by Ctrl-C or a termination request, which is how a user stops it.
if [[ $status -eq 130 || $status -eq 143 ]]; then
    status=0
fi
exit $status
