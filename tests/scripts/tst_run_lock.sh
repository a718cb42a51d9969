#!/usr/bin/env bash
# While a run of a build folder is up (it holds build/demo/run.lock), a second
# ./scripts/run of that folder refuses at once with one line naming the first
# run's process and display, and changes none of the first run's files.
#
#   tst_run_lock.sh SOURCE_DIR WORK_DIR
set -euo pipefail
root=${1:?usage: tst_run_lock.sh SOURCE_DIR WORK_DIR}
work=${2:?usage: tst_run_lock.sh SOURCE_DIR WORK_DIR}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$work"
demo="$work/demo"
mkdir -p "$demo/db"
for f in Xauthority webstub.out fileserver.out quorvent.ini db/connection.ini; do
    echo "the first run's $f" >"$demo/$f"
done
printf 'pid=4242\ndisplay=:123\n' >"$demo/run.lock"

# The first run, as far as the lock goes: this script holds it.
exec 8>>"$demo/run.lock"
flock -n 8 || fail "the lock is taken"

snapshot() { (cd "$demo" && find . -printf '%p %s %T@\n' | sort && cat $(find . -type f | sort)); }
before=$(snapshot)

rc=0
out=$(QUORVENT_BUILD_DIR="$work" timeout -k 5 30 "$root/scripts/run" 2>&1) || rc=$?
((rc != 124)) || fail "the second run did not refuse within 30 s"
((rc != 0)) || fail "the second run ended with status 0: $out"
[[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ]] || fail "not one line: $out"
for part in "already up" "process 4242" "display :123" "kill 4242"; do
    [[ "$out" == *"$part"* ]] || fail "the refusal does not say \"$part\": $out"
done
[[ "$(snapshot)" == "$before" ]] || fail "the second run changed the first run's files"
echo "refused: $out"
