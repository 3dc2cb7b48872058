#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, when any is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config git
    clang-14 libclang-rt-14-dev clang-format-14
    juce-modules-source zlib1g-dev libcurl4-openssl-dev
    libhidapi-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool x11-utils x11-apps netpbm ccache
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
    libfreetype-dev libfontconfig-dev libasound2-dev libpng-dev libjpeg-dev
    fonts-liberation2 fonts-noto-cjk fonts-droid-fallback fonts-nanum fonts-ipafont-gothic
    libcpp-httplib-dev libicu-dev
    python3-markdown weasyprint
    desktop-file-utils appstream dpkg-dev file lintian
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
