#!/usr/bin/env bash
# Lintian on the package: any error, warning or info fails, but for the tags
# kept on purpose below. Usage: lintian.sh PACKAGE.deb
set -euo pipefail
deb=$1
# Lintian leaves its ELF cache files behind in TMPDIR.
export TMPDIR
TMPDIR=$(mktemp -d)
trap 'rm -rf "$TMPDIR"' EXIT

# The program is built with the project's own compiler flags, not with
# dpkg-buildflags: Debian's fortify and bindnow hardening would change the
# code and start-up of every build, benchmarks included.
kept='hardening-no-bindnow|hardening-no-fortify-functions'

# Lintian warns when it runs as root, as CI does; that line says nothing of
# the package.
report=$(lintian --display-info --fail-on none "$deb" 2> >(grep -v '^running with root privileges' >&2))
[[ -z "$report" ]] || printf '%s\n' "$report"
unexpected=$(grep -E '^[EWI]: ' <<<"$report" | grep -v -E "^I: quillbarn: ($kept) " || true)
if [[ -n "$unexpected" ]]; then
    echo "FAIL: lintian reports tags beyond the kept ones:" >&2
    printf '%s\n' "$unexpected" >&2
    exit 1
fi
echo "lintian: no errors or warnings; infos only among ${kept//|/, }"
