#!/usr/bin/env bash
# Draws the example board's two bulletins as a DOS screen shows them, into
# docs/images/: builds quenlark (unless given one), runs it on a scratch copy
# of examples/board, and renders both bulletins with ansilove.
#   bash docs/make_pictures.sh [PATH_TO_QUENLARK]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [[ $# -ge 1 ]]; then
  quenlark="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
fi
cd "$root"

if [[ $# -eq 0 ]]; then
  cmake -S . -B build >/dev/null
  cmake --build build -j --target quenlark >/dev/null
  quenlark="$root/build/quenlark"
fi
command -v ansilove >/dev/null || apt-get install -y ansilove

board="$(mktemp -d)"
trap 'rm -rf "$board"' EXIT
cp -r examples/board/. "$board/"
(cd "$board" && "$quenlark" >/dev/null)

mkdir -p docs/images
ansilove -q -o docs/images/ansi-bulletin.png "$board/out/DOORANSI.BBS"
ansilove -q -o docs/images/mono-bulletin.png "$board/out/DOORMONO.BBS"
echo "wrote docs/images/ansi-bulletin.png and docs/images/mono-bulletin.png"
