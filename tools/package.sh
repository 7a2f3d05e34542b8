#!/usr/bin/env bash
# Builds the Debian packages flottaxis and flottaxis-dataservice (debian/) from the tracked files of this checkout,
# in a copy under build-deb/, so that nothing of a local build reaches them: build-deb/*.deb.
# The same by hand, in a clean clone: dpkg-buildpackage -us -uc -b
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-$(nproc)}
# The packaging tools beside the build's packages (tools/debian-packages.txt, installed by `make deps`).
bash "$root/tools/deps.sh" debhelper dpkg-dev
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
out="$root/build-deb"
source="$out/flottaxis-$version"
rm -rf "$out"
mkdir -p "$source"
git -C "$root" ls-files -z | (cd "$root" && tar --null -T - -cf -) | tar -xf - -C "$source"
cd "$source"
dpkg-checkbuilddeps
DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b
ls -1 "$out"/*.deb
