// POSIX signals as calls on the event loop: delivered in order, outside the
// signal handler, and the signals' old handling back when the bridge goes.

#include "core/signal_bridge.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <csignal>
#include <gtest/gtest.h>
#include <system_error>

namespace {

bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return done();
}

volatile sig_atomic_t oldHandlerRuns = 0;
extern "C" void CountInOldHandler(int) {
    oldHandlerRuns = oldHandlerRuns + 1;
}

TEST(SignalBridge, SignalsArriveOnTheEventLoopInOrder) {
    std::vector<int> received;
    TSignalBridge bridge({SIGUSR1, SIGUSR2, SIGHUP},
                         [&received](int signo) { received.push_back(signo); });
    EXPECT_EQ(bridge.Signals(), (std::vector<int>{SIGUSR1, SIGUSR2, SIGHUP}));
    ::raise(SIGUSR2);
    ::raise(SIGUSR1);
    ::raise(SIGHUP);
    EXPECT_TRUE(received.empty()) << "nothing runs inside the signal handler";
    ASSERT_TRUE(RunLoopUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (std::vector<int>{SIGUSR2, SIGUSR1, SIGHUP}));

    // Many signals while the loop is busy: none is lost that the pipe holds.
    for (int i = 0; i < 100; ++i) {
        ::raise(SIGUSR1);
    }
    ASSERT_TRUE(RunLoopUntil([&] { return received.size() == 103; }));
}

TEST(SignalBridge, OldHandlingComesBackWhenTheBridgeGoes) {
    struct sigaction mine {};
    mine.sa_handler = CountInOldHandler;
    sigemptyset(&mine.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGUSR1, &mine, &before), 0);
    oldHandlerRuns = 0;
    {
        int calls = 0;
        TSignalBridge bridge({SIGUSR1}, [&calls](int) { ++calls; });
        ::raise(SIGUSR1);
        ASSERT_TRUE(RunLoopUntil([&] { return calls == 1; }));
        EXPECT_EQ(oldHandlerRuns, 0);
    }
    ::raise(SIGUSR1);
    EXPECT_EQ(oldHandlerRuns, 1);
    ::sigaction(SIGUSR1, &before, nullptr);
}

TEST(SignalBridge, ASignalHasOneBridge) {
    TSignalBridge first({SIGUSR1}, [](int) {});
    EXPECT_THROW(TSignalBridge({SIGUSR2, SIGUSR1}, [](int) {}), std::system_error);
    EXPECT_THROW(TSignalBridge({SIGUSR2, SIGUSR2}, [](int) {}), std::system_error);
    EXPECT_THROW(TSignalBridge({0}, [](int) {}), std::system_error);
    EXPECT_THROW(TSignalBridge({SIGKILL}, [](int) {}), std::system_error)
        << "SIGKILL cannot be caught";

    // A refused bridge changed nothing: SIGUSR2 is free for another.
    int calls = 0;
    TSignalBridge second({SIGUSR2}, [&calls](int) { ++calls; });
    ::raise(SIGUSR2);
    ASSERT_TRUE(RunLoopUntil([&] { return calls == 1; }));
}

TEST(SignalBridge, ThrowingCallbackAndOneThatEndsTheBridge) {
    auto bridge = std::make_unique<TSignalBridge>(
        std::vector<int>{SIGUSR1}, [](int) { throw std::runtime_error("never reaches Qt"); });
    ::raise(SIGUSR1);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);

    int calls = 0;
    bridge.reset();
    bridge = std::make_unique<TSignalBridge>(std::vector<int>{SIGUSR1}, [&](int) {
        ++calls;
        bridge.reset();
    });
    ::raise(SIGUSR1);
    ::raise(SIGUSR1);
    ASSERT_TRUE(RunLoopUntil([&] { return bridge == nullptr; }));
    EXPECT_EQ(calls, 1) << "the second signal went with the bridge";
}

} // namespace
