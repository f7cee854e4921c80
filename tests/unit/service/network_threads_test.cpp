// The network threads grow with the operations under way, not with the cores alone: a machine of
// two cores runs two, a large one as many as the work fills.
#include "app/service/network_threads.h"

#include <QCoroTask>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace nubrela {
namespace {

using Leases = std::vector<std::unique_ptr<NetworkThreads::Lease>>;

Leases hold(int count) {
    Leases leases;
    for (int i = 0; i < count; ++i) leases.push_back(std::make_unique<NetworkThreads::Lease>());
    return leases;
}

QSet<QThread *> threadsOf(const Leases &leases) {
    QSet<QThread *> threads;
    for (const auto &lease : leases) threads.insert(lease->context()->thread());
    return threads;
}

int threadsFor(int operations) {
    const int k = NetworkThreads::kOperationsPerThread;
    return std::min(NetworkThreads::threadLimit(), (operations + k - 1) / k);
}

TEST(NetworkThreads, GrowWithTheOperationsUnderWayUpToOnePerCore) {
    ASSERT_EQ(NetworkThreads::operationsUnderWay(), 0);
    EXPECT_GE(NetworkThreads::threadLimit(), 2) << "never fewer than two may run";
    EXPECT_GE(NetworkThreads::threadLimit(), QThread::idealThreadCount());
    const int k = NetworkThreads::kOperationsPerThread;
    struct Case {
        const char *name;
        int operations;
    };
    const Case cases[] = {
        {"one", 1},
        {"a thread's share", k},
        {"one beyond a thread's share", k + 1},
        {"a cycle's worth", 128},
        {"more than every thread's share", k * NetworkThreads::threadLimit() + 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = NetworkThreads::threadCount();
        const Leases leases = hold(c.operations);
        EXPECT_EQ(NetworkThreads::operationsUnderWay(), c.operations);
        // The pool does not shrink: a test before this one may have left more threads.
        EXPECT_EQ(NetworkThreads::threadCount(), std::max(before, threadsFor(c.operations)));
        EXPECT_EQ(threadsOf(leases).size(), std::min<qsizetype>(NetworkThreads::threadCount(), c.operations))
            << "every thread carries its part";
    }
    EXPECT_EQ(NetworkThreads::operationsUnderWay(), 0);
}

TEST(NetworkThreads, AnOperationGoesToTheThreadWithTheLeastWork) {
    const int k = NetworkThreads::kOperationsPerThread;
    Leases busy = hold(k + 1); // at least two threads now
    ASSERT_GE(NetworkThreads::threadCount(), 2);
    // Everything on the first thread ends: the next operation goes there, to the idle thread.
    QThread *const first = busy.front()->context()->thread();
    std::erase_if(busy, [first](const auto &lease) { return lease->context()->thread() == first; });
    const NetworkThreads::Lease next;
    EXPECT_EQ(next.context()->thread(), first);
}

TEST(NetworkThreads, AnOperationRunsOnItsThreadAndEndsItsLease) {
    QThread *ranOn = nullptr;
    const int result = QCoro::waitFor(onNetworkThread<int>([&ranOn]() -> QCoro::Task<int> {
        ranOn = QThread::currentThread();
        co_return 7;
    }));
    EXPECT_EQ(result, 7);
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_EQ(NetworkThreads::operationsUnderWay(), 0);
}

} // namespace
} // namespace nubrela
