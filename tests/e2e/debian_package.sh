#!/usr/bin/env bash
# Builds the Debian package with CPack, lists its files, checks it with lintian, unpacks it into
# a scratch root and runs both programs from there: the command line's version and bash
# completion, and the window in a real X server with its icon sizes. Also validates the unpacked
# desktop entry, metainfo and manual pages.
#   debian_package.sh BUILD_DIR APPLICATION_ID VERSION_TEXT [--with-lintian|--without-lintian]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1")
id=$2
version_text=$3
lintian=${4:---with-lintian}
if [[ $lintian != --with-lintian && $lintian != --without-lintian ]]; then
    echo "debian_package.sh: unknown option $lintian" >&2
    exit 2
fi

if [[ -z ${INSIDE_XVFB:-} ]]; then
    INSIDE_XVFB=1 exec bash "$(dirname "$0")/in_xvfb.sh" 1024x768x24 \
        "$0" "$@"
fi

scratch=$(mktemp -d)
pid=
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$scratch/cpack.log")"
debs=("$scratch"/out/*.deb)
((${#debs[@]} == 1)) || fail "cpack made ${#debs[@]} packages"
deb=${debs[0]}

echo "Package $(basename "$deb"):"
dpkg-deb -c "$deb"
files=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for expected in \
    ./usr/bin/vq824t-bit-timing \
    ./usr/bin/vq824t-btr \
    "./usr/share/applications/$id.desktop" \
    "./usr/share/metainfo/$id.metainfo.xml" \
    "./usr/share/icons/hicolor/scalable/apps/$id.svg" \
    "./usr/share/icons/hicolor/16x16/apps/$id.png" \
    "./usr/share/icons/hicolor/32x32/apps/$id.png" \
    "./usr/share/icons/hicolor/48x48/apps/$id.png" \
    ./usr/share/man/man1/vq824t-bit-timing.1.gz \
    ./usr/share/man/man1/vq824t-btr.1.gz \
    ./usr/share/bash-completion/completions/vq824t-btr \
    ./usr/share/doc/vq824t-bit-timing/copyright \
    ./usr/share/doc/vq824t-bit-timing/changelog.gz; do
    grep -qxF "$expected" <<<"$files" || fail "the package lacks $expected"
done

# Run-time dependencies come from the programs' linked libraries, plus the windows' face and
# the printing library that is loaded at the first print.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for dependency in libc6 libstdc++6 libqt6widgets6 libqt6svg6 libcups2 fonts-liberation \
    qt6-wayland; do
    [[ ", $depends," =~ ", $dependency"[\ ,] ]] || fail "Depends lacks $dependency"
done
package_version=$(dpkg-deb -f "$deb" Version)
[[ $package_version == "$version_text" ]] ||
    fail "the package's version is $package_version, the programs' $version_text"

# Debian's own checks of a package, errors and warnings both (the information tags are shown).
if [[ $lintian == --with-lintian ]]; then
    lintian --fail-on error,warning --display-info "$deb" || fail "lintian: see above"
fi

root=$scratch/root
dpkg-deb -x "$deb" "$root"

desktop-file-validate "$root/usr/share/applications/$id.desktop" ||
    fail "desktop entry not valid"
# Not even a pedantic note: each that appstreamcli gives can be mended.
notes=$(appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml") ||
    fail "metainfo not valid: $notes"
grep -q 'Validation was successful\.$' <<<"$notes" || fail "metainfo notes: $notes"
# The metainfo together with the desktop entry and icons it refers to.
appstreamcli validate-tree --no-net "$root" || fail "installed tree not valid"
for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
    [[ -z $warnings ]] || fail "$(basename "$page"): $warnings"
done

# Linked dynamically, so that glibc's and libstdc++'s security updates reach it.
needed=$(readelf --dynamic "$root/usr/bin/vq824t-btr" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for library in libc.so.6 libstdc++.so.6; do
    grep -qxF "$library" <<<"$needed" || fail "vq824t-btr does not link $library: '$needed'"
done
version=$("$root/usr/bin/vq824t-btr" --version)
[[ $version == "vq824t-btr $version_text" ]] || fail "vq824t-btr --version printed '$version'"
newest=$(zcat "$root/usr/share/doc/vq824t-bit-timing/changelog.gz" | head -n 1)
[[ $newest == "vq824t-bit-timing ($version_text) "* ]] || fail "the changelog begins '$newest'"
bash "$here/bash_completion.sh" "$root/usr" || fail "bash completion"

export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$root/usr/bin/vq824t-bit-timing" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^VQ824T - Bit Timing - V2$' |
    head -n 1)
[[ -n $window ]] || fail "the unpacked window program showed no main window"
icons=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
[[ $icons == "Icon (16 x 16) Icon (32 x 32) Icon (48 x 48) " ]] ||
    fail "window icon sizes are '$icons'"
# A desktop matches the window to its entry by the window class.
class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*= "\([^"]*\)".*/\1/p')
grep -qxF "StartupWMClass=$class" "$root/usr/share/applications/$id.desktop" ||
    fail "the desktop entry does not name the window class '$class'"
echo "PASS"
