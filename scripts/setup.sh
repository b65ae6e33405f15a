#!/usr/bin/env bash
# Installs the Debian 12 packages that one use of the project needs; the one list of them.
#   setup.sh run     building and running the programs
#   setup.sh test    that, plus what the tests need
#   setup.sh bench   that, plus what the benchmarks need
# Packages already present are not fetched again, so a prepared machine needs no network.
set -euo pipefail

run_packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-svg-dev libgl-dev libcups2-dev
    libcli11-dev nlohmann-json3-dev libtomlplusplus-dev
    librsvg2-bin help2man
    fonts-liberation
    qt6-wayland
)
test_packages=(
    libgtest-dev libgmock-dev
    libx11-dev xvfb xdotool imagemagick x11-utils xclip python3-xlib openbox
    cups cups-client printer-driver-cups-pdf poppler-utils
    locales
    at-spi2-core python3-pyatspi dbus-bin
    weston
    desktop-file-utils appstream groff-base man-db file lintian bash-completion
    clang libclang-rt-14-dev
    can-utils python3-can
)
bench_packages=(
    libbenchmark-dev libx11-dev xvfb
    hyperfine can-utils valgrind
)

case ${1:-} in
run) packages=("${run_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
bench) packages=("${run_packages[@]}" "${bench_packages[@]}") ;;
*)
    echo "usage: setup.sh run|test|bench" >&2
    exit 2
    ;;
esac

# One query for all packages, and no process per package: this runs before every start of the
# program.
declare -A installed=()
while read -r status package; do
    if [[ $status == installed ]]; then
        installed[$package]=1
    fi
done < <(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for package in "${packages[@]}"; do
    [[ -n ${installed[$package]:-} ]] || missing+=("$package")
done

run_as_root=()
if ((EUID != 0)); then
    run_as_root=(sudo)
fi

if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    "${run_as_root[@]}" apt-get update -qq
    # Passed as an argument of env, so that sudo's cleaned environment keeps it.
    "${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The conversion tests check that a locale with a decimal comma changes no text.
if [[ $1 == test ]] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    "${run_as_root[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
