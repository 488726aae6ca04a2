#!/usr/bin/env bash
# The Qt layers for Windows, as far as this machine can check them: Debian has no Qt built for
# mingw-w64, so nothing here links or runs. Every source of ui/, cli/, settingsfile/, history/, record/,
# profile/ and app/, and the moc output of ui/'s headers, is compiled for 64-bit Windows with mingw-w64
# (-fsyntax-only) against the system's Qt 6 headers, with the definitions a Windows build of
# Qt gives its users. Where a file has a Windows counterpart (X.cpp or X_posix.cpp beside
# X_win.cpp), the counterpart is compiled in its place, as the windows preset does. Prints the
# count of files; fails when one does not compile.
#   scripts/windows-qt-syntax.sh [OUTPUT-FOLDER]     default: build-windows/qt-syntax
set -uo pipefail
source "$(dirname "$0")/common.sh"
cd "$ZQV_ROOT"

started=$SECONDS
out=$(realpath -m "${1:-build-windows/qt-syntax}")
cxx=x86_64-w64-mingw32-g++-posix
moc=/usr/lib/qt6/libexec/moc
qt=$(dirname "$(find /usr/include -maxdepth 3 -type d -name QtWidgets -path '*qt6*' | head -n 1)")
layers=(ui cli settingsfile history record profile app)

command -v "$cxx" >/dev/null || { echo "windows: no $cxx"; exit 1; }
[ -x "$moc" ] && [ -d "$qt/QtWidgets" ] || { echo "windows: no Qt 6 headers or moc"; exit 1; }
rm -rf "$out" && mkdir -p "$out"

# The windows preset's view: Qt's definitions for a mingw-w64 build, the project's warnings.
defines=(-DUNICODE -D_UNICODE -DWIN32 -DWIN64 -DMINGW_HAS_SECURE_API=1
         -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_NEEDS_QMAIN)
includes=(-I. -I"$qt" -I"$qt/QtCore" -I"$qt/QtGui" -I"$qt/QtWidgets")
# The one warning expected: Qt's Linux headers declare no dllimport, which its Windows
# functions defined inline then ask for.
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Wno-attributes)

sources=()
for layer in "${layers[@]}"; do
  for source in $(find "$layer" -name '*.cpp' | sort); do  # with the rooms inside a layer
    [ -e "${source%.cpp}_win.cpp" ] && continue  # the POSIX half of a pair
    [[ $source == *_posix.cpp ]] && continue      # the same, named for its platform
    sources+=("$source")
  done
done
for header in $(grep -rl --include='*.h' '^ *Q_OBJECT' ui); do
  generated=$out/moc_$(basename "${header%.h}").cpp
  "$moc" "${defines[@]}" "${includes[@]}" "$header" -o "$generated" ||
    { echo "windows: moc failed on $header"; exit 1; }
  sources+=("$generated")
done

# The compiler's messages for a source: app/main.cpp and cli/main.cpp share a name.
log_of() { echo "$out/$(realpath --relative-to=. "$1" | tr / _).log"; }
export -f log_of
export cxx out

# One compiler per core; each failure is listed with its messages kept.
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -I{} bash -c \
    '"$cxx" "$@" {} >"$(log_of {})" 2>&1 || echo {} >>"$out/failed"' \
    bash "${flags[@]}" "${defines[@]}" "${includes[@]}"

failed=0
if [ -f "$out/failed" ]; then
  failed=$(wc -l <"$out/failed")
  while read -r source; do
    echo "-- $source"
    grep -E 'error|note' "$(log_of "$source")" | head -n 20
  done <"$out/failed"
fi
echo "== windows: ${#sources[@]} files of ${layers[*]} (with ui's moc output) compiled" \
     "for Windows against Qt's headers, syntax only: $failed failed, in $((SECONDS - started)) s"
[ "$failed" -eq 0 ]
