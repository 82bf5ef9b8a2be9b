#!/usr/bin/env bash
# Installs the Debian packages that building (and, with --test, testing) needs.
# Idempotent and quiet: when everything is present it does nothing.
set -euo pipefail

build_pkgs=(build-essential cmake pkg-config clang-format
  libwebkit2gtk-4.1-dev libgtk-3-dev libx11-dev libxtst-dev
  nlohmann-json3-dev libicu-dev ripgrep nodejs npm
  fonts-noto-color-emoji
  file)  # for cpack's .deb: it picks out the executables whose libraries the package declares
test_pkgs=(libgtest-dev googletest xvfb xauth xdotool x11-utils x11-xkb-utils xclip
  x11-xserver-utils imagemagick picom hsetroot openbox dbus python3 python3-pytest python3-pytest-xdist
  python3-gi python3-xlib gir1.2-glib-2.0 openssl procps hyperfine weston xwayland
  libglib2.0-bin desktop-file-utils appstream)

want=("${build_pkgs[@]}")
[[ "${1:-}" == "--test" ]] && want+=("${test_pkgs[@]}")

missing=()
for p in "${want[@]}"; do
  # npm ships inside the nodesource nodejs package on some machines.
  if [[ "$p" == npm ]] && command -v npm >/dev/null 2>&1; then continue; fi
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
((${#missing[@]} == 0)) && exit 0

# Another package manager at work (an unattended upgrade, immediately after boot, most often)
# holds apt's locks: wait for it, as long as it takes within reason, rather than fail. apt waits
# for dpkg's lock by itself when asked; the lock of the package lists it only reports.
lock_wait_s=900
apt_waiting() {
  local deadline=$((SECONDS + lock_wait_s)) said=0 output status
  while true; do
    status=0
    output=$(apt-get -o DPkg::Lock::Timeout="$lock_wait_s" "$@" 2>&1 >/dev/null) || status=$?
    if ((status == 0)); then return 0; fi
    if ! grep -q -e "Could not get lock" -e "Unable to lock" -e "Unable to acquire" <<<"$output" ||
      ((SECONDS >= deadline)); then
      echo "$output" >&2
      return "$status"
    fi
    if ((!said)); then
      echo "Waiting for another package manager to finish..." >&2
      said=1
    fi
    sleep 5
  done
}

echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt_waiting update -qq
apt_waiting install -y -qq --no-install-recommends "${missing[@]}"
