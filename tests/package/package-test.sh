#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it as a user's
# machine and Debian's tools would see it: what it installs, what it pulls
# in, what lintian and appstreamcli say, one version throughout, and the
# packaged program, unpacked into a temporary root, opening a book and
# quitting cleanly.
#
# usage: package-test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
shopt -s nullglob

build=${1:?build directory}
source=${2:?source directory}
# shellcheck source=../support/installed-program.sh
source "$source/tests/support/installed-program.sh"

for tool in lintian appstreamcli desktop-file-validate dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool not found (scripts/install-deps.sh installs it)"; exit 1; }
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

version=$(sed -n 's/^project(MozhouReader VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || { echo "FAIL: no version in CMakeLists.txt"; exit 1; }
if ! (cd "$root" && "${CPACK:-cpack}" -G DEB --config "$build/CPackConfig.cmake" >"$root/cpack.log" 2>&1); then
    cat "$root/cpack.log"
    echo "FAIL: cpack did not build the package"
    exit 1
fi
deb=$root/mozhou-reader_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$root"; echo "FAIL: no package named ${deb##*/}"; exit 1; }
field() { dpkg-deb --field "$deb" "$1"; }

# What it installs: exactly these files, every icon size of the source tree.
expected=(
    usr/bin/mozhou-reader
    usr/share/applications/mozhou-reader.desktop
    usr/share/metainfo/com.example.mozhou.reader.metainfo.xml
    usr/share/man/man1/mozhou-reader.1.gz
    usr/share/doc/mozhou-reader/copyright
    usr/share/doc/mozhou-reader/changelog.gz
    usr/share/icons/hicolor/scalable/apps/mozhou-reader.svg
)
for png in "$source"/desktop/icons/hicolor/*/apps/mozhou-reader.png; do
    expected+=("usr/share/icons/${png#"$source/desktop/icons/"}")
done
listed=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$listed" != "$wanted" ]; then
    fail "the package's files differ from the expected ones:"
    diff <(echo "$wanted") <(echo "$listed") | sed -n 's/^[<>]/  &/p'
fi

# The shared MIME database knows an SVG by "<svg" in its first 256 bytes;
# past them, menus that load icons through GdkPixbuf show none.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/icons/hicolor/scalable/apps/mozhou-reader.svg |
    head -c 256 | grep -q "<svg" || fail "the scalable icon does not open with <svg in its first 256 bytes"

# What it pulls in: the libraries it links (from dpkg-shlibdeps), the
# window-system plugins and a Chinese font; speech and the keyring only
# recommended; nothing that only builds or tests it.
depends=$(field Depends)
recommends=$(field Recommends)
for package in libqt6widgets6 libqt6core6 libqt6network6 libqt6texttospeech6 libqt6keychain1 libsqlite3-0 \
    libopencc1.1 libcurl4 libxml2 libuchardet0 qt6-qpa-plugins "fonts-wqy-microhei | fonts-noto-cjk"; do
    [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done
for package in speech-dispatcher speech-dispatcher-espeak-ng qt6-speech-speechd-plugin gnome-keyring; do
    [[ ", $recommends," == *", $package"[\ ,]* ]] || fail "Recommends lacks $package: $recommends"
    [[ ", $depends," != *" $package"[\ ,]* ]] || fail "$package is needed only for a feature, yet in Depends"
done
if grep -Eo '(-dev|apache2|googletest|lintian|xvfb|clang)\b' <<<"$depends $recommends"; then
    fail "the package pulls in what only builds or tests the reader"
fi

# One version: the package, the changelog, the man page, the metainfo and
# the program itself.
unpacked=$root/unpacked
dpkg-deb -x "$deb" "$unpacked"
[ "$(field Version)" = "$version" ] || fail "package version $(field Version), not $version"
zcat "$unpacked/usr/share/doc/mozhou-reader/changelog.gz" | head -1 | grep -q "^mozhou-reader ($version)" ||
    fail "the changelog does not start with $version"
zcat "$unpacked/usr/share/man/man1/mozhou-reader.1.gz" | grep -q "^\.TH .*\"mozhou-reader $version\"" ||
    fail "the man page is not of $version"
metainfo=$unpacked/usr/share/metainfo/com.example.mozhou.reader.metainfo.xml
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's latest release is not $version"
grep -q "<project_license>GPL-3.0-or-later</project_license>" "$metainfo" || fail "the metainfo names no GPL"
program=$unpacked/usr/bin/mozhou-reader
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version | head -1 | grep -q " $version\$" ||
    fail "mozhou-reader --version does not say $version"

# Debian's tools. Lintian's warnings and errors fail the test; the README
# explains any left on purpose, and none is.
lintian --allow-root "$deb" >"$root/lintian.log" 2>&1
if grep -E '^[EW]: ' "$root/lintian.log"; then
    fail "lintian has warnings or errors"
fi
appstreamcli validate --no-net "$metainfo" >"$root/appstream.log" 2>&1 ||
    { cat "$root/appstream.log"; fail "appstreamcli validate rejects the metainfo"; }
verdict=$(desktop-file-validate "$unpacked/usr/share/applications/mozhou-reader.desktop" 2>&1) && [ -z "$verdict" ] ||
    fail "desktop-file-validate rejects the packaged entry: $verdict"

# The packaged program opens a book named on its command line and quits on
# SIGTERM, keeping its data in the user's folder.
book=$root/book.txt
cp "$source/tests/fixtures/corpus/sample.utf8.txt" "$book"
home=$root/home
start_and_quit "$root" "$program" "$book" || exit 1
config=$home/.config/mozhou-reader/Config.ini
[ -f "$config" ] || fail "no Config.ini in \$XDG_CONFIG_HOME/mozhou-reader/ after the program quit"
grep -qF "$book" "$config" 2>/dev/null || fail "the book given as argument is not among the recent files"

if [ "$failures" -ne 0 ]; then
    echo "--- lintian ---"
    cat "$root/lintian.log"
    echo "--- program output ---"
    cat "$root/program.log"
    echo "$failures check(s) failed"
    exit 1
fi
echo "${deb##*/}: $(stat -c %s "$deb") bytes; Depends: $depends"
echo "built, checked, linted, unpacked, started with a book and quit on SIGTERM: all checks passed"
