#!/usr/bin/env bash
# Fails when a core file (anything in src/ outside a ui/ folder and the program's main) includes a
# JUCE GUI or MIDI module: those belong to the UI library.
set -euo pipefail
cd "$(dirname "$0")/.."
hits=$(grep -rnE '#include\s*[<"](juce_graphics|juce_gui_basics|juce_gui_extra|juce_audio_basics|juce_audio_devices)/' \
    src --include='*.h' --include='*.cpp' | grep -vE '^src/([^/]+/)?ui/|^src/app/main/' || true)
if [ -n "$hits" ]; then
    echo "GUI headers included by core files (move the code into a ui/ folder):"
    echo "$hits"
    exit 1
fi
echo "core files include no GUI header"
