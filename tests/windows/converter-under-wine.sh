#!/usr/bin/env bash
# tests/windows/converter-under-wine.sh WINDOWS_CONVERTER LOG
# Run by testkit/wine/wine-run: halvrin-convert.exe driven from a Unix shell, as only a shell
# can: stopped by Ctrl-C part-way (Wine passes SIGINT on as Ctrl-C), given standard handles
# that lead to its own input, asked for help the Windows way, and given file names outside the
# ANSI code page, under the Western (1252) and the Cyrillic (1251) code pages. Each row checks
# the exit status, the message, the input's bytes, a previous output's bytes, and that no
# temporary file is left.
set -uo pipefail
converter=$(realpath "$1") log=$(realpath "$2")
[ -f "$converter" ] || { echo "$converter is not built"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
printf 'the previous good output\r\n' >"$work/previous"

fail() {
    echo "FAIL $row: $*"
    failures=$((failures + 1))
}

# A fresh folder per row: the log as tavu2.adi and a previous output beside it.
begin() {
    row=$1
    rm -rf "$work/row" && mkdir "$work/row" && cd "$work/row" || exit 1
    cp "$log" tavu2.adi
    cp "$work/previous" Tavu_to_Logger.adi
}

expect_status() { [ "$1" = "$2" ] || fail "exit status $1, expected $2"; }
expect_error() { grep -qF -- "$1" err.txt || fail "message '$(cat err.txt)', expected '$1'"; }
expect_same() { cmp -s "$1" "$2" || fail "$1 differs from $2: $(cmp "$1" "$2" 2>&1; ls -l)"; }
expect_no_temporary_file() {
    ! ls ./*.halvrin-*.tmp >/dev/null 2>&1 || fail "a temporary file was left: $(ls ./*.tmp)"
}
expect_previous_output() {
    cmp -s "${1:-Tavu_to_Logger.adi}" "$work/previous" || fail "the previous output changed"
}

row="stopped by Ctrl-C part-way"
begin "$row"
mkfifo feed.adi
"$HALVRIN_WINE_RUN" "$converter" feed.adi Tavu_to_Logger.adi 2>err.txt &
pid=$!
exec 7>feed.adi
head -c 1000000 tavu2.adi >&7
for _ in $(seq 500); do
    ls ./*.halvrin-*.tmp >/dev/null 2>&1 && break
    sleep 0.02
done
kill -INT $pid
wait $pid
status=$?
exec 7>&-
[ $status -ne 0 ] || fail "exit status 0 after Ctrl-C"
expect_error "halvrin-convert: stopped by Ctrl-C; 'Tavu_to_Logger.adi' is left as it was"
expect_previous_output
expect_no_temporary_file

# Wine's log of the calls the converter makes (+relay): the temporary file's handle is flushed
# to the disk before the file is moved over the output, so no power cut can leave the output's
# name on bytes that never reached the disk.
row="written through before it takes its name"
begin "$row"
HALVRIN_WINEDEBUG=+relay "$HALVRIN_WINE_RUN" "$converter" --quiet tavu2.adi Tavu_to_Logger.adi \
    2>relay.txt
expect_status $? 0
order=$(awk '
    /Call KERNEL32\.CreateFileW\(.*halvrin-.*\.tmp/ { creating = 1; next }
    creating && /Ret  KERNEL32\.CreateFileW\(/ {
        sub(/.*retval=/, ""); split($0, words, " "); handle = words[1]; creating = 0; next
    }
    handle != "" && /Call KERNEL32\.FlushFileBuffers\(/ && index($0, "(" handle ")") { print "flushed" }
    handle != "" && /Call KERNEL32\.CloseHandle\(/ && index($0, "(" handle ")") { print "closed" }
    /Call KERNEL32\.MoveFileExW\(.*halvrin-.*\.tmp/ { print "moved" }
' relay.txt | uniq | tr '\n' ' ')
[ "$order" = "flushed closed moved " ] ||
    fail "calls on the temporary file: '$order', expected 'flushed closed moved '"
cmp -s Tavu_to_Logger.adi "$work/previous" && fail "the output was not replaced"
expect_no_temporary_file

# The session's wineserver: it makes every file call of the session's programs, MoveFileExW's
# rename among them.
session_wineserver() {
    local pid
    for pid in $(pgrep wineserver); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
            { echo "$pid"; return; }
    done
}

# Ctrl-C while the temporary file is being moved over the output: the rename is paused on its
# way back in the wineserver (strace's delay_exit), and the stop arrives once the output has its
# new bytes. The converter must say it was written in full, never that it was left as it was, and
# its message, when it has one, must be whole.
row="stopped by Ctrl-C while the output takes its name"
begin "$row"
"$HALVRIN_WINE_RUN" "$converter" --quiet tavu2.adi expected.adi
server=$(session_wineserver)
if [ -z "$server" ] || ! command -v strace >/dev/null; then
    fail "no wineserver of this session to trace, or no strace"
else
    strace -o /dev/null -p "$server" -e trace=rename,renameat,renameat2 \
        -e inject=rename,renameat,renameat2:delay_exit=2000000 2>attach.txt &
    tracer=$!
    for _ in $(seq 500); do
        grep -q attached attach.txt && break
        sleep 0.02
    done
    "$HALVRIN_WINE_RUN" "$converter" --quiet tavu2.adi Tavu_to_Logger.adi 2>err.txt &
    pid=$!
    for _ in $(seq 500); do
        cmp -s Tavu_to_Logger.adi "$work/previous" || break
        sleep 0.02
    done
    kill -INT $pid
    wait $pid
    status=$?
    kill $tracer 2>/dev/null
    wait $tracer 2>/dev/null
    # Wine hands Ctrl-C to a thread it makes through the same paused wineserver, so the run may
    # end of itself first: then with 0 and not a word of a stop. Never "left as it was", and
    # never a stop's message with a status that says the run went well.
    if [ $status -eq 0 ]; then
        [ ! -s err.txt ] || fail "exit status 0 with the message '$(cat err.txt)'"
    else
        expect_error "halvrin-convert: stopped by Ctrl-C; 'Tavu_to_Logger.adi' was already written in full"
    fi
    expect_same Tavu_to_Logger.adi expected.adi
    expect_no_temporary_file
fi

row="standard input leads to the output"
begin "$row"
cp tavu2.adi input-before
"$HALVRIN_WINE_RUN" "$converter" - tavu2.adi <tavu2.adi 2>err.txt
expect_status $? 2
expect_error "will not write 'tavu2.adi': it may be the input standard input"
expect_same tavu2.adi input-before
expect_no_temporary_file

row="standard output appends to the input"
begin "$row"
cp tavu2.adi input-before
"$HALVRIN_WINE_RUN" "$converter" tavu2.adi - >>tavu2.adi 2>err.txt
expect_status $? 2
expect_error "will not write standard output: it may be the input 'tavu2.adi'"
expect_same tavu2.adi input-before

row="/? asks for the help, as Windows programs are asked"
begin "$row"
"$HALVRIN_WINE_RUN" "$converter" '/?' >out.txt 2>err.txt
expect_status $? 0
first_line=$(head -n 1 out.txt | tr -d '\r')
[ "$first_line" = "Usage: halvrin-convert [OPTION]... [INPUT [OUTPUT]]" ] ||
    fail "it answered '$first_line' $(cat err.txt)"
expect_previous_output

# Wine gives a program run from a Unix terminal a console of its own; the terminal stays open,
# so there is nothing to wait for.
row="on a Unix terminal it never asks for Enter"
begin "$row"
timeout 60 script -qec "$(printf '%q ' "$HALVRIN_WINE_RUN" "$converter")" /dev/null \
    </dev/null >screen.txt 2>&1
expect_status $? 0
grep -q 'record' screen.txt || fail "no summary on the terminal: $(cat screen.txt)"
! grep -q 'Press Enter' screen.txt || fail "it asked for Enter"

# Names as typed, whatever the ANSI code page: each is read and written, and a look-alike name
# that the code page's best-fit mapping would pick instead is left alone.
for locale in en_US.UTF-8 ru_RU.UTF-8; do
    for name in журнал.adi ημερολόγιο.adi ログ.adi résumé.adi Łódź.adi; do
        row="$name under $locale"
        begin "$row"
        "$HALVRIN_WINE_RUN" "$converter" --quiet tavu2.adi expected.adi 2>err.txt
        expect_status $? 0
        lookalike=$(sed 's/é/e/g; s/Ł/L/; s/ź/z/' <<<"$name")
        [ "$lookalike" = "$name" ] || cp "$work/previous" "$lookalike"
        LC_ALL=$locale "$HALVRIN_WINE_RUN" "$converter" --quiet tavu2.adi "$name" 2>>err.txt
        expect_status $? 0
        expect_same "$name" expected.adi
        [ "$lookalike" = "$name" ] || expect_previous_output "$lookalike"
        mv "$name" "in-$name"
        LC_ALL=$locale "$HALVRIN_WINE_RUN" "$converter" --quiet "in-$name" out.adi 2>>err.txt
        expect_status $? 0
        expect_same out.adi expected.adi
        expect_no_temporary_file
    done
    row="a message naming a missing file under $locale"
    begin "$row"
    LC_ALL=$locale "$HALVRIN_WINE_RUN" "$converter" нет.adi 2>err.txt
    expect_status $? 1
    expect_error "halvrin-convert: cannot open 'нет.adi': "
done

[ $failures -eq 0 ] && echo "all rows as expected"
exit $((failures > 0))
