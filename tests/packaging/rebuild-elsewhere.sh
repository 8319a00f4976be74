#!/usr/bin/env bash
# tests/packaging/rebuild-elsewhere.sh SOURCE BUILD: the release is reproducible. The source tree
# SOURCE (the files git knows, as they are now) is copied into a folder of another name and
# depth, the release is built there again (the release preset without its tests: only what goes
# into the packages) and packaged, and every package and SHA256SUMS must equal, byte for byte,
# those in BUILD/packages. On a difference it shows where the two differ.
set -uo pipefail
source_dir=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/another/folder/for-a-second-halvrin-build

mkdir -p "$copy"
git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1 ||
    { echo "$source_dir is no git checkout"; exit 1; }
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ ! -e "$file" ] || printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -xf - -C "$copy" || { echo "cannot copy $source_dir"; exit 1; }

echo "building the release again in $copy"
(cd "$copy" && cmake --preset release -DHALVRIN_TESTS=OFF >"$work/log" 2>&1 &&
    cmake --build --preset release >>"$work/log" 2>&1 &&
    cpack --preset release >>"$work/log" 2>&1) || {
    tail -n 40 "$work/log"
    echo "the second build failed"
    exit 1
}

differences=0
for first in "$build"/packages/*.zip "$build"/packages/*.deb "$build"/packages/SHA256SUMS; do
    name=${first##*/}
    second=$copy/build/release/packages/$name
    if [ ! -f "$second" ]; then
        echo "DIFFERS: the second build made no $name"
    elif ! cmp -s "$first" "$second"; then
        echo "DIFFERS: $name: $(cmp "$first" "$second" 2>&1)"
        case $name in
            *.zip) diff <(zipinfo -l "$first") <(zipinfo -l "$second") ;;
            *.deb) diff <(dpkg-deb -c "$first") <(dpkg-deb -c "$second") ;;
            *) diff "$first" "$second" ;;
        esac
    else
        continue
    fi
    differences=$((differences + 1))
done
[ "$differences" -eq 0 ] && echo "built again elsewhere, byte for byte the same:" \
    "$(cd "$build/packages" && ls ./*.zip ./*.deb SHA256SUMS | sed 's|^\./||' | xargs)"
exit $((differences > 0))
