#!/usr/bin/env bash
# tests/packaging/check-packages.sh BUILD WINDOWS_BUILD VERSION: what cpack made in BUILD/packages
# is what users should get. The zip holds the two Windows programs the 32-bit tests ran (byte for
# byte the files in WINDOWS_BUILD), carrying VERSION, the guide, the changes and the licence as
# Notepad needs them; the Debian package holds BUILD's tested converter, its manual page (which
# man renders cleanly), its copyright (the licence in Debian's machine-readable format) and
# changelog, and lintian finds nothing to report that the package does not explain; SHA256SUMS
# lists both packages with their right sums; cmake --install puts the converter's files where
# they belong and none of the others. Prints every problem, fails if there was one.
set -uo pipefail
build=$1 windows=$2 version=$3
packages=$build/packages
licence=$(cd "$(dirname "$0")/../.." && pwd)/LICENSE
arch=$(dpkg --print-architecture)
zip_name=halvrin-$version-windows.zip
deb_name=halvrin-convert_$version-1_$arch.deb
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
    local zip=$packages/$zip_name
    [ -f "$zip" ] || { problem "no $zip"; return; }
    local top=halvrin-$version-windows
    listed "$zip" "$(printf "$top/%s\n" CHANGES.txt LICENSE.txt README.txt halvrin-convert.exe \
        halvrin.exe)" "$(unzip -Z1 "$zip" | grep -v '/$' | sort)"
    unzip -q "$zip" -d "$work/zip"
    same_file "$work/zip/$top/halvrin.exe" "$windows/app/halvrin.exe"
    same_file "$work/zip/$top/halvrin-convert.exe" "$windows/cli/halvrin-convert.exe"
    check_windows_versions "$work/zip/$top/halvrin.exe" "$work/zip/$top/halvrin-convert.exe"
    check_guide "$work/zip/$top/README.txt"
    check_changes "$work/zip/$top/CHANGES.txt"
    sed 's/$/\r/' "$licence" >"$work/LICENSE.txt"
    cmp -s "$work/zip/$top/LICENSE.txt" "$work/LICENSE.txt" ||
        problem "$zip's LICENSE.txt is not LICENSE with CR LF line ends"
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
# shows as Cyrillic.
check_notepad_text() {
    local text=$1
    [ "$(head -c 3 "$text" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
        problem "$text does not begin with a UTF-8 byte-order mark"
    iconv -f UTF-8 -t UTF-8 "$text" >/dev/null 2>&1 || problem "$text is not UTF-8"
    [ "$(tr -cd '\n' <"$text" | wc -c)" = "$(grep -c $'\r$' "$text")" ] ||
        problem "$text has lines that do not end in CR LF"
    grep -q "Halvrin $version" "$text" || problem "$text does not name version $version"
}

# Both guides, without the Markdown pictures.
check_guide() {
    local guide=$1
    check_notepad_text "$guide"
    grep -q 'руководство пользователя' "$guide" || problem "$guide lacks the Russian guide"
    grep -q 'Halvrin in brief (English)' "$guide" || problem "$guide lacks the English guide"
    ! grep -q '!\[' "$guide" || problem "$guide still has Markdown pictures"
}

# This version's changes, in Russian first, then in English.
check_changes() {
    local changes=$1
    check_notepad_text "$changes"
    local russian english
    russian=$(grep -n -m1 "Halvrin $version .*что нового" "$changes" | cut -d: -f1)
    english=$(grep -n -m1 "Halvrin $version .*what is new" "$changes" | cut -d: -f1)
    [ -n "$russian" ] && [ -n "$english" ] && [ "$russian" -lt "$english" ] ||
        problem "$changes does not tell what is new in $version in Russian, then in English"
}

check_deb() {
    local deb=$packages/$deb_name
    [ -f "$deb" ] || { problem "no $deb"; return; }
    listed "$deb fields" "halvrin-convert $version-1 $arch" \
        "$(dpkg-deb -f "$deb" Package Version Architecture | cut -d' ' -f2 | xargs)"
    listed "$deb" "$(printf '%s\n' ./usr/bin/halvrin-convert \
        ./usr/share/doc/halvrin-convert/changelog.Debian.gz ./usr/share/doc/halvrin-convert/copyright \
        ./usr/share/lintian/overrides/halvrin-convert ./usr/share/man/man1/halvrin-convert.1.gz)" \
        "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)"
    dpkg-deb -x "$deb" "$work/deb"
    same_file "$work/deb/usr/bin/halvrin-convert" "$build/cli/halvrin-convert"
    listed "--version" "halvrin-convert $version" \
        "$("$work/deb/usr/bin/halvrin-convert" --version | head -n 1)"
    check_manual "$work/deb/usr/share/man/man1/halvrin-convert.1.gz"
    check_copyright "$work/deb/usr/share/doc/halvrin-convert/copyright"
    local report
    # Tags the package's own overrides explain are not reported.
    report=$(lintian --display-info --fail-on error,warning,info --tag-display-limit 0 "$deb" \
        2>/dev/null) ||
        problem "lintian reports:"$'\n'"$report"
}

# Debian's machine-readable format, as its own parser reads it: every file under the Expat
# licence, whose text is LICENSE's.
check_copyright() {
    /usr/bin/python3 - "$1" "$licence" <<'PYTHON' || problem "$1 is not as it should be"
import sys
from debian import copyright
path, licence_path = sys.argv[1:]
with open(path, encoding="utf-8") as stream:
    parsed = copyright.Copyright(stream, strict=True)
files = parsed.find_files_paragraph("usr/bin/halvrin-convert")
if files is None or files.license.synopsis != "Expat":
    sys.exit(f"{path}: the converter is not under the Expat licence")
if "The Halvrin developers" not in files.copyright:
    sys.exit(f"{path}: the copyright holder is not named")
texts = [p.license.text for p in parsed.all_license_paragraphs() if p.license.synopsis == "Expat"]
with open(licence_path, encoding="utf-8") as stream:
    licence = stream.read()
wanted = licence[licence.index("Permission is hereby granted"):].strip()
if texts != [wanted]:
    sys.exit(f"{path}: the Expat text is not LICENSE's")
PYTHON
}

check_manual() {
    local rendered
    rendered=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$1" 2>"$work/man-warnings") ||
        problem "man -l $1 failed"
    [ ! -s "$work/man-warnings" ] || problem "man -l $1 warns:"$'\n'"$(cat "$work/man-warnings")"
    for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "CHECK LISTING" "EXIT STATUS" COPYRIGHT; do
        grep -q "^$heading" <<<"$rendered" || problem "the manual page has no $heading"
    done
    grep -q "halvrin-convert $version" <<<"$rendered" || problem "the manual page lacks $version"
}

# Every package, and only those, with its right sum, as `sha256sum -c` checks them.
check_sums() {
    local sums=$packages/SHA256SUMS
    [ -f "$sums" ] || { problem "no $sums"; return; }
    listed "$sums" "$(printf '%s\n' "$deb_name" "$zip_name" | LC_ALL=C sort)" \
        "$(awk '{print $2}' "$sums")"
    local report
    report=$(cd "$packages" && sha256sum --strict -c SHA256SUMS 2>&1) ||
        problem "sha256sum -c SHA256SUMS says:"$'\n'"$report"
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
check_sums
check_install
[ "$problems" -eq 0 ] && echo "packages as expected: $(cd "$packages" && ls | xargs)"
exit $((problems > 0))
