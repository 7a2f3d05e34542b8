#!/usr/bin/env bash
# Installs the Debian packages of tools/debian-packages.txt that are missing, or the packages named as arguments
# (a tool's own, beside the build's); costs nothing when all are there.
set -euo pipefail
list="$(dirname "$0")/debian-packages.txt"
wanted=("$@")
if [[ ${#wanted[@]} -eq 0 ]]; then
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        wanted+=("$pkg")
    done < "$list"
fi
missing=()
for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
