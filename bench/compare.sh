#!/usr/bin/env bash
# The benchmarks of an earlier revision against the work tree, in one run.
# Builds REV (from git archive, into a temporary directory) and the work
# tree as it stands, uncommitted changes included, each in Release with its
# own bench sources, then runs every benchmark both have under the same
# name, one process per benchmark and side. Old and new run as a pair, one
# right after the other on the same CPU (who goes first alternates each
# round, the CPU changes from pair to pair): on a shared machine a process
# runs at half speed or full speed depending on what its neighbours do,
# and a pair mostly sees the same neighbours. Prints the median CPU time of
# each side, the median of the pairs' ratios new/old with the middle half
# of them, and the ratio of the peak heap where the benchmark reports one
# (a counter named peak_heap...).
# Usage:
#   bench/compare.sh [--rounds N] [--min-time SECONDS] [--filter REGEX]
#                    [--jobs N] [--booking] [--check] [--keep] REV
# --filter picks benchmarks by name (executable/benchmark); --keep leaves
# the builds and the raw results in the temporary directory and names it.
# --booking and --check build the program on both sides too and, after
# the benchmarks, run the work tree's bench/booking_pty.py --compare and
# bench/check_vs_sha256sum.sh on each; a --filter that matches no
# benchmark leaves only them.
# Builds use ccache when it is installed.
set -euo pipefail
export LC_ALL=C.UTF-8

rounds=7
minTime=0.2
filter=.
jobs=$(nproc)
keep=false
booking=false
check=false
usage() {  # usage STATUS
  sed -n '/^# Usage:/,/^# Builds use/p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit "$1"
}
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --min-time) minTime=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --keep) keep=true; shift ;;
    --booking) booking=true; shift ;;
    --check) check=true; shift ;;
    -h | --help) usage 0 ;;
    -*) echo "compare.sh: unknown option $1" >&2; usage 2 ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || usage 2
for tool in git cmake python3; do
  command -v "$tool" >/dev/null || { echo "compare.sh: needs $tool" >&2; exit 1; }
done

top=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
rev=$(git -C "$top" rev-parse --verify --quiet "$1^{commit}") ||
  { echo "compare.sh: no such revision: $1" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kassabuch-compare-XXXXXX")
finish() {
  if $keep; then echo "compare.sh: kept $work" >&2; else rm -rf "$work"; fi
}
trap finish EXIT
mkdir -p "$work/old-src" "$work/runs"
git -C "$top" archive "$rev" | tar -x -C "$work/old-src"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# build SOURCE BUILD: the bench executables of SOURCE's bench/*_bench.cpp,
# with Ninja where it is installed and the tree builds with it, else with
# the default generator; a tree whose benches need the tests is built
# again with them.
build() {
  local targets=() file tests generator
  for file in "$1"/bench/*_bench.cpp; do
    [ -e "$file" ] && targets+=("$(basename "$file" .cpp)")
  done
  [ ${#targets[@]} -gt 0 ] || { echo "compare.sh: no benches in $1" >&2; return 1; }
  if $booking || $check; then targets+=(kassabuch); fi
  # ccache finds the same sources under either tree by their relative paths.
  export CCACHE_BASEDIR=$1
  local generators=(default)
  command -v ninja >/dev/null && generators=(Ninja default)
  : >"$2.log"
  for tests in OFF ON; do
    for generator in "${generators[@]}"; do
      local options=(-DCMAKE_BUILD_TYPE=Release -DKASSABUCH_BENCH=ON
                     -DKASSABUCH_SANITIZE=OFF -DKASSABUCH_TESTS="$tests"
                     "${launcher[@]}")
      [ "$generator" = default ] || options+=(-G "$generator")
      rm -rf "$2"
      echo "== $generator generator, KASSABUCH_TESTS=$tests" >>"$2.log"
      cmake -S "$1" -B "$2" "${options[@]}" >>"$2.log" 2>&1 &&
        cmake --build "$2" -j "$jobs" --target "${targets[@]}" \
          >>"$2.log" 2>&1 && return 0
    done
  done
  echo "compare.sh: cannot build the benches of $1; see $2.log" >&2
  tail -20 "$2.log" >&2
  return 1
}

echo "building $(git -C "$top" log -1 --format='%h %s' "$rev" | cut -c1-70)" >&2
build "$work/old-src" "$work/old" || { keep=true; exit 1; }
echo "building the work tree $top" >&2
build "$top" "$work/new" || { keep=true; exit 1; }

# The benchmarks both sides have: executable and benchmark name, one a line.
list() {
  local exe
  for exe in "$1"/*_bench; do
    [ -x "$exe" ] || continue
    "$exe" --benchmark_list_tests=true 2>/dev/null |
      sed "s|^|$(basename "$exe") |"
  done | sort
}
common=$(comm -12 <(list "$work/old") <(list "$work/new") |
         while read -r exe name; do
           [[ "$exe/$name" =~ $filter ]] && echo "$exe $name"
         done) || true
# The whole-process benches of the work tree on both programs.
processes() {
  if $booking; then
    echo "booking in a pty, old and new alternating" >&2
    python3 "$top/bench/booking_pty.py" --dir "$work" \
      --compare "$work/old/kassabuch" "$work/new/kassabuch"
  fi
  if $check; then
    local side
    for side in old new; do
      echo "$side: check against sha256sum"
      "$top/bench/check_vs_sha256sum.sh" --dir "$work" "$work/$side/kassabuch"
    done
  fi
}
if [ -z "$common" ]; then
  if $booking || $check; then processes; exit 0; fi
  echo "compare.sh: no benchmark in common" >&2
  exit 1
fi
count=$(wc -l <<<"$common")
echo "running $count benchmarks, $rounds rounds" >&2

# One CPU per pair, in turn through those this script may use.
read -r -a cpus <<<"$(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)))')"
pin=()
command -v taskset >/dev/null || cpus=()
run() {  # run SIDE EXE NAME ROUND
  local pattern
  pattern="^$(sed 's/[][\\.^$*+?(){}|]/\\&/g' <<<"$3")\$"
  "${pin[@]}" "$work/$1/$2" --benchmark_filter="$pattern" \
    --benchmark_format=json --benchmark_min_time="$minTime" 2>/dev/null \
    >"$work/runs/$1.$2.$(tr -c 'A-Za-z0-9_\n' '_' <<<"$3").$4.json" ||
    echo "compare.sh: $1 $2 $3 failed in round $4" >&2
}
pair=0
for ((round = 1; round <= rounds; ++round)); do
  echo "round $round of $rounds" >&2
  while read -r exe name; do
    if [ ${#cpus[@]} -gt 0 ]; then
      pin=(taskset -c "${cpus[pair % ${#cpus[@]}]}")
    fi
    pair=$((pair + 1))
    if ((round % 2)); then
      run old "$exe" "$name" "$round"; run new "$exe" "$name" "$round"
    else
      run new "$exe" "$name" "$round"; run old "$exe" "$name" "$round"
    fi
  done <<<"$common"
done

python3 - "$work/runs" "$rev" <<'EOF'
import glob, json, os, statistics, sys

runs, rev = sys.argv[1], sys.argv[2]
NS = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
# (executable, benchmark) -> round -> side -> (CPU time in ns, peak heap)
seen = {}
for path in glob.glob(os.path.join(runs, "*.json")):
    parts = os.path.basename(path).split(".")
    side, exe, round_ = parts[0], parts[1], int(parts[-2])
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError):
        continue
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration" or "error_occurred" in b:
            continue
        heap = [v for k, v in b.items() if k.startswith("peak_heap")]
        seen.setdefault((exe, b["name"]), {}).setdefault(round_, {})[side] = (
            b["cpu_time"] * NS[b["time_unit"]], heap[0] if heap else None)

def shown(ns):
    for unit, size in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= size:
            return f"{ns / size:.4g} {unit}"
    return f"{ns:.4g} ns"

def middleHalf(values):
    values = sorted(values)
    if len(values) < 4:
        return values[0], values[-1]
    q = statistics.quantiles(values, n=4)
    return q[0], q[2]

print(f"new = the work tree, old = {rev[:12]}. old, new: median CPU time;")
print("time: median of the pairs' ratios new/old [middle half of them, or all\n"
      "      below four rounds];")
print("heap: ratio of the median peak heap")
print(f"{'benchmark':<56} {'old':>10} {'new':>10} {'time':>6} "
      f"{'[middle half]':>13} {'heap':>6}")
for (exe, name), rounds in sorted(seen.items()):
    pairs = [r for r in rounds.values() if "old" in r and "new" in r]
    if not pairs:
        continue
    old = statistics.median(p["old"][0] for p in pairs)
    new = statistics.median(p["new"][0] for p in pairs)
    ratios = [p["new"][0] / p["old"][0] for p in pairs if p["old"][0] > 0]
    low, high = middleHalf(ratios)
    heaps = [(p["old"][1], p["new"][1]) for p in pairs
             if p["old"][1] is not None and p["new"][1] is not None]
    heap = "-"
    if heaps:
        oldHeap = statistics.median(h[0] for h in heaps)
        newHeap = statistics.median(h[1] for h in heaps)
        heap = f"{newHeap / oldHeap:.2f}x" if oldHeap else (
            "=" if newHeap == 0 else "inf")
    label = f"{exe.removesuffix('_bench')}/{name}"
    print(f"{label[:56]:<56} {shown(old):>10} {shown(new):>10} "
          f"{statistics.median(ratios):>5.2f}x [{low:.2f}-{high:.2f}] "
          f"{heap:>6}")
EOF
processes
