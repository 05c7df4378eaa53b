#!/usr/bin/env bash
# Installs a built tree into a staging folder and checks what lands there: the
# list of files, the desktop entry, AppStream data, alert rules, example
# Prometheus configurations, service units and man pages under their own
# validators, and the installed programs themselves.
#
# As root in CI (or with --deb) it also builds the Debian packages as a
# distribution does (a Release build of the programs only, hardening flags on,
# no -Werror, in BUILD_DIR-deb), runs lintian on them and installs, upgrades
# (a second build with a higher version), removes and purges them on this
# machine: once as in a container where systemd does not run, once with a
# stand-in systemctl that records what the maintainer scripts ask of systemd.
# Packages of irigmon already installed are left alone (that part is skipped).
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
packages=(irigmon irigmond irigmon-tools)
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
# The window's modules, under the prefix.
mapfile -t modules <"$build/packaging/installed_modules.txt"
expected=(
    share/applications/irigmon.desktop
    share/icons/hicolor/scalable/apps/irigmon.svg
    share/metainfo/io.github.irigmon.irigmon.metainfo.xml
    share/doc/irigmon/copyright
    share/doc/irigmon/changelog.gz
    share/doc/irigmon-tools/copyright
    share/doc/irigmon-tools/changelog.gz
    share/lintian/overrides/irigmon-tools
)
expected+=("${modules[@]}")
for program in "${programs[@]}"; do
    expected+=("bin/$program")
    if [ "$program" = irigmond ]; then
        expected+=(share/man/man8/irigmond.8.gz
                   lib/systemd/system/irigmond@.service
                   lib/systemd/system/irigmond-metrics@.socket
                   lib/systemd/system/irigmond-metrics@.service
                   share/irigmon/prometheus/irigmon.rules.yml
                   share/irigmon/grafana/irigmon-fleet.json
                   share/doc/irigmond/copyright
                   share/doc/irigmond/changelog.gz
                   share/doc/irigmond/examples/irigmon.ini
                   share/doc/irigmond/examples/prometheus.yml
                   share/doc/irigmond/examples/prometheus-central.yml)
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
for module in "${modules[@]}"; do
    check "$module is readable, not executable" \
        test "$(stat -c %a "$prefix/$module")" = 644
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
for program in "${programs[@]}"; do
    grep -q "<binary>$program</binary>" "$metainfo" || fail "AppStream data does not provide $program"
done
check "AppStream data has a release $version (the project's version)" \
    grep -q "<release version=\"$version\"" "$metainfo"
for changelog in "$prefix"/share/doc/*/changelog.gz; do
    check "$(basename "$(dirname "$changelog")")'s changelog's latest entry is irigmon ($version)" \
        grep -q "^irigmon ($version)" <(zcat "$changelog" | head -1)
done

# Prometheus alert rules (installed with irigmond; the source file otherwise),
# their cases, and the example configurations that load them.
rules=$prefix/share/irigmon/prometheus/irigmon.rules.yml
examples=$prefix/share/doc/irigmond/examples
if [ ! -f "$rules" ]; then
    echo "note: irigmond is not built; checking the rules and examples in the source tree"
    rules=$source_dir/packaging/prometheus/irigmon.rules.yml
    mkdir -p "$work/examples"
    cp "$source_dir/packaging/prometheus/prometheus.example.yml" "$work/examples/prometheus.yml"
    cp "$source_dir/packaging/prometheus/central.example.yml" "$work/examples/prometheus-central.yml"
    examples=$work/examples
fi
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
    # The examples name the rules where the package puts them.
    for example in prometheus.yml prometheus-central.yml; do
        sed "s|/usr/share/irigmon/prometheus/irigmon.rules.yml|$rules|" "$examples/$example" \
            >"$work/$example"
        if out=$(promtool check config "$work/$example" 2>&1); then
            pass "promtool check config, example $example"
        else
            fail "promtool check config, example $example"
            indent <<<"$out"
        fi
    done
fi

# Service units. systemd-analyze verify checks that ExecStart names an existing
# executable and that the Documentation= man pages exist, so the staged ones
# are used; it reports bad keys on its output but still exits 0. The services'
# exposure, as systemd-analyze security rates it, is at most 1.0.
units=$prefix/lib/systemd/system
if [ ! -f "$units/irigmond@.service" ]; then
    echo "note: irigmond is not built; verifying the units with a stand-in executable"
    mkdir -p "$work/standin/bin" "$work/standin/units" "$work/standin/man/man8"
    printf '#!/bin/sh\nexit 0\n' >"$work/standin/bin/irigmond"
    chmod +x "$work/standin/bin/irigmond"
    gzip -9n -c "$source_dir/packaging/man/irigmond.8" >"$work/standin/man/man8/irigmond.8.gz"
    units=$work/standin/units
    sed "s|@IRIGMON_BINDIR@|$work/standin/bin|" "$source_dir/packaging/irigmond@.service.in" \
        >"$units/irigmond@.service"
    cp "$source_dir"/packaging/irigmond-metrics@.* "$units/"
    unit_manpath=$work/standin/man
else
    unit_manpath=$prefix/share/man
    check "unit's ExecStart is the installed irigmond" \
        grep -q "^ExecStart=$prefix/bin/irigmond " "$units/irigmond@.service"
fi
for setting in LimitNOFILE= UMask=0027 ProcSubset=pid PrivateNetwork=yes IPAddressDeny=any; do
    grep -q "^$setting" "$units/irigmond@.service" || fail "irigmond@.service lacks $setting"
done
if have systemd-analyze "service units"; then
    for unit in irigmond@.service irigmond-metrics@.socket irigmond-metrics@.service; do
        if out=$(cd "$units" && MANPATH=$unit_manpath: systemd-analyze verify "$unit" 2>&1) &&
            [ -z "$out" ]; then
            pass "systemd-analyze verify $unit"
        else
            fail "systemd-analyze verify $unit"
            indent <<<"$out"
        fi
    done
    for unit in irigmond@.service irigmond-metrics@.service; do
        exposure=$(cd "$units" && systemd-analyze security --offline=yes "$unit" 2>&1 |
            sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
        check "systemd-analyze security $unit: exposure ${exposure:-unknown}, at most 1.0" \
            awk -v e="${exposure:-99}" 'BEGIN { exit !(e <= 1.0) }'
    done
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
# The window's modules: each loads with every symbol bound and is of this
# version; the installed window finds its metrics module and serves.
if command -v python3 >/dev/null; then
    for module in "${modules[@]}"; do
        out=$(python3 -c '
import ctypes, os, sys
library = ctypes.CDLL(sys.argv[1], mode=os.RTLD_NOW)
library.IrigmonModuleVersion.restype = ctypes.c_char_p
print(library.IrigmonModuleVersion().decode())' "$prefix/$module" 2>&1) || true
        check "$module loads and is of irigmon ${out:-?}" test "$out" = "$version"
    done
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    # Beside the program, where a copy in a folder that can be written reads its settings.
    printf '[General]\r\nGo Online at Startup=0\r\n[Health]\r\nMetrics Address=127.0.0.1:%s\r\n' \
        "$port" >"$prefix/bin/irigmon.ini"
    (cd "$work/home" && HOME=$work/home XDG_CONFIG_HOME=$work/home/config \
        XDG_DATA_HOME=$work/home/data QT_QPA_PLATFORM=offscreen \
        exec timeout 30 "$prefix/bin/irigmon" >"$work/window.log" 2>&1) &
    window=$!
    served=""
    for _ in $(seq 100); do
        if served=$(exec 2>/dev/null 3<>"/dev/tcp/127.0.0.1/$port" &&
            printf 'GET /metrics HTTP/1.0\r\n\r\n' >&3 && cat <&3) &&
            grep -q '^irigmon_up' <<<"$served"; then
            break
        fi
        served=""
        sleep 0.2
    done
    kill -TERM "$window" 2>/dev/null || true
    wait "$window" 2>/dev/null || true
    rm -f "$prefix/bin/irigmon.ini"
    check "installed irigmon serves metrics through its installed module" test -n "$served"
    [ -n "$served" ] || indent <"$work/window.log"
else
    skip "the window's modules: python3 is not installed"
fi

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

# The Debian packages.
#
# dpkg, waiting while another dpkg or apt holds its lock. With systemd_runs=1
# it runs in a mount namespace of its own where systemd seems to run:
# /run/systemd/system exists, /etc/systemd/system is a scratch folder, a
# policy-rc.d (a container's, which forbids everything) lets everything pass,
# and the systemctl found first records what it is asked. The packages are
# installed on this machine for real either way.
systemd_runs=0
dpkg_run() {
    local deadline=$((SECONDS + 120)) out rc
    while :; do
        rc=0
        if [ "$systemd_runs" = 1 ]; then
            out=$(unshare --mount --propagation private sh -c '
                standin=$1 etc=$2
                shift 2
                run=/run/systemd
                [ -d $run ] || run=/run
                mount -t tmpfs tmpfs $run && mkdir -p /run/systemd/system &&
                    mount --bind "$etc" /etc/systemd/system || exit 99
                if [ -e /usr/sbin/policy-rc.d ]; then
                    mount --bind "$standin/policy-rc.d" /usr/sbin/policy-rc.d || exit 99
                fi
                PATH=$standin:$PATH exec dpkg "$@"' _ "$work/stand-in" "$work/etc-systemd" "$@" 2>&1) || rc=$?
        else
            out=$(dpkg "$@" 2>&1) || rc=$?
        fi
        printf '%s\n' "$out" >>"$work/dpkg.log"
        [ "$rc" = 0 ] && return 0
        grep -q 'lock' <<<"$out" && ((SECONDS < deadline)) || return 1
        sleep 1
    done
}
package_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null; }
package_known() { dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null | grep -q '[a-z]'; }

# The stand-in's calls since the last look, one a line, compared with $1
# (calls separated by ';'), when systemd seems to run.
expect_calls() {
    [ "$systemd_runs" = 1 ] || return 0
    local calls
    calls=$(tr '\n' ';' <"$work/systemctl.log")
    check "$step, systemd asked: $1" test "$calls" = "$1"
    : >"$work/systemctl.log"
}

# Install, upgrade, remove and purge.
install_cycle() {
    local what="without systemd" wants=/etc/systemd/system
    if [ "$systemd_runs" = 1 ]; then
        what="systemd running"
        wants=$work/etc-systemd
    fi
    : >"$work/systemctl.log"
    step="$what: install $version"
    if dpkg_run -i "${debs[@]}"; then
        check "$step" test "$(package_version irigmond)" = "$version" \
            -a -x /usr/bin/irigmond -a -f /lib/systemd/system/irigmond@.service \
            -a -f /lib/systemd/system/irigmond-metrics@.socket
        expect_calls "--system daemon-reload;try-restart irigmond@*.service;"
    else
        fail "$step"
        tail -20 "$work/dpkg.log" | indent
    fi
    # An instance enabled as the README says, as systemctl enable leaves it.
    if [ "$systemd_runs" = 1 ]; then
        mkdir -p "$wants/multi-user.target.wants" "$wants/sockets.target.wants"
        ln -s /lib/systemd/system/irigmond@.service "$wants/multi-user.target.wants/irigmond@site1.service"
        ln -s /lib/systemd/system/irigmond-metrics@.socket \
            "$wants/sockets.target.wants/irigmond-metrics@site1.socket"
    fi
    step="$what: upgrade to $version_up"
    if dpkg_run -i "${debs_up[@]}"; then
        check "$step" test "$(package_version irigmond)" = "$version_up" \
            -a "$(package_version irigmon)" = "$version_up" \
            -a "$(package_version irigmon-tools)" = "$version_up"
        expect_calls "--system daemon-reload;try-restart irigmond@*.service;"
    else
        fail "$step"
        tail -20 "$work/dpkg.log" | indent
    fi
    step="$what: remove"
    if dpkg_run -r "${packages[@]}"; then
        check "$step: the programs and units are gone" \
            test ! -e /usr/bin/irigmond -a ! -e /usr/bin/irigmon -a ! -e /usr/bin/irigcheck \
            -a ! -e /lib/systemd/system/irigmond@.service
        expect_calls "stop irigmond@*.service irigmond-metrics@*.socket irigmond-metrics@*.service;--system daemon-reload;"
    else
        fail "$step"
        tail -20 "$work/dpkg.log" | indent
    fi
    step="$what: purge"
    if dpkg_run -P "${packages[@]}"; then
        local left=""
        for package in "${packages[@]}"; do
            if package_known "$package"; then left+=" $package"; fi
        done
        check "$step: dpkg knows none of the packages${left:+ (still:$left)}" test -z "$left"
        expect_calls "--system daemon-reload;"
        if [ "$systemd_runs" = 1 ]; then
            check "$step: the links that enabled irigmond@site1 are gone" \
                test ! -L "$wants/multi-user.target.wants/irigmond@site1.service" \
                -a ! -L "$wants/sockets.target.wants/irigmond-metrics@site1.socket"
        fi
    else
        fail "$step"
        tail -20 "$work/dpkg.log" | indent
    fi
}

if [ "$want_deb" = 0 ]; then
    skip "Debian packages: built as root in CI, or with --deb"
elif have dpkg-shlibdeps "Debian packages" && have lintian "Debian packages"; then
    # As a distribution builds: the programs only, Release, the hardening
    # flags of dpkg-buildflags, and warnings that do not stop the build.
    deb_build=$build-deb
    jobs=$(nproc)
    ((jobs <= 6)) || jobs=6
    if cmake -S "$source_dir" -B "$deb_build" -DCMAKE_BUILD_TYPE=Release -DIRIGMON_TESTS=OFF \
        -DIRIGMON_BENCH=OFF -DIRIGMON_WERROR=OFF -DIRIGMON_SANITIZE=OFF -DIRIGMON_HARDENING=ON \
        -DIRIGMON_PACKAGE_VERSION="$version" >"$work/deb-build.log" 2>&1 &&
        cmake --build "$deb_build" -j"$jobs" >>"$work/deb-build.log" 2>&1; then
        pass "Release build of the programs with the hardening flags, without -Werror ($(grep -c 'warning:' "$work/deb-build.log") warnings)"
    else
        fail "Release build of the programs for the packages"
        tail -20 "$work/deb-build.log" | indent
    fi
    arch=$(dpkg --print-architecture)
    # Packages of one version: the build configured anew (nothing is
    # compiled again), then cpack.
    make_debs() {
        local package_version=$1 out=$2
        local -n made=$3
        made=()
        for package in "${packages[@]}"; do
            made+=("$out/${package}_${package_version}_$arch.deb")
        done
        cmake -S "$source_dir" -B "$deb_build" -DIRIGMON_PACKAGE_VERSION="$package_version" \
            >>"$work/deb-build.log" 2>&1 &&
            cpack -G DEB --config "$deb_build/CPackConfig.cmake" -B "$out" >"$work/cpack.log" 2>&1 &&
            ls "${made[@]}" >/dev/null 2>&1
    }
    if ! make_debs "$version" "$work/deb" debs; then
        fail "cpack -G DEB made no ${packages[*]} $version"
        tail -20 "$work/cpack.log" | indent
    else
        pass "cpack made ${debs[*]##*/}"
        # Together they hold what the staged install holds, each file once.
        for deb in "${debs[@]}"; do
            dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\/(usr\/)?/, "", $6); print $6 }' | sort >"$deb.files"
        done
        sort "${debs[@]/%/.files}" >"$work/packaged"
        if diff "$work/installed" "$work/packaged" >"$work/diff"; then
            pass "the packages hold the installed files, each once"
        else
            fail "the packages' files differ from the staged install (< installed, > packaged)"
            indent <"$work/diff"
        fi
        programs_of() { grep '^bin/' "$1.files" | tr '\n' ' '; }
        check "irigmon holds the window: $(programs_of "${debs[0]}")" \
            test "$(programs_of "${debs[0]}")" = "bin/irigmon "
        check "irigmond holds the service: $(programs_of "${debs[1]}")" \
            test "$(programs_of "${debs[1]}")" = "bin/irigmond "
        check "irigmon-tools holds the tools: $(programs_of "${debs[2]}")" \
            test "$(programs_of "${debs[2]}")" = "bin/irigcheck bin/irigsim "
        window_depends=$(dpkg-deb -f "${debs[0]}" Depends)
        service_depends=$(dpkg-deb -f "${debs[1]}" Depends)
        tools_depends=$(dpkg-deb -f "${debs[2]}" Depends)
        check "irigmon depends on Qt Widgets and the platform plugins: $window_depends" \
            test -n "$(grep -o libqt6widgets6 <<<"$window_depends")" \
            -a -n "$(grep -o qt6-qpa-plugins <<<"$window_depends")"
        check "irigmon holds its modules, and the Qt Charts and Network they need" \
            test "$(grep -c "^lib/.*\.so$" "${debs[0]}.files")" = "${#modules[@]}" \
            -a -n "$(grep -o libqt6charts6 <<<"$window_depends")" \
            -a -n "$(grep -o libqt6network6 <<<"$window_depends")"
        check "irigmond depends on Qt Core and SerialPort, on no GUI library: $service_depends" \
            test -n "$(grep -o 'libqt6core6.*libqt6serialport6' <<<"$service_depends")" \
            -a -z "$(grep -oiE 'gui|widgets|charts|qpa|opengl|x11|xcb' <<<"$service_depends")"
        check "irigmon-tools needs no Qt: $tools_depends" test -z "$(grep -o qt <<<"$tools_depends")"
        check "irigmon recommends the others of its version" \
            test "$(dpkg-deb -f "${debs[0]}" Recommends)" = "irigmond (= $version), irigmon-tools (= $version)"
        for deb in "${debs[1]}" "${debs[2]}"; do
            check "${deb##*/} takes over from the irigmon that held every program" \
                test "$(dpkg-deb -f "$deb" Breaks)/$(dpkg-deb -f "$deb" Replaces)" = "irigmon (<< 1.1.0~)/irigmon (<< 1.1.0~)"
        done
        # lintian, pedantic and with informational tags: no error, and no
        # hardening tag on any program. The overrides are shown too: the one
        # the packages carry (irigsim has nothing to fortify) must be the only one.
        rc=0
        lintian -I --pedantic --show-overrides --fail-on error --tag-display-limit 0 "${debs[@]}" \
            >"$work/lintian.log" 2>&1 || rc=$?
        grep -v 'running with root privileges' "$work/lintian.log" | sed 's/^/    lintian: /' || true
        check "lintian finds no error" test "$rc" = 0
        check "lintian -I --pedantic shows no hardening tag" \
            sh -c '! grep -v "^O: " "$1" | grep -q "hardening-"' _ "$work/lintian.log"
        check "lintian: the only tag overridden is irigsim's hardening-no-fortify-functions" \
            test "$(grep '^O: ' "$work/lintian.log")" = "O: irigmon-tools: hardening-no-fortify-functions [usr/bin/irigsim]"
        if command -v shellcheck >/dev/null; then
            quiet_check "shellcheck -s sh the maintainer scripts" \
                shellcheck -s sh "$source_dir"/packaging/irigmond/{postinst,prerm,postrm}
        fi

        # The same sources built again with a higher version, for the upgrade.
        version_up=$version+1
        if make_debs "$version_up" "$work/deb-up" debs_up; then
            pass "cpack made the packages of $version_up"
        else
            fail "cpack made no packages of $version_up"
            tail -20 "$work/cpack.log" | indent
        fi
        # The build is left configured for the project's version.
        cmake -S "$source_dir" -B "$deb_build" -DIRIGMON_PACKAGE_VERSION="$version" >/dev/null 2>&1 || true

        already=""
        for package in "${packages[@]}"; do
            if package_known "$package"; then already+=" $package"; fi
        done
        if [ "$is_root" = 0 ]; then
            skip "install, upgrade, remove and purge: not root"
        elif [ -n "$already" ]; then
            skip "install, upgrade, remove and purge: this machine has$already already"
        elif [ "${#debs_up[@]}" != 3 ]; then
            skip "install, upgrade, remove and purge: no packages to upgrade to"
        else
            # One run at a time installs them, and none is left installed.
            mkdir -p /run/lock
            exec 9>/run/lock/irigmon-test-install.lock
            flock -w 600 9
            trap 'dpkg -P "${packages[@]}" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
            systemd_runs=0
            install_cycle
            mkdir -p "$work/stand-in" "$work/etc-systemd"
            if unshare --mount true 2>/dev/null; then
                printf '#!/bin/sh\necho "$*" >>"%s"\n' "$work/systemctl.log" >"$work/stand-in/systemctl"
                printf '#!/bin/sh\nexit 0\n' >"$work/stand-in/policy-rc.d"
                chmod +x "$work/stand-in/systemctl" "$work/stand-in/policy-rc.d"
                systemd_runs=1
                install_cycle
            else
                skip "install cycle with systemd running: no mount namespace here (unshare --mount)"
            fi
            trap 'rm -rf "$work"' EXIT
            exec 9>&-
        fi
    fi
fi

echo "test_install: $passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ]
