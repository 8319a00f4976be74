#!/usr/bin/env bash
# testkit/wine/wine32-root.sh: runs 32-bit Windows programs with Debian's 32-bit Wine kept in a
# separate i386 Debian root, so the host never needs `dpkg --add-architecture i386` (that would
# make the host's `wine` wrapper pick a 32-bit loader and break the wine64 runs).
#
#   wine32-root.sh ROOT ensure
#   wine32-root.sh ROOT run [--bind DIR]... -- CMD [ARGS...]
set -euo pipefail

SUITE=bookworm
# wine32 plus the few of its Recommends that change how dialogs look
# (Wine's own fonts, X extensions), to match the host's wine64; no GL,
# sound or printing.
PACKAGES=(wine wine32 fonts-wine libxrender1 libxrandr2 libxi6 libxcursor1
          libxinerama1 libxcomposite1 libxfixes3 libxxf86vm1 locales)
# The locales the tests run Windows programs in: Wine takes the ANSI code page from them
# (1252 and 1251), and reads the command line in their UTF-8.
LOCALES=(en_US ru_RU)
# Variables a Wine session needs (LANG and LC_ALL choose the ANSI code page); everything else
# is dropped at the chroot.
PASS_VARS=(WINEPREFIX WINEDEBUG DISPLAY WINEDLLOVERRIDES HOME LANG LC_ALL)

die() { echo "wine32-root: $*" >&2; exit 1; }
usage() { die "usage: $0 ROOT ensure | ROOT run [--bind DIR]... -- CMD [ARGS...]"; }

[ $# -ge 2 ] || usage
ROOT=$(realpath -m -- "$1"); ACTION=$2; shift 2
SELF=$(realpath -- "$0")
[ "$ROOT" != / ] || die "ROOT cannot be /"
MARKER=$ROOT/.wine32-root-complete
LOCK=$ROOT.lock
LOG=$ROOT.log   # beside ROOT, in its parent folder

# Use the same Debian mirror as the host (the one reachable here), unless
# WINE32_MIRROR names one.
mirror() {
  local m=${WINE32_MIRROR:-}
  [ -n "$m" ] && { echo "$m"; return; }
  m=$(grep -rhoE '(URIs:|^deb) +https?://[^ ]+/debian/?( |$)' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null \
      | head -n1 | awk '{print $2}') || true
  echo "${m:-http://deb.debian.org/debian}"
}

# Before deleting a half-made root: nothing may be mounted in it, and it
# must look like a debootstrap target (not some other folder given by mistake).
check_deletable() {
  if findmnt -rn -o TARGET | awk -v r="$ROOT" '$0 == r || index($0, r "/") == 1 { f = 1 } END { exit !f }'; then
    die "something is mounted under $ROOT; unmount it first"
  fi
  if [ -n "$(ls -A "$ROOT" 2>/dev/null)" ] &&
     [ ! -e "$ROOT/debootstrap" ] && [ ! -e "$ROOT/etc/debian_version" ]; then
    die "$ROOT exists and is not a Debian root; not deleting it"
  fi
}

# Runs in a private mount namespace (see `ensure`), so the /proc, /sys and
# /dev mounts vanish with it even when the setup is interrupted.
build() {
  local m; m=$(mirror)
  check_deletable
  rm -rf "$ROOT"   # a half-made root is redone from scratch
  debootstrap --arch=i386 --variant=minbase "$SUITE" "$ROOT" "$m"
  cat >"$ROOT/etc/apt/sources.list" <<EOF
deb $m $SUITE main
deb $m $SUITE-updates main
deb ${m%/debian*}/debian-security $SUITE-security main
EOF
  mount --rbind /proc "$ROOT/proc"
  mount --rbind /sys "$ROOT/sys"
  mount --rbind /dev "$ROOT/dev"
  chroot "$ROOT" apt-get update
  DEBIAN_FRONTEND=noninteractive chroot "$ROOT" \
    apt-get install -y --no-install-recommends "${PACKAGES[@]}"
  chroot "$ROOT" apt-get clean   # drops ~130 MB of downloaded .debs
  local locale
  for locale in "${LOCALES[@]}"; do
    chroot "$ROOT" localedef -i "$locale" -f UTF-8 "$locale.UTF-8"
  done
  # Only now is the root known to be usable; the marker names what it was made with, so a
  # root made from another list is made again.
  recipe >"$MARKER"
}

recipe() {
  echo "${PACKAGES[*]} / ${LOCALES[*]}"
}

complete() {
  [ -e "$MARKER" ] && [ "$(cat "$MARKER")" = "$(recipe)" ]
}

ensure() {
  complete && return 0
  mkdir -p "$(dirname "$ROOT")" 2>/dev/null || die "cannot create $(dirname "$ROOT")"
  exec 9>"$LOCK"
  flock 9                        # a parallel caller waits for our build
  complete && return 0           # ... and then finds it done
  echo "=== $(date -Is) building $ROOT" >>"$LOG"
  # The build keeps fd 9, so the lock lasts as long as any part of it runs.
  unshare --mount --propagation private -- bash "$SELF" "$ROOT" __build >>"$LOG" 2>&1 \
    || die "setup of $ROOT failed ($(tail -n1 "$LOG")); see $LOG"
}

run() {
  complete || die "$ROOT is not set up; run: $0 $ROOT ensure"
  local binds=(/tmp)
  while [ $# -gt 0 ]; do
    case $1 in
      --bind) [ $# -ge 2 ] || usage; [ -d "$2" ] || die "no such folder: $2"
              binds+=("$(realpath -- "$2")"); shift 2 ;;
      --) shift; break ;;
      *) usage ;;
    esac
  done
  [ $# -ge 1 ] || usage
  # The cwd must exist inside too, i.e. lie under a bound folder.
  local ok= b cwd; cwd=$(pwd -P)
  for b in "${binds[@]}"; do
    case $cwd/ in "${b%/}"/*) ok=1 ;; esac
  done
  [ -n "$ok" ] || die "current folder $cwd is not under /tmp or a --bind folder"
  # No --fork: unshare execs, so CMD's exit status is ours.
  exec unshare --mount --propagation private -- \
    bash "$SELF" "$ROOT" __inner "${binds[@]}" -- "$@"
}

# Inside the new mount namespace: bind, then chroot with a clean environment.
inner() {
  local b binds=()
  while [ "$1" != -- ]; do binds+=("$1"); shift; done; shift
  # Same paths inside as outside: wineserver opens files for all clients,
  # whichever namespace it was started in.
  for b in "${binds[@]}"; do
    mkdir -p "$ROOT$b"
    mount --rbind "$b" "$ROOT$b"
  done
  mount --rbind /proc "$ROOT/proc"
  mount --rbind /sys "$ROOT/sys"
  mount --rbind /dev "$ROOT/dev"
  # Close the caller's other fds (pipes, locks): wineserver and Wine's
  # helper processes inherit them and may outlive CMD. 255 is bash's own.
  local f fd
  for f in /proc/$$/fd/*; do
    fd=${f##*/}
    [ "$fd" -gt 2 ] && [ "$fd" -ne 255 ] && eval "exec $fd>&-"
  done
  local env=(PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin) v
  for v in "${PASS_VARS[@]}"; do
    [ -n "${!v+x}" ] && env+=("$v=${!v}")
  done
  exec chroot "$ROOT" /usr/bin/env -i "${env[@]}" \
    /bin/sh -c 'cd "$0" && exec "$@"' "$(pwd -P)" "$@"
}

case $ACTION in
  ensure)  [ $# -eq 0 ] || usage; ensure ;;
  run)     run "$@" ;;
  __build) build ;;
  __inner) inner "$@" ;;
  *)       usage ;;
esac
