#!/usr/bin/env bash
# The performance figures: Quenlark on synthetic caller logs against `wc -l`,
# `dd` and `grep -F` and Hyperscan's literal matcher on the same logs, the
# parallel scan on 2 processors and against one thread (on the 1 GiB log, and
# just below and above its 6 MiB threshold), a board's own
# small logs (1 and 16 MiB) against the same board's empty log and `wc -l`,
# the SSSE3 kernel against the AVX2 one, the LF-only log against the CR LF
# one, redirected and terminal output, peak memory (a log of a new date on
# every line too), the threads of a run, a
# board of the longest door texts, and two hostile boards (door texts that
# keep matching a log of "a"). Commands compared
# are timed side by side, alternating. Prints one table: Quenlark's time, the
# reference, ratio and target.
#
# Environment (all optional):
#   QUENLARK_BENCH_DIR         where the logs, boards and build go (outside the
#                              repository; default: a quenlark-bench.* folder in
#                              the temporary directory, reused when present)
#   QUENLARK_BENCH_RUNS        timed runs per figure, the median is shown (5)
#   QUENLARK_BENCH_SIZE        the main log (1G); suffixes K, M, G are powers of 1024
#   QUENLARK_BENCH_SMALL_SIZE  the small log, for memory and the tmux pane (100M)
#   QUENLARK_BENCH_LARGE_SIZE  the large log, for memory (4G)
#   QUENLARK_BENCH_SEED        the generator's seed (1994)
#   QUENLARK_BENCH_BUILD       the Release build folder (default: in the bench folder)
#   QUENLARK_BENCH_MICRO=1     also run the microbenchmarks at the end
#   QUENLARK_BENCH_CPUS        a processor list for taskset (say 2-9): the whole
#                              bench runs on those processors alone, the
#                              one- and two-processor figures on the first of them
set -euo pipefail

if [[ -n ${QUENLARK_BENCH_CPUS:-} && -z ${QUENLARK_BENCH_PINNED:-} ]]; then
  export QUENLARK_BENCH_PINNED=1
  exec taskset -c "$QUENLARK_BENCH_CPUS" bash "$0" "$@"
fi

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
runs=${QUENLARK_BENCH_RUNS:-5}
seed=${QUENLARK_BENCH_SEED:-1994}

die() { echo "run_bench: $*" >&2; exit 1; }

# "1G" -> 1073741824.
to_bytes() {
  local text=$1 number suffix
  number=${text%[KkMmGg]}
  suffix=${text#"$number"}
  [[ $number =~ ^[0-9]+$ ]] || die "not a size: $text"
  case $suffix in
    K|k) echo $((number << 10)) ;;
    M|m) echo $((number << 20)) ;;
    G|g) echo $((number << 30)) ;;
    *) echo "$number" ;;
  esac
}

# 1073741824 -> "1 GiB", for the table.
size_name() {
  awk -v b="$1" 'BEGIN {
    if (b >= 2^30 && b % 2^30 == 0) printf "%d GiB", b / 2^30
    else if (b >= 2^20 && b % 2^20 == 0) printf "%d MiB", b / 2^20
    else printf "%d bytes", b }'
}

# The processors this bench may use, one number each ("0-2,5" -> 0 1 2 5).
allowed_cpus=()
for range in $(awk '/^Cpus_allowed_list/ { gsub(",", " ", $2); print $2 }' /proc/self/status); do
  if [[ $range == *-* ]]; then
    for ((c = ${range%-*}; c <= ${range#*-}; c++)); do allowed_cpus+=("$c"); done
  else
    allowed_cpus+=("$range")
  fi
done
((${#allowed_cpus[@]} > 0)) || allowed_cpus=(0)
one_cpu=${allowed_cpus[0]}
two_cpus=$one_cpu,${allowed_cpus[1]:-$one_cpu}
# The run's own worker count on these processors: one for each, 8 at most.
workers=${#allowed_cpus[@]}
((workers <= 8)) || workers=8

main_bytes=$(to_bytes "${QUENLARK_BENCH_SIZE:-1G}")
small_bytes=$(to_bytes "${QUENLARK_BENCH_SMALL_SIZE:-100M}")
large_bytes=$(to_bytes "${QUENLARK_BENCH_LARGE_SIZE:-4G}")
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "QUENLARK_BENCH_RUNS must be a positive number"

# ---- The bench folder, outside the repository ----
if [[ -n ${QUENLARK_BENCH_DIR:-} ]]; then
  bench_dir=$QUENLARK_BENCH_DIR
  mkdir -p "$bench_dir"
else
  tmp_root=${TMPDIR:-/tmp}
  bench_dir=""
  for candidate in "$tmp_root"/quenlark-bench.*; do
    if [[ -d $candidate && -O $candidate && -f $candidate/.quenlark-bench ]]; then
      bench_dir=$candidate
      break
    fi
  done
  [[ -n $bench_dir ]] || bench_dir=$(mktemp -d "$tmp_root/quenlark-bench.XXXXXX")
fi
bench_dir=$(cd "$bench_dir" && pwd -P)
case $bench_dir/ in
  "$repo"/*) die "the bench folder must be outside the repository: $bench_dir" ;;
esac
touch "$bench_dir/.quenlark-bench"
build_dir=${QUENLARK_BENCH_BUILD:-$bench_dir/build}

# ---- Release build ----
echo "Building Release in $build_dir ..." >&2
cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQUENLARK_BENCHMARKS=ON \
  -DQUENLARK_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc 2>/dev/null || echo 4)" \
  --target quenlark make_caller_log quenlark_microbench read_limit >/dev/null
quenlark=$build_dir/quenlark
generator=$build_dir/bench/make_caller_log
hyperscan=$build_dir/bench/hyperscan_reference
read_limit=$build_dir/bench/read_limit
[[ -x $quenlark && -x $generator && -x $read_limit ]] ||
  die "the build did not give quenlark, make_caller_log and read_limit"
# The Hyperscan reference is built where libhyperscan-dev is installed.
cmake --build "$build_dir" --target hyperscan_reference >/dev/null 2>&1 || true
[[ -x $hyperscan ]] || hyperscan=""

if [[ ! -x /usr/bin/time ]]; then
  echo "Installing GNU time for the peak-memory figures ..." >&2
  if [[ $(id -u) -eq 0 ]]; then
    apt-get install -y time >/dev/null 2>&1 || true
  else
    sudo apt-get install -y time >/dev/null 2>&1 || true
  fi
fi
command -v tmux >/dev/null || die "tmux is needed for the terminal figure (apt-get install tmux)"

# ---- The logs, made once ----
# A log's name carries its size, seed and a checksum of the generator and the
# door list, so a changed generator makes fresh logs and stale ones go.
tag=$(cat "$repo/bench/make_caller_log.cc" "$repo/bench/doors.cfg" | cksum | cut -d' ' -f1)
tr -d '\r' <"$repo/bench/doors.cfg" | grep -v '^$' >"$bench_dir/doors.txt"
for old in "$bench_dir"/caller-*.log; do
  if [[ -e $old && $old != *"-$tag.log" && $old != */caller-dates-256M.log ]]; then rm -f "$old"; fi
done

make_log() {  # bytes [--single-line] -> prints the log's path
  local bytes=$1 mode=${2:-} suffix=""
  if [[ -n $mode ]]; then suffix="-single"; fi
  local log=$bench_dir/caller-$bytes$suffix-s$seed-$tag.log
  if [[ ! -f $log || $(stat -c %s "$log") -ne $bytes ]]; then
    echo "Making $(size_name "$bytes")${mode:+ single-line} log ..." >&2
    "$generator" "$bytes" "$seed" "$log.part" $mode --doors "$repo/bench/doors.cfg"
    mv "$log.part" "$log"
  fi
  echo "$log"
}

# A board folder next to the log: quenlark.cfg naming it, the bench door
# list, and the bulletins written there.
make_board() {  # log -> prints the board folder
  local log=$1 board
  board=$bench_dir/board-$(basename "$log" .log)
  mkdir -p "$board"
  cp "$repo/bench/doors.cfg" "$board/doors.cfg"
  printf 'Quenlark Bench BBS\r\n\r\n%s\r\nMONO.BBS\r\nANSI.BBS\r\n' "$log" >"$board/quenlark.cfg"
  echo "$board"
}

small_log=$(make_log "$small_bytes")
main_log=$(make_log "$main_bytes")
large_log=$(make_log "$large_bytes")
single_log=$(make_log "$main_bytes" --single-line)
mib_log=$(make_log $((1 << 20)))
mib16_log=$(make_log $((16 << 20)))
mib4_log=$(make_log $((4 << 20)))
mib64_log=$(make_log $((64 << 20)))
# An ordinary log of the size of the log of a new date on every line.
mib256_log=$(make_log $((256 << 20)))
# Just below and above the parallel scan's threshold (6 MiB).
below_log=$(make_log $((4 << 20)))
above_log=$(make_log $((8 << 20)))
# A log whose end date changes on every line: what the parallel scan's
# chunks hold back of their date changes must stay bounded.
dates_log=$bench_dir/caller-dates-256M.log
if [[ ! -f $dates_log ]]; then
  echo "Making the 256 MiB log of a new date on every line ..." >&2
  awk 'BEGIN { for (i = 0; i < 7456540; i++) printf "Fred logged off at %08d 10:00h\r\n", i }' \
    >"$dates_log.part"
  mv "$dates_log.part" "$dates_log"
fi
# The longest settings: 100 door texts of 32,767 bytes, and a 3-line log.
long_board=$bench_dir/board-long-doors
mkdir -p "$long_board"
if [[ ! -f $long_board/doors.cfg || ! -f $long_board/.doors-v2 ]]; then
  # Letters, digits and blanks from a Park-Miller generator: no two texts
  # alike, and few windows shared.
  awk 'BEGIN { a = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 "; x = 1994
    for (i = 1; i <= 100; i++) {
      for (j = 1; j <= 32767; j++) { x = (x * 16807) % 2147483647; printf "%s", substr(a, x % 37 + 1, 1) }
      printf "\r\n" } }' >"$long_board/doors.cfg.part"
  mv "$long_board/doors.cfg.part" "$long_board/doors.cfg"
  touch "$long_board/.doors-v2"
fi
printf 'Fred logged on\r\nExecuted door: LORD\r\nFred logged off at 06-12-93 22:45h\r\n' \
  >"$long_board/CALLER.LOG"
printf 'Quenlark Bench BBS\r\n\r\nCALLER.LOG\r\nMONO.BBS\r\nANSI.BBS\r\n' >"$long_board/quenlark.cfg"
# Self-similar settings: door i is i*163 + 16384 letters a and one b, so each
# text ends every longer one: 4,950 texts inside others for --check to find.
self_board=$bench_dir/board-self-similar
mkdir -p "$self_board"
if [[ ! -f $self_board/doors.cfg ]]; then
  awk 'BEGIN { for (i = 0; i < 100; i++) { for (j = 0; j < 16384 + 163 * i; j++) printf "a"
    printf "b\r\n" } }' >"$self_board/doors.cfg.part"
  mv "$self_board/doors.cfg.part" "$self_board/doors.cfg"
fi
cp "$long_board/CALLER.LOG" "$long_board/quenlark.cfg" "$self_board/"
# The same 3-line log with the bench door list: the reference for setting up.
short_board=$bench_dir/board-short-doors
mkdir -p "$short_board"
cp "$repo/bench/doors.cfg" "$long_board/CALLER.LOG" "$long_board/quenlark.cfg" "$short_board/"

# The bench door list over an empty log: what a run costs besides the scan.
empty_board=$bench_dir/board-empty-log
mkdir -p "$empty_board"
cp "$repo/bench/doors.cfg" "$long_board/quenlark.cfg" "$empty_board/"
: >"$empty_board/CALLER.LOG"
# Two hostile boards over one line of 100 MB of "a": 100 texts of 5 to 64
# bytes "aa...ab", and 100 self-similar long texts "a" x (16384 + 163 i) "b".
hostile_bytes=100000000
hostile_log=$bench_dir/hostile-a.log
if [[ ! -f $hostile_log || $(stat -c %s "$hostile_log") -ne $hostile_bytes ]]; then
  head -c "$hostile_bytes" /dev/zero | tr '\0' a >"$hostile_log.part"
  mv "$hostile_log.part" "$hostile_log"
fi
hostile_short_board=$bench_dir/board-hostile-short
hostile_long_board=$bench_dir/board-hostile-long
mkdir -p "$hostile_short_board" "$hostile_long_board"
awk 'BEGIN { for (i = 0; i < 100; i++) {
    t = ""; for (j = 0; j < 4 + i % 60; j++) t = t "a"; printf "%sb\r\n", t } }' \
  >"$hostile_short_board/doors.cfg"
if [[ ! -f $hostile_long_board/doors.cfg ]]; then
  awk 'BEGIN { a = "a"; for (j = 0; j < 15; j++) a = a a
    for (i = 0; i < 100; i++) printf "%sb\r\n", substr(a, 1, 16384 + 163 * i) }' \
    >"$hostile_long_board/doors.cfg"
fi
for board in "$hostile_short_board" "$hostile_long_board"; do
  printf 'Quenlark Bench BBS\r\n\r\n%s\r\nMONO.BBS\r\nANSI.BBS\r\n' "$hostile_log" \
    >"$board/quenlark.cfg"
done

small_board=$(make_board "$small_log")
mib_board=$(make_board "$mib_log")
mib16_board=$(make_board "$mib16_log")
mib4_board=$(make_board "$mib4_log")
mib64_board=$(make_board "$mib64_log")
mib256_board=$(make_board "$mib256_log")
below_board=$(make_board "$below_log")
above_board=$(make_board "$above_log")
dates_board=$(make_board "$dates_log")
main_board=$(make_board "$main_log")
large_board=$(make_board "$large_log")
single_board=$(make_board "$single_log")
status_file=$bench_dir/status.out

# ---- The commands measured ----
# Warnings (the hostile boards have their door texts warned of) go to a file.
quenlark_null() { (cd "$1" && "$quenlark" >/dev/null 2>"$bench_dir/stderr.out") || die "quenlark failed in $1"; }
# The run with another kernel than the fastest (a debug setting): ssse3 or
# avx2, on a processor that has a faster one.
quenlark_kernel() {
  (cd "$2" && QUENLARK_KERNEL=$1 "$quenlark" >/dev/null 2>"$bench_dir/stderr.out") ||
    die "quenlark failed in $2"
}
# The run without counting the lines that end with LF alone (a debug
# setting), for what that count costs.
quenlark_no_lf_count() {
  (cd "$1" && QUENLARK_LF_COUNT=off "$quenlark" >/dev/null 2>"$bench_dir/stderr.out") ||
    die "quenlark failed in $1"
}
# --check ends 1 on a board with findings; only a crash or a signal fails.
quenlark_check() {
  local status=0
  (cd "$1" && "$quenlark" --check >/dev/null 2>"$bench_dir/stderr.out") || status=$?
  ((status <= 1)) || die "quenlark --check failed in $1"
}
quenlark_file() { (cd "$1" && "$quenlark" >"$status_file") || die "quenlark failed in $1"; }
wc_lines() { wc -l "$1" >/dev/null; }
dd_read() { dd if="$1" bs=256K of=/dev/null status=none; }
# On the first two processors only (a 2-core machine), and on one (the
# one-thread scan, as the run chooses it there).
quenlark_two() { (cd "$1" && taskset -c "$two_cpus" "$quenlark" >/dev/null 2>"$bench_dir/stderr.out") || die "quenlark failed in $1"; }
quenlark_one() { (cd "$1" && taskset -c "$one_cpu" "$quenlark" >/dev/null 2>"$bench_dir/stderr.out") || die "quenlark failed in $1"; }
wc_two() { taskset -c "$two_cpus" wc -l "$1" >/dev/null; }
hyperscan_doors() { "$hyperscan" "$repo/bench/doors.cfg" "$1" >/dev/null; }
# One processor, and a kernel by name (avx512, avx2), or the run's own (-).
quenlark_one_kernel() {
  if [[ $1 == - ]]; then quenlark_one "$2"; return; fi
  (cd "$2" && QUENLARK_KERNEL=$1 taskset -c "$one_cpu" "$quenlark" >/dev/null 2>"$bench_dir/stderr.out") ||
    die "quenlark failed in $2"
}
wc_one() { taskset -c "$one_cpu" wc -l "$1" >/dev/null; }
hyperscan_one() { taskset -c "$one_cpu" "$hyperscan" "$repo/bench/doors.cfg" "$1" >/dev/null; }
# The read limit: the run's worker count of threads reading the log once.
read_all() { "$read_limit" "$1" "$workers" >/dev/null || die "read_limit failed on $1"; }
# The transcript to a file of its own.
quenlark_to() { (cd "$1" && "$quenlark" >"$2") || die "quenlark failed in $1"; }
# grep's output is piped on: with its output on /dev/null GNU grep stops at
# the first match.
grep_doors() { LC_ALL=C grep -c -F -f "$bench_dir/doors.txt" "$1" | cat >/dev/null; }
no_prep() { :; }

now() { echo "${EPOCHREALTIME/,/.}"; }

# Median wall time in seconds of `runs` runs, after one untimed run that
# warms the page cache.
median_time() {  # prep command args...
  local prep=$1 start end i
  shift
  local times=()
  "$prep"
  "$@"
  for ((i = 0; i < runs; i++)); do
    "$prep"
    start=$(now)
    "$@"
    end=$(now)
    times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END {
    if (NR % 2) printf "%.6f", t[(NR + 1) / 2]; else printf "%.6f", (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}

# Medians of `runs` runs of several commands taken in turn (one of each, then
# the next round), after one untimed run of each: a load on the machine then
# falls on all of them alike. Sets alt_median[name].
declare -A alt_median=()
alternate() {  # name "command args" name "command args" ... (each run by eval)
  local names=() commands=() i r start end
  while (($#)); do names+=("$1"); commands+=("$2"); shift 2; done
  declare -A times=()
  for ((i = 0; i < ${#names[@]}; i++)); do eval "${commands[i]}"; done
  for ((r = 0; r < runs; r++)); do
    for ((i = 0; i < ${#names[@]}; i++)); do
      start=$(now)
      eval "${commands[i]}"
      end=$(now)
      times[${names[i]}]+="$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }') "
    done
  done
  for ((i = 0; i < ${#names[@]}; i++)); do
    alt_median[${names[i]}]=$(printf '%s\n' ${times[${names[i]}]} | sort -g | awk '{ t[NR] = $1 } END {
      if (NR % 2) printf "%.6f", t[(NR + 1) / 2]; else printf "%.6f", (t[NR / 2] + t[NR / 2 + 1]) / 2 }')
  done
}

# The threads a run starts besides its own: clone calls under strace.
extra_threads() {  # board
  command -v strace >/dev/null || { echo "n/a"; return; }
  local out=$bench_dir/strace.out
  (cd "$1" && strace -f -e trace=clone,clone3,fork,vfork -o "$out" "$quenlark" >/dev/null) ||
    die "quenlark failed in $1"
  grep -cE 'clone|fork' "$out" || true
}

# Peak resident set of one run, in KiB.
peak_kib() {  # board [--check]
  [[ -x /usr/bin/time ]] || { echo "n/a"; return; }
  local out=$bench_dir/time.out
  local status=0
  (cd "$1" && /usr/bin/time -f %M -o "$out" "$quenlark" ${2:+"$2"} >/dev/null 2>"$bench_dir/stderr.out") ||
    status=$?
  ((status <= 1)) || die "quenlark failed in $1"
  tail -n 1 "$out"
}

# One run in a fresh 80x25 tmux pane: prints the seconds the run took there
# and leaves the final pane (with colours and the cursor) in `capture`.
# The pane runs on a tmux server of its own, its socket in the bench folder.
tmux_socket=$bench_dir/tmux-$$.sock
trap 'tmux -S "$tmux_socket" kill-server >/dev/null 2>&1 || true; rm -f "$tmux_socket"' EXIT
tmux_time() {  # board capture
  local board=$1 capture=$2
  local socket=$tmux_socket channel=done-$$ time_file=$bench_dir/tmux.time inner
  rm -f "$time_file"
  printf -v inner 'cd %q && s=$(date +%%s%%N) && %q; e=$(date +%%s%%N); echo $((e - s)) >%q; tmux -S %q wait-for -S %q; exec sleep 100000' \
    "$board" "$quenlark" "$time_file" "$socket" "$channel"
  tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 -s bench "$inner"
  tmux -S "$socket" wait-for "$channel"
  {
    tmux -S "$socket" capture-pane -p -e -t bench
    tmux -S "$socket" display-message -p -t bench 'cursor #{cursor_x},#{cursor_y}'
  } >"$capture"
  tmux -S "$socket" kill-server
  awk '{ printf "%.6f", $1 / 1e9 }' "$time_file"
}

# Median of `runs` pane runs after a warm one; every final pane must equal
# the first. Sets tmux_median and tmux_same (yes/no).
tmux_median() {  # board
  local board=$1 i times=() first=$bench_dir/pane-first.txt pane=$bench_dir/pane.txt
  tmux_time "$board" "$first" >/dev/null
  tmux_same=yes
  for ((i = 0; i < runs; i++)); do
    times+=("$(tmux_time "$board" "$pane")")
    cmp -s "$first" "$pane" || tmux_same=no
  done
  grep -q 'Finished!' "$first" || tmux_same="no (no Finished! in the pane)"
  tmux_median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END {
    if (NR % 2) printf "%.6f", t[(NR + 1) / 2]; else printf "%.6f", (t[NR / 2] + t[NR / 2 + 1]) / 2 }')
}

# ---- Measure ----
main_name=$(size_name "$main_bytes")
small_name=$(size_name "$small_bytes")
large_name=$(size_name "$large_bytes")

echo "Timing $runs runs per figure (medians, side by side) ..." >&2
compared=(run "quenlark_null $(printf %q "$main_board")" wc "wc_lines $(printf %q "$main_log")"
  single "quenlark_null $(printf %q "$single_board")" file "quenlark_file $(printf %q "$main_board")"
  nolf "quenlark_no_lf_count $(printf %q "$main_board")")
if [[ -n $hyperscan ]]; then compared+=(hyperscan "hyperscan_doors $(printf %q "$main_log")"); fi
# The slower kernels only where the processor runs them and a faster one.
has_both_kernels=no
has_avx512=no
if grep -qw avx2 /proc/cpuinfo 2>/dev/null && grep -qw ssse3 /proc/cpuinfo 2>/dev/null; then
  has_both_kernels=yes
  compared+=(ssse3 "quenlark_kernel ssse3 $(printf %q "$main_board")")
  if grep -qw avx512f /proc/cpuinfo 2>/dev/null && grep -qw avx512bw /proc/cpuinfo 2>/dev/null; then
    has_avx512=yes
    compared+=(avx2 "quenlark_kernel avx2 $(printf %q "$main_board")")
  fi
fi
alternate "${compared[@]}"
q_main_ssse3=${alt_median[ssse3]:-}
q_main_avx2=${alt_median[avx2]:-}
t_hyperscan=${alt_median[hyperscan]:-}
q_main_file=${alt_median[file]}
q_main_null=${alt_median[run]}
t_wc=${alt_median[wc]}
q_single_null=${alt_median[single]}
q_main_no_lf=${alt_median[nolf]}
alternate run "quenlark_null $(printf %q "$main_board")" dd "dd_read $(printf %q "$main_log")" \
  two "quenlark_two $(printf %q "$main_board")" wc2 "wc_two $(printf %q "$main_log")" \
  one "quenlark_one $(printf %q "$main_board")"
q_main_again=${alt_median[run]}
t_dd=${alt_median[dd]}
q_main_two=${alt_median[two]}
t_wc_two=${alt_median[wc2]}
q_main_one=${alt_median[one]}
alternate below "quenlark_null $(printf %q "$below_board")" belowone "quenlark_one $(printf %q "$below_board")" \
  above "quenlark_null $(printf %q "$above_board")" aboveone "quenlark_one $(printf %q "$above_board")"
q_below=${alt_median[below]}
q_below_one=${alt_median[belowone]}
q_above=${alt_median[above]}
q_above_one=${alt_median[aboveone]}
alternate long "quenlark_null $(printf %q "$long_board")" short "quenlark_null $(printf %q "$short_board")"
q_long=${alt_median[long]}
q_short=${alt_median[short]}
alternate mib "quenlark_null $(printf %q "$mib_board")" empty "quenlark_null $(printf %q "$empty_board")" \
  mib16 "quenlark_null $(printf %q "$mib16_board")" wc16 "wc_lines $(printf %q "$mib16_log")"
q_mib=${alt_median[mib]}
q_empty=${alt_median[empty]}
q_mib16=${alt_median[mib16]}
t_wc16=${alt_median[wc16]}
alternate hshort "quenlark_null $(printf %q "$hostile_short_board")" \
  hlong "quenlark_null $(printf %q "$hostile_long_board")"
q_hostile_short=${alt_median[hshort]}
q_hostile_long=${alt_median[hlong]}
alternate checklong "quenlark_check $(printf %q "$long_board")" \
  checkself "quenlark_check $(printf %q "$self_board")" long "quenlark_null $(printf %q "$long_board")"
q_check_long=${alt_median[checklong]}
q_check_self=${alt_median[checkself]}
q_long_again=${alt_median[long]}
# This round's goals. All processors against the read limit, the bulletins
# of the run compared with those of one thread.
alternate run "quenlark_null $(printf %q "$main_board")" readlimit "read_all $(printf %q "$main_log")"
q_goal_all=${alt_median[run]}
t_read_limit=${alt_median[readlimit]}
quenlark_one "$main_board"
cp "$main_board/MONO.BBS" "$bench_dir/mono-one.bbs"
cp "$main_board/ANSI.BBS" "$bench_dir/ansi-one.bbs"
quenlark_null "$main_board"
same_bytes=yes
cmp -s "$main_board/MONO.BBS" "$bench_dir/mono-one.bbs" || same_bytes=no
cmp -s "$main_board/ANSI.BBS" "$bench_dir/ansi-one.bbs" || same_bytes=no
# One processor, each kernel by name, against wc -l and Hyperscan there.
one_kernels=(avx2)
if [[ $has_avx512 == yes ]]; then one_kernels=(avx512 avx2); fi
if ! grep -qw avx2 /proc/cpuinfo 2>/dev/null; then one_kernels=(-); fi
one_group=(wcone "wc_one $(printf %q "$main_log")")
if [[ -n $hyperscan ]]; then one_group+=(hsone "hyperscan_one $(printf %q "$main_log")"); fi
for kernel in "${one_kernels[@]}"; do
  one_group+=("one-$kernel" "quenlark_one_kernel $kernel $(printf %q "$main_board")")
done
alternate "${one_group[@]}"
t_wc_one=${alt_median[wcone]}
t_hs_one=${alt_median[hsone]:-}
# Every size from 4 MiB up on all processors against wc -l.
alternate mib4 "quenlark_null $(printf %q "$mib4_board")" wc4 "wc_lines $(printf %q "$mib4_log")" \
  mib16 "quenlark_null $(printf %q "$mib16_board")" wc16 "wc_lines $(printf %q "$mib16_log")" \
  mib64 "quenlark_null $(printf %q "$mib64_board")" wc64 "wc_lines $(printf %q "$mib64_log")"
q_goal_mib4=${alt_median[mib4]}
t_goal_wc4=${alt_median[wc4]}
q_goal_mib16=${alt_median[mib16]}
t_goal_wc16=${alt_median[wc16]}
q_goal_mib64=${alt_median[mib64]}
t_goal_wc64=${alt_median[wc64]}
# A new date on every line against an ordinary log of its size, the
# transcript to /dev/null and to a file.
dates_out=$bench_dir/dates.out
ordinary_out=$bench_dir/ordinary.out
alternate dates "quenlark_null $(printf %q "$dates_board")" \
  ordinary "quenlark_null $(printf %q "$mib256_board")" \
  datesfile "quenlark_to $(printf %q "$dates_board") $(printf %q "$dates_out")" \
  ordinaryfile "quenlark_to $(printf %q "$mib256_board") $(printf %q "$ordinary_out")"
q_dates=${alt_median[dates]}
q_ordinary=${alt_median[ordinary]}
q_dates_file=${alt_median[datesfile]}
q_ordinary_file=${alt_median[ordinaryfile]}
# The transcript of the dates log, line for line: the lines of the run
# around a line for each of its dates, 00000000 to 07456539 in order.
dates_transcript=$(awk '
  { sub(/\r$/, "") }
  NR == 6 && $0 != "00000000" { bad = "start date" }
  NR == 7 && $0 != "Reading Data From:  " { bad = "reading label" }
  NR >= 8 && NR < 8 + 7456540 && $0 != sprintf("%08d", NR - 8) { bad = "date on line " NR }
  END { if (NR != 7456540 + 10) bad = bad " " NR " lines"; print bad == "" ? "yes" : "no (" bad ")" }' \
  "$dates_out")
t_grep=$(median_time no_prep grep_doors "$main_log")
grep -q 'Finished!' "$status_file" || die "the redirected run did not finish"
status_bytes=$(stat -c %s "$status_file")
q_small_null=$(median_time no_prep quenlark_null "$small_board")
tmux_median "$small_board"

echo "Measuring peak memory ..." >&2
m_small=$(peak_kib "$small_board")
m_main=$(peak_kib "$main_board")
m_large=$(peak_kib "$large_board")
m_single=$(peak_kib "$single_board")
m_long=$(peak_kib "$long_board")
m_hostile_short=$(peak_kib "$hostile_short_board")
m_hostile_long=$(peak_kib "$hostile_long_board")
m_check_long=$(peak_kib "$long_board" --check)
m_check_self=$(peak_kib "$self_board" --check)
m_dates=$(peak_kib "$dates_board")
threads=$(extra_threads "$main_board")

# ---- The table ----
row() {  # figure quenlark reference ratio target verdict
  printf '%-44s %11s %17s %8s %-13s %s\n' "$@"
}
secs() { awk -v t="$1" 'BEGIN { printf "%.3f s", t }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() {  # value op limit
  awk -v v="$1" -v op="$2" -v l="$3" 'BEGIN {
    ok = (op == "<=") ? (v <= l) : (v >= l); print ok ? "met" : "MISSED" }'
}
memory_row() {  # name kib [limit MiB]
  local limit=${3:-8}
  if [[ $2 == n/a ]]; then
    row "peak memory, $1" "n/a" "-" "-" "<= $limit MiB" "(no /usr/bin/time)"
  else
    row "peak memory, $1" "$(awk -v k="$2" 'BEGIN { printf "%.1f MiB", k / 1024 }')" "-" "-" \
      "<= $limit MiB" "$(verdict "$2" "<=" $((limit * 1024)))"
  fi
}

r_wc=$(ratio "$q_main_null" "$t_wc")
r_grep=$(ratio "$t_grep" "$q_main_null")
r_file=$(ratio "$q_main_file" "$q_main_null")
r_tmux=$(ratio "$tmux_median" "$q_small_null")
r_single=$(ratio "$q_single_null" "$q_main_null")
r_long=$(ratio "$q_long" "$q_short")
commit=$(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)
if [[ -n $(git -C "$repo" status --porcelain 2>/dev/null) ]]; then commit="$commit (modified)"; fi
cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)

echo
echo "Quenlark performance, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit"
if grep -qw avx512bw /proc/cpuinfo 2>/dev/null; then simd="AVX-512 (BW)"
elif grep -qw avx2 /proc/cpuinfo 2>/dev/null; then simd="AVX2, no AVX-512"
else simd="no AVX2"; fi
echo "Machine: ${cpu:-unknown CPU}, $(nproc 2>/dev/null || echo '?') cores, $simd; page cache warm; median of $runs runs"
echo "Logs: seed $seed, 100 doors; main $main_name ($(wc -l <"$main_log") lines)"
echo
row "Figure" "Quenlark" "Reference" "Ratio" "Target" "Result"
r_mib=$(ratio "$q_mib" "$q_empty")
row "run, 1 MiB vs the same board's empty log" "$(secs "$q_mib")" "$(secs "$q_empty") empty" \
  "$r_mib" "<= 1.3" "$(verdict "$r_mib" "<=" 1.3)"
r_mib16=$(ratio "$q_mib16" "$t_wc16")
row "run >/dev/null vs wc -l, 16 MiB" "$(secs "$q_mib16")" "$(secs "$t_wc16") wc" \
  "$r_mib16" "<= 4" "$(verdict "$r_mib16" "<=" 4)"
# The parallel scan's targets are for 4 processors or more; with fewer the
# one-thread target stands.
processors=$(nproc 2>/dev/null || echo 1)
if ((processors >= 4)); then wc_target=1.0; else wc_target=3; fi
row "run >/dev/null vs wc -l, $main_name" "$(secs "$q_main_null")" "$(secs "$t_wc") wc" \
  "$r_wc" "<= $wc_target" "$(verdict "$r_wc" "<=" "$wc_target")"
r_dd=$(ratio "$q_main_again" "$t_dd")
row "run vs dd bs=256K of=/dev/null, $main_name" "$(secs "$q_main_again")" "$(secs "$t_dd") dd" \
  "$r_dd" "<= 2.0" "$(verdict "$r_dd" "<=" 2.0)"
r_two=$(ratio "$q_main_two" "$t_wc_two")
row "2 processors (taskset) vs wc -l there, $main_name" "$(secs "$q_main_two")" \
  "$(secs "$t_wc_two") wc" "$r_two" "<= 2" "$(verdict "$r_two" "<=" 2)"
r_one=$(ratio "$q_main_one" "$q_main_again")
row "1 processor (one thread) vs the run, $main_name" "$(secs "$q_main_one")" \
  "$(secs "$q_main_again") run" "$r_one" "-" "(how much the workers give)"
r_below=$(ratio "$q_below" "$q_below_one")
row "4 MiB (below 6 MiB) vs 1 processor" "$(secs "$q_below")" "$(secs "$q_below_one") one" \
  "$r_below" "<= 1.1" "$(verdict "$r_below" "<=" 1.1) (both one thread)"
r_above=$(ratio "$q_above" "$q_above_one")
row "8 MiB (above 6 MiB) vs 1 processor" "$(secs "$q_above")" "$(secs "$q_above_one") one" \
  "$r_above" "<= 1.0" "$(verdict "$r_above" "<=" 1.0)"
if [[ -n $hyperscan ]]; then
  r_hyperscan=$(ratio "$q_main_null" "$t_hyperscan")
  row "run >/dev/null vs Hyperscan, $main_name" "$(secs "$q_main_null")" \
    "$(secs "$t_hyperscan") hs" "$r_hyperscan" "<= 0.5" "$(verdict "$r_hyperscan" "<=" 0.5)"
else
  row "run >/dev/null vs Hyperscan, $main_name" "-" "-" "-" "<= 0.5" "(no libhyperscan-dev)"
fi
if [[ $has_both_kernels == yes ]]; then
  # Where AVX-512 runs, the run's own kernel is AVX-512 and AVX2 is run by name.
  q_main_avx2_ref=$q_main_null
  if [[ $has_avx512 == yes ]]; then
    q_main_avx2_ref=$q_main_avx2
    r_avx512=$(ratio "$q_main_null" "$q_main_avx2")
    row "AVX-512 kernel vs AVX2, $main_name" "$(secs "$q_main_null")" "$(secs "$q_main_avx2") avx2" \
      "$r_avx512" "<= 1.0" "$(verdict "$r_avx512" "<=" 1.0)"
  fi
  r_ssse3=$(ratio "$q_main_ssse3" "$q_main_avx2_ref")
  row "SSSE3 kernel vs AVX2, $main_name" "$(secs "$q_main_ssse3")" "$(secs "$q_main_avx2_ref") avx2" \
    "$r_ssse3" "<= 1.6" "$(verdict "$r_ssse3" "<=" 1.6)"
else
  row "SSSE3 kernel vs AVX2, $main_name" "-" "-" "-" "<= 1.6" "(no AVX2 here)"
fi
r_lf_count=$(ratio "$q_main_null" "$q_main_no_lf")
row "run vs the same without the LF line-end count, $main_name" "$(secs "$q_main_null")" \
  "$(secs "$q_main_no_lf") no count" "$r_lf_count" "<= 1.02" "$(verdict "$r_lf_count" "<=" 1.02)"
row "LF-only (one line) vs CR LF, $main_name" "$(secs "$q_single_null")" \
  "$(secs "$q_main_null") CR LF" "$r_single" "<= 1.5" "$(verdict "$r_single" "<=" 1.5)"
row "run >/dev/null vs grep -c -F -f, $main_name" "$(secs "$q_main_null")" "$(secs "$t_grep") grep" \
  "$r_grep" ">= 3 faster" "$(verdict "$r_grep" ">=" 3)"
row "run >file vs >/dev/null, $main_name" "$(secs "$q_main_file")" "$(secs "$q_main_null") null" \
  "$r_file" "<= 1.6" "$(verdict "$r_file" "<=" 1.6) ($((status_bytes / 1000)) kB written)"
row "run in a tmux pane vs >/dev/null, $small_name" "$(secs "$tmux_median")" \
  "$(secs "$q_small_null") null" "$r_tmux" "<= 1.5" \
  "$(verdict "$r_tmux" "<=" 1.5); final pane identical: $tmux_same"
memory_row "$small_name log" "$m_small"
memory_row "$main_name log" "$m_main"
memory_row "$large_name log" "$m_large"
memory_row "$main_name single-line log" "$m_single"
memory_row "256 MiB log, a new date on every line" "$m_dates" 16
row "100 doors of 32,767 bytes, 3-line log" "$(secs "$q_long")" "$(secs "$q_short") short" \
  "$r_long" "< 1 s" "$(verdict "$q_long" "<=" 1)"
memory_row "100 doors of 32,767 bytes" "$m_long" 16
rate() { awk -v b="$1" -v t="$2" 'BEGIN { printf "%.0f", b / t / 1e6 }'; }
r_hshort=$(rate "$hostile_bytes" "$q_hostile_short")
row "hostile: 100 texts aa..ab, 100 MB of a" "$(secs "$q_hostile_short")" "-" "$r_hshort MB/s" \
  ">= 100 MB/s" "$(verdict "$r_hshort" ">=" 100)"
memory_row "hostile: 100 texts aa..ab" "$m_hostile_short" 16
r_hlong=$(rate "$hostile_bytes" "$q_hostile_long")
row "hostile: 100 long a..ab texts, 100 MB of a" "$(secs "$q_hostile_long")" "-" "$r_hlong MB/s" \
  ">= 20 MB/s" "$(verdict "$r_hlong" ">=" 20)"
memory_row "hostile: 100 long a..ab texts" "$m_hostile_long" 16
row "--check, 100 doors of 32,767 bytes" "$(secs "$q_check_long")" "$(secs "$q_long_again") run" \
  "$(ratio "$q_check_long" "$q_long_again")" "< 2 s" "$(verdict "$q_check_long" "<=" 2)"
row "--check, self-similar doors" "$(secs "$q_check_self")" "$(secs "$q_long_again") run" \
  "$(ratio "$q_check_self" "$q_long_again")" "< 2 s" "$(verdict "$q_check_self" "<=" 2)"
memory_row "--check, 100 long doors" "$m_check_long" 32
memory_row "--check, self-similar" "$m_check_self" 32
if [[ $threads == n/a ]]; then
  row "threads besides the run's own, $main_name" "n/a" "-" "-" "<= 8" "(no strace)"
else
  row "threads besides the run's own, $main_name" "$threads" "-" "-" "<= 8" \
    "$( ((threads <= 8)) && echo met || echo MISSED) (the scan's workers)"
fi

# This round's goals, each beside its figure.
r_goal_all=$(ratio "$q_goal_all" "$t_read_limit")
row "all processors vs the read limit, $main_name" "$(secs "$q_goal_all")" \
  "$(secs "$t_read_limit") read" "$r_goal_all" "<= 1.3" \
  "$(verdict "$r_goal_all" "<=" 1.3) ($workers threads; bulletins as one thread's: $same_bytes)"
for kernel in "${one_kernels[@]}"; do
  q_k=${alt_median[one-$kernel]}
  name=$kernel
  [[ $kernel == - ]] && name="own"
  if [[ -n $t_hs_one ]]; then
    r_k=$(ratio "$q_k" "$t_hs_one")
    row "one processor, $name kernel vs Hyperscan there" "$(secs "$q_k")" "$(secs "$t_hs_one") hs" \
      "$r_k" "<= 0.5" "$(verdict "$r_k" "<=" 0.5)"
  fi
  r_k=$(ratio "$q_k" "$t_wc_one")
  row "one processor, $name kernel vs wc -l there" "$(secs "$q_k")" "$(secs "$t_wc_one") wc" \
    "$r_k" "<= 2.0" "$(verdict "$r_k" "<=" 2.0)"
done
if [[ $has_avx512 == no ]]; then
  row "one processor, avx512 kernel" "-" "-" "-" "<= 0.5, 2.0" "(no AVX-512 here)"
fi
for size in 4 16 64; do
  q_s=q_goal_mib$size
  t_s=t_goal_wc$size
  r_s=$(ratio "${!q_s}" "${!t_s}")
  row "all processors vs wc -l, $size MiB" "$(secs "${!q_s}")" "$(secs "${!t_s}") wc" \
    "$r_s" "<= 3" "$(verdict "$r_s" "<=" 3)"
done
r_dates=$(ratio "$q_dates" "$q_ordinary")
row "a new date every line vs ordinary, 256 MiB" "$(secs "$q_dates")" "$(secs "$q_ordinary") ord" \
  "$r_dates" "<= 1.5" "$(verdict "$r_dates" "<=" 1.5) (>/dev/null)"
r_dates_file=$(ratio "$q_dates_file" "$q_ordinary_file")
row "the same, transcript to a file" "$(secs "$q_dates_file")" "$(secs "$q_ordinary_file") ord" \
  "$r_dates_file" "<= 1.5" \
  "$(verdict "$r_dates_file" "<=" 1.5) ($(($(stat -c %s "$dates_out") / 1000000)) MB; every line: $dates_transcript)"
echo
echo "Load: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 minutes) at the end; processors ${allowed_cpus[*]}"
echo
echo "Ratios: 1 MiB/empty log, run/wc, run/dd, run/wc on 2 processors, one thread/run,"
echo "run/one thread just below and above the parallel scan's threshold, run/Hyperscan,"
echo "SSSE3/AVX2, LF-only/CR LF, grep/run"
echo "(how many times faster than grep), file/null, pane/null, long doors/bench doors on"
echo "the same 3-line log, --check/run on the long doors' board; the hostile boards as"
echo "MB/s (10^6 bytes) of the log."

if [[ ${QUENLARK_BENCH_MICRO:-0} == 1 ]]; then
  echo
  "$build_dir/bench/quenlark_microbench"
fi
