#include "app/window_module.h"

#include <dlfcn.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Every module says which program it was built with; one of another version
// would read the window's objects by another layout.
constexpr char VersionFunction[] = "IrigmonModuleVersion";

std::string LastLoadError() {
    const char* error = dlerror();
    return error ? error : "unknown error";
}

} // namespace

std::vector<fs::path> ModuleFolders() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return {};
    }
    const fs::path folder = program.parent_path();
    return {folder, (folder / IRIGMON_MODULE_DIR).lexically_normal()};
}

TWindowModule::TWindowModule(std::string fileName, std::vector<fs::path> folders)
    : fileName_(std::move(fileName)), folders_(std::move(folders)) {}

void* TWindowModule::Symbol(const char* name) {
    if (!handle_) {
        Load();
        if (!handle_) {
            return nullptr;
        }
    }
    dlerror();
    void* symbol = dlsym(handle_, name);
    if (!symbol) {
        failure_ =
            TModuleFailure{TModuleFailure::EKind::NotAModule, path_.string(), LastLoadError()};
    }
    return symbol;
}

void TWindowModule::Load() {
    std::string lookedIn;
    for (const fs::path& folder : folders_) {
        const fs::path path = folder / fileName_;
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            lookedIn += (lookedIn.empty() ? "" : ", ") + folder.string();
            continue;
        }
        // Every symbol bound now: a module that lacks one fails here, not
        // when the missing function is first called.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            failure_ =
                TModuleFailure{TModuleFailure::EKind::NotLoadable, path.string(), LastLoadError()};
            return;
        }
        // A library that is no module of this program stays open: closing
        // one that its own start-up has registered with Qt is not safe.
        dlerror();
        const auto version = reinterpret_cast<const char* (*)()>(dlsym(handle, VersionFunction));
        if (!version) {
            failure_ =
                TModuleFailure{TModuleFailure::EKind::NotAModule, path.string(), LastLoadError()};
            return;
        }
        if (std::string(version()) != IRIGMON_VERSION) {
            failure_ =
                TModuleFailure{TModuleFailure::EKind::OtherVersion, path.string(), version()};
            return;
        }
        handle_ = handle;
        path_ = path;
        failure_.reset();
        return;
    }
    failure_ = TModuleFailure{TModuleFailure::EKind::NotFound, fileName_, lookedIn};
}
