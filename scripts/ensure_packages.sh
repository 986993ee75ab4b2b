#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are not installed yet.
#
#   bash scripts/ensure_packages.sh cmake ninja-build g++
#
# Nothing is done when all are present. Otherwise, as root, or through sudo
# where sudo works without a password, it runs apt-get update and apt-get
# install for the missing ones; without either it prints the command to run and
# fails. It never reads standard input, so it runs the same in CI and scripts.
set -euo pipefail

if (($# == 0)); then
  echo "usage: $0 package..." >&2
  exit 2
fi

if ! command -v dpkg-query >/dev/null; then
  # Not a Debian system: the names below are Debian's, so only say what is needed.
  echo "ensure_packages.sh: no dpkg-query here; make sure the equivalents of these are installed: $*" >&2
  exit 0
fi

missing=()
for package in "$@"; do
  status="$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)"
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]} == 0)); then
  echo "ensure_packages.sh: installed already: $*"
  exit 0
fi

install_command="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
if [[ "$(id -u)" == 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null </dev/null; then
  as_root=(sudo -n)
else
  echo "ensure_packages.sh: missing Debian packages: ${missing[*]}" >&2
  echo "ensure_packages.sh: installing them needs root; run this, then try again:" >&2
  echo "  sudo sh -c '$install_command'" >&2
  exit 1
fi

echo "ensure_packages.sh: installing: ${missing[*]}"
# env passes the setting through sudo, which resets the environment; the
# noninteractive front end keeps any package from asking a question.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update </dev/null
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
