#!/usr/bin/env bash
# The year-end commands as whole processes, password check included, on a
# drive of twelve full month files (12 x 6,394 = 76,728 bookings), side by
# side in one hyperfine run:
#   check, and year in each of its formats (the ledger journal writes
#   more than it reads: some 15 MB),
#   the same commands on a drive without month files, to take off start-up
#   and the password check,
#   against cat of the twelve month files.
# Prints the medians and fastest runs and, per command, the work after
# the password against cat (target: at most 3 times). Usage:
#   bench/year_end_bench.sh [BINARY]     (default build/kassabuch, a
#                                        Release build)
set -euo pipefail
export LC_ALL=C.UTF-8
cd "$(dirname "$0")/.."
binary=$(realpath "${1:-build/kassabuch}")
for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/A" "$work/empty"
printf '12345\n' >"$work/password"
for drive in A empty; do
  printf 'drive_a = %s\nprinter = /dev/null\n' "$work/$drive" \
    >"$work/settings-$drive"
  "$binary" --config "$work/settings-$drive" --set-password \
    <"$work/password" 2>/dev/null
done
PYTHONPATH=tests/e2e python3 - "$work/A" "$work/empty" <<'PYEOF'
import sys
import month_file
drive, empty = sys.argv[1:]
for month, name in enumerate(month_file.MONTHS, start=1):
    month_file.write_month(drive, name, month_file.clean_month(month, 6394),
                           centres=3, counted=True)
for d in (drive, empty):
    month_file.write_centres(d, ["WAREN", "BÜRO", "MIETE"])
PYEOF

full="$binary --config $work/settings-A"
empty="$binary --config $work/settings-empty"
# The year-end commands themselves must be sound before they are timed.
$full check <"$work/password" >/dev/null
$full year --year 2024 --format csv <"$work/password" >/dev/null

commands=("check" "year --year 2024" "year --year 2024 --format csv"
  "year --year 2024 --format ledger" "year --year 2024 --format xlsx")
args=()
for c in "${commands[@]}"; do
  args+=(--command-name "$c" "sh -c '$full $c < password > /dev/null'")
  args+=(--command-name "$c, no month file"
         "sh -c '$empty $c < password > /dev/null'")
done
months="JÄNNER FEBRUAR MÄRZ APRIL MAI JUNI JULI AUGUST SEPTEMBER OKTOBER"
months+=" NOVEMBER DEZEMBER"

cd "$work"
# Start-up and the password check (Argon2) vary by more than the work
# itself on a busy machine, so the commands and their baselines are timed
# side by side in several rounds, and both their medians and their fastest
# runs are compared.
# Without month files the commands end with exit status 5, hence -i.
rounds=${ROUNDS:-5}
for round in $(seq "$rounds"); do
  hyperfine -N -i --warmup 3 --min-runs 25 \
    --export-json "$work/times-$round.json" "${args[@]}" \
    --command-name "sh -c cat" "sh -c 'cd A && cat '$months' > /dev/null'" \
    >/dev/null 2>&1
done

python3 - "$work" "$rounds" "${commands[@]}" <<'PYEOF'
import json, statistics, sys
work, rounds, commands = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
times = {}
for r in range(1, rounds + 1):
    with open("%s/times-%d.json" % (work, r)) as f:
        for x in json.load(f)["results"]:
            times.setdefault(x["command"], []).extend(
                t * 1000 for t in x["times"])
for name, runs in times.items():
    print("%-46s median %6.1f ms, fastest %6.1f ms (%d runs)"
          % (name, statistics.median(runs), min(runs), len(runs)))
print()
# Medians, and the fastest runs, which the rest of the machine disturbed
# least: the work after the password is the command less its baseline.
for label, pick in (("medians", statistics.median), ("fastest runs", min)):
    cat = pick(times["sh -c cat"])
    for command in commands:
        spent = pick(times[command]) - pick(times[command + ", no month file"])
        print("%-34s work after the password %5.1f ms = %4.1fx cat "
              "(%s; target <= 3)" % (command, spent, spent / cat, label))
    print()
PYEOF
