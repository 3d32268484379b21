#!/bin/sh
# Installs the Debian packages that building and testing need, when any is missing.
set -e
PKGS="cmake g++ make pkg-config libgtest-dev libgmock-dev libx11-dev libxft-dev \
libfontconfig1-dev fonts-dejavu-core xvfb xauth x11-utils libasound2 libxfixes3 tzdata"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
    || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq || true
$SUDO apt-get install -y -qq --no-install-recommends $missing
