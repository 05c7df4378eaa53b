#!/usr/bin/env bash
# Fails when a folder includes a folder that is not below it, or uses a Qt
# module its layer may not use. check_layers.sh [SOURCE_ROOT]
#
# The folders are the layers. Within a folder that may use Qt, the plain C++
# parts (the framer, the session, ...) are kept toolkit-free by the build:
# their libraries do not link Qt, so a Qt header does not even compile there.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# folder | folders it may include besides itself | Qt modules it may use
layers=(
    "common||"
    "decode|common|"
    "health|common decode|"
    "demod|common|"
    "audio|common demod|"
    "logs|common|"
    "settings|common decode health logs|"
    "serial|common|Core SerialPort"
    "core|common decode health demod audio logs settings serial|Core SerialPort"
    "metrics|common decode health demod audio logs settings serial core|Core Network"
    "gui|common|Core Gui Widgets"
    "settings/dialog|common audio logs settings gui|Core Gui Widgets"
    "app|common decode health demod audio logs settings serial core metrics gui settings/dialog|Core Gui Widgets Charts SerialPort"
    "service|common decode health demod audio logs settings serial core metrics|Core"
    "tools/irigsim|common demod|"
    "tools/irigcheck|common decode health demod logs settings serial core tools/irigsim|"
)

# Every header of the installed Qt, by name, with its module: QLabel -> Widgets.
declare -A qt_module_of
qt_headers=$(find /usr/include -maxdepth 3 -type d -name QtCore -path '*qt6*' -printf '%h\n' -quit 2>/dev/null || true)
if [ -n "$qt_headers" ]; then
    while IFS=/ read -r module header; do
        qt_module_of[$header]=${module#Qt}
    done < <(cd "$qt_headers" && find Qt* -maxdepth 1 -type f \( -name 'Q*' -o -name 'q*.h' \))
fi

# The Qt module an include names (QtWidgets/QLabel and QLabel both give
# Widgets), "?" for a Qt-looking header that is not installed, nothing for
# any other header.
# Sets `module`.
qt_module() {
    local header=$1
    module=
    if [[ $header == Qt*/* ]]; then
        header=${header%%/*}
        module=${header#Qt}
    elif [ -n "${qt_module_of[$header]+set}" ]; then
        module=${qt_module_of[$header]}
    elif [[ $header =~ ^Q[A-Z] || $header =~ ^q[a-z]+\.h$ ]]; then
        module="?"
    fi
}

status=0
for layer in "${layers[@]}"; do
    IFS='|' read -r folder below modules <<<"$layer"
    for file in "$folder"/*.h "$folder"/*.cpp; do
        [ -f "$file" ] || continue
        while IFS= read -r line; do
            [[ $line =~ include[[:space:]]*[\<\"]([^\>\"]+) ]] || continue
            target=${BASH_REMATCH[1]}
            if [[ $line == *'"'* && $target == ui_* ]]; then
                # A generated form: a widget of the layer's own.
                [[ " $modules " == *" Widgets "* ]] ||
                    { echo "check_layers: $file: $folder may not use a form: $line"; status=1; }
            elif [[ $line == *'"'* ]]; then
                included=${target%/*}
                ok=0
                for allowed in "$folder" $below; do
                    [ "$included" = "$allowed" ] && ok=1
                done
                ((ok)) || { echo "check_layers: $file: $folder may not include $target"; status=1; }
            else
                qt_module "$target"
                if [ -n "$module" ] && [[ " $modules " != *" $module "* ]]; then
                    echo "check_layers: $file: $folder may not use Qt ${module}: $line"
                    status=1
                fi
            fi
        done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file")
    done
done

# Every folder with code is a layer above: a new one must be placed.
while IFS= read -r folder; do
    placed=0
    for layer in "${layers[@]}"; do
        [ "${layer%%|*}" = "$folder" ] && placed=1
    done
    ((placed)) || { echo "check_layers: $folder is in no layer"; status=1; }
done < <(find . -path ./build\* -prune -o -path ./tests -prune -o -path ./bench -prune -o \
    -path ./fuzz -prune -o -path ./.git -prune -o \( -name '*.h' -o -name '*.cpp' \) -printf '%h\n' |
    sed 's#^\./##' | sort -u)

if [ "$status" -eq 0 ]; then
    echo "check_layers: every folder includes only the layers below it and its own Qt modules"
fi
exit "$status"
