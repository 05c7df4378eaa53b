#pragma once
// The sound card in the serial port's place: the session names, opens and
// closes it as it does the port (and tries it again when it is missing or
// lost), and it hands on the frames the demodulator read, each with its
// on-time mark on the PC's clock. Runs on the event loop's thread: ALSA's
// descriptors are watched by the loop, and each wake-up reads what the
// device has.

#include "audio/audio_capture.h"
#include "core/audio_input.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class TAudioPort : public QObject, public IAudioInput {
    Q_OBJECT

public:
    // Where each open gets its samples: ALSA unless told otherwise (the
    // tests' scripted cards).
    using TSourceFactory = std::function<std::unique_ptr<IPcmSource>()>;
    explicit TAudioPort(QObject* parent = nullptr, TSourceFactory sources = {});
    ~TAudioPort() override;

    // The frames read since the last call, in order, and the capture's state
    // after them; called after every read, frames or not. Must not throw
    // (the owner puts its own error boundary inside).
    std::function<void(std::span<const TAudioFrame> frames, const TAudioCaptureStatus& status)>
        OnFrames;
    // The capture stopped by itself (the card went away, or an error it could
    // not recover from), after Connected() turned false.
    std::function<void(const TPortProblem& problem)> OnClosedByFault;

    // The ALSA device name ("hw:1,0", "default", ...).
    void SetPort(const std::u16string& name) override;
    std::u16string Port() const override { return name_; }
    void SetInput(const std::u16string& device, int channel) override;
    // A sound card has no line settings.
    void SetBaudRate(int) override {}
    void SetParityNone() override {}
    void SetOneStopBit() override {}

    // Raises EComPort with the system's error number when the device cannot
    // be opened or cannot give the signal (no such channel, a sample rate the
    // demodulator cannot read: EINVAL).
    void Open() override;
    // The frame being read comes out cut, through OnFrames.
    void Close() override;
    bool Connected() const override;
    // Reads what the device holds now, for a stop: no frame it finished is lost.
    void ReadWaiting();

    // The capture's state; closed and empty before the first open.
    TAudioCaptureStatus Status() const;

private:
    void Restart();
    void Watch();
    void Unwatch();
    void OnReady();
    void Deliver();

    TSourceFactory sources_;
    std::u16string name_ = u"default";
    int channel_ = 1;
    std::unique_ptr<TAudioCapture> capture_;
    // Children of the port, let go with deleteLater: one may be the sender
    // whose activation is being handled.
    std::vector<QSocketNotifier*> notifiers_;
    QTimer retry_;
    bool reading_ = false;
};
