#include "bench/pty/monitor_install.h"

#include <fstream>

namespace fs = std::filesystem;

namespace {
const char* const Location = "Bench";
const char* const DeviceName = "Pty";
const char* const Company = "Irigmon";

fs::path WriteSettings(const fs::path& folder, const std::string& portPath) {
    fs::create_directories(MonitorLogFolder(folder));
    const fs::path path = folder / "irigmon.ini";
    std::ofstream settings(path, std::ios::binary);
    settings << "[General]\r\n"
             << "Com port=" << portPath << "\r\n"
             << "Data Directory=" << MonitorLogFolder(folder).string() << "/\r\n"
             << "Go Online at Startup=1\r\n"
             << "Log Raw Data=1\r\n"
             << "Log Decoded Data=1\r\n"
             << "Use UTC=1\r\n"
             << "Remember Window Position=0\r\n"
             << "[Comnames]\r\n"
             << "Location=" << Location << "\r\n"
             << "Device Name=" << DeviceName << "\r\n"
             << "Company=" << Company << "\r\n";
    if (!settings.flush()) {
        throw fs::filesystem_error("cannot write the settings", path,
                                   std::make_error_code(std::errc::io_error));
    }
    return path;
}

} // namespace

fs::path MonitorLogFolder(const fs::path& folder) {
    return folder / "logs";
}

std::string MonitorLogNameEnd(const std::string& extension) {
    return std::string(",") + Location + "," + DeviceName + "," + Company + extension;
}

ChildLaunch InstallMonitor(const fs::path& executable, const fs::path& folder,
                           const std::string& portPath) {
    WriteSettings(folder, portPath);
    const fs::path copy = folder / "irigmon";
    fs::copy_file(executable, copy, fs::copy_options::overwrite_existing);
    ChildLaunch launch;
    launch.args = {copy.string()};
    launch.environment = {"QT_QPA_PLATFORM=offscreen"};
    launch.stdoutPath = (folder / "irigmon.out").string();
    launch.stderrPath = (folder / "irigmon.err").string();
    launch.workingDirectory = folder.string();
    return launch;
}

ChildLaunch InstallService(const fs::path& executable, const fs::path& folder,
                           const std::string& portPath) {
    ChildLaunch launch;
    launch.args = {executable.string(), "--settings", WriteSettings(folder, portPath).string()};
    launch.stdoutPath = (folder / "irigmond.out").string();
    launch.stderrPath = (folder / "irigmond.err").string();
    launch.workingDirectory = folder.string();
    return launch;
}
