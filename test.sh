#!/usr/bin/env bash
# Installs what is missing, then builds every preset (Linux; Windows 32- and 64-bit; the
# sanitizer and fuzzer builds) and runs every test: the "all" workflow of CMakePresets.json. Then
# the "release" workflow: the release built and tested, packaged, and the packages checked
# (build/release/packages: the Windows zip and the Debian package).
# HALVRIN_FUZZ_SECONDS=N fuzzes each target N seconds on top of replaying the committed corpus.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh all
cmake --workflow --preset all
cmake --workflow --preset release
