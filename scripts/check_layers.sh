#!/usr/bin/env bash
# Fails when a toolkit-free layer includes a Qt header, a generated form or a
# layer above it. Each rule: the files of a layer and the folders (or files)
# its includes may come from.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
check() {
    local name=$1 allowed=$2
    shift 2
    local file line target
    for file in "$@"; do
        [ -f "$file" ] || continue
        while IFS= read -r line; do
            target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"$line")
            if [[ $line == *"<Q"* || $target == Q* || $target == ui_* || $target == qt* ]]; then
                echo "check_layers: $file: $name must not use Qt: $line"
                status=1
            elif [[ $line == *'"'* ]] && ! grep -qE "^($allowed)" <<<"$target"; then
                echo "check_layers: $file: $name may not include $target"
                status=1
            fi
        done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file")
    done
}

shopt -s nullglob
store_files=(settings/ini_document.* settings/ini_functions.* settings/typed_settings.* settings/settings_catalogue.h settings/setting_values.*)
framer_files=(app/serial/packet_framer.* app/serial/serial_port.*)

check common "common/" common/*
check decode "common/|decode/" decode/*
check "the settings store" "common/|settings/(ini_document|ini_functions|typed_settings|settings_catalogue|setting_values)\.h" "${store_files[@]}"
check logs "common/|logs/|settings/(ini_functions|typed_settings|settings_catalogue|setting_values)\.h" logs/*
check "the framer" "common/|app/serial/(packet_framer|serial_port)\.h" "${framer_files[@]}"
check health "common/|decode/|health/" health/*
session_allowed="common/|decode/|logs/|health/|settings/(ini_functions|typed_settings|settings_catalogue|setting_values)\.h|app/serial/(packet_framer|serial_port)\.h|app/(monitor_session|session_[a-z_]+)\.h"
check "the monitor session" "$session_allowed" app/monitor_session.* app/session_*
check "the port failure reasons" "common/|app/serial/port_failure\.h" app/serial/port_failure.*
check "the metrics text" "common/|decode/|health/|metrics/metrics_text\.h" metrics/metrics_text.*
check "the session metrics" "$session_allowed|metrics/(metrics_text|session_metrics)\.h" metrics/session_metrics.*
check "the service core" "$session_allowed|service/(settings_path|settings_checks|service_events|event_limiter|event_output)\.h" \
    service/settings_path.* service/settings_checks.* service/service_events.* service/event_limiter.* service/event_output.*

if [ "$status" -eq 0 ]; then
    echo "check_layers: every core layer depends only downward and knows no Qt"
fi
exit "$status"
