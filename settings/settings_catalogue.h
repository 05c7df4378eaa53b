#pragma once
// Every stored setting, named once: its section, the spellings its writer and
// its readers use, each reader's default and the rule that makes a flag of it.
// Code names a setting by its ESetting; a key that is not listed here cannot
// be named at all.

#include <array>
#include <cstddef>
#include <string_view>

enum class ESetting {
    // Section "General", in the order the settings dialog writes them.
    ComPort,
    DataDirectory,
    LogStartMinute,
    LogOverlap,
    LogDecodedData,
    LogRawData,
    UseUTC,
    GoOnlineAtStartup,
    RememberWindowPosition,
    // Section "Comnames": the identity that goes into the log names.
    DeviceName,
    Location,
    Company,
    // Section "Window": the main window's geometry, kept by the window itself.
    WindowTop,
    WindowLeft,
    WindowWidth,
    WindowHeight,
    // Section "Health": the clock health checks, their log and the metrics.
    LogHealthData,
    ParityCheck,
    OffsetSign,
    LatencyCorrectionMs,
    MetricsAddress,
    // Section "Audio": AM IRIG-B read from a sound card instead of the serial
    // decoder's text.
    Input,
    AudioDevice,
    AudioChannel,
    AudioLatencyCorrectionUs,
    Count
};

// How a flag's text becomes a truth value.
enum class EFlagRule {
    NotAFlag,
    NotZero,    // on unless the text is exactly "0"
    ExactlyOne, // on only when the text is exactly "1"
};

// Who reads a setting: the settings dialog, or the program itself (the
// settings step, log naming, the main window's geometry).
enum class EReader { Dialog, Program };

struct TSettingEntry {
    ESetting Setting;
    std::u16string_view Section;
    std::u16string_view WrittenAs;
    // Names match without regard to case; the readers of one key ask with
    // another spelling than its writer, and a new file carries the writer's.
    std::u16string_view ReadAs;
    std::u16string_view DialogDefault; // meaningful only when the dialog shows it
    std::u16string_view ProgramDefault;
    EFlagRule DialogRule;
    EFlagRule ProgramRule;
    // The dialog's control for the setting (its object name); null when the
    // dialog does not show it.
    const char* DialogControl;
};

inline constexpr std::u16string_view GeneralSection = u"General";
inline constexpr std::u16string_view ComnamesSection = u"Comnames";
inline constexpr std::u16string_view WindowSection = u"Window";
inline constexpr std::u16string_view HealthSection = u"Health";
inline constexpr std::u16string_view AudioSection = u"Audio";

namespace settings_catalogue_detail {
constexpr EFlagRule Text = EFlagRule::NotAFlag;
constexpr EFlagRule NotZero = EFlagRule::NotZero;
constexpr EFlagRule ExactlyOne = EFlagRule::ExactlyOne;
} // namespace settings_catalogue_detail

inline constexpr std::array<TSettingEntry, static_cast<size_t>(ESetting::Count)> SettingsCatalogue =
    [] {
        using namespace settings_catalogue_detail;
        using S = ESetting;
        return std::array<TSettingEntry, static_cast<size_t>(ESetting::Count)>{{
            // clang-format off
            // setting                    section          written as                    read as                       dialog default  program default  dialog rule  program rule  dialog control
            {S::ComPort,                GeneralSection,  u"Com port",                  u"Com port",                  u"COM1",       u"COM1",     Text,    Text,       "cboComPort"},
            {S::DataDirectory,          GeneralSection,  u"Data Directory",            u"Data Directory",            u"",           u"",         Text,    Text,       "editDataDirectory"},
            {S::LogStartMinute,         GeneralSection,  u"Log Start Minute",          u"Log Start Minute",          u"57",         u"57",       Text,    Text,       "editLogStartMinute"},
            {S::LogOverlap,             GeneralSection,  u"Log Overlap",               u"Log Overlap",               u"2",          u"2",        Text,    Text,       "editLogOverlapMinutes"},
            {S::LogDecodedData,         GeneralSection,  u"Log Decoded Data",          u"Log Decoded Data",          u"1",          u"1",        NotZero, NotZero,    "chkLogDecodedData"},
            {S::LogRawData,             GeneralSection,  u"Log Raw Data",              u"Log Raw Data",              u"1",          u"1",        NotZero, NotZero,    "chkLogRawData"},
            {S::UseUTC,                 GeneralSection,  u"Use UTC",                   u"Use UTC",                   u"1",          u"1",        NotZero, NotZero,    "chkUTC"},
            {S::GoOnlineAtStartup,      GeneralSection,  u"Go Online at Startup",      u"Go online at Startup",      u"1",          u"1",        NotZero, ExactlyOne, "chkGoOnline"},
            {S::RememberWindowPosition, GeneralSection,  u"Remember Window Position",  u"Remember Window Position",  u"1",          u"1",        NotZero, ExactlyOne, "chkRememberWindowPosition"},
            {S::DeviceName,             ComnamesSection, u"Device Name",               u"Device Name",               u"Vantor",     u"Vantor",   Text,    Text,       "editDeviceName"},
            {S::Location,               ComnamesSection, u"Location",                  u"Location",                  u"Richmond",   u"Richmond", Text,    Text,       "editLocation"},
            {S::Company,                ComnamesSection, u"Company",                   u"Company",                   u"ACME",       u"ACME",     Text,    Text,       "editCompany"},
            {S::WindowTop,              WindowSection,   u"Top",                       u"Top",                       u"",           u"0",        Text,    Text,       nullptr},
            {S::WindowLeft,             WindowSection,   u"Left",                      u"Left",                      u"",           u"0",        Text,    Text,       nullptr},
            {S::WindowWidth,            WindowSection,   u"Width",                     u"Width",                     u"",           u"600",      Text,    Text,       nullptr},
            {S::WindowHeight,           WindowSection,   u"Height",                    u"Height",                    u"",           u"340",      Text,    Text,       nullptr},
            {S::LogHealthData,          HealthSection,   u"Log Health Data",           u"Log Health Data",           u"1",          u"1",        NotZero, NotZero,    "chkLogHealthData"},
            {S::ParityCheck,            HealthSection,   u"Parity Check",              u"Parity Check",              u"Even",       u"Even",     Text,    Text,       "cboParityCheck"},
            {S::OffsetSign,             HealthSection,   u"Offset Sign",               u"Offset Sign",               u"IEEE 1344",  u"IEEE 1344", Text,   Text,       "cboOffsetSign"},
            {S::LatencyCorrectionMs,    HealthSection,   u"Latency Correction (ms)",   u"Latency Correction (ms)",   u"0",          u"0",        Text,    Text,       "editLatencyCorrection"},
            {S::MetricsAddress,         HealthSection,   u"Metrics Address",           u"Metrics Address",           u"",           u"",         Text,    Text,       "editMetricsAddress"},
            {S::Input,                  AudioSection,    u"Input",                     u"Input",                     u"Serial",     u"Serial",   Text,    Text,       "cboInput"},
            {S::AudioDevice,            AudioSection,    u"Audio Device",              u"Audio Device",              u"default",    u"default",  Text,    Text,       "cboAudioDevice"},
            {S::AudioChannel,           AudioSection,    u"Audio Channel",             u"Audio Channel",             u"1",          u"1",        Text,    Text,       "editAudioChannel"},
            {S::AudioLatencyCorrectionUs, AudioSection,  u"Latency Correction (us)",   u"Latency Correction (us)",   u"0",          u"0",        Text,    Text,       "editAudioLatencyCorrection"},
            // clang-format on
        }};
    }();

constexpr const TSettingEntry& CatalogueEntry(ESetting setting) {
    return SettingsCatalogue[static_cast<size_t>(setting)];
}

// The table is indexed by ESetting: each row must stand at its own place.
static_assert([] {
    for (size_t i = 0; i < SettingsCatalogue.size(); ++i) {
        if (static_cast<size_t>(SettingsCatalogue[i].Setting) != i) {
            return false;
        }
    }
    return true;
}());
