#!/usr/bin/env bash
# Fails when an include of the program's sources runs against the layers: every folder of
# src/ may include only its own layer and the layers below it (docs/ARCHITECTURE.md); and
# when the units of a folder kept free of circles (no_circles) include each other in one.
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
    "dialogs runner"
    "shell"
)
# Folders that stay apart although their layers would allow it: the layers that link Qt
# Core alone never reach the widgets of controls, the unattended run never reaches a
# window, and no window reaches into the unattended run.
apart=("platform:controls" "store:controls" "engine:controls" "runner:controls"
    "runner:dialogs" "dialogs:runner" "shell:runner")
# Folders whose units never include each other in a circle: a window is handed what it
# works on by its caller instead of reaching back into it, and a piece two units share
# stands in the lower one or in a header of its own.
no_circles=("controls" "platform" "store" "dialogs" "shell" "runner" "engine")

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

# A unit is a header with its sources: Foo.cpp beside Foo.h, or a source without a header
# of its own (the main window's MainEdit.cpp) with the first header of its folder that it
# includes. Entry points (main.cpp) are units of their own.
unit_of() {
    local file=$1 folder first
    case $file in
    */main.cpp) echo "${file%.cpp}" ;;
    *.h) echo "${file%.h}" ;;
    *)
        if [ -e "${file%.cpp}.h" ]; then
            echo "${file%.cpp}"
        else
            folder=${file#src/}
            folder=${folder%%/*}
            first=$(grep -m 1 -E "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$folder/" "$file" |
                sed -E 's/^[^"]*"([^"]*)\.h".*/src\/\1/' || true)
            echo "${first:-${file%.cpp}}"
        fi
        ;;
    esac
}
# The includes from unit to unit inside the folders kept free of circles, "from to" a line.
unit_edges=$(mktemp)
trap 'rm -f "$unit_edges"' EXIT

while IFS= read -r file; do
    from=${file#src/}
    from=${from%%/*}
    if [ -z "${rank[$from]+known}" ]; then
        fail "$file: the folder src/$from is in no layer (add it to tools/check-layers.sh)"
        continue
    fi
    unit=$(unit_of "$file")
    while IFS=: read -r line included; do
        to=${included%%/*}
        if [ "$to" = "$included" ] || [ -z "${rank[$to]+known}" ]; then
            fail "$file:$line: includes \"$included\", which names no layer's folder"
            continue
        fi
        for folder in "${no_circles[@]}"; do
            if [ "$folder" = "$to" ] && [ "src/${included%.h}" != "$unit" ]; then
                echo "$unit src/${included%.h}" >>"$unit_edges"
            fi
        done
        if [ "${rank[$to]}" -gt "${rank[$from]}" ]; then
            fail "$file:$line: includes \"$included\": $to stands above $from"
        else
            for pair in "${apart[@]}"; do
                [ "$pair" = "$from:$to" ] && fail "$file:$line: includes \"$included\": $from keeps apart from $to"
            done
        fi
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
        sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
done < <(git ls-files 'src/*.cpp' 'src/*.h')

# tsort names the units of each circle it meets; one unit of a circle may stand in
# several circles.
circles=$(tsort "$unit_edges" 2>&1 >/dev/null | sed -n -E 's/^tsort: (src\/.*)$/  \1/p' || true)
if [ -n "$circles" ]; then
    fail "units that include each other in a circle:"$'\n'"$circles"
fi

if [ "$failures" -gt 0 ]; then
    echo "check-layers: $failures fault(s) against the layers" >&2
    exit 1
fi
echo "check-layers: every include runs down the layers, and none in a circle"
