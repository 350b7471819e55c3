#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked in-memory keyring
# (gnome-keyring's Secret Service), under a temporary HOME.
set -euo pipefail
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
  exec "$@"
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"
dbus-run-session -- bash -c '
  mkdir -p "$HOME/.local/share/keyrings"
  printf "session" > "$HOME/.local/share/keyrings/default"
  eval "$(printf "" | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
  eval "$(gnome-keyring-daemon --start --components=secrets 2>/dev/null)"
  export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK KAVENDA_TEST_KEYRING=1
  "$@"
' with-keyring "$@"
