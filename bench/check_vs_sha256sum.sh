#!/usr/bin/env bash
# `kassabuch check` of a full year with its change log against sha256sum
# of the same files, as whole processes. The drive holds twelve month
# files of N bookings each (as journal entry writes them), three cost
# centres and the change log "PROTOKOL" that booking them through the
# program would have written: a begin entry naming the cost-centre files
# the drive held, then one booking entry per booking, chained by their
# digests. Timed side by side, in rounds:
#   check                    the drive with its log
#   check, no log            the same drive without the log
#   check, no month file     a drive of the cost centres alone, to take
#                            off start-up and the password check (Argon2)
#   sha256sum                of the month files, the cost-centre files
#                            and the log
# Before timing, check must pass on both drives. Prints each one's median
# and fastest run and the ratios to sha256sum, of the whole process and
# of the work after the password. A program from before the log reads the
# log as a file it does not know, so both revisions can be measured.
# Usage:
#   bench/check_vs_sha256sum.sh [--bookings N] [--rounds R] [--runs N]
#                               [--dir DIR] [--loop] [--keep] [BINARY]
# BINARY defaults to build/kassabuch (a Release build); N bookings a month
# (default 1000, at most 6394); R rounds (default 5) of N runs of each
# command (default 20). The drives go into DIR (default $TMPDIR, else
# /var/tmp). Uses hyperfine when it is installed, else (and with --loop)
# a loop of its own.
set -euo pipefail
export LC_ALL=C.UTF-8

bookings=1000
rounds=5
runs=20
base=${TMPDIR:-/var/tmp}
keep=false
loop=false
usage() {  # usage STATUS
  sed -n '/^# Usage:/,/^# BINARY/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
  exit "$1"
}
while [ $# -gt 0 ]; do
  case $1 in
    --bookings) bookings=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --dir) base=$2; shift 2 ;;
    --loop) loop=true; shift ;;
    --keep) keep=true; shift ;;
    -h | --help) usage 0 ;;
    -*) echo "check_vs_sha256sum.sh: unknown option $1" >&2; usage 2 ;;
    *) break ;;
  esac
done
[ $# -le 1 ] || usage 2
top=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$top/build/kassabuch}")
[ -x "$binary" ] || { echo "check_vs_sha256sum.sh: no program $binary" >&2; exit 2; }
for tool in python3 sha256sum; do
  command -v "$tool" >/dev/null ||
    { echo "check_vs_sha256sum.sh: needs $tool" >&2; exit 1; }
done

work=$(mktemp -d "$base/kassabuch-check-XXXXXX")
finish() {
  if $keep; then echo "check_vs_sha256sum.sh: kept $work" >&2; else rm -rf "$work"; fi
}
trap finish EXIT
echo "drives in $work ($(findmnt -n -o FSTYPE -T "$work" 2>/dev/null ||
  stat -f -c %T "$work"))"
mkdir "$work/A" "$work/nolog" "$work/empty"
printf '12345\n' >"$work/password"
# The password check costs what its Argon2 parameters ask, some 40 ms as
# delivered, and varies by more than the work timed here: with libsodium
# at hand the settings get a hash of the least cost it allows. The
# baseline takes off what is left of it.
hash=$(python3 - <<'PYEOF' || true
import ctypes, ctypes.util
sodium = ctypes.CDLL(ctypes.util.find_library("sodium") or "libsodium.so")
out = ctypes.create_string_buffer(128)
if sodium.sodium_init() >= 0 and sodium.crypto_pwhash_str(
        out, b"12345", ctypes.c_ulonglong(5), ctypes.c_ulonglong(1),
        ctypes.c_size_t(8192)) == 0:
    print(out.value.decode())
PYEOF
)
for drive in A nolog empty; do
  printf 'drive_a = %s\nprinter = /dev/null\n' "$work/$drive" \
    >"$work/settings-$drive"
  [ -z "$hash" ] || printf 'password_hash = %s\n' "$hash" \
    >>"$work/settings-$drive"
done
if [ -n "$hash" ]; then
  echo "password check: the cheapest Argon2id (m=8, t=1)"
else
  echo "password check: as delivered (no libsodium for a cheaper hash)"
fi

PYTHONPATH="$top/tests/e2e" python3 - "$work" "$bookings" <<'PYEOF'
import decimal, os, shutil, sys
import month_file
from log_entries import chained, sha256 as digest

work, count = sys.argv[1], int(sys.argv[2])
drive = os.path.join(work, "A")


def amount(value):
    """The shortest decimal that reads back as `value`, in fixed
    notation ("1000.5", "110", "-3.25")."""
    return format(decimal.Decimal(repr(value)).normalize(), "f")


for d in ("A", "nolog", "empty"):
    month_file.write_centres(os.path.join(work, d), ["WAREN", "BÜRO", "MIETE"])
centres = {key: open(os.path.join(drive, name), "rb").read()
           for key, name in (("count", "AUFZÄHL"), ("headings", "AUFTEIL"),
                             ("shortnames", "KURZ"))}

entries = []
def append(time, event, fields):
    entries.append((time, " ".join([event, *fields])))

# The log begins with the first booking, on a drive that held only the
# cost centres; every booking after it is logged as journal entry stores it.
append("2024-01-01T07:59:59", "begin",
       ["from=" + "0" * 64] +
       ["%s=%s" % (key, digest(data)) for key, data in centres.items()])
for month, name in enumerate(month_file.MONTHS, start=1):
    records = month_file.clean_month(month, count)
    month_file.write_month(drive, name, records, centres=3, counted=True)
    receipts = expenditures = 0.0
    for i, record in enumerate(records):
        value = month_file.unmbf(record[24:32])
        if record[23:24] == b"A":
            expenditures += value
        else:
            receipts += value
        seconds = 8 * 3600 + i * 86400 * 28 // count
        time = "2024-%02d-%02dT%02d:%02d:%02d" % (
            month, 1 + seconds // 86400, seconds // 3600 % 24,
            seconds // 60 % 60, seconds % 60)
        append(time, "booking",
               ["month=%02d" % month, "record=%d" % (i + 2),
                "sha256=" + digest(record), "next=%d" % (i + 3),
                "receipts=" + amount(receipts),
                "expenditures=" + amount(expenditures)])
    shutil.copy(os.path.join(drive, name), os.path.join(work, "nolog", name))
with open(os.path.join(drive, "PROTOKOL"), "wb") as f:
    f.write("".join(line + "\r\n" for line in chained(entries)).encode())
PYEOF

months="JÄNNER FEBRUAR MÄRZ APRIL MAI JUNI JULI AUGUST SEPTEMBER OKTOBER"
months+=" NOVEMBER DEZEMBER"
files="$months AUFZÄHL AUFTEIL KURZ PROTOKOL"
echo "$(du -cb $(for f in $files; do echo "$work/A/$f"; done) | tail -1 |
  cut -f1) bytes in $(wc -w <<<"$files") files, $((12 * bookings)) bookings"

# The drives must check sound before they are timed.
for drive in A nolog; do
  if ! "$binary" --config "$work/settings-$drive" check \
      <"$work/password" >"$work/check-$drive.out" 2>&1; then
    echo "check_vs_sha256sum.sh: check finds something on drive $drive:" >&2
    head -20 "$work/check-$drive.out" >&2
    keep=true
    exit 1
  fi
done
tail -3 "$work/check-A.out"

names=("check" "check, no log" "check, no month file" "sha256sum")
commands=(
  "$binary --config $work/settings-A check < $work/password > /dev/null 2>&1"
  "$binary --config $work/settings-nolog check < $work/password > /dev/null 2>&1"
  "$binary --config $work/settings-empty check < $work/password > /dev/null 2>&1"
  "cd $work/A && sha256sum $files > /dev/null")

# Each round runs every command, in turn, so that a busy spell of the
# machine falls on all of them. Times in ms, one a line, per command.
cd "$work"
mkdir times
if ! $loop && command -v hyperfine >/dev/null; then
  echo "timing with hyperfine: $rounds rounds of $runs runs" >&2
  for round in $(seq "$rounds"); do
    args=()
    for i in "${!names[@]}"; do
      args+=(--command-name "${names[i]}" "sh -c '${commands[i]}'")
    done
    # Without month files check ends with exit status 5, hence -i.
    hyperfine -N -i --warmup 2 --runs "$runs" \
      --export-json "times/round-$round.json" "${args[@]}" >/dev/null 2>&1
  done
  python3 - "$rounds" "${names[@]}" <<'PYEOF'
import json, sys
rounds, names = int(sys.argv[1]), sys.argv[2:]
for r in range(1, rounds + 1):
    with open("times/round-%d.json" % r) as f:
        for i, x in enumerate(json.load(f)["results"]):
            with open("times/%d" % i, "a") as out:
                out.writelines("%.6f\n" % (t * 1000) for t in x["times"])
PYEOF
else
  echo "timing with a loop (no hyperfine): $rounds rounds of $runs runs" >&2
  now() {  # microseconds
    if [ -n "${EPOCHREALTIME:-}" ]; then
      echo "${EPOCHREALTIME/[.,]/}"
    else
      echo $(($(date +%s%N) / 1000))
    fi
  }
  for run in $(seq $((rounds * runs))); do
    for i in "${!names[@]}"; do
      start=$(now)
      sh -c "${commands[i]}" || true
      end=$(now)
      printf '%d.%03d\n' $(((end - start) / 1000)) $(((end - start) % 1000)) \
        >>"times/$i"
    done
  done
fi

python3 - "${names[@]}" <<'PYEOF'
import statistics, sys
names = sys.argv[1:]
times = {}
for i, name in enumerate(names):
    with open("times/%d" % i) as f:
        times[name] = [float(line) for line in f]
for name, runs in times.items():
    print("%-22s median %7.1f ms, fastest %7.1f ms (%d runs)"
          % (name, statistics.median(runs), min(runs), len(runs)))
print()
# The medians, and the fastest runs, which the rest of the machine
# disturbed least.
for label, pick in (("medians", statistics.median), ("fastest runs", min)):
    sha = pick(times["sha256sum"])
    baseline = pick(times["check, no month file"])
    for command in ("check", "check, no log"):
        whole = pick(times[command])
        print("%-14s %5.1fx sha256sum; after the password %6.1f ms = "
              "%5.1fx (%s)" % (command, whole / sha, whole - baseline,
                               (whole - baseline) / sha, label))
PYEOF
