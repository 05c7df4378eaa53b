/*
 * Turns the sound card's last capture status into a short text, a tone and a tooltip. The
 * functions keep no state and work from their arguments alone. SignalText and SignalTone ask in
 * the same order: not captured, suspended, no carrier, then the level, so words and colour agree.
 * SignalTone and TroubleWords both judge the level by SignalLevelOf, so a level that colours the
 * piece is also explained in the tooltip. A zero level, modulation ratio or SNR is taken as not
 * measured yet.
 */
#include "app/signal_wording.h"

#include "gui/core_text.h"
#include "gui/window_words.h"

#include <QStringList>
#include <cmath>

namespace {

// The level is an amplitude, hence the factor 20: 1.0 gives 0 dBFS and 0.5 about -6.02. The
// callers make sure it is above zero first, as the logarithm of zero is minus infinity, which
// cannot be rounded to a whole number.
double Dbfs(double level) {
    return 20.0 * std::log10(level);
}

// The card's 16-bit samples cannot tell a level below one step of theirs.
constexpr double SmallestLevel = 1.0 / 32768.0;
// 20 * log10(1 / 32768) is about -90.3, rounded for display. It has to change together with
// SmallestLevel.
constexpr int SmallestLevelDbfs = -90;

// Puts a plus before a number that is not negative, zero included: 12.3 becomes "+12.3". The
// unrounded value decides, so -0.004 written with two decimals gets no plus. The text is looked at
// too, so that a plus never lands before a minus.
QString Signed(const QString& number, double value) {
    return value >= 0.0 && !number.startsWith(QLatin1Char('-')) ? QStringLiteral("+") + number
                                                                : number;
}

QString LockWords(EAmLock lock) {
    switch (lock) {
    case EAmLock::NoCarrier:
        return TWindowWords::tr("No carrier: no 1 kHz carrier found on this channel.");
    case EAmLock::Carrier:
        return TWindowWords::tr(
            "Carrier found; the elements' timing and levels are not yet known.");
    case EAmLock::Elements:
        return TWindowWords::tr("Reading elements; no frame yet.");
    // Leaves the switch for the return below it, which also answers for a value that has no case.
    // Without a default, compilers can warn when a new lock state is not handled here.
    case EAmLock::Frames:
        break;
    }
    return TWindowWords::tr("Reading frames.");
}

QString RateErrorWords(const TAmSignalStatus& signal) {
    // Asked before the figures, so that an error still held in the status is not shown while there
    // is no carrier.
    if (signal.Lock == EAmLock::NoCarrier) {
        return TWindowWords::tr("Sample rate error not yet known.");
    }
    // The decimals follow the source: 12.34 ppm reads "+12.34" when measured against the frames
    // and "+12.3" when estimated from the carrier.
    if (signal.SampleRateErrorFromFrames) {
        return TWindowWords::tr(
                   "Sample rate error %1 ppm, measured against the frames' on-time marks.")
            .arg(Signed(QString::number(signal.SampleRateErrorPpm, 'f', 2),
                        signal.SampleRateErrorPpm));
    }
    return TWindowWords::tr(
               "Sample rate error %1 ppm, estimated from the carrier's frequency; it is "
               "measured against the on-time marks once two good frames came.")
        .arg(Signed(QString::number(signal.SampleRateErrorPpm, 'f', 1), signal.SampleRateErrorPpm));
}

// Each of the three parts has its own words for "not yet known", so the line keeps its form while
// the lock builds up. An SNR in decibels may be negative, so only exactly zero counts as unknown
// there, while the ratio must be above zero. The polarity test uses `<` and so relies on the order
// in which EAmLock declares its states.
QString ShapeWords(const TAmSignalStatus& signal) {
    const QString ratio = signal.ModulationRatio > 0.0
                              ? TWindowWords::tr("Modulation ratio %1:1")
                                    .arg(QString::number(signal.ModulationRatio, 'f', 2))
                              : TWindowWords::tr("Modulation ratio not yet known");
    const QString snr =
        signal.SnrDb != 0.0
            ? TWindowWords::tr("SNR %1 dB").arg(QString::number(signal.SnrDb, 'f', 1))
            : TWindowWords::tr("SNR not yet known");
    // The polarity is told by the elements' alignment.
    const QString polarity = signal.Lock < EAmLock::Elements
                                 ? TWindowWords::tr("polarity not yet known")
                             : signal.Inverted ? TWindowWords::tr("polarity inverted")
                                               : TWindowWords::tr("polarity normal");
    return TWindowWords::tr("%1; %2; %3.").arg(ratio, snr, polarity);
}

// Why the tone is not plain, with what to do about it; empty when it is.
QString TroubleWords(const TAudioCaptureStatus& audio) {
    // Only the first trouble found is told. Suspension comes first, since advice on wiring or
    // level would mislead while the card is not being read.
    if (audio.State == ECaptureState::Suspended) {
        return TWindowWords::tr("The system suspended the card; it is read again once it resumes.");
    }
    if (audio.Signal.Lock == EAmLock::NoCarrier) {
        return TWindowWords::tr(
            "Check the wiring, the Audio Channel and the card's input level (File > Settings, "
            "Audio).");
    }
    switch (SignalLevelOf(audio.Signal.Level)) {
    case ESignalLevel::Low:
        return TWindowWords::tr(
                   "The level is low: below %1 dBFS the card's own noise and its 16-bit steps "
                   "come close to the signal, and the on-time marks scatter more. Attenuate "
                   "less, or turn the card's input up.")
            .arg(LowLevelDbfs);
    case ESignalLevel::Clipping:
        return TWindowWords::tr(
                   "The signal clips: above %1 dBFS the card cuts its peaks off, and the marks "
                   "lose their shape. Attenuate more, or turn the card's input down.")
            .arg(ClippingLevelDbfs);
    // A level not measured yet is no reason to complain, so it is treated like a good one.
    case ESignalLevel::Unknown:
    case ESignalLevel::Good:
        break;
    }
    return {};
}

} // namespace

// Zero and below are answered before the logarithm is taken. Both limits belong to Good, as the
// comparisons are strict. For example 0.005 is about -46 dBFS and Low, 0.5 is about -6 and Good,
// 0.99 is about -0.09 and Clipping.
ESignalLevel SignalLevelOf(double level) {
    if (level <= 0.0) {
        return ESignalLevel::Unknown;
    }
    const double dbfs = Dbfs(level);
    return dbfs < LowLevelDbfs        ? ESignalLevel::Low
           : dbfs > ClippingLevelDbfs ? ESignalLevel::Clipping
                                      : ESignalLevel::Good;
}

QString SignalText(const std::optional<TAudioCaptureStatus>& audio) {
    // The optional is tested first, as the state may be read only when there is a status.
    if (!audio || !DeviceOpen(audio->State)) {
        return TWindowWords::tr("not capturing");
    }
    if (audio->State == ECaptureState::Suspended) {
        return TWindowWords::tr("card suspended");
    }
    const TAmSignalStatus& signal = audio->Signal;
    if (signal.Lock == EAmLock::NoCarrier) {
        return TWindowWords::tr("no carrier");
    }
    QStringList parts;
    // Three cases: a level of at least one 16-bit step is given as a figure, a smaller one only as
    // "below", and zero adds no part at all. With level 0.5, ratio 3.3 and error 12.4 the text
    // becomes "-6 dBFS, 3.3:1, +12 ppm".
    if (signal.Level >= SmallestLevel) {
        // Whole decibels: a level is set by ear to a few of them.
        parts << TWindowWords::tr("%1 dBFS").arg(std::lround(Dbfs(signal.Level)));
    } else if (signal.Level > 0.0) {
        parts << TWindowWords::tr("below %1 dBFS").arg(SmallestLevelDbfs);
    }
    if (signal.ModulationRatio > 0.0) {
        parts << TWindowWords::tr("%1:1").arg(QString::number(signal.ModulationRatio, 'f', 1));
    }
    // Rounded before the sign is chosen, so -0.4 reads "+0 ppm" and not "-0 ppm". This part is
    // added without a condition, so the joined text is never empty.
    const long ppm = std::lround(signal.SampleRateErrorPpm);
    parts << TWindowWords::tr("%1 ppm").arg(Signed(QString::number(ppm), static_cast<double>(ppm)));
    return parts.join(TWindowWords::tr(", "));
}

EStatusTone SignalTone(const std::optional<TAudioCaptureStatus>& audio) {
    if (!audio || !DeviceOpen(audio->State)) {
        return EStatusTone::Plain;
    }
    // Comes before the lock, so that a suspended card without a carrier is a warning and not an
    // error.
    if (audio->State == ECaptureState::Suspended) {
        return EStatusTone::Warning;
    }
    if (audio->Signal.Lock == EAmLock::NoCarrier) {
        return EStatusTone::Error;
    }
    const ESignalLevel level = SignalLevelOf(audio->Signal.Level);
    return level == ESignalLevel::Low || level == ESignalLevel::Clipping ? EStatusTone::Warning
                                                                         : EStatusTone::Plain;
}

QString SignalToolTip(const std::optional<TAudioCaptureStatus>& audio,
                      const TAudioInputSettings& settings) {
    const QString device = Q(settings.Device);
    // Without an open capture there is no format or signal to tell of, so this text is made from
    // the settings alone.
    if (!audio || !DeviceOpen(audio->State)) {
        return TWindowWords::tr(
                   "The sound card %1 is not being read; channel %2 carries the signal.")
            .arg(device, QString::number(settings.Channel));
    }
    const TAmSignalStatus& signal = audio->Signal;
    QStringList lines;
    lines << TWindowWords::tr("Sound card %1, channel %2 of %3 at %4 Hz.")
                 .arg(device, QString::number(settings.Channel),
                      QString::number(audio->Format.Channels),
                      QString::number(audio->Format.SampleRate));
    lines << LockWords(signal.Lock);
    if (signal.Level >= SmallestLevel) {
        lines << TWindowWords::tr("Level %1 dBFS: the peak of the mark, full scale 0 dBFS.")
                     .arg(QString::number(Dbfs(signal.Level), 'f', 1));
    } else if (signal.Level > 0.0) {
        lines << TWindowWords::tr(
                     "Level below %1 dBFS: less than one step of the card's 16-bit samples.")
                     .arg(SmallestLevelDbfs);
    }
    // Shape and carrier frequency mean something only with a carrier. The counts further down are
    // given in either case, as they tell what happened before the carrier was lost.
    if (signal.Lock != EAmLock::NoCarrier) {
        lines << ShapeWords(signal);
        lines << TWindowWords::tr("Carrier %1 Hz by the card's nominal rate.")
                     .arg(QString::number(signal.CarrierHz, 'f', 3));
    }
    lines << RateErrorWords(signal);
    lines << TWindowWords::tr(
                 "Frames: %1 good, %2 faulty, %3 cut; %4 unreadable elements; %5 capture gaps.")
                 .arg(QString::number(signal.GoodFrames), QString::number(signal.FaultyFrames),
                      QString::number(signal.CutFrames), QString::number(signal.UnreadableElements),
                      QString::number(signal.CaptureGaps));
    lines << TWindowWords::tr("Overruns %1; samples lost %2.")
                 .arg(QString::number(audio->Overruns), QString::number(audio->SamplesLost));
    // Comes last and only when there is something to do about it, so a good signal leaves no blank
    // line at the end.
    if (const QString trouble = TroubleWords(*audio); !trouble.isEmpty()) {
        lines << trouble;
    }
    return lines.join(QLatin1Char('\n'));
}
