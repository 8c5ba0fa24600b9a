#!/usr/bin/env bash
# Backups of copies of large real trees of this machine by pelkano-run, checked entry by
# entry (tests/realtree/realtree.py says what is checked).
#   tests/realtree/run.sh [build folder]      (default build/en)
#   runuser -u nobody -- tests/realtree/run.sh build/en     (the same as an ordinary user)
# REALTREE_DIRS: the host folders copied (default: man pages, documentation, headers, the
# Python library, /etc, locales, time zones and icons, about 60 000 entries);
# REALTREE_CHANGES (100): how many files of each kind change before the third run;
# REALTREE_SEED (1) picks them; REALTREE_KEEP=1 keeps the work folder (in TMPDIR), which is
# removed otherwise.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/en}
# An ordinary user runs the check from a build folder it cannot write: the program is only
# used.
if [ -w "$build" ]; then
    cmake --build "$build" -j "$(nproc)" --target pelkano-run >/dev/null
fi
# The system's interpreter: an ordinary user may not reach the one of root's PATH.
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
exec "$python" tests/realtree/realtree.py --exe "$build/pelkano-run" "${@:2}"
