#!/usr/bin/env bash
# Installs a built tree into a staging folder and checks what lands there: the
# list of files, the desktop entry, AppStream data, alert rules, service unit and
# man pages under their own validators, and the installed programs themselves.
# As root in CI (or with --deb) it also builds the Debian package and runs
# lintian on it.
#
#   bash packaging/test_install.sh [--deb] [BUILD_DIR]     (default: build)
#
# Missing tools are installed with apt-get when running as root; otherwise the
# checks that need them are skipped, saying so.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

want_deb=0
if [ "${1:-}" = "--deb" ]; then
    want_deb=1
    shift
fi
build=$(realpath "${1:-build}")
[ -f "$build/CMakeCache.txt" ] || { echo "test_install: $build is no build folder" >&2; exit 2; }
is_root=0
[ "$(id -u)" -eq 0 ] && is_root=1
[ "$is_root" = 1 ] && [ -n "${CI:-}" ] && want_deb=1

# Debian packages of the tools used here, by command.
declare -A tool_package=(
    [desktop-file-validate]=desktop-file-utils
    [appstreamcli]=appstream
    [promtool]=prometheus
    [systemd-analyze]=systemd
    [man]=man-db
    [groff]=groff-base
    [gzip]=gzip
    [dpkg-shlibdeps]=dpkg-dev
    [lintian]=lintian
)
needed=(desktop-file-validate appstreamcli promtool systemd-analyze man groff gzip)
[ "$want_deb" = 1 ] && needed+=(dpkg-shlibdeps lintian)
missing=()
for tool in "${needed[@]}"; do
    command -v "$tool" >/dev/null || missing+=("${tool_package[$tool]}")
done
if ((${#missing[@]})) && [ "$is_root" = 1 ]; then
    echo "test_install: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

passed=0
failed=0
skipped=0
pass() { echo "ok: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
skip() { echo "skip: $*"; skipped=$((skipped + 1)); }
indent() { sed 's/^/    /'; }
# check WHAT COMMAND...: passes when the command succeeds.
check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
have() { command -v "$1" >/dev/null || { skip "$2: $1 is not installed (Debian package ${tool_package[$1]})"; return 1; }; }
# Runs a command; passes when it succeeds and prints nothing on standard error.
quiet_check() {
    local what=$1 err
    shift
    if err=$("$@" 2>&1 >/dev/null) && [ -z "$err" ]; then
        pass "$what"
    else
        fail "$what"
        indent <<<"$err"
    fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
prefix=$stage/usr
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install into $prefix"; echo "test_install: $passed passed, $failed failed, $skipped skipped"; exit 1; }
pass "cmake --install into a staging folder"

# The programs this tree has (irigmond and irigcheck may not exist yet) decide
# what must be installed.
mapfile -t programs <"$build/packaging/installed_programs.txt"
expected=(
    share/applications/irigmon.desktop
    share/icons/hicolor/scalable/apps/irigmon.svg
    share/metainfo/io.github.irigmon.irigmon.metainfo.xml
    share/doc/irigmon/copyright
    share/doc/irigmon/changelog.gz
)
for program in "${programs[@]}"; do
    expected+=("bin/$program")
    if [ "$program" = irigmond ]; then
        expected+=(share/man/man8/irigmond.8.gz lib/systemd/system/irigmond@.service
                   share/irigmon/prometheus/irigmon.rules.yml)
    else
        expected+=("share/man/man1/$program.1.gz")
    fi
done
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/installed"
if diff -u "$work/expected" "$work/installed" >"$work/diff"; then
    pass "installed files: ${#expected[@]}, none missing, none extra"
else
    fail "installed files differ from the expected list (- missing, + extra)"
    sed -n '3,$p' "$work/diff" | grep '^[-+]' | indent
fi
for program in "${programs[@]}"; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done
odd_dirs=$(find "$stage" -type d ! -perm 0755)
check "installed folders are 0755 ${odd_dirs:+(not: $odd_dirs)}" [ -z "$odd_dirs" ]

# Desktop entry and AppStream data, and that they point at what is installed.
desktop=$prefix/share/applications/irigmon.desktop
metainfo=$prefix/share/metainfo/io.github.irigmon.irigmon.metainfo.xml
if have desktop-file-validate "desktop entry"; then
    quiet_check "desktop-file-validate irigmon.desktop" desktop-file-validate "$desktop"
fi
icon=$(sed -n 's/^Icon=//p' "$desktop")
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
check "desktop entry's Icon=$icon and Exec=$exec_name are installed" \
    test -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" -a -x "$prefix/bin/$exec_name"
if have appstreamcli "AppStream data"; then
    if out=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
        pass "appstreamcli validate --no-net"
    else
        fail "appstreamcli validate --no-net"
        indent <<<"$out"
    fi
fi
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
check "AppStream launchable '$launchable' is installed" test -f "$prefix/share/applications/$launchable"
check "AppStream data has a release $version (the project's version)" \
    grep -q "<release version=\"$version\"" "$metainfo"
check "changelog's latest entry is irigmon ($version)" \
    grep -q "^irigmon ($version)" <(zcat "$prefix/share/doc/irigmon/changelog.gz" | head -1)

# Prometheus alert rules: installed with irigmond; the source file otherwise.
rules=$prefix/share/irigmon/prometheus/irigmon.rules.yml
[ -f "$rules" ] || { rules=$source_dir/packaging/prometheus/irigmon.rules.yml; echo "note: irigmond is not built; checking the rules in the source tree"; }
if have promtool "alert rules"; then
    quiet_check "promtool check rules" promtool check rules "$rules"
    mkdir "$work/rules"
    cp "$rules" "$source_dir/packaging/prometheus/irigmon.rules.test.yml" "$work/rules/"
    if out=$(cd "$work/rules" && promtool test rules irigmon.rules.test.yml 2>&1); then
        pass "promtool test rules (alert cases)"
    else
        fail "promtool test rules (alert cases)"
        indent <<<"$out"
    fi
fi

# Service unit. systemd-analyze verify checks that ExecStart names an existing
# executable and that the Documentation= man page exists, so the staged ones
# are used; it reports bad keys on its output but still exits 0.
unit=$prefix/lib/systemd/system/irigmond@.service
if [ ! -f "$unit" ]; then
    echo "note: irigmond is not built; verifying the unit with a stand-in executable"
    mkdir -p "$work/standin/bin" "$work/standin/man/man8"
    printf '#!/bin/sh\nexit 0\n' >"$work/standin/bin/irigmond"
    chmod +x "$work/standin/bin/irigmond"
    gzip -9n -c "$source_dir/packaging/man/irigmond.8" >"$work/standin/man/man8/irigmond.8.gz"
    unit=$work/standin/irigmond@.service
    sed "s|@IRIGMON_BINDIR@|$work/standin/bin|" "$source_dir/packaging/irigmond@.service.in" >"$unit"
    unit_manpath=$work/standin/man
else
    unit_manpath=$prefix/share/man
    check "unit's ExecStart is the installed irigmond" grep -q "^ExecStart=$prefix/bin/irigmond " "$unit"
fi
if have systemd-analyze "service unit"; then
    if out=$(cd "$work" && MANPATH=$unit_manpath: systemd-analyze verify "$unit" 2>&1) && [ -z "$out" ]; then
        pass "systemd-analyze verify irigmond@.service"
    else
        fail "systemd-analyze verify irigmond@.service"
        indent <<<"$out"
    fi
fi

# Man pages: compressed for Debian, render without a warning, and name every
# option that the program's --help names.
for page in "$prefix"/share/man/man*/*.gz; do
    name=$(basename "$page" .gz)
    if gzip -t "$page" && [ "$(od -An -tx1 -j4 -N4 "$page" | tr -d ' ')" = 00000000 ]; then
        pass "$name.gz is gzip without a time stamp"
    else
        fail "$name.gz is not gzip -n"
    fi
    if have groff "man page $name"; then
        quiet_check "groff -man -ww renders $name" sh -c "zcat '$page' | groff -man -ww -z"
    fi
    if have man "man page $name"; then
        quiet_check "man --warnings -l renders $name" env LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page"
    fi
done

# The installed programs.
run_help() {
    local program=$1 out
    if out=$(timeout 10 "$prefix/bin/$program" --help 2>&1) && grep -q "$program" <<<"$out"; then
        pass "installed $program --help"
    else
        fail "installed $program --help"
        head -5 <<<"$out" | indent
        return
    fi
    local page
    page=$(find "$prefix/share/man" -name "$program.*.gz" | head -1)
    [ -n "$page" ] || return
    local text missing_options=()
    text=$(zcat "$page" | groff -man -Tascii -P-cbou 2>/dev/null)
    while read -r option; do
        grep -q -- "$option\b" <<<"$text" || missing_options+=("$option")
    done < <(grep -o -- '--[a-z][a-z0-9-]*' <<<"$out" | sort -u)
    if ((${#missing_options[@]})); then
        fail "$(basename "$page" .gz) does not name ${missing_options[*]} from $program --help"
    else
        pass "$(basename "$page" .gz) names every option of $program --help"
    fi
}
for program in "${programs[@]}"; do
    [ "$program" = irigmon ] || run_help "$program"
done
if [[ " ${programs[*]} " == *" irigmond "* ]]; then
    check "installed irigmond --version says $version" grep -q "$version" <("$prefix/bin/irigmond" --version 2>&1)
fi
# The window answers --help and --version on the terminal, with no display
# (a run that does not end by itself has opened its window instead), in a
# throwaway home.
mkdir -p "$work/home"
for option in --help --version; do
    rc=0
    out=$(cd "$work/home" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME=$work/home \
        XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data \
        timeout 5 "$prefix/bin/irigmon" "$option" 2>&1) || rc=$?
    if [ "$rc" = 0 ] && grep -qiE "usage|$version" <<<"$out"; then
        pass "installed irigmon $option, without a display"
    else
        fail "installed irigmon $option, without a display (exit $rc)"
        head -5 <<<"$out" | indent
    fi
done
# The installed simulator's frames through the installed checker: clean frames
# pass, frames with the wrong parity are found.
if [[ " ${programs[*]} " == *" irigcheck "* ]]; then
    sim_log() { "$prefix/bin/irigsim" --stdout --fast --frames 5 --start 2024-12-31T23:59:58Z "$@" |
        tr -d '\n' | sed 's/\r/\r\n/g'; }
    sim_log >"$work/clean.txt"
    sim_log --odd-parity >"$work/odd.txt"
    rc_clean=0 rc_odd=0
    "$prefix/bin/irigcheck" "$work/clean.txt" >/dev/null || rc_clean=$?
    "$prefix/bin/irigcheck" "$work/odd.txt" >/dev/null || rc_odd=$?
    check "installed irigcheck passes irigsim's frames (exit $rc_clean) and finds --odd-parity (exit $rc_odd)" \
        test "$rc_clean" = 0 -a "$rc_odd" = 1
fi

# The Debian package.
if [ "$want_deb" = 0 ]; then
    skip "Debian package: built as root in CI, or with --deb"
elif have dpkg-shlibdeps "Debian package" && have lintian "Debian package"; then
    if cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1; then
        arch=$(dpkg --print-architecture)
        deb=$work/deb/irigmon_${version}_$arch.deb
        if [ -f "$deb" ]; then
            pass "cpack made $(basename "$deb")"
            dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' | sort >"$work/packaged"
            if diff "$work/installed" "$work/packaged" >"$work/diff"; then
                pass "the package holds the installed files"
            else
                fail "the package's files differ from the staged install (< installed, > packaged)"
                indent <"$work/diff"
            fi
            depends=$(dpkg-deb -f "$deb" Depends)
            check "Depends names the Qt libraries and platform plugins: $depends" \
                grep -q 'libqt6core6.*libqt6serialport6.*libqt6widgets6' <<<"$depends"
            check "Depends names qt6-qpa-plugins" grep -q qt6-qpa-plugins <<<"$depends"
            rc=0
            lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || rc=$?
            grep -v 'running with root privileges' "$work/lintian.log" | sed 's/^/    lintian: /' || true
            check "lintian finds no error" test "$rc" = 0
        else
            fail "cpack made no $(basename "$deb")"
            find "$work/deb" -maxdepth 1 | indent
        fi
    else
        fail "cpack -G DEB"
        tail -20 "$work/cpack.log" | indent
    fi
fi

echo "test_install: $passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ]
