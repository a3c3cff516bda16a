#!/usr/bin/env bash
# The desktop metadata as the package installs it: the metainfo with the
# desktop entry it launches, and the program and icon that entry names.
# Usage: metadata.sh PACKAGE.deb
set -euo pipefail
deb=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb --extract "$deb" "$root"
appstreamcli validate-tree --no-net --strict "$root"

entry="$root/usr/share/applications/org.quillbarn.Quillbarn.desktop"
key() { sed -n "s/^$1=//p" "$entry"; }
failures=0
exec_key=$(key Exec)
[[ -x "$root/usr/bin/${exec_key%% *}" ]] || { echo "FAIL: Exec=$exec_key is not a program of the package" >&2; failures=1; }
icon=$(key Icon)
if [[ -z "$(find "$root/usr/share/icons/hicolor" -path "*/apps/$icon.*")" ]]; then
    echo "FAIL: Icon=$icon has no file in the hicolor theme" >&2
    failures=1
fi
((failures == 0)) || exit 1
echo "desktop entry: Exec=$exec_key and Icon=$icon are in the package"
