#!/usr/bin/env bash
# Installs every Debian package the reader needs to build, run, test and
# benchmark. Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(
  build-essential cmake pkg-config lld
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libqt6opengl6-dev qt6-qpa-plugins libgl-dev
  libqt6gui6 # Qt's JPEG and GIF readers, for the advertisement pictures
  libcurl4-openssl-dev ca-certificates libxml2-dev
  libuchardet-dev # guesses the encoding of a book that is neither UTF-8 nor marked
  libsqlite3-dev # the library of books, Library.db
  libopencc-dev libopencc-data libpcre2-dev # script conversion and cleaning of the shown text
  # Read aloud: Qt's speech module (its CMake files need the QML integration
  # headers) over speech-dispatcher, with espeak-ng's Mandarin voice.
  qt6-speech-dev qt6-declarative-dev qt6-speech-speechd-plugin
  speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
  pulseaudio pulseaudio-utils # the tests' own sound server with a null sink, and recording from it
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
  dbus-daemon # a private message bus for the tests of the shutdown request
  desktop-file-utils # checks the installed desktop entry; refreshes the "Open with" cache
  fonts-wqy-microhei fonts-arphic-uming fonts-dejavu-core fontconfig
  qt6-charts-dev # the statistics page's chart
  # Sync: the password in the desktop's keyring through the Secret Service;
  # the tests run a real WebDAV server (Apache's mod_dav) and a real keyring.
  qtkeychain-qt6-dev libsecret-1-0 apache2 gnome-keyring
  xvfb x11-apps imagemagick xauth xdotool
  # The Debian package: dpkg-shlibdeps (dpkg-dev, with file and binutils)
  # computes its Depends; lintian and appstreamcli check it.
  dpkg-dev file binutils lintian appstream
  faketime # trying the statistics by hand with the clock moved forward
  clang libclang-rt-14-dev # libFuzzer and its sanitizers, for the fuzz targets
  python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The benchmark books are built from an npm package; node and npm come with the
# machine image, and Debian's npm would conflict with that node.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
