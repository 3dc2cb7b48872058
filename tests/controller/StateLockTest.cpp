/*
 * Misuses the controller's state lock on purpose and checks that each misuse is reported and
 * leaves the lock as it was. A handler put in place for one test collects the reports, and a
 * second thread shows what the lock looks like from outside its holder.
 */
#include "controller/StateLock.h"

#include <gtest/gtest.h>

#include <system_error>
#include <thread>
#include <vector>

namespace
{
/** The assertion handler of every state lock replaced for one test, the reports kept. */
struct Reports
{
    // The handler captures this, so the object must stay where it was built. lines is declared
    // before previous and therefore exists when the handler goes in.
    Reports() : previous (StateLock::setAssertionHandler ([this] (const char* what) { lines.emplace_back (what); })) {}
    ~Reports() { StateLock::setAssertionHandler (previous); }

    std::vector<std::string> lines;
    StateLock::AssertionHandler previous;
};

TEST (StateLock, ASecondTakeByTheHolderIsReportedAndRefusedNotPassed)
{
    StateLock lock;
    Reports reports;
    // Declared last, so it unlocks first, while the collecting handler is still installed.
    std::lock_guard<StateLock> held (lock);

    EXPECT_THROW (lock.lock(), std::system_error) << "no guard is made that would unlock the holder's lock";
    EXPECT_FALSE (lock.try_lock());
    ASSERT_EQ (reports.lines.size(), 2u);
    EXPECT_NE (reports.lines[0].find ("taken again"), std::string::npos);
    EXPECT_TRUE (lock.isHeldByMe()) << "the first hold is untouched";

    // Another thread still finds it held: the refused takes did not unlock it.
    bool otherTook = true;
    std::thread other ([&] { otherTook = lock.try_lock(); });
    other.join();
    EXPECT_FALSE (otherTook);
}

TEST (StateLock, AnUnlockByAThreadThatDoesNotHoldItIsReportedAndIgnored)
{
    StateLock lock;
    Reports reports;
    lock.lock();

    std::thread other ([&] { lock.unlock(); });
    other.join();

    ASSERT_EQ (reports.lines.size(), 1u);
    EXPECT_TRUE (lock.isHeldByMe());
    lock.unlock();
    EXPECT_FALSE (lock.isHeldByMe());
    EXPECT_TRUE (lock.try_lock()) << "free again";
    lock.unlock();
}

TEST (StateLock, TheAssertionsSayWhoMustHoldIt)
{
    StateLock lock;
    Reports reports;

    // Of the four assertions only this one and the last fail, which fixes the order of the two
    // reports read below.
    EXPECT_FALSE (lock.assertHeldByMe ("a locked step"));
    EXPECT_TRUE (lock.assertNotHeldByMe ("a public operation"));
    {
        std::lock_guard<StateLock> held (lock);
        EXPECT_TRUE (lock.assertHeldByMe ("a locked step"));
        EXPECT_FALSE (lock.assertNotHeldByMe ("a public operation"));
    }

    ASSERT_EQ (reports.lines.size(), 2u);
    EXPECT_NE (reports.lines[0].find ("a locked step needs the state lock"), std::string::npos);
    EXPECT_NE (reports.lines[1].find ("a public operation takes the state lock itself"), std::string::npos);
}
} // namespace
