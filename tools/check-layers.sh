#!/usr/bin/env bash
# Fails when an include of the program's sources runs against the layers: every folder of
# src/ may include only its own layer and the layers below it (docs/ARCHITECTURE.md).
# Usage: tools/check-layers.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# The layers from the bottom up; one line per layer, its folders side by side.
layers=(
    "base"
    "controls"
    "platform"
    "store"
    "engine"
    "dialogs shell runner"
)
# Folders of one layer that still stay apart: the unattended run never reaches a window,
# and no window reaches into the unattended run.
apart=("runner:dialogs" "runner:shell" "dialogs:runner" "shell:runner")

declare -A rank
for i in "${!layers[@]}"; do
    for folder in ${layers[$i]}; do
        rank[$folder]=$i
    done
done

failures=0
fail() {
    echo "$1" >&2
    failures=$((failures + 1))
}

while IFS= read -r file; do
    from=${file#src/}
    from=${from%%/*}
    if [ -z "${rank[$from]+known}" ]; then
        fail "$file: the folder src/$from is in no layer (add it to tools/check-layers.sh)"
        continue
    fi
    while IFS=: read -r line included; do
        to=${included%%/*}
        if [ "$to" = "$included" ] || [ -z "${rank[$to]+known}" ]; then
            fail "$file:$line: includes \"$included\", which names no layer's folder"
        elif [ "${rank[$to]}" -gt "${rank[$from]}" ]; then
            fail "$file:$line: includes \"$included\": $to stands above $from"
        else
            for pair in "${apart[@]}"; do
                [ "$pair" = "$from:$to" ] && fail "$file:$line: includes \"$included\": $from keeps apart from $to"
            done
        fi
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
        sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
done < <(git ls-files 'src/*.cpp' 'src/*.h')

if [ "$failures" -gt 0 ]; then
    echo "check-layers: $failures include(s) against the layers" >&2
    exit 1
fi
echo "check-layers: every include runs down the layers"
