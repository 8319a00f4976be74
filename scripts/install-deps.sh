#!/usr/bin/env bash
# scripts/install-deps.sh: installs the Debian 12 packages a job needs, only when some are missing.
#   install-deps.sh converter   build and run the command-line converter
#   install-deps.sh app         also the Windows cross compilers and Wine, to open the dialog
#   install-deps.sh all         everything the tests, the release and the benchmarks use
#   install-deps.sh screenshots also what scripts/screenshots.sh photographs with
set -euo pipefail

converter=(cmake ninja-build g++)
# wine64 only on this machine: the 32-bit Wine lives in an i386 root of its own, made with
# debootstrap (testkit/wine/wine32-root.sh), as i386 packages here would make Debian's wine
# wrappers pick a 32-bit loader and break the wine64 runs.
app=("${converter[@]}" mingw-w64 wine64 xvfb)
all=("${app[@]}" googletest libgtest-dev libbenchmark-dev python3-pefile perl time
     clang libclang-rt-14-dev valgrind clang-format git debootstrap util-linux locales
     dpkg-dev lintian man-db unzip python3-debian strace)
screenshots=("${all[@]}" x11-apps imagemagick)
# The tests run Windows programs under the Western and the Cyrillic code page, which Wine takes
# from these locales.
locales=(en_US ru_RU)

case "${1:-all}" in
    converter) wanted=("${converter[@]}") ;;
    app) wanted=("${app[@]}") ;;
    all) wanted=("${all[@]}") ;;
    screenshots) wanted=("${screenshots[@]}") ;;
    *) echo "usage: $0 converter|app|all|screenshots" >&2; exit 64 ;;
esac

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
        missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}" >&2
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" \
        >/dev/null
fi

if [ "${1:-all}" = all ] || [ "$1" = screenshots ]; then
    for locale in "${locales[@]}"; do
        locale -a | grep -qix "$locale.utf8" ||
            "${as_root[@]}" localedef -i "$locale" -f UTF-8 "$locale.UTF-8"
    done
fi
