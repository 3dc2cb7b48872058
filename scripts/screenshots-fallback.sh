#!/usr/bin/env bash
# The screenshots of the windows in Japanese, Chinese and Korean drawn in the fonts the program falls
# back on where fonts-noto-cjk is not installed (IPAPGothic or IPAGothic, Droid Sans Fallback,
# NanumGothic), with the same rendered-bounds check as the run in the Noto Sans CJK faces:
#   scripts/screenshots-fallback.sh [folder] [languages...]   (default build/screenshots-fallback)
# The Noto CJK font files are hidden from the tool alone, each covered by an empty file in a mount
# namespace of its own (unshare; as root, or as a user where user namespaces are allowed), so the
# machine's fonts are left as they are. Where that cannot be done the run is skipped with a message
# and exit 0. It prints the face each language was drawn in, fails when that is still a Noto face
# or no face, and fails with the offender lines (counted per language) on any offender.
# Without a display it runs the tool under xvfb-run.
set -euo pipefail

# Inside the namespace: cover each file, then run the tool.
if [ "${ORV4_FALLBACK_INSIDE:-}" = 1 ]; then
    empty=$1
    shift
    while [ "$1" != -- ]; do
        mount --bind "$empty" "$1"
        shift
    done
    shift
    exec "$@"
fi

self=$(realpath "$0")
cd "$(dirname "$self")/.."

tool=${ORV4_SCREENSHOTS:-build/orv4_screenshots}
folder=${1:-build/screenshots-fallback}
shift || true
languages=("$@")
[ ${#languages[@]} -gt 0 ] || languages=(Japanese Chinese Korean)

if [ ! -x "$tool" ]; then
    echo "no $tool: build the program first (scripts/build.sh)" >&2
    exit 1
fi

# The Noto CJK files wherever the program looks for fonts (FontCollections: the system's and the
# user's font folders).
mapfile -t noto < <(find /usr/share/fonts /usr/local/share/fonts "${XDG_DATA_HOME:-$HOME/.local/share}/fonts" \
    "$HOME/.fonts" \( -type f -o -type l \) -iname '*Noto*CJK*' 2> /dev/null | sort)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: > "$work/empty"

namespace=(unshare --mount --propagation private)
[ "$(id -u)" -eq 0 ] || namespace=(unshare --user --map-root-user --mount --propagation private)

if ! command -v unshare > /dev/null ||
    ! "${namespace[@]}" sh -c 'mount --bind "$1" "$1"' _ "$work/empty" 2> "$work/unshare.err"; then
    echo "fallback faces: skipped, the Noto CJK fonts cannot be hidden here (${namespace[*]}:" \
        "$(tr '\n' ' ' < "$work/unshare.err"))"
    exit 0
fi

echo "fallback faces: ${#noto[@]} Noto CJK files hidden from the screenshot tool"
rm -rf "$folder"
mkdir -p "$folder"
display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a)

# A cache folder of the run's own: the program links the font collections it finds there.
status=0
XDG_CACHE_HOME="$work/cache" ORV4_FALLBACK_INSIDE=1 "${display[@]}" "${namespace[@]}" "$self" "$work/empty" \
    "${noto[@]}" -- "$tool" "$folder" "${languages[@]}" > "$work/out" 2>&1 || status=$?
grep -v '^cut off, outside or in another language: ' "$work/out" || true

failed=0
for language in "${languages[@]}"; do
    face=$(sed -n "s/^drawn in $language: //p" "$work/out")
    count=$(grep -c "^cut off, outside or in another language: .*\[$language, " "$work/out" || true)
    echo "fallback faces: $language drawn in ${face:-no face}, $count offenders"

    if [ -z "$face" ] || [ "$face" = "no face" ] || [[ $face == Noto* ]]; then
        echo "fallback faces: $language was not drawn in a fallback face" >&2
        failed=1
    fi
done

if [ "$status" -ne 0 ]; then
    grep '^cut off, outside or in another language: ' "$work/out" >&2 || true
    echo "fallback faces: the screenshot tool failed (exit $status); pictures in $folder" >&2
    exit 1
fi

echo "fallback faces: ${SECONDS}s"
exit "$failed"
