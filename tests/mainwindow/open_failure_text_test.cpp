// The sentence that says why the port could not be opened and what to do.

#include "app/status_wording.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

#include <cerrno>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using EReason = TPortFailure::EReason;

TPortFailure Failure(EReason reason, const char* path = "/dev/ttyUSB0") {
    TPortFailure failure;
    failure.Reason = reason;
    failure.DevicePath = path;
    return failure;
}

TEST(OpenFailureText, SaysWhyAndWhatToDo) {
    TPortFailure joinGroup = Failure(EReason::PermissionDenied);
    joinGroup.Group = "dialout";
    joinGroup.GroupMayOpen = true;
    TPortFailure ownerOnly = joinGroup;
    ownerOnly.Group = "root";
    ownerOnly.GroupMayOpen = false;

    TPortFailure heldByOne = Failure(EReason::Busy);
    heldByOne.Holders = {{4242, "minicom"}};
    TPortFailure heldByTwo = Failure(EReason::Busy, "/dev/serial/by-id/usb-FTDI-if00-port0");
    heldByTwo.Holders = {{99, "screen"}, {4242, ""}};
    TPortFailure lockedOnly = Failure(EReason::Busy);
    lockedOnly.LockFile = "/var/lock/LCK..ttyUSB0";
    lockedOnly.LockOwner = {310, "gpsd"};
    TPortFailure heldAndLocked = heldByOne;
    heldAndLocked.LockFile = "/var/lock/LCK..ttyUSB0";
    heldAndLocked.LockOwner = {4242, "minicom"};
    TPortFailure heldLockedByAnother = heldAndLocked;
    heldLockedByAnother.LockOwner = {310, "gpsd"};

    TPortFailure other = Failure(EReason::Other);
    other.SystemText = "Input/output error";

    const struct {
        const char* name;
        TPortFailure failure;
        QString text;
    } cases[] = {
        {"group can open", joinGroup,
         "Can not open /dev/ttyUSB0: permission denied \u2014 add your user to the dialout group, "
         "then log in again"},
        {"owner only", ownerOnly,
         "Can not open /dev/ttyUSB0: permission denied \u2014 only its owner may open it; a udev "
         "rule can give it to a group (GROUP=\"dialout\", MODE=\"0660\")"},
        {"node not readable", Failure(EReason::PermissionDenied),
         "Can not open /dev/ttyUSB0: permission denied"},
        {"held by one", heldByOne,
         "Can not open /dev/ttyUSB0: busy \u2014 in use by minicom (pid 4242)"},
        {"held by two", heldByTwo,
         "Can not open /dev/serial/by-id/usb-FTDI-if00-port0: busy \u2014 in use by screen (pid "
         "99), pid 4242"},
        {"locked", lockedOnly,
         "Can not open /dev/ttyUSB0: busy \u2014 locked by gpsd (pid 310) "
         "(/var/lock/LCK..ttyUSB0)"},
        {"held and locked by the same", heldAndLocked,
         "Can not open /dev/ttyUSB0: busy \u2014 in use by minicom (pid 4242)"},
        {"held by one, locked by another", heldLockedByAnother,
         "Can not open /dev/ttyUSB0: busy \u2014 in use by minicom (pid 4242); locked by gpsd "
         "(pid 310) (/var/lock/LCK..ttyUSB0)"},
        {"nobody found", Failure(EReason::Busy),
         "Can not open /dev/ttyUSB0: busy \u2014 another program is using it"},
        {"unplugged", Failure(EReason::NoDevice),
         "Can not open /dev/ttyUSB0: no such device; is it plugged in?"},
        {"other", other, "Can not open /dev/ttyUSB0: Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OpenFailureText(c.failure), c.text);
    }
}

TEST(OpenFailureText, FromThePortsStatus) {
    TempDir temp;
    const std::filesystem::path device = temp / "ttyUSB0";
    WriteFile(device, "");
    ASSERT_EQ(chmod(device.c_str(), 0660), 0);
    const group* own = getgrgid(getegid());
    ASSERT_NE(own, nullptr);
    const std::u16string path = QString::fromStdString(device.string()).toStdU16String();

    const struct {
        TPortStatus status;
        QString text;
    } cases[] = {
        {{EPortState::Closed, path, {}, {TPortProblem::EKind::OpenFailed, EACCES, ""}},
         QStringLiteral("Can not open %1: permission denied \u2014 add your user to the %2 group, "
                        "then log in again")
             .arg(QString::fromStdString(device.string()), own->gr_name)},
        // A bare name is a device in /dev.
        {{EPortState::Closed,
          u"ttyIRIG-missing",
          {},
          {TPortProblem::EKind::OpenFailed, ENOENT, ""}},
         "Can not open /dev/ttyIRIG-missing: no such device; is it plugged in?"},
        // Nothing failed.
        {{EPortState::Open, path, {}, {}}, ""},
        {{EPortState::ClosedByFault, path, {TPortProblem::EKind::DeviceRemoved, EIO, ""}, {}}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenFailureText(c.status), c.text);
    }
}

} // namespace
