#!/usr/bin/env bash
# tests/windows/same-output-under-wine.sh WINDOWS_CONVERTER BUILD_ROOT LOG_OR_FOLDER...
# Run by testkit/wine/wine-run: the Windows converter, under Wine, writes exactly the bytes the
# Linux converter writes, for every log given (a folder stands for its .adi and .adif files) and
# for a generated log of many records. The Linux converter is the newest of the native builds
# under BUILD_ROOT; without one the test is skipped.
set -euo pipefail
windows=$1 build_root=$2
shift 2
skipped=77
[ -f "$windows" ] || { echo "$windows is not built"; exit $skipped; }
native=$(ls -t "$build_root"/{all,native}/cli/halvrin-convert 2>/dev/null | head -1) || true
[ -n "$native" ] || { echo "no Linux converter under $build_root: build the native preset"; exit $skipped; }
echo "comparing with $native"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
logs=()
for given in "$@"; do
    if [ -d "$given" ]; then
        logs+=("$given"/*.adi "$given"/*.adif)
    elif [ -e "$given" ]; then
        logs+=("$given")
    fi
done
make_log=$(dirname "$native")/../bench/halvrin-make-log
if [ -x "$make_log" ]; then
    "$make_log" 20000 >"$work/generated-20000-records.adi"
    logs+=("$work/generated-20000-records.adi")
fi

status=0
for log in "${logs[@]}"; do
    [ -f "$log" ] || continue
    name=$(basename "$log")
    cp "$log" "$work/in.adi"
    "$native" --quiet "$work/in.adi" "$work/native.adi"
    (cd "$work" && "$HALVRIN_WINE_RUN" "$windows" --quiet in.adi windows.adi)
    if cmp -s "$work/native.adi" "$work/windows.adi"; then
        echo "same: $name"
    else
        echo "FAIL differs: $name"
        cmp "$work/native.adi" "$work/windows.adi" | head -1 || true
        status=1
    fi
done
exit $status
