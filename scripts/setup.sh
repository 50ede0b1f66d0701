#!/usr/bin/env bash
# Installs the packages that are missing for the named purposes.
#
#   scripts/setup.sh [build] [test] [lint]        (default: build)
#
# On Debian and Ubuntu it installs them; elsewhere it lists what it cannot find and stops.
set -euo pipefail

missing=()

# need PACKAGE PROBE...: the package is missing when the probe fails.
need() {
    local package=$1
    shift
    "$@" >/dev/null 2>&1 || missing+=("$package")
}

has_header() { echo "#include <$1>" | "${CXX:-c++}" -E -x c++ -; }

for purpose in "${@:-build}"; do
    case $purpose in
        build)
            need g++ command -v "${CXX:-c++}"
            need make command -v make
            need cmake command -v cmake
            need pkg-config command -v pkg-config
            need libhts-dev pkg-config --exists htslib
            need zlib1g-dev has_header zlib.h
            need libboost-dev has_header boost/version.hpp
            ;;
        test)
            need libgtest-dev has_header gtest/gtest.h
            need libgmock-dev has_header gmock/gmock.h
            ;;
        lint)
            need git command -v git
            need clang-format-14 command -v clang-format-14
            need clang-tidy-14 command -v clang-tidy-14
            ;;
        *)
            echo "usage: $0 [build] [test] [lint]" >&2
            exit 2
            ;;
    esac
done

[ ${#missing[@]} -gt 0 ] || exit 0
echo "Missing packages (Debian names): ${missing[*]}"

if ! command -v apt-get >/dev/null; then
    echo "Install their equivalents with this system's package manager, then try again." >&2
    exit 1
fi

# may_sudo: whether sudo is there and lets this user in. It asks for the password where it needs one
# and can; it refuses a user who is not in the sudoers file, or when there is no terminal to ask on.
may_sudo() { command -v sudo >/dev/null && { sudo -n true 2>/dev/null || sudo -v; }; }

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! may_sudo; then
        echo "Have an administrator run: apt-get install ${missing[*]}" >&2
        exit 1
    fi
    as_root=(sudo)
fi
# apt-get prints hundreds of lines of progress even when quiet: they go to a log, shown on failure.
log=$(mktemp "${TMPDIR:-/tmp}/tessary-setup.XXXXXX")
echo "Installing them (apt-get's messages go to $log)."
if ! { "${as_root[@]}" apt-get update -qq &&
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "Installing ${missing[*]} failed; apt-get's messages are above and in $log." >&2
    exit 1
fi
