#!/usr/bin/env bash
# Installs what building and testing irigmon needs on Debian 12, when missing.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-charts-dev
    # GoogleTest's CMake package refers to gmock's library, so both are needed to find it.
    libgtest-dev libgmock-dev
    clang libclang-rt-14-dev
    qt6-qpa-plugins xvfb xauth fonts-dejavu-core fonts-liberation2 fonts-inconsolata
    # The metrics are tested against a real Prometheus; its promtool checks the alert rules.
    prometheus
    # Install and package checks: desktop entry, AppStream, unit, man pages, .deb and lintian.
    desktop-file-utils appstream systemd man-db groff-base dpkg-dev lintian
    libasound2-dev # sound cards: ALSA's headers and library, with its file and null devices
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
fi
