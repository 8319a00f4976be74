#!/usr/bin/env bash
# tests/windows/windows-versions.sh WINE_RUN SESSION_ROOT CONVERTER REVIEWED_DIR LOG_OR_FOLDER...
# The 32-bit converter the same on every Windows it is for: under 32-bit Wine reporting Windows
# XP, 7 and 10 (a session of each, SESSION_ROOT/wine-VERSION, started through WINE_RUN), it
# converts every log given (a folder stands for its .adi and .adif files) in the current folder
# as a double-click would, and writes the same bytes with the same message and exit status under
# each; a log with a reviewed copy in REVIEWED_DIR must come out as that copy. Each session must
# report its version. Prints what each version reported and, for each log, what all gave.
set -uo pipefail
wine_run=$1 session_root=$2 converter=$3 reviewed=$4
shift 4
skipped=77
[ -f "$converter" ] || { echo "$converter is not built"; exit $skipped; }
# Wine's name for each version, and the version number Windows reports for it.
versions=(winxp:5.1.2600 win7:6.1.7601 win10:10.0.)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

logs=()
for given in "$@"; do
    if [ -d "$given" ]; then
        logs+=("$given"/*.adi "$given"/*.adif)
    elif [ -f "$given" ]; then
        logs+=("$given")
    fi
done

for entry in "${versions[@]}"; do
    version=${entry%%:*} number=${entry#*:}
    run=("$wine_run" --32 "--windows=$version" "$session_root/wine-$version")
    reported=$(cd "$work" && "${run[@]}" cmd.exe /c ver | tr -d '\r' | grep -v '^$')
    echo "$version: $reported"
    [[ "$reported" == *" $number"* ]] || fail "$version: Wine reports '$reported', not $number"
    for log in "${logs[@]}"; do
        [ -f "$log" ] || continue
        folder=$work/$version/$(basename "$log")
        mkdir -p "$folder"
        cp "$log" "$folder/tavu2.adi"
        (cd "$folder" && "${run[@]}" "$converter" 2>message.txt)
        echo "exit status $?" >>"$folder/message.txt"
    done
done

first=${versions[0]%%:*}
for log in "${logs[@]}"; do
    [ -f "$log" ] || continue
    name=$(basename "$log")
    output=$work/$first/$name/Tavu_to_Logger.adi
    message=$work/$first/$name/message.txt
    [ -f "$output" ] || { fail "$name: no output under $first: $(cat "$message")"; continue; }
    for entry in "${versions[@]:1}"; do
        version=${entry%%:*}
        cmp -s "$output" "$work/$version/$name/Tavu_to_Logger.adi" ||
            fail "$name: the output under $version differs from $first's"
        cmp -s "$message" "$work/$version/$name/message.txt" ||
            fail "$name: under $version '$(cat "$work/$version/$name/message.txt")'," \
                "under $first '$(cat "$message")'"
    done
    if [ -f "$reviewed/$name" ]; then
        cmp -s "$output" "$reviewed/$name" || fail "$name: the output is not the reviewed copy"
    fi
    # The output's sum, the exit status and the summary line (a warning before it is compared
    # too, but not shown).
    echo "$name: sha256 $(sha256sum <"$output" | cut -c1-16)," \
        "$(tail -n 1 "$message"), $(tail -n 2 "$message" | head -n 1 | tr -d '\r')"
done
[ "$failures" -eq 0 ] && echo "the same bytes and messages under ${versions[*]%%:*}"
exit $((failures > 0))
