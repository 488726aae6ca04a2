#!/usr/bin/env bash
# Builds Qt for 64-bit Windows once and keeps it: Debian's own qt6-base source, of the version
# of the Qt installed here (whose moc, rcc and uic the cross build runs), cross-built with
# mingw-w64 into a folder outside the work tree, keyed by that version and by the configuration
# below, so that a change of either builds again and a second run returns at once. Only the
# modules the programs need: Core, Gui, Widgets, PrintSupport, Network, Test, the windows
# platform plugin and the Windows styles. Prints a line per step with its time, and last the
# folder, which the windows-qt-cross preset takes through --prefix.
#   scripts/windows-qt-build.sh [-j JOBS]     default: every core
#   scripts/windows-qt-build.sh --prefix      the folder only, built or not
#   scripts/windows-qt-build.sh --installed   succeeds when the folder is complete
set -euo pipefail
source "$(dirname "$0")/common.sh"

jobs=$(nproc)
mode=build
while [ $# -gt 0 ]; do
  case $1 in
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --prefix) mode=prefix; shift ;;
    --installed) mode=installed; shift ;;
    *) echo "usage: $0 [-j JOBS] | --prefix | --installed" >&2; exit 2 ;;
  esac
done

triple=x86_64-w64-mingw32
# The host Qt and the Qt for Windows must be one version: the build runs the host's tools.
qt_package_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
[ -n "$qt_package_version" ] || {
  zqv_install_packages qt6-base-dev qt6-base-dev-tools >&2
  qt_package_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
}
qt_version=${qt_package_version%%+*}

toolchain="set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
"
configuration=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  # FEATURE_opengl=OFF alone leaves dynamic OpenGL on, and the platform plugin does not compile.
  -DINPUT_opengl=no
  # QtGui builds its DirectWrite font engine only with Direct2D, which PrintSupport's print
  # engine then asks for: all three off, the GDI engine serves.
  -DFEATURE_directwrite=OFF -DFEATURE_directwrite3=OFF -DFEATURE_direct2d=OFF
  # Debian's source drops the Wintab headers that tablet events need.
  -DFEATURE_tabletevent=OFF
  -DFEATURE_vulkan=OFF
  # What the programs do not use.
  -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_openssl=OFF -DFEATURE_jpeg=OFF
  # The libraries Qt bundles, built with it: mingw-w64 has none of them.
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF
  -DFEATURE_system_doubleconversion=OFF
)
key=$(printf '%s\n' "$qt_package_version" "$toolchain" "${configuration[@]}" | sha256sum | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/zqvsetup
prefix=$cache/qt-$qt_version-windows-$key
# Written last, so that a folder without it is a build cut short.
stamp=$prefix/.complete

case $mode in
  prefix) echo "$prefix"; exit 0 ;;
  installed) [ -f "$stamp" ]; exit ;;
esac
if [ -f "$stamp" ]; then
  echo "qt-windows: Qt $qt_version for Windows is built already: $prefix"
  exit 0
fi

started=$SECONDS
step_started=$SECONDS
step() { echo "qt-windows: $1 in $((SECONDS - step_started)) s"; step_started=$SECONDS; }

zqv_install_packages qt6-base-dev qt6-base-dev-tools g++-mingw-w64-x86-64-posix cmake ninja-build \
  dpkg-dev xz-utils
step "packages"

# Debian's source, through a source list of its own: the system's apt configuration, lists and
# caches stay as they are.
work=$cache/work-$key
rm -rf "$work" && mkdir -p "$work/sources.list.d" "$work/lists/partial" "$work/cache/archives/partial"
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] && sed 's/^Types: *deb$/Types: deb-src/' "$file" >"$work/sources.list.d/$(basename "$file")"
done
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] && sed -n 's/^deb \(.*\)/deb-src \1/p' "$file" >"$work/sources.list.d/$(basename "$file").list"
done
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/sources.list.d"
             -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache")
# As root, apt downloads as its own user, who cannot write to root's folders: it keeps root.
[ "$(id -u)" -ne 0 ] || apt_options+=(-o APT::Sandbox::User=root)
sources=$cache/sources
mkdir -p "$sources"
if ! ls "$sources"/qt6-base_"${qt_package_version#*:}".dsc >/dev/null 2>&1; then
  apt-get "${apt_options[@]}" update -qq
  (cd "$sources" && apt-get "${apt_options[@]}" source --download-only -qq "qt6-base=$qt_package_version")
fi
step "source (qt6-base $qt_package_version)"

dpkg-source --no-check -x "$sources"/qt6-base_"${qt_package_version#*:}".dsc "$work/qtbase" \
  >"$work/unpack.log" 2>&1 || { cat "$work/unpack.log"; exit 1; }
step "unpacked, with Debian's patches"

printf '%s' "$toolchain" >"$work/toolchain.cmake"
rm -rf "$prefix"
cmake -S "$work/qtbase" -B "$work/build" -G Ninja --toolchain "$work/toolchain.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${configuration[@]}" >"$work/configure.log" 2>&1 ||
  { tail -n 40 "$work/configure.log"; exit 1; }
step "configured"

cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 ||
  { grep -E -B2 -A8 'error|FAILED' "$work/build.log" | head -n 80; exit 1; }
step "built on $jobs cores"

cmake --install "$work/build" >"$work/install.log" 2>&1 || { tail -n 20 "$work/install.log"; exit 1; }
# The build tree is large and of no use once installed; the source stays for the next build.
rm -rf "$work"
touch "$stamp"
step "installed ($(du -sh "$prefix" | cut -f1))"
echo "qt-windows: Qt $qt_version for Windows in $prefix, in $((SECONDS - started)) s"
