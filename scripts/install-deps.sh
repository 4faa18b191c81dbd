#!/usr/bin/env bash
# Installs the Debian 12 packages of the named lists, skipping packages that
# are already there. Runs apt-get as root (or through sudo).
#
#   scripts/install-deps.sh [LIST|PACKAGE]...
#
# An argument that names a list below stands for its packages; any other
# argument is a package name (e.g. ghostscript). Without arguments: build.
# The main command (scripts/demo.sh) installs `build` only; each job of the
# test command (scripts/test.sh) installs the lists it needs.
set -euo pipefail

# One list per purpose. Add a package to the list of what needs it.
declare -A lists=(
  # the library and the inkband tool, and running the tool
  [build]="g++ gcc cmake ninja-build binutils libpng-dev libjpeg-dev libcups2-dev libcli11-dev"
  # the test suite: GoogleTest, the install test (pkg-config) and the
  # document test (Ghostscript)
  [test]="libgtest-dev libgmock-dev pkg-config ghostscript"
  # the CUPS side: PPDs (ppdc), their check (cupstestppd), a private cupsd
  # with the system's filters, and the Debian packages with their check
  [cups]="cups cups-client cups-filters cups-ppdc lintian dpkg-dev"
  # the printer application (PAPPL), its IPP conformance tests (ipptool), and
  # what its test scripts use (a free port from python3, web pages by curl)
  [app]="libpappl-dev cups-ipp-utils python3 curl"
  # the benchmarks (the release preset builds them)
  [bench]="libbenchmark-dev libtiff-dev"
  # cross builds; googletest: the sources GoogleTest is built from for them
  [windows]="g++-mingw-w64-x86-64-posix wine64 wine googletest"
  [aarch64]="g++-aarch64-linux-gnu qemu-user googletest"
  # checkers
  [valgrind]="valgrind"
  [fuzz]="clang libclang-rt-14-dev"
  [format]="clang-format git"
)

[ $# -eq 0 ] && set -- build
packages=()
for argument in "$@"; do
  if [ -n "${lists[$argument]+set}" ]; then
    read -r -a listed <<<"${lists[$argument]}"
    packages+=("${listed[@]}")
  else
    packages+=("$argument")
  fi
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    case " ${missing[*]} " in *" $package "*) ;; *) missing+=("$package") ;; esac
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
