#pragma once
// The metrics snapshot of a running monitor session.

#include "core/monitor_session.h"
#include "metrics/metrics_text.h"

#include <cstdint>

// The port name from the session and the identity of the log names from its
// settings (the program's defaults where none is stored).
TMetricsLabels MetricsLabelsOf(const TMonitorSession& session);

// The session's state at `nowMonotonicNs` (the monotonic clock the session's
// arrival times come from). Before the first frame the frame age counts from
// `watchingSinceMonotonicNs`, so that a silent line shows as an old frame.
TMetricsSnapshot MetricsSnapshotOf(const TMonitorSession& session, const TMetricsLabels& labels,
                                   int64_t nowMonotonicNs, int64_t watchingSinceMonotonicNs);
