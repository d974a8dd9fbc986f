# Helpers for the scripts that run commands as root or install Debian
# packages; sourced, not run.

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

# Installs Debian packages that are missing, running apt-get update when the
# first try fails.
apt_get_install() {
  local install=(env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$@")
  as_root "${install[@]}" >/dev/null 2>&1 ||
    { as_root apt-get update -q >/dev/null 2>&1 && as_root "${install[@]}" >/dev/null 2>&1; }
}
