// The folder picker on Qt's own file dialog, driven from the test.

#include "dialog/dialog_fixture.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

namespace fs = std::filesystem;

namespace {

// What the picker looked like when it opened.
struct PickerSeen {
    int openings = 0;
    QString title;
    QString folder;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool dirsOnly = false;
    bool readOnly = true;
};

// Answers the file dialog: records it, then chooses Choice or, when that is
// empty, cancels.
void AnswerPicker(ModalDriver& modals, PickerSeen& seen, const QString& choice) {
    modals.SetHandler([&seen, choice](QWidget* top) {
        auto* picker = qobject_cast<QFileDialog*>(top);
        if (!picker) {
            return false;
        }
        ++seen.openings;
        seen.title = picker->windowTitle();
        seen.folder = picker->directory().absolutePath();
        seen.mode = picker->fileMode();
        seen.dirsOnly = picker->testOption(QFileDialog::ShowDirsOnly);
        seen.readOnly = picker->testOption(QFileDialog::ReadOnly);
        if (choice.isEmpty()) {
            picker->reject();
        } else {
            picker->setDirectory(choice);
            static_cast<QDialog*>(picker)->accept(); // as the Choose button does
        }
        return true;
    });
}

using BrowseForFolderTest = DialogTest;

TEST_F(BrowseForFolderTest, OpensInTheInitialFolderAndReturnsTheChoice) {
    fs::create_directory(temp / "start");
    fs::create_directory(temp / "picked");
    const QString home = QDir::homePath();
    struct Case {
        const char* name;
        QString initial;
        bool allowNewFolders;
        QString choice; // empty: cancel
        QString opensIn;
    };
    const Case cases[] = {
        {"chosen", QPath(temp / "start"), true, QPath(temp / "picked"), QPath(temp / "start")},
        {"cancelled", QPath(temp / "start"), false, QString(), QPath(temp / "start")},
        {"no initial folder", QString(), true, QPath(temp / "picked"), home},
        {"initial folder missing", QPath(temp / "missing"), true, QString(), home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PickerSeen seen;
        AnswerPicker(modals, seen, c.choice);
        const QString result =
            BrowseForFolder(QStringLiteral("Pick one"), c.initial, c.allowNewFolders);
        EXPECT_EQ(result, c.choice);
        ASSERT_EQ(seen.openings, 1);
        EXPECT_EQ(seen.title, QStringLiteral("Pick one"));
        EXPECT_EQ(seen.folder, c.opensIn);
        EXPECT_EQ(seen.mode, QFileDialog::Directory);
        EXPECT_TRUE(seen.dirsOnly);
        // A read-only view offers no way to make a folder.
        EXPECT_EQ(seen.readOnly, !c.allowNewFolders);
    }
}

// The dialog's "Data Directory..." uses this picker unless told otherwise.
TEST_F(BrowseForFolderTest, DataDirectoryButtonOpensThePicker) {
    fs::create_directory(temp / "start");
    fs::create_directory(temp / "picked");
    PickerSeen seen;
    AnswerPicker(modals, seen, QPath(temp / "picked"));

    auto dialog = OpenDialog();
    Find<QLineEdit>(*dialog, "editDataDirectory")->setText(QPath(temp / "start"));
    Find<QPushButton>(*dialog, "btnBrowseForDataDir")->click();

    ASSERT_EQ(seen.openings, 1);
    EXPECT_EQ(seen.title, QStringLiteral("Locate data dir"));
    EXPECT_EQ(seen.folder, QPath(temp / "start"));
    EXPECT_FALSE(seen.readOnly);
    EXPECT_EQ(Find<QLineEdit>(*dialog, "editDataDirectory")->text(), QPath(temp / "picked"));
}

} // namespace
