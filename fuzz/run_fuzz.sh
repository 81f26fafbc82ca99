#!/usr/bin/env bash
# Builds the fuzz target with clang straight from the sources and runs it for
# a bounded time on a copy of the seed corpus. Exits non-zero on any finding.
#
#   fuzz/run_fuzz.sh [SECONDS]      (default 60; FUZZ_BUILD_DIR to keep the build)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
seconds="${1:-${FUZZ_SECONDS:-60}}"
work="$(mktemp -d)"
findings_keep="${FUZZ_FINDINGS_DIR:-}"
trap 'rm -rf "$work"' EXIT
build="${FUZZ_BUILD_DIR:-$work/build}"
mkdir -p "$build"

cxx="${CXX_FUZZ:-clang++}"
if ! command -v "$cxx" >/dev/null; then
  echo "run_fuzz: $cxx not found (apt-get install -y clang libclang-rt-14-dev)" >&2
  exit 2
fi

case "$(uname -m)" in
  x86_64 | amd64) kernel=(src/analysis/line_batch_kernel_x86.cc src/analysis/line_batch_kernel_avx512.cc
    src/analysis/line_batch_kernel_avx2.cc
    src/analysis/line_batch_kernel_ssse3.cc) ;;
  aarch64 | arm64) kernel=(src/analysis/line_batch_kernel_neon.cc) ;;
  *) kernel=(src/analysis/line_batch_kernel_none.cc) ;;
esac

# The library sources the reader, loaders, scan and writers need; no
# platform file but the memory byte source and the message texts.
sources=(
  src/analysis/caller_log_scan.cc
  src/analysis/chunk_source.cc
  src/analysis/door_matcher.cc
  src/analysis/lf_line_ends.cc
  src/analysis/line_batch_matcher.cc
  src/analysis/line_scan.cc
  src/analysis/long_text_matcher.cc
  src/analysis/parallel_scan.cc
  "${kernel[@]}"
  src/bulletin/ansi_bulletin.cc
  src/bulletin/mono_bulletin.cc
  src/bulletin/usage_text.cc
  src/config/configuration.cc
  src/config/door_table.cc
  src/text/text_reader.cc
  src/text/memory_byte_source.cc
  src/platform/debug_setting.cc
  src/platform/file_messages.cc
  fuzz/quenlark_fuzz.cc
)

# The version header CMake makes, made here from the same project version.
version="$(sed -n 's/^project(quenlark VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
mkdir -p "$build/generated"
sed -e "s/@PROJECT_VERSION@/$version/" -e "s/@PROJECT_VERSION_MAJOR@/${version%%.*}/" \
  -e "s/@PROJECT_VERSION_MINOR@/$(echo "$version" | cut -d. -f2)/" \
  "$root/src/build_version.h.in" >"$build/generated/build_version.h"

echo "run_fuzz: building with $cxx"
(cd "$root" && "$cxx" -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  ${FUZZ_EXTRA_FLAGS:-} -Isrc -I"$build/generated" "${sources[@]}" -o "$build/quenlark_fuzz")

cp -r "$here/corpus" "$work/corpus"
mkdir -p "$work/findings"
echo "run_fuzz: fuzzing for ${seconds}s"
status=0
"$build/quenlark_fuzz" "$work/corpus" \
  -max_total_time="$seconds" -max_len=40000 -timeout=20 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/findings/" 2>"$work/fuzz.log" || status=$?
tail -n 25 "$work/fuzz.log"
if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/findings")" ]; then
  echo "run_fuzz: FINDING (exit $status); inputs:" >&2
  if [ -n "$findings_keep" ]; then mkdir -p "$findings_keep" && cp "$work/findings"/* "$findings_keep"/ 2>/dev/null || true; fi
  for f in "$work/findings"/*; do
    [ -e "$f" ] || continue
    echo "--- $(basename "$f")" >&2
    od -An -c "$f" | head -n 12 >&2
  done
  exit 1
fi
echo "run_fuzz: no finding in ${seconds}s"
