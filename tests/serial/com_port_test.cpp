#include "event_wait.h"
#include "serial/com_port.h"
#include "serial/packet_framer.h"
#include "support/cpu_time.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

#include <QDir>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <termios.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

std::u16string U16(const std::string& text) {
    return QString::fromStdString(text).toStdU16String();
}

// The line settings a port left on the device, seen from the other side.
termios LineSettings(const PtyPair& pty) {
    termios tio{};
    EXPECT_EQ(tcgetattr(pty.MasterFd(), &tio), 0);
    return tio;
}

// An open that must fail, raising the system's error number.
void ExpectOpenRefused(TComPort& port, int error) {
    try {
        port.Open();
        ADD_FAILURE() << "the open was not refused";
    } catch (const EComPort& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to open com port (Error: " + std::to_string(error) + ")");
        EXPECT_EQ(e.ErrorCode(), error);
    }
    EXPECT_FALSE(port.Connected());
}

// A port whose received bytes go through the device's framer (LF ... CR).
class ComPortTest : public ::testing::Test {
protected:
    ComPortTest() {
        framer.SetStopString(u"\r");
        framer.SetStartString(u"\n");
        port.OnBytes = [this](std::string_view bytes) {
            received += bytes;
            framer.ReceiveBytes(bytes);
        };
        port.OnClosedByFault = [this](const TPortProblem& problem) {
            faults.push_back(problem);
        };
    }

    bool Receives(const std::string& expected) {
        return ProcessEventsUntil([&] { return received == expected; }, 5s);
    }

    TempDir dir;
    TComPort port;
    std::string received;
    std::vector<std::u16string> packets;
    TPacketFramer framer{[this](const std::u16string& packet) {
        packets.push_back(packet);
    }};
    std::vector<TPortProblem> faults;
};

TEST(ComPort, CreatedClosedWithTheDeviceLineSettings) {
    TComPort port;
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.Port(), u"COM8");
    EXPECT_EQ(port.BaudRate(), 9600);
    EXPECT_EQ(port.DataBits(), QSerialPort::Data8);
    EXPECT_EQ(port.Parity(), QSerialPort::NoParity);
    EXPECT_EQ(port.StopBits(), QSerialPort::OneStop);
    EXPECT_EQ(port.FlowControl(), QSerialPort::NoFlowControl);
}

TEST(ComPort, BareNamesAreDevicesAndPathsAreUsedAsGiven) {
    TComPort port;
    const struct {
        std::u16string name;
        QString location;
    } cases[] = {
        {u"COM8", "/dev/COM8"},
        {u"ttyUSB0", "/dev/ttyUSB0"},
        {u"/dev/serial/by-id/usb-FTDI-if00", "/dev/serial/by-id/usb-FTDI-if00"},
        {u"links/irig", QDir::currentPath() + "/links/irig"},
    };
    for (const auto& c : cases) {
        port.SetPort(c.name);
        EXPECT_EQ(port.Port(), c.name);
        EXPECT_EQ(port.SystemLocation(), c.location);
    }
}

TEST_F(ComPortTest, OpensWithTheLineSettingsAndOpenAndCloseAreIdempotent) {
    PtyPair pty;
    port.SetPort(U16(pty.SlavePath()));
    port.Open();
    ASSERT_TRUE(port.Connected());

    const termios tio = LineSettings(pty);
    EXPECT_EQ(cfgetispeed(&tio), B9600);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP), 0u);

    pty.Write("\n1");
    ASSERT_TRUE(Receives("\n1"));
    port.Open(); // already open: nothing happens
    EXPECT_TRUE(port.Connected());
    pty.Write(std::string("\xB0\0\r", 3));
    ASSERT_TRUE(Receives(std::string("\n1\xB0\0\r", 5)));
    EXPECT_EQ(packets, std::vector<std::u16string>{std::u16string(u"1\u00B0\u0000", 3)});

    // An open port takes a changed line setting at once.
    port.SetBaudRate(19200);
    const termios changed = LineSettings(pty);
    EXPECT_EQ(cfgetispeed(&changed), B19200);

    port.Close();
    EXPECT_FALSE(port.Connected());
    port.Close(); // already closed: nothing happens
    EXPECT_FALSE(port.Connected());
    pty.Write("\n2\r");
    ProcessEventsFor(100ms);
    EXPECT_EQ(packets.size(), 1u);
    EXPECT_TRUE(faults.empty());
}

TEST_F(ComPortTest, PortThatCannotBeOpenedRaisesTheSystemError) {
    port.SetPort(U16((dir / "no-such-device").string()));
    ExpectOpenRefused(port, ENOENT);
}

TEST_F(ComPortTest, PortHeldByAnotherOpenerFailsAtOnce) {
    PtyPair pty;
    TComPort holder;
    holder.SetPort(U16(pty.SlavePath()));
    holder.Open();
    ASSERT_TRUE(holder.Connected());

    port.SetPort(U16(pty.SlavePath()));
    ExpectOpenRefused(port, EBUSY);

    holder.Close();
    port.Open();
    EXPECT_TRUE(port.Connected());
}

TEST_F(ComPortTest, NewNameOnOpenPortSwitchesAtOnceAndFramingCarriesOver) {
    PtyPair first;
    PtyPair second;
    port.SetPort(U16(first.SlavePath()));
    port.Open();
    first.Write("\n1");
    ASSERT_TRUE(Receives("\n1"));

    port.SetPort(U16(first.SlavePath())); // the same name: the port stays as it is
    EXPECT_TRUE(port.Connected());

    port.SetPort(U16(second.SlavePath()));
    ASSERT_TRUE(port.Connected());
    EXPECT_EQ(port.SystemLocation(), QString::fromStdString(second.SlavePath()));
    // The first device is free again.
    TComPort other;
    other.SetPort(U16(first.SlavePath()));
    EXPECT_NO_THROW(other.Open());

    second.Write("0\r");
    ASSERT_TRUE(Receives("\n10\r"));
    EXPECT_EQ(packets, std::vector<std::u16string>{u"10"});

    // A new name that cannot be opened: raised, and the port is left closed.
    const std::u16string missing = U16((dir / "gone").string());
    EXPECT_THROW(port.SetPort(missing), EComPort);
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.Port(), missing);
}

TEST_F(ComPortTest, UnpluggedDeviceClosesThePortAndLeavesTheProcessIdle) {
    // The port is opened through a link, as /dev/serial/by-id names are.
    const std::filesystem::path link = dir / "irig";
    auto pty = std::make_unique<PtyPair>();
    std::filesystem::create_symlink(pty->SlavePath(), link);
    port.SetPort(U16(link.string()));
    port.Open();
    pty->Write("\n1");
    ASSERT_TRUE(Receives("\n1"));

    pty->CloseMaster();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !port.Connected(); }, 5s));
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].Kind, TPortProblem::EKind::None);

    // A port left open on a vanished device spins on read errors (a whole core
    // when the machine is idle); closed, the process waits quietly.
    const double cpuBefore = ProcessCpuSeconds();
    ProcessEventsFor(2s);
    EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.2);
    EXPECT_EQ(faults.size(), 1u);

    // The device comes back under the same link.
    pty.reset();
    pty = std::make_unique<PtyPair>();
    std::filesystem::remove(link);
    std::filesystem::create_symlink(pty->SlavePath(), link);
    port.Open();
    ASSERT_TRUE(port.Connected());
    pty->Write("0\r");
    ASSERT_TRUE(Receives("\n10\r"));
    EXPECT_EQ(packets, std::vector<std::u16string>{u"10"});
}

} // namespace
