#!/usr/bin/env bash
# Renders every window of the program to PNG files (headless) so that they can be
# looked at: runs the Render tests of the English build with PELKANO_RENDER_DIR set,
# each window also on a dark colour scheme (<name>-dark.png).
# The pictures of the README's walkthrough are copied into docs/screenshots, so that
# they follow the windows.
# Usage: tools/render-windows.sh [output folder]   (default: build/renders)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/renders}")
make build >/dev/null
mkdir -p "$out"
(cd build/en && PELKANO_RENDER_DIR="$out" QT_QPA_PLATFORM=offscreen ctest -R Render --output-on-failure)
# The program's own windows (not in the design) are looked at in French too: their
# pictures carry "-fr".
make build-fr >/dev/null
(cd build/fr && PELKANO_RENDER_DIR="$out" QT_QPA_PLATFORM=offscreen ctest -R 'RenderSchedule|RenderRestore|RenderRunDialogsLang.Verify' --output-on-failure)

# The design's windows in French go to a folder of their own (their pictures keep their names).
(cd build/fr && PELKANO_RENDER_DIR="$out/fr" QT_QPA_PLATFORM=offscreen ctest -R 'RenderRunDialogs|RenderDark|RenderMain' --output-on-failure)

walkthrough=(main-procedures proc-editor command-editor-add directory-picker run-options main-run review summary
    schedule schedule-fr schedule-dark schedule-fr-dark schedule-cron schedule-cron-fr
    restore restore-fr restore-dark restore-fr-dark
    verify verify-fr verify-dark verify-fr-dark)
# Design windows whose looks in French or on a dark scheme are kept too: <name>-dark, and
# from the French build <name>-fr and <name>-fr-dark.
looks=(run-options-dark about-dark command-editor-dark main-run-dark summary-dark summary-not-saved)
french=(run-options run-options-dark about-dark command-editor-dark main-run main-run-dark summary summary-dark
    summary-not-saved)
mkdir -p docs/screenshots
for name in "${walkthrough[@]}" "${looks[@]}"; do
    [ -f "$out/$name.png" ] || { echo "no rendering of $name" >&2; exit 1; }
    cp "$out/$name.png" docs/screenshots/
done
for name in "${french[@]}"; do
    [ -f "$out/fr/$name.png" ] || { echo "no French rendering of $name" >&2; exit 1; }
    case $name in
    *-dark) cp "$out/fr/$name.png" "docs/screenshots/${name%-dark}-fr-dark.png" ;;
    *) cp "$out/fr/$name.png" "docs/screenshots/$name-fr.png" ;;
    esac
done
echo "Renders in $out; the walkthrough's in docs/screenshots"
