#!/usr/bin/env bash
# Installs what building and testing inkband needs on Debian 12, skipping
# packages that are already there. Runs apt-get as root (or through sudo).
set -euo pipefail

packages=(
  ca-certificates g++ gcc cmake ninja-build pkg-config binutils
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libcli11-dev libtiff-dev
  clang-format ghostscript valgrind clang libclang-rt-14-dev libpappl-dev cups-ipp-utils
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

run_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
run_as_root apt-get -o DPkg::Lock::Timeout=600 update -q >/dev/null
run_as_root apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}" >/dev/null
