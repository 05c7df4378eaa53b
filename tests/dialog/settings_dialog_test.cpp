// The dialog at work on real settings files: what it shows, what OK checks
// and writes, what Cancel leaves alone, and how failures reach the user.

#include "dialog/dialog_fixture.h"
#include "gui/handler_boundary.h"
#include "support/qt_wait.h"
#include "support/test_files.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The controls of one dialog, by role.
struct Fields {
    explicit Fields(QWidget& dialog)
        : port(Find<QComboBox>(dialog, "cboComPort")),
          dataDirectory(Find<QLineEdit>(dialog, "editDataDirectory")),
          startMinute(Find<QLineEdit>(dialog, "editLogStartMinute")),
          overlap(Find<QLineEdit>(dialog, "editLogOverlapMinutes")),
          deviceName(Find<QLineEdit>(dialog, "editDeviceName")),
          location(Find<QLineEdit>(dialog, "editLocation")),
          company(Find<QLineEdit>(dialog, "editCompany")),
          goOnline(Find<QCheckBox>(dialog, "chkGoOnline")),
          logDecoded(Find<QCheckBox>(dialog, "chkLogDecodedData")),
          logRaw(Find<QCheckBox>(dialog, "chkLogRawData")), utc(Find<QCheckBox>(dialog, "chkUTC")),
          rememberWindow(Find<QCheckBox>(dialog, "chkRememberWindowPosition")),
          ok(Find<QPushButton>(dialog, "btnOk")), cancel(Find<QPushButton>(dialog, "btnCancel")),
          browse(Find<QPushButton>(dialog, "btnBrowseForDataDir")) {}

    QComboBox* port;
    QLineEdit *dataDirectory, *startMinute, *overlap, *deviceName, *location, *company;
    QCheckBox *goOnline, *logDecoded, *logRaw, *utc, *rememberWindow;
    QPushButton *ok, *cancel, *browse;
};

QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) {
        items << box->itemText(i);
    }
    return items;
}

// What the box takes when each port is chosen.
QStringList Paths(const QList<TPortChoice>& ports) {
    QStringList paths;
    for (const TPortChoice& port : ports) {
        paths << port.Path;
    }
    return paths;
}

class SettingsDialogTest : public DialogTest {
protected:
    QString Stored(std::u16string_view section, std::u16string_view key) const {
        return QString::fromStdU16String(host.store.ReadIniString(section, key, u"<missing>"));
    }
};

TEST_F(SettingsDialogTest, WithoutASettingsFileShowsTheDialogsDefaults) {
    auto dialog = OpenDialog();
    Fields f(*dialog);
    EXPECT_EQ(f.port->currentText(), QStringLiteral("COM1"));
    EXPECT_EQ(Items(f.port), Paths(host.portNames));
    EXPECT_TRUE(f.port->isEnabled());
    EXPECT_EQ(f.dataDirectory->text(), QString());
    EXPECT_EQ(f.startMinute->text(), QStringLiteral("57"));
    EXPECT_EQ(f.overlap->text(), QStringLiteral("2"));
    for (QCheckBox* box : {f.goOnline, f.logDecoded, f.logRaw, f.utc, f.rememberWindow}) {
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    }
    // The dialog's own default, not the "Vantor" that the log file names use.
    // The name the log files carry: the first OK renames nothing.
    EXPECT_EQ(f.deviceName->text(), QStringLiteral("Vantor"));
    EXPECT_EQ(f.location->text(), QStringLiteral("Richmond"));
    EXPECT_EQ(f.company->text(), QStringLiteral("ACME"));
    EXPECT_EQ(Find<QTabWidget>(*dialog, "PageControl1")->currentIndex(), 0);
    // Showing the defaults writes none of them.
    EXPECT_FALSE(fs::exists(iniPath));
}

TEST_F(SettingsDialogTest, ShowsStoredValuesAsTheyAre) {
    WriteFile(iniPath, "[general]\r\n"
                       "com port=COM9\r\n"
                       "Data Directory=C:\\Data\\\r\n"
                       "Log Start Minute=\r\n"
                       "Log Overlap=15\r\n"
                       "Use UTC=0\r\n"
                       "Go Online at Startup=yes\r\n"
                       "Remember Window Position=0\r\n"
                       "Log Decoded Data=\r\n"
                       "Log Raw Data=1\r\n"
                       "[Comnames]\r\n"
                       "Device Name=\r\n"
                       "Location=Zürich\r\n"
                       "Company=Widget Co\r\n");
    auto dialog = OpenDialog();
    Fields f(*dialog);
    // A port the system does not list shows all the same; the list stays the system's.
    EXPECT_EQ(f.port->currentText(), QStringLiteral("COM9"));
    EXPECT_EQ(Items(f.port), Paths(host.portNames));
    // A value from a Windows settings file is shown untouched.
    EXPECT_EQ(f.dataDirectory->text(), QStringLiteral("C:\\Data\\"));
    // A present empty value is empty text, not the default.
    EXPECT_EQ(f.startMinute->text(), QString());
    EXPECT_EQ(f.overlap->text(), QStringLiteral("15"));
    // Ticked unless stored as exactly "0".
    EXPECT_FALSE(f.utc->isChecked());
    EXPECT_TRUE(f.goOnline->isChecked());
    EXPECT_FALSE(f.rememberWindow->isChecked());
    EXPECT_TRUE(f.logDecoded->isChecked());
    EXPECT_TRUE(f.logRaw->isChecked());
    EXPECT_EQ(f.deviceName->text(), QString());
    EXPECT_EQ(f.location->text(), QStringLiteral("Zürich"));
    EXPECT_EQ(f.company->text(), QStringLiteral("Widget Co"));
}

// The Audio page lists the devices ALSA names, each with its description as
// its tip; the stored name shows as typed.
TEST_F(SettingsDialogTest, AudioDevicesAreAlsasCaptureDevices) {
    WriteFile(
        temp / "asound.conf",
        "pcm.lineIn { type null hint { show on description \"Line input\nof the rack\" } }\n");
    ASSERT_EQ(setenv("ALSA_CONFIG_PATH", (temp / "asound.conf").c_str(), 1), 0);
    WriteFile(iniPath, "[Audio]\r\nInput=Audio\r\nAudio Device=hw:7,0\r\n");
    auto dialog = OpenDialog();
    unsetenv("ALSA_CONFIG_PATH");
    auto* devices = Find<QComboBox>(*dialog, "cboAudioDevice");
    EXPECT_EQ(Items(devices), QStringList{QStringLiteral("lineIn")});
    EXPECT_EQ(devices->itemData(0, Qt::ToolTipRole).toString(),
              QStringLiteral("Line input of the rack"));
    EXPECT_EQ(devices->currentText(), QStringLiteral("hw:7,0"));
    EXPECT_EQ(Find<QComboBox>(*dialog, "cboInput")->currentText(), QStringLiteral("Audio"));
}

TEST_F(SettingsDialogTest, OkWritesTheTwelveSettingsInOrderThenAppliesThem) {
    const fs::path data = temp / "data";
    fs::create_directory(data);
    std::string fileWhenApplied;
    host.onLoadSettings = [&] {
        fileWhenApplied = ReadFile(iniPath);
    };

    auto dialog = OpenDialog();
    Fields f(*dialog);
    f.port->setEditText(QStringLiteral("ttyUSB0"));
    f.dataDirectory->setText(QPath(data));
    f.startMinute->setText(QStringLiteral("05"));
    f.overlap->setText(QStringLiteral("3"));
    f.logDecoded->setChecked(false);
    f.utc->setChecked(false);
    f.deviceName->clear();
    f.location->setText(QStringLiteral("Zürich"));
    f.company->setText(QStringLiteral("Widget Co"));
    f.ok->click();

    const std::string expected = "[General]\r\n"
                                 "Com port=ttyUSB0\r\n"
                                 "Data Directory=" +
                                 data.string() +
                                 "/\r\n"
                                 "Log Start Minute=05\r\n"
                                 "Log Overlap=3\r\n"
                                 "Log Decoded Data=0\r\n"
                                 "Log Raw Data=1\r\n"
                                 "Use UTC=0\r\n"
                                 "Go Online at Startup=1\r\n"
                                 "Remember Window Position=1\r\n"
                                 "[Comnames]\r\n"
                                 "Device Name=\r\n"
                                 "Location=Zürich\r\n"
                                 "Company=Widget Co\r\n"
                                 "[Health]\r\n"
                                 "Log Health Data=1\r\n"
                                 "Parity Check=Even\r\n"
                                 "Offset Sign=IEEE 1344\r\n"
                                 "Latency Correction (ms)=0\r\n"
                                 "Metrics Address=\r\n"
                                 "[Audio]\r\n"
                                 "Input=Serial\r\n"
                                 "Audio Device=default\r\n"
                                 "Audio Channel=1\r\n"
                                 "Latency Correction (us)=0\r\n";
    EXPECT_EQ(ReadFile(iniPath), expected);
    EXPECT_EQ(host.loadSettingsCalls, 1);
    EXPECT_EQ(fileWhenApplied, expected) << "LoadSettings must come after all writes";
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(modals.boxes.empty());
}

TEST_F(SettingsDialogTest, HandWrittenFlagsAreWrittenBackAsOneOrZero) {
    WriteFile(iniPath, "[General]\nUse UTC=yes\ngo online at startup=\nLog Raw Data=0\n"
                       "Data Directory=/\n");
    auto dialog = OpenDialog();
    Fields(*dialog).ok->click();
    EXPECT_EQ(Stored(u"General", u"Use UTC"), QStringLiteral("1"));
    EXPECT_EQ(Stored(u"General", u"Go online at Startup"), QStringLiteral("1"));
    EXPECT_EQ(Stored(u"General", u"Log Raw Data"), QStringLiteral("0"));
    EXPECT_EQ(Stored(u"General", u"Log Decoded Data"), QStringLiteral("1"));
}

// OK puts a separator at the end of the data directory and accepts only an
// existing folder (a link counts by its target).
TEST_F(SettingsDialogTest, OkChecksTheDataDirectory) {
    const fs::path data = temp / "data";
    fs::create_directory(data);
    fs::create_directory_symlink(data, temp / "link");
    fs::create_directory_symlink(temp / "gone", temp / "dangling");
    WriteFile(temp / "plain.txt", "not a folder");
    const QString t = QPath(temp.path());

    struct Case {
        QString typed;
        QString afterOk;
        bool accepted;
    };
    const Case cases[] = {
        {t + "/data", t + "/data/", true},
        {t + "/data/", t + "/data/", true},
        {t + "/link", t + "/link/", true},
        {QString(), "/", true}, // the root
        {t + "/missing", t + "/missing/", false},
        {t + "/plain.txt", t + "/plain.txt/", false},
        {t + "/dangling", t + "/dangling/", false},
        // A Windows path is taken literally: it gains a "/" and names no folder here.
        {"C:\\Data\\", "C:\\Data\\/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        fs::remove(iniPath);
        host.loadSettingsCalls = 0;
        modals.boxes.clear();

        auto dialog = OpenDialog();
        Fields f(*dialog);
        f.dataDirectory->setText(c.typed);
        f.location->setText(QStringLiteral("edited"));
        f.ok->click();

        EXPECT_EQ(f.dataDirectory->text(), c.afterOk);
        if (c.accepted) {
            EXPECT_TRUE(modals.boxes.empty());
            EXPECT_EQ(Stored(u"General", u"Data Directory"), c.afterOk);
            EXPECT_EQ(host.loadSettingsCalls, 1);
            EXPECT_FALSE(dialog->isVisible());
        } else {
            ASSERT_EQ(modals.boxes.size(), 1u);
            EXPECT_EQ(modals.boxes[0].icon, QMessageBox::Warning);
            EXPECT_EQ(modals.boxes[0].text, QStringLiteral("Data directory does not exist!"));
            EXPECT_FALSE(fs::exists(iniPath)) << "nothing may be written";
            EXPECT_EQ(host.loadSettingsCalls, 0);
            EXPECT_TRUE(dialog->isVisible());
            // The warning does not reload the fields: the edits are still there.
            EXPECT_EQ(f.location->text(), QStringLiteral("edited"));
        }
    }
}

// OK and Enter store and apply; Cancel, Esc and the close box leave the
// settings file and the running settings alone.
TEST_F(SettingsDialogTest, WaysOfClosing) {
    const std::string original = "[General]\r\nCom port=COM2\r\nData Directory=/\r\n"
                                 "[Comnames]\r\nLocation=Richmond\r\n";
    struct Case {
        const char* name;
        std::function<void(TfrmSettings&, Fields&)> close;
        bool applies;
    };
    const Case cases[] = {
        {"OK", [](TfrmSettings&, Fields& f) { f.ok->click(); }, true},
        {"Enter", [](TfrmSettings&, Fields& f) { QTest::keyClick(f.location, Qt::Key_Return); },
         true},
        {"Cancel", [](TfrmSettings&, Fields& f) { f.cancel->click(); }, false},
        {"Esc", [](TfrmSettings&, Fields& f) { QTest::keyClick(f.location, Qt::Key_Escape); },
         false},
        {"close box", [](TfrmSettings& d, Fields&) { d.close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(iniPath, original);
        host.loadSettingsCalls = 0;

        auto dialog = OpenDialog();
        Fields f(*dialog);
        f.port->setEditText(QStringLiteral("COM3"));
        f.location->setText(QStringLiteral("Berlin"));
        f.utc->setChecked(false);
        c.close(*dialog, f);

        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), c.applies ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(host.loadSettingsCalls, c.applies ? 1 : 0);
        if (c.applies) {
            EXPECT_EQ(Stored(u"Comnames", u"Location"), QStringLiteral("Berlin"));
            EXPECT_EQ(Stored(u"General", u"Com port"), QStringLiteral("COM3"));
        } else {
            EXPECT_EQ(ReadFile(iniPath), original);
        }
    }
}

TEST_F(SettingsDialogTest, PortBoxIsLockedWhileThePortIsOpenAndItsTextStillStored) {
    WriteTestSettings(iniPath, {{ESetting::ComPort, "COM9"}, {ESetting::DataDirectory, "/"}});
    for (bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "port open" : "port closed");
        host.connected = connected;
        auto dialog = OpenDialog();
        Fields f(*dialog);
        EXPECT_EQ(f.port->isEnabled(), !connected);
        EXPECT_EQ(f.port->currentText(), QStringLiteral("COM9"));
        f.ok->click();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(Stored(u"General", u"Com port"), QStringLiteral("COM9"));
    }
}

// The store refuses the writes when the settings folder is missing or is a
// file (permission bits would not stop a test run as root).
TEST_F(SettingsDialogTest, RefusedWriteIsShownAndKeepsTheDialogOpen) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> spoil;
    };
    const Case cases[] = {
        {"settings folder missing",
         [](const fs::path&) {
         }},
        {"settings folder is a file",
         [](const fs::path& folder) {
             WriteFile(folder, "a file");
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = temp / ("settings" + std::to_string(n++));
        c.spoil(folder);
        const fs::path path = folder / "irigmon.ini";
        host.store = TSettingsStore(path);
        host.loadSettingsCalls = 0;
        modals.boxes.clear();

        auto dialog = OpenDialog();
        Fields f(*dialog);
        f.dataDirectory->setText(QPath(temp.path()));
        f.location->setText(QStringLiteral("Berlin"));
        f.ok->click();

        ASSERT_EQ(modals.boxes.size(), 1u);
        EXPECT_EQ(modals.boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(modals.boxes[0].title, ApplicationTitle());
        EXPECT_EQ(modals.boxes[0].text, "Unable to write to " + QPath(path) + ".");
        EXPECT_EQ(host.loadSettingsCalls, 0);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(f.location->text(), QStringLiteral("Berlin"));

        // Once the folder is there, OK again runs the whole sequence.
        fs::remove(folder);
        fs::create_directory(folder);
        f.ok->click();
        EXPECT_EQ(modals.boxes.size(), 1u);
        EXPECT_EQ(host.loadSettingsCalls, 1);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(Stored(u"Comnames", u"Location"), QStringLiteral("Berlin"));
    }
}

// A value the store cannot hold (a line break) ends OK at that key: the keys
// before it are written, it and the ones after it are not.
TEST_F(SettingsDialogTest, WriteRefusedHalfWayLeavesTheEarlierKeysWritten) {
    auto dialog = OpenDialog();
    Fields f(*dialog);
    f.dataDirectory->setText(QStringLiteral("/"));
    f.deviceName->setText(QStringLiteral("Unit 7"));
    f.location->setText(QStringLiteral("line\nbreak"));
    ASSERT_TRUE(f.location->text().contains(QLatin1Char('\n')));
    f.ok->click();

    ASSERT_EQ(modals.boxes.size(), 1u);
    EXPECT_EQ(modals.boxes[0].text, "Unable to write to " + QPath(iniPath) + ".");
    EXPECT_EQ(Stored(u"General", u"Remember Window Position"), QStringLiteral("1"));
    EXPECT_EQ(Stored(u"Comnames", u"Device Name"), QStringLiteral("Unit 7"));
    EXPECT_EQ(Stored(u"Comnames", u"Location"), QStringLiteral("<missing>"));
    EXPECT_EQ(Stored(u"Comnames", u"Company"), QStringLiteral("<missing>"));
    EXPECT_EQ(host.loadSettingsCalls, 0);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(SettingsDialogTest, FailureInLoadSettingsIsShownAfterEverythingIsStored) {
    host.onLoadSettings = [] {
        throw std::runtime_error("Port ttyUSB9 not found");
    };
    auto dialog = OpenDialog();
    Fields f(*dialog);
    f.dataDirectory->setText(QStringLiteral("/"));
    f.company->setText(QStringLiteral("Widget Co"));
    f.ok->click();

    ASSERT_EQ(modals.boxes.size(), 1u);
    EXPECT_EQ(modals.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(modals.boxes[0].text, QStringLiteral("Port ttyUSB9 not found."));
    EXPECT_EQ(Stored(u"Comnames", u"Company"), QStringLiteral("Widget Co"));
    EXPECT_EQ(host.loadSettingsCalls, 1);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(SettingsDialogTest, BrowsePutsTheChosenFolderInTheBox) {
    struct Call {
        QString title, initial;
        bool allowNewFolders;
    };
    std::vector<Call> calls;
    QString answer;
    auto dialog = OpenDialog();
    dialog->SetFolderPicker([&](const QString& title, const QString& initial, bool allowNew) {
        calls.push_back({title, initial, allowNew});
        return answer;
    });
    Fields f(*dialog);
    f.dataDirectory->setText(QStringLiteral("/srv/old"));
    f.company->setText(QStringLiteral("edited"));

    answer = QString(); // cancelled
    f.browse->click();
    EXPECT_EQ(f.dataDirectory->text(), QStringLiteral("/srv/old"));

    answer = QStringLiteral("/srv/new");
    f.browse->click();
    EXPECT_EQ(f.dataDirectory->text(), QStringLiteral("/srv/new"));

    ASSERT_EQ(calls.size(), 2u);
    for (const Call& call : calls) {
        EXPECT_EQ(call.title, QStringLiteral("Locate data dir"));
        EXPECT_EQ(call.initial, QStringLiteral("/srv/old"));
        EXPECT_TRUE(call.allowNewFolders);
    }
    // Neither browsing nor showing the dialog again reloads the fields.
    EXPECT_EQ(f.company->text(), QStringLiteral("edited"));
    dialog->hide();
    dialog->show();
    EXPECT_EQ(f.company->text(), QStringLiteral("edited"));
    EXPECT_EQ(f.dataDirectory->text(), QStringLiteral("/srv/new"));
}

// The menu command: a fresh modal dialog over the main window each time,
// released after it closes, showing what the file holds at that moment.
TEST_F(SettingsDialogTest, ShowSettingsDialogOpensAFreshModalDialogEachTime) {
    QWidget mainWindow;
    mainWindow.setGeometry(50, 50, 600, 500);
    mainWindow.show();

    QPointer<TfrmSettings> seen;
    int openings = 0;
    QString locationShown;
    bool modal = false;
    QPoint centre;
    std::function<void(Fields&)> answer;
    modals.SetHandler([&](QWidget* top) {
        auto* dialog = qobject_cast<TfrmSettings*>(top);
        if (!dialog) {
            return false;
        }
        seen = dialog;
        ++openings;
        modal = dialog->isModal();
        centre = dialog->geometry().center();
        Fields f(*dialog);
        locationShown = f.location->text();
        answer(f);
        return true;
    });

    answer = [](Fields& f) {
        f.location->setText(QStringLiteral("Berlin"));
        f.ok->click();
    };
    ShowSettingsDialog(&mainWindow, host);
    ASSERT_FALSE(seen.isNull()) << "released only after the queued events";
    EXPECT_EQ(seen->parentWidget(), &mainWindow);
    EXPECT_TRUE(modal);
    EXPECT_LE((centre - mainWindow.geometry().center()).manhattanLength(), 2);
    EXPECT_EQ(locationShown, QStringLiteral("Richmond"));
    EXPECT_EQ(host.loadSettingsCalls, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seen.isNull());

    answer = [](Fields& f) {
        f.cancel->click();
    };
    ShowSettingsDialog(&mainWindow, host);
    EXPECT_EQ(openings, 2);
    EXPECT_EQ(locationShown, QStringLiteral("Berlin"));
    EXPECT_EQ(host.loadSettingsCalls, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seen.isNull());
}

} // namespace

namespace {

TEST_F(SettingsDialogTest, ValuesThatCanNeverWorkAreRefusedAndNothingIsWritten) {
    const struct {
        const char* control;
        const char* value;
        const char* message;
    } cases[] = {
        {"editLogStartMinute", "7", "Log Start Minute \"7\" must be two digits, 00 to 59."},
        {"editLogStartMinute", "60", "Log Start Minute \"60\" must be two digits, 00 to 59."},
        {"editLogStartMinute", " 7", "Log Start Minute \" 7\" must be two digits, 00 to 59."},
        {"editLogOverlapMinutes", "abc",
         "Log Overlap \"abc\" must be a whole number of minutes, 0 to 59."},
        {"editLogOverlapMinutes", "-1",
         "Log Overlap \"-1\" must be a whole number of minutes, 0 to 59."},
        {"editLogOverlapMinutes", "60",
         "Log Overlap \"60\" must be a whole number of minutes, 0 to 59."},
        {"editLatencyCorrection", "1.5",
         "Latency Correction (ms) \"1.5\" must be a whole number of milliseconds, -60000 to "
         "60000."},
        {"editMetricsAddress", "host:",
         "Metrics Address \"host:\" must be [HOST:]PORT, such as 9700 or 127.0.0.1:9700, or "
         "empty."},
        {"editMetricsAddress", "70000",
         "Metrics Address \"70000\" must be [HOST:]PORT, such as 9700 or 127.0.0.1:9700, or "
         "empty."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " = '" + c.value + "'");
        modals.boxes.clear();
        auto dialog = OpenDialog();
        Fields f(*dialog);
        f.dataDirectory->setText(QPath(temp.path()));
        Find<QLineEdit>(*dialog, c.control)->setText(QString::fromUtf8(c.value));
        f.ok->click();
        ASSERT_EQ(modals.boxes.size(), 1u);
        EXPECT_EQ(modals.boxes[0].text, QString::fromUtf8(c.message));
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
        EXPECT_FALSE(std::filesystem::exists(iniPath)) << "nothing is written";
        EXPECT_EQ(host.loadSettingsCalls, 0);
        dialog->reject();
    }
}

// A stored text no rule takes is shown as it is, and refused on OK like a
// typed one until one of the offered texts is chosen.
TEST_F(SettingsDialogTest, AnUnknownStoredChoiceIsRefusedUntilOneIsChosen) {
    WriteTestSettings(iniPath, {{ESetting::ParityCheck, "Sometimes"}});
    auto dialog = OpenDialog();
    auto* parity = Find<QComboBox>(*dialog, "cboParityCheck");
    ASSERT_EQ(parity->currentText(), "Sometimes");
    Find<QLineEdit>(*dialog, "editDataDirectory")->setText(QPath(temp.path()));
    Find<QPushButton>(*dialog, "btnOk")->click();
    ASSERT_EQ(modals.boxes.size(), 1u);
    EXPECT_EQ(modals.boxes[0].text, "Parity Check \"Sometimes\" must be Even, Odd or None.");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(host.loadSettingsCalls, 0);

    parity->setCurrentText("Odd");
    Find<QPushButton>(*dialog, "btnOk")->click();
    EXPECT_EQ(modals.boxes.size(), 1u) << "nothing more to refuse";
    EXPECT_EQ(host.store.ReadIniString(u"Health", u"Parity Check", u""), u"Odd");
    EXPECT_EQ(host.loadSettingsCalls, 1);
}

TEST_F(SettingsDialogTest, HealthPageShowsAndStoresItsSettings) {
    WriteTestSettings(iniPath, {{ESetting::LogHealthData, "0"},
                                {ESetting::ParityCheck, "odd"},
                                {ESetting::OffsetSign, "Sideways"},
                                {ESetting::MetricsAddress, "9120"}});
    auto dialog = OpenDialog();
    EXPECT_FALSE(Find<QCheckBox>(*dialog, "chkLogHealthData")->isChecked());
    EXPECT_EQ(Find<QComboBox>(*dialog, "cboParityCheck")->currentText(), "Odd");
    EXPECT_EQ(Find<QComboBox>(*dialog, "cboOffsetSign")->currentText(), "Sideways")
        << "an unknown stored value is shown as it is";
    EXPECT_EQ(Find<QLineEdit>(*dialog, "editMetricsAddress")->text(), "9120");
    Find<QComboBox>(*dialog, "cboOffsetSign")->setCurrentText("C37.118-2005");
    Find<QLineEdit>(*dialog, "editDataDirectory")->setText(QPath(temp.path()));
    Find<QPushButton>(*dialog, "btnOk")->click();
    EXPECT_EQ(host.store.ReadIniString(u"Health", u"Offset Sign", u""), u"C37.118-2005");
    EXPECT_EQ(host.store.ReadIniString(u"Health", u"Parity Check", u""), u"Odd");
    EXPECT_EQ(host.store.ReadIniString(u"Health", u"Log Health Data", u""), u"0");
}

} // namespace
