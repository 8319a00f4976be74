#!/usr/bin/env bash
# tests/packaging/check-packages.sh BUILD WINDOWS_BUILD VERSION: what cpack made in BUILD/packages
# is what users should get. The zip holds the two Windows programs the 32-bit tests ran (byte for
# byte the files in WINDOWS_BUILD), carrying VERSION, and the guide as Notepad needs it; the
# Debian package holds BUILD's tested converter, its manual page (which man renders cleanly), its
# copyright and changelog, and lintian finds nothing to report that the package does not explain;
# cmake --install puts the converter's files where they belong and none of the others. Prints every problem, fails if there was one.
set -uo pipefail
build=$1 windows=$2 version=$3
packages=$build/packages
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
problems=0
problem() { echo "PROBLEM: $*"; problems=$((problems + 1)); }
same_file() {  # packaged copy, built file
    cmp -s "$1" "$2" || problem "$1 is not the tested $2"
}
listed() {  # label, expected listing, actual listing
    [ "$2" = "$3" ] || problem "$1 holds:"$'\n'"$3"$'\n'"instead of:"$'\n'"$2"
}

check_zip() {
    local zip=$packages/halvrin-$version-windows.zip
    [ -f "$zip" ] || { problem "no $zip"; return; }
    local top=halvrin-$version-windows
    listed "$zip" "$(printf '%s\n' "$top/README.txt" "$top/halvrin-convert.exe" "$top/halvrin.exe")" \
        "$(unzip -Z1 "$zip" | grep -v '/$' | sort)"
    unzip -q "$zip" -d "$work/zip"
    same_file "$work/zip/$top/halvrin.exe" "$windows/app/halvrin.exe"
    same_file "$work/zip/$top/halvrin-convert.exe" "$windows/cli/halvrin-convert.exe"
    check_windows_versions "$work/zip/$top/halvrin.exe" "$work/zip/$top/halvrin-convert.exe"
    check_guide "$work/zip/$top/README.txt"
}

check_windows_versions() {
    /usr/bin/python3 - "$version" "$@" <<'PYTHON' || problem "version blocks differ from $version"
import sys
import pefile
version, paths = sys.argv[1], sys.argv[2:]
numbers = [int(part) for part in version.split(".")]
expected = ((numbers[0] << 16) | numbers[1], (numbers[2] << 16) | numbers[3])
for path in paths:
    info = pefile.PE(path).VS_FIXEDFILEINFO[0]
    found = (info.FileVersionMS, info.FileVersionLS)
    if found != expected:
        sys.exit(f"{path}: version {found}, expected {expected}")
PYTHON
}

# UTF-8 with a byte-order mark and CR LF line ends: what Notepad on every Windows from XP on
# shows as Cyrillic; both guides, without the Markdown pictures.
check_guide() {
    local guide=$1
    [ "$(head -c 3 "$guide" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
        problem "$guide does not begin with a UTF-8 byte-order mark"
    iconv -f UTF-8 -t UTF-8 "$guide" >/dev/null 2>&1 || problem "$guide is not UTF-8"
    [ "$(tr -cd '\n' <"$guide" | wc -c)" = "$(grep -c $'\r$' "$guide")" ] ||
        problem "$guide has lines that do not end in CR LF"
    grep -q "Halvrin $version" "$guide" || problem "$guide does not name version $version"
    grep -q 'руководство пользователя' "$guide" || problem "$guide lacks the Russian guide"
    grep -q 'Halvrin in brief (English)' "$guide" || problem "$guide lacks the English guide"
    ! grep -q '!\[' "$guide" || problem "$guide still has Markdown pictures"
}

check_deb() {
    local arch deb
    arch=$(dpkg --print-architecture)
    deb=$packages/halvrin-convert_$version-1_$arch.deb
    [ -f "$deb" ] || { problem "no $deb"; return; }
    listed "$deb fields" "halvrin-convert $version-1 $arch" \
        "$(dpkg-deb -f "$deb" Package Version Architecture | cut -d' ' -f2 | xargs)"
    listed "$deb" "$(printf '%s\n' ./usr/bin/halvrin-convert \
        ./usr/share/doc/halvrin-convert/changelog.Debian.gz ./usr/share/doc/halvrin-convert/copyright \
        ./usr/share/lintian/overrides/halvrin-convert ./usr/share/man/man1/halvrin-convert.1.gz)" \
        "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)"
    dpkg-deb -x "$deb" "$work/deb"
    same_file "$work/deb/usr/bin/halvrin-convert" "$build/cli/halvrin-convert"
    listed "--version" "halvrin-convert $version" "$("$work/deb/usr/bin/halvrin-convert" --version)"
    check_manual "$work/deb/usr/share/man/man1/halvrin-convert.1.gz"
    local report
    # Tags the package's own overrides explain are not reported.
    report=$(lintian --fail-on error,warning,info --tag-display-limit 0 "$deb" 2>/dev/null) ||
        problem "lintian reports:"$'\n'"$report"
}

check_manual() {
    local rendered
    rendered=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$1" 2>"$work/man-warnings") ||
        problem "man -l $1 failed"
    [ ! -s "$work/man-warnings" ] || problem "man -l $1 warns:"$'\n'"$(cat "$work/man-warnings")"
    for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "CHECK LISTING" "EXIT STATUS"; do
        grep -q "^$heading" <<<"$rendered" || problem "the manual page has no $heading"
    done
    grep -q "halvrin-convert $version" <<<"$rendered" || problem "the manual page lacks $version"
}

check_install() {
    DESTDIR=$work/install cmake --install "$build" --prefix /usr/local >/dev/null ||
        problem "cmake --install failed"
    listed "cmake --install" "$(printf '%s\n' /usr/local/bin/halvrin-convert \
        /usr/local/share/doc/halvrin-convert/copyright \
        /usr/local/share/man/man1/halvrin-convert.1.gz)" \
        "$(cd "$work/install" && find . -type f | sed 's/^\.//' | sort)"
}

check_zip
check_deb
check_install
[ "$problems" -eq 0 ] && echo "packages as expected: $(cd "$packages" && ls | xargs)"
exit $((problems > 0))
