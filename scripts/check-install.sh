#!/usr/bin/env bash
# The program as a Linux user installs it, from a built build folder ($1, default build):
#   1. `cmake --install` into a fresh prefix below a folder whose name has a blank (DESTDIR) puts
#      the program, its data, its helper programs, the desktop entry, the icons, the AppStream
#      metadata, the manual page, the copyright, the changelog and the udev rule in place, and the
#      installed program holds no path into the source or build tree;
#   2. the desktop entry and the metadata pass desktop-file-validate and appstreamcli validate;
#   3. the udev rule gives the logged-in user the node of exactly the ids the code opens, in the
#      subsystem the code opens each through: the adapter's hidraw node, the knob's input node;
#   4. the Debian package (cpack -G DEB) depends on the package of every library the program
#      loads, holds the same files, and lintian finds nothing to warn of in it;
#   5. with the build folder renamed away (renamed back at the end, also on failure), the
#      installed `orv4 --help` prints the usage, and `orv4 --sim` (tests/app/start_anywhere.sh, on
#      an Xvfb display of its own) starts on the simulated network, shows the main page and opens
#      its manual: the installed program and the package's, both by their bare name from the PATH
#      in another folder, the installed one also as the desktop entry's Exec line in the home
#      folder, and the moved build folder's by its path; all under paths with blanks, and as an
#      ordinary user when the check runs as root.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
build=${build%/}
source_tree=$PWD
build_tree=$(cd "$build" && pwd)
app_id=com.korvan.orv4
icon_sizes="16 22 24 32 48 64 128 256"

work=$(mktemp -d)
# The ordinary user who starts the installed program reads it below here.
chmod 755 "$work"
moved="$build_tree moved away"
cleanup() {
    [ -d "$moved" ] && [ ! -e "$build_tree" ] && mv "$moved" "$build_tree"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() { echo "FAILED: $*"; exit 1; }

# The files of an installation, below its prefix.
installed_files() {
    echo bin/orv4
    echo share/orv4/ORV4Manual.pdf
    (cd sim/data && find . -type f | sed 's|^\./|share/orv4/sim/|')
    for tool in roomopt.exe lowopt.exe roomfit; do echo "lib/orv4/sim-tools/Korvan/Roomfit/$tool"; done
    echo "share/applications/$app_id.desktop"
    for size in $icon_sizes; do echo "share/icons/hicolor/${size}x$size/apps/$app_id.png"; done
    echo "share/metainfo/$app_id.metainfo.xml"
    echo lib/udev/rules.d/70-orv4.rules
    echo share/man/man1/orv4.1.gz
    echo share/doc/orv4/copyright
    echo share/doc/orv4/changelog.gz
}

# --- 1. the installation -------------------------------------------------------------------------
root="$work/fresh root"
prefix="$root/usr"
DESTDIR="$root" cmake --install "$build" --prefix /usr --strip > "$work/install.out" ||
    { cat "$work/install.out"; fail "cmake --install"; }
while read -r file; do
    [ -f "$prefix/$file" ] || fail "the installation has no $file"
done < <(installed_files)
[ -x "$prefix/bin/orv4" ] && [ -x "$prefix/lib/orv4/sim-tools/Korvan/Roomfit/roomopt.exe" ] ||
    fail "the installed programs cannot be started"
diff -r sim/data "$prefix/share/orv4/sim" > /dev/null || fail "the installed scenarios differ from sim/data"
# Machine code stays out of share/ (it is the same for every architecture).
elf=$(find "$prefix/share" -type f -exec sh -c 'head -c 4 "$1" | grep -q "^.ELF"' sh {} \; -print)
[ -z "$elf" ] || fail "programs in share/: $elf"

# Each icon is a PNG of its size (the width and height of its header).
for size in $icon_sizes; do
    python3 - "$prefix/share/icons/hicolor/${size}x$size/apps/$app_id.png" "$size" << 'PY' || fail "the ${size}x$size icon"
import struct, sys
data = open(sys.argv[1], "rb").read(24)
size = int(sys.argv[2])
sys.exit(0 if data[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", data[16:24]) == (size, size) else 1)
PY
done

# Nothing points into the trees the program was built from: it finds its data from its own file.
for tree in "$source_tree/" "$build_tree/"; do
    ! grep -qaF "$tree" "$prefix/bin/orv4" || fail "the installed program holds the path $tree"
done

# --- 2. the desktop entry and the metadata -------------------------------------------------------
desktop-file-validate "$prefix/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml"
grep -q "^Icon=$app_id\$" "$prefix/share/applications/$app_id.desktop" || fail "the desktop entry names another icon"
for picture in $(sed -n 's|.*<image>.*/\([^/<]*\)</image>.*|\1|p' "$prefix/share/metainfo/$app_id.metainfo.xml"); do
    [ -f "docs/screenshots/$picture" ] || fail "the metadata's screenshot $picture is not in docs/screenshots"
done

# --- 3. the udev rule ----------------------------------------------------------------------------
# The ids the code opens, as sysfs writes them (four lower-case hex digits), "subsystem vendor:product":
# the adapter through its hidraw node, the knob through its input node.
id_of() { # header, constant
    sed -n "s/.*constexpr uint16_t $2 = 0x\([0-9A-Fa-f]\{4\}\);.*/\1/p" "$1" | tr 'A-F' 'a-f'
}
opened=$(printf '%s\n' \
    "hidraw $(id_of src/network/kvnUSB.h adapterVendorId):$(id_of src/network/kvnUSB.h adapterProductId)" \
    "input $(id_of src/control/knob/PowerMateInput.h vendorId):$(id_of src/control/knob/PowerMateInput.h productId)" | sort)
[ "$(echo "$opened" | grep -c '^[a-z]* [0-9a-f]\{4\}:[0-9a-f]\{4\}$')" -eq 2 ] || fail "the ids the code opens were not found"
# Every rule tags the node of one vendor and product in one subsystem for the seat's user, and does
# nothing else (no mode, group or other device).
rule_line='^SUBSYSTEM=="(hidraw|input)", ATTRS\{idVendor\}=="([0-9a-f]{4})", ATTRS\{idProduct\}=="([0-9a-f]{4})", TAG\+="uaccess"$'
rules=$(grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' "$prefix/lib/udev/rules.d/70-orv4.rules")
echo "$rules" | grep -vE "$rule_line" && fail "the udev rule holds more than the two devices' access"
ruled=$(echo "$rules" | sed -E "s/$rule_line/\1 \2:\3/" | sort)
[ "$ruled" = "$opened" ] || fail "the udev rule's nodes ($(echo $ruled)) are not those the code opens ($(echo $opened))"

# --- 4. the Debian package -----------------------------------------------------------------------
rm -rf "$build/package"
(cd "$build" && cpack -G DEB > "$work/cpack.out") || { cat "$work/cpack.out"; fail "cpack -G DEB"; }
package=$(ls "$build"/package/orv4_*.deb)
package_summary="$(basename "$package"), $(du -k "$package" | cut -f1) kB"
dpkg-deb --info "$package" > "$work/info"
# The packages named, one a line, without their versions.
depends=$(sed -n 's/^ Depends: //p' "$work/info" | sed 's/ *([^)]*)//g; s/, */\n/g')
# The package of every library the program links or JUCE loads when the window opens.
libraries=$(readelf -d "$prefix/bin/orv4" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
for library in $libraries libX11.so.6 libXext.so.6 libXcursor.so.1 libXinerama.so.1 libXrender.so.1 libXrandr.so.2; do
    path=$(ldconfig -p | awk -v name="$library" '$1 == name && /x86-64/ && path == "" { path = $NF } END { print path }')
    [ -n "$path" ] || fail "$library is not on this machine"
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null) ||
        fail "no package holds $path"
    owner=${owner%%:*}
    echo "$depends" | grep -qxF "$owner" || fail "the package does not depend on $owner ($library)"
done
dpkg-deb --contents "$package" | awk '{ print $NF }' > "$work/contents"
while read -r file; do
    grep -qxF "./usr/$file" "$work/contents" || fail "the package has no /usr/$file"
done < <(installed_files)
# Debian's own checks of a package: no error and no warning (no tag is overridden).
if command -v lintian > /dev/null; then
    lintian --fail-on error,warning --no-tag-display-limit "$package" > "$work/lintian.out" 2>&1 ||
        { cat "$work/lintian.out"; fail "lintian found faults in the package"; }
else
    fail "lintian is not installed (scripts/deps.sh installs it)"
fi
package_root="$work/package root"
dpkg-deb -x "$package" "$package_root"

# --- 5. the installed program, with the build folder gone ----------------------------------------
[ ! -e "$moved" ] || fail "$moved is in the way"
mv "$build_tree" "$moved"

(cd "$work" && PATH="$prefix/bin:$PATH" orv4 --help > "$work/help.out" 2> "$work/help.err") || fail "orv4 --help ended with $?"
grep -q "^usage: orv4 " "$work/help.out" || { cat "$work/help.out" "$work/help.err"; fail "orv4 --help printed no usage"; }

# As an ordinary user (nobody, when the check runs as root), with its own environment otherwise.
as_user() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
    else
        "$@"
    fi
}
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/applications/$app_id.desktop")
[ "$exec_line" = orv4 ] || fail "the desktop entry starts \"$exec_line\", not orv4 by its name"
PATH="$prefix/bin:$PATH" as_user tests/app/start_anywhere.sh orv4
PATH="$prefix/bin:$PATH" as_user tests/app/start_anywhere.sh "$exec_line" home
PATH="$package_root/usr/bin:$PATH" as_user tests/app/start_anywhere.sh orv4
as_user tests/app/start_anywhere.sh "$moved/orv4"
echo "installed: $(installed_files | wc -l) files; the package $package_summary, lintian clean: ok"
