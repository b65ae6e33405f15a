#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Packages already present are not fetched again, so a prepared machine needs no network.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-svg-dev libgl-dev
    libcli11-dev nlohmann-json3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-liberation
    libx11-dev xvfb xauth xdotool imagemagick x11-utils
    cups cups-client printer-driver-cups-pdf poppler-utils
    locales
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

run_as_root=()
if [[ $(id -u) -ne 0 ]]; then
    run_as_root=(sudo)
fi

if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    "${run_as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${run_as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The conversion tests check that a locale with a decimal comma changes no text.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    "${run_as_root[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
