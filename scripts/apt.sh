# Installing Debian packages from the scripts when this user may: sourced by
# build.sh, run-tests and the test scripts that fetch what they need.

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

# Whether packages can be installed here: apt-get is there and we may run it.
can_install() { command -v apt-get >/dev/null && as_root true; }

# Installs Debian packages that are missing, running apt-get update when the
# first try fails.
apt_get_install() {
  local install=(env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$@")
  as_root "${install[@]}" >/dev/null 2>&1 ||
    { as_root apt-get update -q >/dev/null 2>&1 && as_root "${install[@]}" >/dev/null 2>&1; }
}
