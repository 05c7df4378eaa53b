#pragma once
// Shared ground for the settings dialog tests: a settings file in a fresh
// temporary folder, a stand-in main window, the driver that answers modal
// boxes, and access to the dialog's controls by name.

#include "dialog/fake_settings_host.h"
#include "dialog/modal_driver.h"
#include "settings/dialog/settings_dialog.h"
#include "settings/ini_functions.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "support/test_settings.h"

#include <QString>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

inline QString QPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// A control of the dialog by its name; a missing one fails the test.
template <class Control> Control* Find(QWidget& dialog, const char* name) {
    auto* control = dialog.findChild<Control*>(QString::fromLatin1(name));
    if (!control) {
        throw std::runtime_error(std::string("no control ") + name);
    }
    return control;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { host.store = TSettingsStore(iniPath); }
    void TearDown() override {
        EXPECT_TRUE(modals.unexpected.empty()) << "an unexpected modal window was open";
    }

    // A dialog as the menu opens it, with its fields loaded.
    std::unique_ptr<TfrmSettings> OpenDialog() {
        auto dialog = std::make_unique<TfrmSettings>(host);
        dialog->show();
        return dialog;
    }

    TempDir temp;
    std::filesystem::path iniPath = temp / "irigmon.ini";
    FakeSettingsHost host;
    ModalDriver modals;
};
