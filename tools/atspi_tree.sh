#!/usr/bin/env bash
# Lists the login page, the dashboard and the vehicle board as a screen reader meets them (role, name and state of
# every node, read through AT-SPI by tools/atspi_tree.py), from outside the app: the app runs on the demo service, on
# an X server of its own (Xvfb), in a D-Bus session of its own with the accessibility bus, with Qt's accessibility
# always on. A check by hand, not part of `make test`. Installs the Debian packages it needs when they are missing.
#
#     tools/atspi_tree.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)

if [[ "${ATSPI_TREE_INSIDE:-}" != 1 ]]; then
    bash "$here/tools/deps.sh" at-spi2-core python3-pyatspi xvfb xauth dbus-bin curl

    # Everything the run writes stays in a folder of its own: the service's store, the app's settings and cache.
    tmp=$(mktemp -d)
    chmod 0700 "$tmp"
    mkdir -p "$tmp/service" "$tmp/config" "$tmp/data" "$tmp/cache" "$tmp/runtime"
    chmod 0700 "$tmp/runtime"
    port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    set -m
    "$build/flottaxis-dataservice" --listen "127.0.0.1:$port" --data "$tmp/service" \
        --seed "$here/dataservice/demo/demo_seed.json" > "$tmp/service.log" 2>&1 &
    service_pid=$!
    trap 'kill $service_pid 2>/dev/null || true; wait $service_pid 2>/dev/null || true; rm -rf "$tmp"' EXIT
    for _ in $(seq 1 100); do
        curl -s -o /dev/null "http://127.0.0.1:$port/" && break
        kill -0 $service_pid 2>/dev/null || { cat "$tmp/service.log"; echo "The data service did not start."; exit 1; }
        sleep 0.1
    done
    login=$(grep '^Demo administrator:' "$tmp/service/demo_administrator.txt")
    phone=$(sed -E 's/.*mobile number ([^,]+),.*/\1/' <<< "$login")
    password=$(sed -E 's/.*password (.*)$/\1/' <<< "$login")

    ATSPI_TREE_INSIDE=1 ATSPI_TREE_DIR="$tmp" ATSPI_TREE_PHONE="$phone" ATSPI_TREE_PASSWORD="$password" \
        XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" \
        XDG_RUNTIME_DIR="$tmp/runtime" FLOTTAXIS_INSTALLATION_FILE="$tmp/service/installation.ini" \
        dbus-run-session -- "$0" "$build" 2> >(grep -v -e 'fd limit' -e 'Activating service' -e 'Successfully activated' \
                                                 -e 'SpiRegistry daemon' >&2)
    exit $?
fi

# Inside the session: the accessibility bus starts when first asked for, and Qt only watches for it.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress > /dev/null
exec xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
    QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$1/flottaxis" > "$ATSPI_TREE_DIR/app.log" 2>&1 &
    app=$!
    status=0
    /usr/bin/python3 "$2/tools/atspi_tree.py" --phone "$ATSPI_TREE_PHONE" --password "$ATSPI_TREE_PASSWORD" || status=$?
    kill $app 2>/dev/null || true
    wait $app 2>/dev/null || true
    [[ $status -eq 0 ]] || cat "$ATSPI_TREE_DIR/app.log" >&2
    exit $status
' bash "$1" "$(cd "$(dirname "$0")/.." && pwd)"
