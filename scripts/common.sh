# Shared by ./run and ./test: install what the build needs, then configure and build.
# Sourced, not run.

ZQV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The two font families are the ones the window tests lay the dialogs out in.
ZQV_PACKAGES=(g++ cmake ninja-build libgtest-dev libgmock-dev
              qt6-base-dev xvfb xauth python3 fonts-dejavu-core fonts-liberation2)
# What ./test needs beyond the build: making the Debian package and checking it (systemd
# brings systemd-analyze, which checks the example service and timer).
ZQV_PACKAGE_CHECK_TOOLS=(dpkg-dev file lintian desktop-file-utils appstream systemd)
# What the tests run beside the program: the serial device server that the tests of network
# ports put in front of the simulator, and a terminal program that holds a port without locking
# it (run on a terminal of its own by script, from bsdutils); the formatter that holds every
# source file to .clang-format; pyserial, whose plain Read bench_operations runs beside ours;
# poppler's pdftotext and pdfinfo, which read the PDF records back; Prometheus's node exporter,
# which the metrics test starts on a port of its own, and promtool (in prometheus), which judges
# zqv's metrics and the README's alert rules.
ZQV_TEST_TOOLS=(ser2net minicom bsdutils clang-format python3-serial poppler-utils
                prometheus prometheus-node-exporter)
# Packages whose installation would start a server (prometheus on :9090, the node exporter on
# :9100, both on every interface): the tests run their own, so these are installed without
# starting them, through Debian's policy-rc.d, which the packages' scripts ask first.
ZQV_NOT_STARTED=(prometheus prometheus-node-exporter)

# zqv_install_packages [package...]: the given packages, or else those the build needs.
zqv_install_packages() {
  local wanted=("$@")
  [ ${#wanted[@]} -gt 0 ] || wanted=("${ZQV_PACKAGES[@]}")
  local missing=()
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  # A policy of our own only when the system has none, and only for this install.
  local policy=/usr/sbin/policy-rc.d ours=0 status
  if [ ! -e "$policy" ] && [ -n "$(comm -12 <(printf '%s\n' "${missing[@]}" | sort) \
                                             <(printf '%s\n' "${ZQV_NOT_STARTED[@]}" | sort))" ]; then
    printf '#!/bin/sh\n# Left by ZQVsetup'"'"'s scripts/common.sh for one install: start no service.\nexit 101\n' |
      "${sudo[@]}" tee "$policy" >/dev/null && "${sudo[@]}" chmod 755 "$policy" && ours=1
  fi
  "${sudo[@]}" apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
      -o DPkg::Lock::Timeout=900 \
      "${missing[@]}" >/dev/null
  status=$?
  [ $ours -eq 0 ] || "${sudo[@]}" rm -f "$policy"
  return $status
}

# zqv_run_environment RUNDIR LINK: ./run's own profile and state folder under RUNDIR, for the
# program it starts: COM1 is the simulator at LINK and port 1 is stored, and the history of the
# simulator's Sends is kept in RUNDIR/state, never in the user's ~/.local/state.
zqv_run_environment() {
  local rundir=$1 link=$2
  export XDG_CONFIG_HOME=$rundir/config XDG_STATE_HOME=$rundir/state
  mkdir -p "$XDG_CONFIG_HOME/ZQV" "$XDG_STATE_HOME" && chmod 700 "$XDG_STATE_HOME" || return
  cat > "$XDG_CONFIG_HOME/ZQV/ZQVsetup.conf" <<INI
[Settings]
CommPort=1

[Ports]
COM1=$link
INI
}

# zqv_build PRESET [cmake options...]: configure and build one preset of CMakePresets.json.
zqv_build() {
  local preset=$1; shift
  cmake --preset "$preset" "$@" >/dev/null &&
    cmake --build --preset "$preset" -- -j "$(nproc)"
}
