#!/usr/bin/env bash
# The package's files with their modes and owner, its control fields, the
# version that every file naming one agrees on, and that apt would install it
# here. Usage: contents.sh PACKAGE.deb VERSION
set -euo pipefail
deb=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Every file, nothing else: a stray install rule shows up here.
expected_files='./usr/bin/quillbarn -rwxr-xr-x root/root
./usr/share/applications/org.quillbarn.Quillbarn.desktop -rw-r--r-- root/root
./usr/share/doc/quillbarn/changelog.gz -rw-r--r-- root/root
./usr/share/doc/quillbarn/copyright -rw-r--r-- root/root
./usr/share/icons/hicolor/64x64/apps/quillbarn.png -rw-r--r-- root/root
./usr/share/icons/hicolor/scalable/apps/quillbarn.svg -rw-r--r-- root/root
./usr/share/man/man1/quillbarn.1.gz -rw-r--r-- root/root
./usr/share/metainfo/org.quillbarn.Quillbarn.metainfo.xml -rw-r--r-- root/root'
listing=$(dpkg-deb --contents "$deb")
files=$(awk '$1 !~ /^d/ { print $6, $1, $2 }' <<<"$listing" | LC_ALL=C sort)
if [[ "$files" != "$expected_files" ]]; then
    fail "files differ from the expected ones:"
    diff <(echo "$expected_files") <(echo "$files") >&2 || true
fi
odd_folders=$(awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root") { print }' <<<"$listing")
[[ -z "$odd_folders" ]] || fail "folders not drwxr-xr-x root/root:"$'\n'"$odd_folders"

field() { dpkg-deb --field "$deb" "$1"; }
[[ "$(field Package)" == quillbarn ]] || fail "Package is '$(field Package)'"
[[ "$(field Architecture)" == "$(dpkg --print-architecture)" ]] || fail "Architecture is '$(field Architecture)'"
[[ "$(field Version)" == "$version" ]] || fail "Version is '$(field Version)', the project's is $version"
# Found by dpkg-shlibdeps, so they carry versions.
depends=$(field Depends)
for library in libacl1 libc6 libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6 zlib1g; do
    [[ ", $depends," =~ ", $library (>= "[^\)]+")," ]] || fail "Depends lacks a versioned $library: $depends"
done

# The changelog, the metainfo, the manual page and the program's --version
# name the package's version.
dpkg-deb --extract "$deb" "$work/root"
doc="$work/root/usr/share"
changelog_version=$(dpkg-parsechangelog --file "$doc/doc/quillbarn/changelog.gz" --show-field Version)
[[ "$changelog_version" == "$version" ]] || fail "the changelog's newest entry is $changelog_version"
release=$(grep -o -m1 '<release version="[^"]*"' "$doc/metainfo/org.quillbarn.Quillbarn.metainfo.xml" | cut -d'"' -f2)
[[ "$release" == "$version" ]] || fail "the metainfo's newest release is '$release'"
man_version=$(zcat "$doc/man/man1/quillbarn.1.gz" | sed -n 's/^\.TH .* "Quillbarn \([^"]*\)".*/\1/p')
[[ "$man_version" == "$version" ]] || fail "the manual page is for version '$man_version'"
# Answered without a display.
program_version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/quillbarn" --version) ||
    fail "quillbarn --version failed"
[[ "$program_version" == "quillbarn $version" ]] || fail "quillbarn --version says '$program_version'"

# Installable: every dependency is to be had here.
if ! simulation=$(apt-get install --simulate --no-install-recommends "$(realpath "$deb")" 2>&1) ||
    ! grep -q "^Inst quillbarn " <<<"$simulation"; then
    fail "apt would not install the package:"$'\n'"$simulation"
fi

((failures == 0)) || exit 1
echo "package contents: $(wc -l <<<"$files") files, version $version, all as expected"
