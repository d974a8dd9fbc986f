#!/usr/bin/env bash
# Builds the interpreter into build/ (Release). Line editing at the prompt
# needs libedit's development files: when they are missing and this user may
# install packages with apt-get (as root, or through sudo without a password),
# libedit-dev is installed first; otherwise the interpreter is built without
# line editing. Any arguments go to the CMake configure step, e.g.
#   ./build.sh -DBASIC_BUILD_TESTS=ON -DBASIC_WERROR=ON
# The last line printed says whether line editing is on.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

# Runs a command as root: directly when we are root, through sudo when it
# needs no password; fails at once otherwise.
as_root() {
  if [ "$(id -u)" = 0 ]; then
    "$@"
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo -n "$@"
  else
    return 1
  fi
}

if [ ! -f /usr/include/histedit.h ] && command -v apt-get >/dev/null && as_root true; then
  echo "build.sh: installing libedit-dev for line editing"
  apt_install() {
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q libedit-dev >/dev/null 2>&1
  }
  apt_install ||
    { as_root apt-get update -q >/dev/null 2>&1 && apt_install; } ||
    echo "build.sh: libedit-dev could not be installed; building without line editing"
fi

# The configure output is kept in build/configure.log and shown only when it
# failed or warned.
mkdir -p build
log=build/configure.log
if ! cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$@" >"$log" 2>&1; then
  cat "$log" >&2
  echo "build.sh: CMake configure failed (the output above is in $log)" >&2
  exit 1
fi
if grep -q 'CMake .*Warning' "$log"; then
  cat "$log"
fi
cmake --build build -j"$jobs"

if grep -qx 'BASIC_HAVE_LIBEDIT:INTERNAL=ON' build/CMakeCache.txt; then
  echo "build.sh: build/basic is built; line editing is on (libedit)"
else
  echo "build.sh: build/basic is built; line editing is OFF; to get it: sudo apt-get install libedit-dev && ./build.sh"
fi
