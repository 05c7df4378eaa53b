#include "core/monitor_core.h"

#include <QMetaMethod>
#include <exception>
#include <utility>

namespace {

// Runs a step; the message of the error it raised, if it raised one (empty
// for an error that is no std::exception).
template <class Step> std::optional<std::string> Attempt(Step&& step) {
    try {
        std::forward<Step>(step)();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return std::string();
    }
    return std::nullopt;
}

} // namespace

TMonitorCore::TMonitorCore(TSettingsStore store, TLogClock clock, QObject* parent)
    : QObject(parent), port_(this), audio_(this),
      session_(port_,
               {.ShowFrame = [this](const TDecodedFrame& frame) { ShowFrame(frame); },
                .OpenFailed = [this](const TPortStatus& status) { emit openFailed(status); },
                .StateChanged = [this] { emit stateChanged(); },
                .FrameChecked =
                    [this](const THealthVerdict& verdict) {
                        emit frameChecked(verdict);
                    }},
               std::move(store), std::move(clock), {}, SystemArrivalTime, &audio_) {
    port_.OnBytes = [this](std::string_view bytes) {
        ReceiveBytes(bytes);
    };
    port_.OnClosedByFault = [this](const TPortProblem& problem) {
        PortClosedByFault(problem);
    };
    audio_.OnFrames = [this](std::span<const TAudioFrame> frames,
                             const TAudioCaptureStatus& status) {
        ReceiveAudioFrames(frames, status);
    };
    audio_.OnClosedByFault = [this](const TPortProblem& problem) {
        PortClosedByFault(problem);
    };
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, &TMonitorCore::Tick);
    tick_.start();
}

TMonitorCore::~TMonitorCore() = default;

bool TMonitorCore::ApplySettings() {
    try {
        session_.ApplySettings();
    } catch (const EComPort&) {
        return false;
    }
    return true;
}

void TMonitorCore::Start() {
    session_.Start();
}

void TMonitorCore::Stop() {
    session_.Stop();
}

void TMonitorCore::Toggle() {
    session_.Toggle();
}

TUnwrittenLines TMonitorCore::Shutdown() {
    tick_.stop();
    // The bytes that came before the stop, still in the kernel when the stop
    // was asked for, go through the session first: their frames are logged
    // and counted.
    port_.ReadWaiting();
    audio_.ReadWaiting();
    return session_.Shutdown();
}

void TMonitorCore::ReceiveBytes(std::string_view bytes) {
    Receive([&] { session_.ReceiveBytes(bytes); });
}

void TMonitorCore::ReceiveAudioFrames(std::span<const TAudioFrame> frames,
                                      const TAudioCaptureStatus& status) {
    Receive([&] { session_.ReceiveAudioFrames(frames, status); });
}

template <class Step> void TMonitorCore::Receive(Step&& step) {
    std::optional<std::string> failure = Attempt(std::forward<Step>(step));
    Tell([&] {
        if (failure) {
            packetError_ = std::move(failure);
            emit packetFailed(*packetError_);
        } else if (packetError_) {
            packetError_.reset();
            emit stateChanged();
        }
    });
}

void TMonitorCore::ShowFrame(const TDecodedFrame& frame) {
    // Worded only for a window that shows them: the service has none.
    static const QMetaMethod shown = QMetaMethod::fromSignal(&TMonitorCore::frameShown);
    if (isSignalConnected(shown)) {
        emit frameShown(FormatDisplayTexts(frame));
    }
}

void TMonitorCore::Tick() {
    // What ages with time ages even when the session's own tick failed.
    const std::optional<std::string> sessionFailure = Attempt([this] { session_.Tick(); });
    const std::optional<std::string> tickedFailure = Attempt([this] { emit ticked(); });
    Tell([&] {
        for (const std::optional<std::string>& failure : {sessionFailure, tickedFailure}) {
            if (failure) {
                emit tickFailed(*failure);
            }
        }
    });
}

void TMonitorCore::PortClosedByFault(const TPortProblem& problem) {
    Tell([&] { session_.PortClosedByFault(problem); });
}

void TMonitorCore::Tell(const std::function<void()>& tell) noexcept {
    try {
        tell();
    } catch (...) {
        // Nothing may reach Qt's event delivery.
    }
}
