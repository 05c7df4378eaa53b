#pragma once
// A part of the window kept in a library of its own, so that the window
// starts without the libraries that part needs: the health trend (Qt Charts)
// and the metrics endpoint (Qt Network). It is loaded the first time it is
// used, from beside the program (the build folder) or from where the
// program's package installs it, and stays loaded until the program ends.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Why a module could not be loaded, as data; the window words it.
struct TModuleFailure {
    enum class EKind {
        NotFound,     // in none of the folders
        NotLoadable,  // the system refused it
        NotAModule,   // it lacks the function asked for
        OtherVersion, // it belongs to another version of the program
    };
    EKind Kind = EKind::NotFound;
    // The file's path, or its bare name when it was not found.
    std::string File;
    // The system's reason, the folders looked in, or the module's version.
    std::string Detail;
};

// Where the modules are looked for, first to last: the program's own folder,
// then the folder its installation keeps them in.
std::vector<std::filesystem::path> ModuleFolders();

class TWindowModule {
public:
    TWindowModule(std::string fileName, std::vector<std::filesystem::path> folders);
    TWindowModule(const TWindowModule&) = delete;
    TWindowModule& operator=(const TWindowModule&) = delete;

    // The module's function `name`, the module loaded on the first call that
    // finds it; null when it cannot be had, and Failure() says why. A module
    // that failed is looked for again on the next call.
    template <class TFunction> TFunction Function(const char* name) {
        return reinterpret_cast<TFunction>(Symbol(name));
    }
    const std::optional<TModuleFailure>& Failure() const { return failure_; }

private:
    void* Symbol(const char* name);
    void Load();

    std::string fileName_;
    std::vector<std::filesystem::path> folders_;
    // Never closed: what the module made may live until the program ends.
    void* handle_ = nullptr;
    std::filesystem::path path_;
    std::optional<TModuleFailure> failure_;
};
