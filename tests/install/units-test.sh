#!/usr/bin/env bash
# The example systemd units of pelkano-run pass systemd-analyze verify as an instance of
# a procedure (the program itself stands in as /bin/true, which every system has).
# Usage: units-test.sh <systemd-analyze> <pelkano-run@.service> <pelkano-run@.timer>
set -euo pipefail
analyze=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed -E 's|^ExecStart=[^ ]+|ExecStart=/bin/true|' "$2" >"$work/pelkano-run@DAILY.service"
cp "$3" "$work/pelkano-run@DAILY.timer"
grep -q '^ExecStart=/bin/true --wait [0-9]* --notify -- %I$' "$work/pelkano-run@DAILY.service" ||
    { echo "FAIL: ExecStart does not run the instance's procedure with --notify"; exit 1; }
cd "$work"
out=$("$analyze" verify --man=no "$work/pelkano-run@DAILY.service" "$work/pelkano-run@DAILY.timer" 2>&1) || {
    echo "$out"
    exit 1
}
# Warnings count too, but not those about the machine the test runs on.
if echo "$out" | grep -v -e 'Failed to connect' -e 'bus' -e '^$' | grep .; then
    exit 1
fi
