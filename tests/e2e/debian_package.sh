#!/usr/bin/env bash
# Builds the two Debian packages with CPack, the command line's (vq824t-btr) and the window
# program's (vq824t-bit-timing), lists their files, checks their dependencies and each with
# lintian, unpacks them into a scratch root and runs both programs from there: the command
# line's version and bash completion, and the window in a real X server with its icon sizes.
# Also validates the unpacked desktop entry, metainfo and manual pages, and upgrades a scratch
# dpkg database from the single package of both programs that came before the split.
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

cli_package=vq824t-btr
window_package=vq824t-bit-timing
# The last version of the one package that held both programs.
single_package_version=1.00

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$scratch/cpack.log")"
debs=("$scratch"/out/*.deb)
((${#debs[@]} == 2)) || fail "cpack made ${#debs[@]} packages: ${debs[*]##*/}"
architecture=$(dpkg --print-architecture)
cli_deb=$scratch/out/${cli_package}_${version_text}_$architecture.deb
window_deb=$scratch/out/${window_package}_${version_text}_$architecture.deb
[[ -f $cli_deb && -f $window_deb ]] || fail "cpack made ${debs[*]##*/}"

# The files (not folders) of a package, one per line.
package_files() {
    dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $6 }'
}
# Fails unless package file $1 holds every path that follows.
expect_files() {
    local deb=$1 expected files
    shift
    files=$(package_files "$deb")
    for expected in "$@"; do
        grep -qxF "$expected" <<<"$files" || fail "$(basename "$deb") lacks $expected"
    done
}
for deb in "$cli_deb" "$window_deb"; do
    echo "Package $(basename "$deb"):"
    dpkg-deb -c "$deb"
done
expect_files "$cli_deb" \
    ./usr/bin/vq824t-btr \
    ./usr/share/man/man1/vq824t-btr.1.gz \
    ./usr/share/bash-completion/completions/vq824t-btr \
    ./usr/share/doc/$cli_package/copyright \
    ./usr/share/doc/$cli_package/NOTICES \
    ./usr/share/doc/$cli_package/changelog.gz
expect_files "$window_deb" \
    ./usr/bin/vq824t-bit-timing \
    "./usr/share/applications/$id.desktop" \
    "./usr/share/metainfo/$id.metainfo.xml" \
    "./usr/share/icons/hicolor/scalable/apps/$id.svg" \
    "./usr/share/icons/hicolor/16x16/apps/$id.png" \
    "./usr/share/icons/hicolor/32x32/apps/$id.png" \
    "./usr/share/icons/hicolor/48x48/apps/$id.png" \
    ./usr/share/man/man1/vq824t-bit-timing.1.gz \
    ./usr/share/doc/$window_package/copyright \
    ./usr/share/doc/$window_package/NOTICES \
    ./usr/share/doc/$window_package/changelog.gz
# dpkg refuses a file that two installed packages hold.
shared=$(comm -12 <(package_files "$cli_deb" | sort) <(package_files "$window_deb" | sort))
[[ -z $shared ]] || fail "both packages hold $shared"

# The package names of a relation field (Depends, Recommends, …), one per line, sorted.
relation_names() {
    dpkg-deb -f "$1" "$2" | tr ',|' '\n' | sed 's/(.*)//; s/:.*//; s/ //g; /^$/d' | sort -u
}
for deb in "$cli_deb" "$window_deb"; do
    for field in Package Version Source Depends Recommends Breaks Replaces; do
        echo "$(basename "$deb") $field: $(dpkg-deb -f "$deb" "$field")"
    done
    package_version=$(dpkg-deb -f "$deb" Version)
    [[ $package_version == "$version_text" ]] ||
        fail "$(basename "$deb")'s version is $package_version, the programs' $version_text"
    source=$(dpkg-deb -f "$deb" Source)
    [[ $source == "$window_package" ]] || fail "$(basename "$deb")'s source is '$source'"
done

# The window program's run-time dependencies come from its linked libraries, plus the windows'
# face and the printing library that is loaded at the first print, and the Wayland platform.
window_depends=$(relation_names "$window_deb" Depends)
for dependency in libc6 libstdc++6 libqt6widgets6 libqt6svg6 libcups2 fonts-liberation \
    qt6-wayland; do
    grep -qxF "$dependency" <<<"$window_depends" ||
        fail "$window_package's Depends lacks $dependency"
done
[[ $(dpkg-deb -f "$window_deb" Recommends) == "$cli_package" ]] ||
    fail "$window_package does not recommend $cli_package"
for field in Breaks Replaces; do
    [[ -z $(dpkg-deb -f "$window_deb" "$field") ]] || fail "$window_package has $field"
done
# The command line takes /usr/bin/vq824t-btr over from the single package of the versions before.
for field in Breaks Replaces; do
    relation=$(dpkg-deb -f "$cli_deb" "$field")
    [[ $relation == "$window_package (<< $version_text)" ]] ||
        fail "$cli_package's $field is '$relation'"
done
dpkg --compare-versions "$version_text" gt "$single_package_version" ||
    fail "version $version_text does not follow the single package's $single_package_version"

# Debian's own checks of a package, errors and warnings both (the information tags are shown).
if [[ $lintian == --with-lintian ]]; then
    lintian --fail-on error,warning --display-info "$cli_deb" "$window_deb" ||
        fail "lintian: see above"
fi

cli_root=$scratch/cli
window_root=$scratch/window
dpkg-deb -x "$cli_deb" "$cli_root"
dpkg-deb -x "$window_deb" "$window_root"

# The command line depends on the packages of the libraries it links, and on nothing else: no
# Qt, X, Wayland, fonts or printing on a machine without a display.
needed=$(readelf --dynamic "$cli_root/usr/bin/vq824t-btr" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
# Linked dynamically, so that glibc's and libstdc++'s security updates reach it.
for library in libc.so.6 libstdc++.so.6; do
    grep -qxF "$library" <<<"$needed" || fail "vq824t-btr does not link $library: '$needed'"
done
linked_packages=$(
    ldd "$cli_root/usr/bin/vq824t-btr" | grep -o '/[^ ]*' | while read -r library; do
        # Under the merged /usr the package database names a library by one of its two paths.
        { dpkg-query -S "$library" || dpkg-query -S "/usr$library"; } 2>/dev/null | head -n 1 |
            sed 's/[:,].*//' || fail "no package holds $library"
    done | sort -u
)
cli_depends=$(relation_names "$cli_deb" Depends)
[[ $cli_depends == "$linked_packages" ]] ||
    fail "$cli_package depends on '${cli_depends//$'\n'/ }', its program links the libraries of" \
        "'${linked_packages//$'\n'/ }'"
unwanted=$(grep -E 'qt|x11|xcb|wayland|font|cups|libgl|egl' <<<"$cli_depends" || true)
[[ -z $unwanted ]] || fail "$cli_package depends on $unwanted"

desktop-file-validate "$window_root/usr/share/applications/$id.desktop" ||
    fail "desktop entry not valid"
# Not even a pedantic note: each that appstreamcli gives can be mended.
notes=$(appstreamcli validate --no-net --pedantic \
    "$window_root/usr/share/metainfo/$id.metainfo.xml") || fail "metainfo not valid: $notes"
grep -q 'Validation was successful\.$' <<<"$notes" || fail "metainfo notes: $notes"
# The metainfo together with the desktop entry and icons it refers to, all in its package.
appstreamcli validate-tree --no-net "$window_root" || fail "installed tree not valid"
for page in "$cli_root"/usr/share/man/man1/*.1.gz "$window_root"/usr/share/man/man1/*.1.gz; do
    warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
    [[ -z $warnings ]] || fail "$(basename "$page"): $warnings"
done
# Each package ships the changelog of their one source package.
declare -A roots=(["$cli_package"]=$cli_root ["$window_package"]=$window_root)
for package in "${!roots[@]}"; do
    newest=$(zcat "${roots[$package]}/usr/share/doc/$package/changelog.gz" | head -n 1)
    [[ $newest == "$window_package ($version_text) "* ]] ||
        fail "$package's changelog begins '$newest'"
done

version=$("$cli_root/usr/bin/vq824t-btr" --version)
[[ $version == "vq824t-btr $version_text" ]] || fail "vq824t-btr --version printed '$version'"
bash "$here/bash_completion.sh" "$cli_root/usr" || fail "bash completion"

# An upgrade from the single package, which held /usr/bin/vq824t-btr, to both new packages, in a
# scratch dpkg database and root: the window's package first, or the command line's first with
# --auto-deconfigure, as apt calls dpkg (Breaks has the old package deconfigured until its new
# version is unpacked). The database knows the new packages' dependencies as this machine has
# them installed; the old package is made here, its command line a script that says which it is.
old=$scratch/old
mkdir -p "$old/DEBIAN" "$old/usr/bin" "$old/usr/share/doc/$window_package"
cat >"$old/DEBIAN/control" <<EOF
Package: $window_package
Version: $single_package_version
Architecture: $architecture
Maintainer: $(dpkg-deb -f "$window_deb" Maintainer)
Description: both programs in one package, as before the split
EOF
for program in vq824t-btr vq824t-bit-timing; do
    printf '#!/bin/sh\necho "%s %s"\n' "$program" "$single_package_version" >"$old/usr/bin/$program"
    chmod 755 "$old/usr/bin/$program"
done
touch "$old/usr/share/doc/$window_package/copyright"
dpkg-deb --root-owner-group -Zgzip --build "$old" "$scratch/old.deb" >/dev/null
dependencies=$(sort -u <(relation_names "$cli_deb" Depends) <(relation_names "$window_deb" Depends))

scratch_dpkg() {
    dpkg --force-not-root --admindir="$database" --instdir="$root" \
        --log="$scratch/$order/dpkg.log" "$@"
}
for order in window-first cli-first; do
    database=$scratch/$order/database
    root=$scratch/$order/root
    mkdir -p "$database/info" "$database/updates" "$database/triggers" "$root"
    touch "$database/available"
    for dependency in $dependencies; do
        dpkg-query -s "$dependency" >>"$database/status" ||
            fail "dependency $dependency is not installed on this machine"
        echo >>"$database/status"
        # Its files, which an unpacked package must not overwrite: none in the scratch root.
        touch "$database/info/$(dpkg-query -W -f '${binary:Package}' "$dependency").list"
    done
    scratch_dpkg --install "$scratch/old.deb" >"$scratch/$order/install.log" 2>&1 ||
        fail "$order: the single package does not install: $(cat "$scratch/$order/install.log")"
    owner=$(dpkg-query --admindir="$database" -S /usr/bin/vq824t-btr)
    [[ $owner == "$window_package: /usr/bin/vq824t-btr" ]] ||
        fail "$order: before the upgrade $owner"
    if [[ $order == window-first ]]; then
        upgrade=("$window_deb" "$cli_deb")
    else
        upgrade=(--auto-deconfigure "$cli_deb" "$window_deb")
    fi
    scratch_dpkg --install "${upgrade[@]}" >"$scratch/$order/upgrade.log" 2>&1 ||
        fail "$order: the upgrade failed: $(cat "$scratch/$order/upgrade.log")"
    states=$(dpkg-query --admindir="$database" -W -f '${db:Status-Abbrev}${Package} ${Version}\n' |
        grep vq824t)
    [[ $states == "ii $window_package $version_text"$'\n'"ii $cli_package $version_text" ]] ||
        fail "$order: the packages are installed as '$states'"
    owner=$(dpkg-query --admindir="$database" -S /usr/bin/vq824t-btr)
    [[ $owner == "$cli_package: /usr/bin/vq824t-btr" ]] || fail "$order: $owner"
    version=$("$root/usr/bin/vq824t-btr" --version) ||
        fail "$order: /usr/bin/vq824t-btr does not run after the upgrade"
    [[ $version == "vq824t-btr $version_text" ]] ||
        fail "$order: after the upgrade vq824t-btr --version printed '$version'"
done

export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$window_root/usr/bin/vq824t-bit-timing" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^VQ824T - Bit Timing - V2$' |
    head -n 1)
[[ -n $window ]] || fail "the unpacked window program showed no main window"
icons=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
[[ $icons == "Icon (16 x 16) Icon (32 x 32) Icon (48 x 48) " ]] ||
    fail "window icon sizes are '$icons'"
# A desktop matches the window to its entry by the window class.
class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*= "\([^"]*\)".*/\1/p')
grep -qxF "StartupWMClass=$class" "$window_root/usr/share/applications/$id.desktop" ||
    fail "the desktop entry does not name the window class '$class'"
echo "PASS"
