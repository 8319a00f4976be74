#!/usr/bin/env bash
# bench/run-dialog-benchmark.sh [RECORDS...]: the dialog converting a generated log under Wine,
# from the Start click to the completion message, against halvrin-convert.exe (the same code)
# under Wine as a whole process, on the same file in the same run; for each size given (default
# 100,000 and 1,000,000 records), medians of RUNS runs (default 5). READ_SIZES="256 1024 2048
# 4096" (KiB) builds both again with other read sizes beside the build's own, to compare.
# Builds the 64-bit Windows programs (preset mingw-x86_64, variants in build/bench-dialog-*) and
# the log generator (preset native).
set -euo pipefail
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
runs=${RUNS:-5}
source=$(cd "$(dirname "$0")/.." && pwd)
cd "$source"
for preset in native mingw-x86_64; do
    cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" >/dev/null
done
native=$source/build/native
# The Windows programs by read size (KiB): the default build, then one build per other size.
default_read_kib=$(sed -n 's/^HALVRIN_READ_KIB:STRING=//p' "$source/build/mingw-x86_64/CMakeCache.txt")
declare -A windows=(["$default_read_kib"]=$source/build/mingw-x86_64)
read -r -a read_sizes <<<"${READ_SIZES-}"
for size in "${read_sizes[@]}"; do
    folder=$source/build/bench-dialog-read-$size
    cmake --preset mingw-x86_64 -B "$folder" "-DHALVRIN_READ_KIB=$size" >/dev/null &&
        cmake --build "$folder" --target halvrin halvrin_dialog_benchmark halvrin-convert >/dev/null
    windows[$size]=$folder
done
run=$source/testkit/wine/wine-run
state=$native/bench-wine
work=$(mktemp -d)
trap '"$run" "$state" --stop; rm -rf "$work"' EXIT

median() { sort -n | awk '{a[NR]=$1} END {printf "%.3f", a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# Whole-process wall time of a command, in seconds.
wall_seconds() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN {printf "%.3f\n", ns / 1e9}'
}

echo "| records | reads (KiB) | dialog, Start to message | halvrin-convert.exe, whole process | ratio |"
echo "|---|---|---|---|---|"
"$run" "$state" /bin/true  # the session started before anything is timed
for records in "${sizes[@]}"; do
    "$native/bench/halvrin-make-log" "$records" >"$work/tavu2.adi"
    for size in $(printf '%s\n' "${!windows[@]}" | sort -n); do
        build=${windows[$size]}
        dialog_s=$(for _ in $(seq "$runs"); do
            "$run" "$state" "$build/bench/halvrin_dialog_benchmark.exe" \
                --app="$build/app/halvrin.exe" --folder="$work"
        done | median)
        cmp -s "$work/Tavu_to_Logger.adi" <("$native/cli/halvrin-convert" --quiet "$work/tavu2.adi" -) ||
            { echo "the dialog's output differs from the converter's" >&2; exit 1; }
        converter_s=$(for _ in $(seq "$runs"); do
            wall_seconds "$run" "$state" "$build/cli/halvrin-convert.exe" --quiet \
                "$work/tavu2.adi" "$work/converter.adi"
        done | median)
        echo "| $records | $size | $dialog_s s | $converter_s s | $(ratio "$dialog_s" "$converter_s") |"
    done
done
