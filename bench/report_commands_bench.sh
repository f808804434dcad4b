#!/usr/bin/env bash
# The month-report commands as whole processes, password check included,
# on a month of 6,394 bookings (a full month file), side by side in one
# hyperfine run:
#   export --format ledger and print journal   against  ledger -f EXPORT register
#   the same two commands for an empty month   to take off start-up and the
#                                              password check, against cat of
#                                              the month file
# Prints the medians and the ratios. Usage:
#   bench/report_commands_bench.sh [BINARY]     (default build/kassabuch,
#                                               a Release build)
set -euo pipefail
export LC_ALL=C.UTF-8
cd "$(dirname "$0")/.."
binary=$(realpath "${1:-build/kassabuch}")
for tool in hyperfine ledger python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/A"
printf '12345\n' >"$work/password"
printf 'drive_a = %s\nprinter = /dev/null\n' "$work/A" >"$work/settings"
"$binary" --config "$work/settings" --set-password <"$work/password" \
  2>/dev/null
PYTHONPATH=tests/e2e python3 - "$work/A" <<'EOF'
import sys
import month_file
drive = sys.argv[1]
month_file.write_month(drive, "MÄRZ", month_file.busy_month(6394))
month_file.write_month(drive, "APRIL", [])
EOF

run="$binary --config $work/settings"
$run export --format ledger --month 3 <"$work/password" >"$work/export.journal"

cd "$work"
# The print of an empty month ends with exit status 5 (no bookings), hence -i.
hyperfine -N -i --warmup 3 --min-runs 60 --export-json "$work/times.json" \
  --command-name "export ledger" \
  "sh -c '$run export --format ledger --month 3 < password'" \
  --command-name "print journal" \
  "sh -c '$run print journal --month 3 < password'" \
  --command-name "ledger register" \
  "ledger -f export.journal register" \
  --command-name "export ledger, empty month" \
  "sh -c '$run export --format ledger --month 4 < password'" \
  --command-name "print journal, empty month" \
  "sh -c '$run print journal --month 4 < password'" \
  --command-name "sh -c cat" \
  "sh -c 'cat A/MÄRZ'" >/dev/null

python3 - "$work/times.json" <<'EOF'
import json, sys
times = {r["command"]: r["median"] * 1000
         for r in json.load(open(sys.argv[1]))["results"]}
for name, ms in times.items():
    print("%-28s %8.1f ms (median)" % (name, ms))
register = times["ledger register"]
cat = times["sh -c cat"]
print()
for command in ("export ledger", "print journal"):
    work = times[command] - times[command + ", empty month"]
    print("%-14s %5.1fx faster than ledger register (target >= 10); "
          "work after the password %5.1f ms = %4.1fx cat (target <= 3)"
          % (command, register / times[command], work, work / cat))
EOF
