#include "core/audio_port.h"

#include "common/text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <utility>

namespace {

// A device's trouble as a port's: a card unplugged is a device removed, any
// other error keeps its errno and the system's words for it.
TPortProblem PortProblemOf(const TAudioError& error) {
    if (error.Kind == EAudioError::Disconnected) {
        return {TPortProblem::EKind::DeviceRemoved, error.Errno, {}};
    }
    return {TPortProblem::EKind::Other, error.Errno,
            error.Errno != 0 ? std::strerror(error.Errno) : std::string()};
}

} // namespace

TAudioPort::TAudioPort(QObject* parent, TSourceFactory sources)
    : QObject(parent), sources_(std::move(sources)) {
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &TAudioPort::OnReady);
}

TAudioPort::~TAudioPort() = default;

void TAudioPort::SetPort(const std::u16string& name) {
    SetInput(name, channel_);
}

void TAudioPort::SetInput(const std::u16string& device, int channel) {
    if (device == name_ && channel == channel_) {
        return;
    }
    name_ = device;
    channel_ = channel;
    Restart();
}

void TAudioPort::Restart() {
    if (Connected()) {
        Close();
        Open();
    }
}

void TAudioPort::Open() {
    if (Connected()) {
        return;
    }
    // A NUL would cut the device name short: no device has such a name.
    if (name_.find(u'\0') != std::u16string::npos) {
        throw EComPort(EINVAL);
    }
    // The card is asked for as many channels as the one wanted needs; ALSA
    // gives the nearest it has.
    const TAudioCaptureSettings settings{
        .Device = ToUtf8(name_), .Channels = std::max(1, channel_), .Channel = channel_ - 1};
    capture_ = sources_ ? std::make_unique<TAudioCapture>(settings, sources_())
                        : std::make_unique<TAudioCapture>(settings);
    if (const TAudioError error = capture_->Start()) {
        throw EComPort(error.Errno != 0 ? error.Errno : EIO);
    }
    Watch();
}

void TAudioPort::Close() {
    if (!capture_) {
        return;
    }
    Unwatch();
    const bool wasOpen = Connected();
    capture_->Stop();
    if (wasOpen) {
        Deliver();
    }
}

bool TAudioPort::Connected() const {
    return capture_ && DeviceOpen(capture_->Status().State);
}

void TAudioPort::ReadWaiting() {
    if (Connected()) {
        OnReady();
    }
}

TAudioCaptureStatus TAudioPort::Status() const {
    return capture_ ? capture_->Status() : TAudioCaptureStatus{};
}

void TAudioPort::Watch() {
    Unwatch();
    for (const pollfd& descriptor : capture_->PollDescriptors()) {
        // ALSA says which way a descriptor wakes it; capture may use either.
        const QSocketNotifier::Type type =
            (descriptor.events & POLLOUT) != 0 ? QSocketNotifier::Write : QSocketNotifier::Read;
        auto* notifier = new QSocketNotifier(descriptor.fd, type, this);
        connect(notifier, &QSocketNotifier::activated, this, &TAudioPort::OnReady);
        notifiers_.push_back(notifier);
    }
}

void TAudioPort::Unwatch() {
    for (QSocketNotifier* notifier : notifiers_) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    notifiers_.clear();
    retry_.stop();
}

void TAudioPort::OnReady() {
    // A handler that runs the event loop (a modal box) must not read the
    // device again from inside this read.
    if (!capture_ || reading_) {
        return;
    }
    reading_ = true;
    const ECaptureState before = capture_->Status().State;
    capture_->OnReady();
    const TAudioCaptureStatus status = capture_->Status();
    if (status.State != before) {
        // The descriptors change with a failure and with a resume.
        Unwatch();
        if (Connected()) {
            Watch();
        }
    }
    if (const int after = capture_->RetryAfterMs(); after >= 0 && !retry_.isActive()) {
        retry_.start(after);
    }
    Deliver();
    reading_ = false;
    if (status.State == ECaptureState::Failed && OnClosedByFault) {
        OnClosedByFault(PortProblemOf(status.Error));
    }
}

void TAudioPort::Deliver() {
    const std::vector<TAudioFrame> frames = capture_->TakeFrames();
    if (OnFrames) {
        OnFrames(frames, capture_->Status());
    }
}
