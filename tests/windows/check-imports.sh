#!/usr/bin/env bash
# tests/windows/check-imports.sh [--xp-exports DIR] EXE...: each exe imports only DLLs every
# Windows has, so it runs copied alone onto a machine without MinGW; with --xp-exports, also
# only functions those DLLs export on Windows XP (DIR holds one list of names per DLL).
set -euo pipefail
skipped=77
xp=""
if [ "${1:-}" = --xp-exports ]; then
    xp=$2
    shift 2
    [ -d "$xp" ] || { echo "no Windows XP export lists in $xp"; exit $skipped; }
fi
allowed='^(KERNEL32|USER32|GDI32|COMCTL32|msvcrt|ADVAPI32|SHELL32|ole32|OLEAUT32)\.dll$'
status=0
for exe in "$@"; do
    [ -f "$exe" ] || { echo "$exe is not built"; exit $skipped; }
    imports=$(x86_64-w64-mingw32-objdump -p "$exe")
    dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$imports")
    [ -n "$dlls" ] || { echo "FAIL $exe: no imports found"; status=1; continue; }
    echo "$exe imports: $(tr '\n' ' ' <<<"$dlls")"
    while read -r dll; do
        if ! grep -Eiq "$allowed" <<<"$dll"; then
            echo "FAIL $exe imports $dll"
            status=1
        fi
    done <<<"$dlls"
    [ -n "$xp" ] || continue
    # objdump lists the names imported from each DLL under "DLL Name: X", one per row of
    # "address hint name"; an empty line ends the DLL's list.
    imported=$(awk '/DLL Name:/ {dll = $3; next}
                    /^$/ {dll = ""}
                    dll != "" && NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ {print dll, $3}' \
               <<<"$imports")
    [ -n "$imported" ] || { echo "FAIL $exe: no imported names found"; status=1; }
    while read -r dll name; do
        list="$xp/$(tr 'A-Z' 'a-z' <<<"${dll%.*}").txt"
        if [ ! -f "$list" ]; then
            echo "FAIL $exe imports from $dll, which has no XP export list"
            status=1
        elif ! grep -qxF "$name" "$list"; then
            echo "FAIL $exe imports $dll!$name, which Windows XP does not have"
            status=1
        fi
    done <<<"$imported"
    echo "$exe: $(wc -l <<<"$imported") imported names checked against Windows XP's exports"
done
exit $status
