#!/usr/bin/env bash
# bench/run-benchmarks.sh [RECORDS]: halvrin-convert on a generated log (default 1,000,000
# records) against the limit, a program that copies the file in 1 MiB blocks, and against the
# same six-digit rewrite in mawk, perl, python and sed; all in one run, as medians of rounds in
# which the commands take turns, quoted as ratios to the limit. Then: replacing an existing
# output against cp doing the same, a control pair (one command measured twice, to show the
# machine's noise), the block copy syncing its output as the converter does (the fair limit for
# the cost of writing through to the disk), the read-size sweep, the scanner's portable path,
# both pinned to one processor, the threads and processes the converter starts, instructions per
# record (callgrind), and peak memory from 10k to 5M records. Wall and processor (user + system)
# time are both measured.
#   ROUNDS=21 SLOW_ROUNDS=3   rounds for the fast commands and for the script tools
#   READ_SIZES="256 1024 2048 4096"  other read sizes (KiB) built beside the default, 512
#   BASELINE="PATH..."        other halvrin-converts to measure beside this one
# Builds the converter as users get it (preset converter), its variants in build/bench-*, and
# the tools (preset native).
set -euo pipefail
records=${1:-1000000}
rounds=${ROUNDS:-21}
slow_rounds=${SLOW_ROUNDS:-3}
source=$(cd "$(dirname "$0")/.." && pwd)
cd "$source"
for preset in converter native; do
    cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" >/dev/null
done
default_read_kib=$(sed -n 's/^HALVRIN_READ_KIB:STRING=//p' "$source/build/converter/CMakeCache.txt")
convert=$source/build/converter/cli/halvrin-convert
# The converter as users get it with a cache variable changed.
variant() {  # folder name, cache settings
    local folder=$source/build/bench-$1
    shift
    cmake --preset converter -B "$folder" "${@/#/-D}" >/dev/null &&
        cmake --build "$folder" --target halvrin-convert >/dev/null
    echo "$folder/cli/halvrin-convert"
}
read -r -a read_sizes <<<"${READ_SIZES-256 1024 2048 4096}"
declare -A variants
for size in "${read_sizes[@]}"; do
    variants[read$size]=$(variant "read-$size" "HALVRIN_READ_KIB=$size")
done
variants[portable]=$(variant portable-scan HALVRIN_PORTABLE_SCAN=ON "HALVRIN_READ_KIB=$default_read_kib")
tools=$source/build/native/bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/log.adi

"$tools/halvrin-make-log" "$records" >"$log"
cat "$log" >/dev/null  # into the page cache, for every command alike

# The same rewrite in each tool: the six-digit TIME_ON of a line that begins with the marker
# takes its six-digit TIME_OFF (what every record of the generated log needs, nothing more).
# mawk 1.3.4's regular expressions slow down as the file goes on (minutes for 100,000 lines),
# so its rewrite finds the tags with index() instead.
mawk_rewrite='/^<STATION_CALLSIGN/ { off = index($0, "<TIME_OFF:6>"); on = index($0, "<TIME_ON:6>")
    if (off && on) $0 = substr($0, 1, on + 10) substr($0, off + 12, 6) substr($0, on + 17) } { print }'
perl_rewrite='s/^(<STATION_CALLSIGN.*?<TIME_ON:6>)\d{6}(.*?<TIME_OFF:6>(\d{6}))/$1$3$2/'
python_rewrite='
import re, sys
pattern = re.compile(rb"^(<STATION_CALLSIGN.*?<TIME_ON:6>)\d{6}(.*?<TIME_OFF:6>(\d{6}))")
out = sys.stdout.buffer
for line in sys.stdin.buffer:
    out.write(pattern.sub(rb"\1\3\2", line, count=1))'
sed_rewrite='s/^(<STATION_CALLSIGN.*<TIME_ON:6>)[0-9]{6}(.*<TIME_OFF:6>([0-9]{6}))/\1\3\2/'

# Each command, by name: "file" writes a new file, "null" writes to /dev/null.
run() {
    local name=$1 out=$2
    case $name in
        copy) "$tools/halvrin-block-copy" "$log" "$out" ;;
        lines) "$tools/halvrin-block-copy" --lines "$log" "$out" ;;
        copy-sync) "$tools/halvrin-block-copy" --sync "$log" "$out" ;;
        convert | control) "$convert" --quiet "$log" "$out" ;;
        # Synced as the converter's output is, so the pair differs only in the conversion.
        pinned-copy) taskset -c 0 "$tools/halvrin-block-copy" --sync "$log" "$out" ;;
        pinned-convert) taskset -c 0 "$convert" --quiet "$log" "$out" ;;
        read* | portable) "${variants[$name]}" --quiet "$log" "$out" ;;
        baseline*) "${baselines[${name#baseline}]}" --quiet "$log" "$out" ;;
        mawk) mawk "$mawk_rewrite" "$log" >"$out" ;;
        perl) perl -pe "$perl_rewrite" "$log" >"$out" ;;
        python) /usr/bin/python3 -c "$python_rewrite" <"$log" >"$out" ;;
        sed) sed -E "$sed_rewrite" "$log" >"$out" ;;
        cp) cp "$log" "$out" ;;
    esac
}

# The script tools must do exactly the rewrite the converter does on this log.
"$convert" --quiet "$log" "$work/expected.adi"
for tool in mawk perl python sed; do
    run $tool "$work/$tool.adi"
    cmp -s "$work/expected.adi" "$work/$tool.adi" || { echo "$tool rewrites differently" >&2; exit 1; }
done

# Wall time and processor time (user + system), in milliseconds, for each name and column.
declare -A times cpu
TIMEFORMAT='%3R %3U %3S'
time_once() {  # name, column (file|null|replace), output
    local wall user system
    [ "$2" != file ] || rm -f "$3"
    { time run "$1" "$3"; } 2>"$work/time"
    read -r wall user system <"$work/time"
    times[$1.$2]+="$(awk -v s="$wall" 'BEGIN {printf "%.0f", s * 1000}') "
    cpu[$1.$2]+="$(awk -v u="$user" -v s="$system" 'BEGIN {printf "%.0f", (u + s) * 1000}') "
}

fast=(copy lines copy-sync convert control pinned-copy pinned-convert portable)
for size in "${read_sizes[@]}"; do fast+=("read$size"); done
read -r -a baselines <<<"${BASELINE:-}"
for index in "${!baselines[@]}"; do fast+=("baseline$index"); done
for _ in $(seq "$rounds"); do
    for name in "${fast[@]}"; do
        time_once "$name" file "$work/out.$name"
        time_once "$name" null /dev/null
    done
    # Replacing what the last round wrote, as a user converting again does.
    time_once convert replace "$work/out.convert"
    time_once cp replace "$work/out.cp"
done
for _ in $(seq "$slow_rounds"); do
    for name in mawk perl python sed; do
        time_once "$name" file "$work/out.$name"
        time_once "$name" null /dev/null
    done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
seconds() { awk -v ms="$1" 'BEGIN {printf "%.3f", ms / 1e3}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }
declare -A medians cpu_medians
for key in "${!times[@]}"; do
    medians[$key]=$(median <<<"${times[$key]}")
    cpu_medians[$key]=$(median <<<"${cpu[$key]}")
done

bytes=$(stat -c %s "$log")
echo "log: $records records, $bytes bytes, in the page cache; medians of $rounds rounds" \
    "($slow_rounds for the script tools), commands taking turns within each round"
echo
echo "| command | writing a new file | processor time, new file | to /dev/null |"
echo "|---|---|---|---|"
row() {  # label, name, the limit's name
    local limit=${3:-copy}
    echo "| $1 | $(ratio "${medians[$2.file]}" "${medians[$limit.file]}") ($(seconds "${medians[$2.file]}") s)" \
        "| $(ratio "${cpu_medians[$2.file]}" "${cpu_medians[$limit.file]}") ($(seconds "${cpu_medians[$2.file]}") s)" \
        "| $(ratio "${medians[$2.null]}" "${medians[$limit.null]}") ($(seconds "${medians[$2.null]}") s) |"
}
row "block copy, 1 MiB blocks (the limit)" copy
row "block copy and a memchr pass for line ends" lines
row "block copy, written through to the disk (fdatasync) before it is closed" copy-sync
row "halvrin-convert (reads of $default_read_kib KiB)" convert
row "halvrin-convert again (control: the same command)" control
row "halvrin-convert, against the block copy that syncs" convert copy-sync
for size in "${read_sizes[@]}"; do row "halvrin-convert, reads of $size KiB" "read$size"; done
row "halvrin-convert, the scanner's portable path (no SSE2)" portable
row "pinned to processor 0: block copy, synced" pinned-copy pinned-copy
row "pinned to processor 0: halvrin-convert" pinned-convert pinned-copy
for index in "${!baselines[@]}"; do row "baseline: ${baselines[$index]}" "baseline$index"; done
for tool in mawk perl python sed; do
    row "$tool, the six-digit rewrite" $tool
done
echo
echo "replacing an existing output: halvrin-convert $(seconds "${medians[convert.replace]}") s," \
    "cp $(seconds "${medians[cp.replace]}") s:" \
    "$(ratio "${medians[convert.replace]}" "${medians[cp.replace]}")x"

if command -v strace >/dev/null; then
    strace -f -qq -e trace=clone,clone3,fork,vfork -o "$work/started" \
        "$convert" --quiet "$log" "$work/out.traced"
    echo "threads and processes halvrin-convert started: $(grep -c . "$work/started" || true)"
fi

if command -v valgrind >/dev/null; then
    "$tools/halvrin-make-log" 100000 >"$work/small.adi"
    instructions=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$convert" --quiet \
        "$work/small.adi" /dev/null 2>&1 | sed -n 's/.*refs: *//p' | tr -d ,)
    echo "instructions per record (callgrind, 100,000 records, start-up included):" \
        "$((instructions / 100000))"
    for baseline in "${baselines[@]}"; do
        instructions=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$baseline" --quiet \
            "$work/small.adi" /dev/null 2>&1 | sed -n 's/.*refs: *//p' | tr -d ,)
        echo "  baseline $baseline: $((instructions / 100000))"
    done
fi

echo "peak memory (largest resident set), by log size:"
for count in 10000 100000 1000000 5000000; do
    "$tools/halvrin-make-log" "$count" >"$work/sized.adi"
    kib=$(/usr/bin/time -f %M "$convert" --quiet "$work/sized.adi" /dev/null 2>&1 >/dev/null)
    echo "  $count records ($(stat -c %s "$work/sized.adi") bytes): $kib KiB"
done
