#!/usr/bin/env bash
# scripts/screenshots.sh: photographs the real 32-bit release of halvrin.exe under the 32-bit
# Wine, for the README and the user guide. Writes into docs/images/:
#   main-dialog.png         the main dialog as it opens, frame and all
#   about-box.png           the About box, opened with the system menu's command
#   completed.png           the message after Start has converted a small log, over the dialog
#   main-dialog-144dpi.png  the main dialog on a screen scaled to 150 % (144 dpi)
#   main-dialog-192dpi.png  and to 200 % (192 dpi)
# Each picture keeps a little of the desktop around the windows, so the frame's pale edge shows.
#
# Needs what the Windows builds need (MinGW-w64, CMake, Ninja), what testkit/wine/wine-run needs
# (Xvfb; root and debootstrap for the i386 root with the 32-bit Wine), and ImageMagick. Builds
# what it photographs and photographs with: the release (preset mingw-i686), the driver
# halvrin-screenshots of testkit/ScreenshotDriver.cpp (preset mingw-i686-tests), and the i386
# root build/wine32-root (about a minute, the first time only).
#
# Run from anywhere, as root:  scripts/screenshots.sh
# The Wine sessions live in build/screenshots-wine and build/screenshots-wine-{144,192}dpi; they
# are made on first use and stopped when the script ends.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cd "$source_dir"

run=$source_dir/testkit/wine/wine-run
app=$source_dir/build/mingw-i686/app/halvrin.exe
driver=$source_dir/build/mingw-i686-tests/testkit/halvrin-screenshots.exe
images=$source_dir/docs/images
session=$source_dir/build/screenshots-wine
scales=(144 192)

stop_sessions() {
    "$run" --32 "$session" --stop
    for dpi in "${scales[@]}"; do
        "$run" --32 "$session-${dpi}dpi" --stop
    done
}
trap stop_sessions EXIT

configure_once() {
    [ -f "build/$1/CMakeCache.txt" ] || cmake --preset "$1"
}

build_everything_needed() {
    configure_once mingw-i686
    cmake --build --preset mingw-i686
    configure_once mingw-i686-tests
    cmake --build --preset mingw-i686-tests --target halvrin-screenshots
    testkit/wine/wine32-root.sh build/wine32-root ensure
}

# A folder for the program to work in: two records of a log, as a day's Tavu log begins.
make_folder_with_log() {
    rm -rf "$1"
    mkdir -p "$1"
    printf '%s\r\n' \
        '<STATION_CALLSIGN:5>OH1AA <CALL:5>UA3AB <QSO_DATE:8>20240601 <TIME_ON:6>120000 <TIME_OFF:6>121500 <EOR>' \
        '<STATION_CALLSIGN:5>OH1AA <CALL:5>RA9XY <QSO_DATE:8>20240601 <TIME_ON:6>123000 <TIME_OFF:6>124200 <EOR>' \
        >"$1/tavu2.adi"
}

# photograph [--dpi=N] SESSION SCENE...: the driver's BMPs land in SESSION/shots.
photograph() {
    local dpi_option=()
    if [[ $1 == --dpi=* ]]; then
        dpi_option=("$1")
        shift
    fi
    local where=$1
    shift
    make_folder_with_log "$where/work"
    rm -rf "$where/shots"
    mkdir -p "$where/shots"
    # The program's users read Russian: Wine takes their Windows' code page from the locale.
    LC_ALL=ru_RU.UTF-8 "$run" --32 "${dpi_option[@]}" "$where" "$driver" --app="$app" \
        --folder="$where/work" --out="$where/shots" "$@"
}

# to_png BMP NAME: no dates in the file, so pictures that did not change stay byte for byte.
to_png() {
    mkdir -p "$images"
    /usr/bin/convert "$1" -strip -define png:exclude-chunks=date,time "$images/$2.png"
    echo "wrote docs/images/$2.png ($(/usr/bin/identify -format '%wx%h' "$images/$2.png"))"
}

build_everything_needed
photograph "$session" main-dialog about-box completed
for scene in main-dialog about-box completed; do
    to_png "$session/shots/$scene.bmp" "$scene"
done
for dpi in "${scales[@]}"; do
    photograph --dpi="$dpi" "$session-${dpi}dpi" main-dialog
    to_png "$session-${dpi}dpi/shots/main-dialog.bmp" "main-dialog-${dpi}dpi"
done
