#!/usr/bin/env bash
# Starts the local data service in the background, waits for it, runs the app against it, stops the service after.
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
"$build/flottaxis-dataservice" --listen "$listen" --data "$data_dir" "${seed[@]}" &
service_pid=$!
trap 'kill $service_pid 2>/dev/null || true; wait $service_pid 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
    if curl -s -o /dev/null "http://$listen/"; then break; fi
    if ! kill -0 $service_pid 2>/dev/null; then echo "The data service did not start."; exit 1; fi
    sleep 0.1
done
FLOTTAXIS_INSTALLATION_FILE="$data_dir/installation.ini" "$build/flottaxis"
