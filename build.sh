#!/usr/bin/env bash
# Builds the interpreter into build/ (Release). Line editing at the prompt
# needs libedit's development files: when they are missing and this user may
# install packages with apt-get (as root, or through sudo without a password),
# libedit-dev is installed first; otherwise the interpreter is built without
# line editing. Any arguments go to the CMake configure step, e.g.
#   ./build.sh -DBASIC_BUILD_TESTS=ON -DBASIC_WERROR=ON
# The last line printed says whether line editing is on.
#
#   ./build.sh --web [CMAKE ARGS]
# builds the page instead (basic in the browser) into build-web/page/: the
# same core compiled to WebAssembly by Debian's emscripten, with xterm.js
# from npm (web/package-lock.json); emscripten and npm are installed first
# when they are missing. web/serve then serves the page.
#
#   ./build.sh --package [CMAKE ARGS]
# builds the interpreter as above, then the Debian package of what
# `cmake --install` installs: build/basic_VERSION_ARCH.deb, in place of any
# older one (dpkg-dev and file, which find the package's dependencies, are
# installed first when they are missing). The last line names it;
# `sudo apt install ./build/basic_*.deb` installs it.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

# The helpers that install Debian packages when we may.
source scripts/apt.sh

# Installs the Debian packages of the commands that are missing, each given
# as COMMAND:PACKAGE, for what the first argument names; stops when they
# cannot be installed.
need_commands() {
  local what=$1 missing=() command
  shift
  for command in "$@"; do
    command -v "${command%%:*}" >/dev/null || missing+=("${command#*:}")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "build.sh: installing ${missing[*]} for $what"
  apt_get_install "${missing[@]}" || { echo "build.sh: could not install ${missing[*]}" >&2; exit 1; }
}

package=
if [ "${1:-}" = --package ]; then
  shift
  package=yes
fi

if [ "${1:-}" = --web ]; then
  shift
  need_commands "the web build" emcc:emscripten npm:npm
  # Debian's emscripten finds its JavaScript modules through NODE_PATH.
  export NODE_PATH=/usr/share/nodejs
  (cd web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  mkdir -p build-web
  log=build-web/configure.log
  if ! emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "build.sh: CMake configure of the web build failed (the output above is in $log)" >&2
    exit 1
  fi
  cmake --build build-web -j"$jobs"
  web/assemble build-web/page
  echo "build.sh: the page is built in build-web/page/ (index.html); web/serve serves it on http://localhost:8000/"
  exit 0
fi

# The configure output is kept in build/configure.log and shown only when it
# failed or warned. CMake finds libedit; when it did not, libedit-dev is
# installed if we may, and the build configured again.
mkdir -p build
log=build/configure.log
configure() {
  if ! cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "build.sh: CMake configure failed (the output above is in $log)" >&2
    exit 1
  fi
}
have_libedit() { grep -qx 'BASIC_HAVE_LIBEDIT:INTERNAL=ON' build/CMakeCache.txt; }
configure "$@"
if ! have_libedit && can_install; then
  echo "build.sh: installing libedit-dev for line editing"
  if apt_get_install libedit-dev; then
    # Forget what the first configure did not find.
    configure -ULIBEDIT_INCLUDE_DIR -ULIBEDIT_LIBRARY "$@"
  else
    echo "build.sh: libedit-dev could not be installed; building without line editing"
  fi
fi
if grep -q 'CMake .*Warning' "$log"; then
  cat "$log"
fi
cmake --build build -j"$jobs"

if have_libedit; then
  echo "build.sh: build/basic is built; line editing is on (libedit)"
else
  echo "build.sh: build/basic is built; line editing is OFF; to get it: sudo apt-get install libedit-dev && ./build.sh"
fi

# The package: CPack's output is kept in build/package.log and shown only
# when it failed.
if [ -n "$package" ]; then
  need_commands "the package's dependencies" dpkg-shlibdeps:dpkg-dev file:file
  rm -f build/basic_*.deb
  log=build/package.log
  if ! (cd build && cpack) >"$log" 2>&1; then
    cat "$log" >&2
    echo "build.sh: cpack failed (the output above is in $log)" >&2
    exit 1
  fi
  echo "build.sh: the package is $(echo build/basic_*.deb); sudo apt install ./build/basic_*.deb installs it"
fi
