#include <gtest/gtest.h>

#include <string>

#include "platform/core/Event.h"

using namespace Dravik;

namespace {
struct Listener {
    std::string* log;
    char mark;
    void Handle() { *log += mark; }
};
} // namespace

TEST(Events, StartWithOneNoOpAndKeepSubscriptionOrder) {
    Event e;
    EXPECT_EQ(e.HandlerCount(), 1u);
    e.Raise(); // never meets an empty list
    std::string log;
    Listener a{&log, 'a'}, b{&log, 'b'};
    e += Delegate::Bind<&Listener::Handle>(&a);
    e += Delegate::Bind<&Listener::Handle>(&b);
    e += Delegate::Bind<&Listener::Handle>(&a);
    e.Raise();
    EXPECT_EQ(log, "aba");
}

TEST(Events, UnsubscribeNamesTheSameHandlerAndRemovesTheEarliest) {
    Event e;
    std::string log;
    Listener a{&log, 'a'}, b{&log, 'b'};
    e += Delegate::Bind<&Listener::Handle>(&a);
    e += Delegate::Bind<&Listener::Handle>(&b);
    e += Delegate::Bind<&Listener::Handle>(&a);
    e -= Delegate::Bind<&Listener::Handle>(&a);
    e.Raise();
    EXPECT_EQ(log, "ba");
    e -= Delegate::Bind<&Listener::Handle>(&b);
    e -= Delegate::Bind<&Listener::Handle>(&b); // not there any more: nothing happens
    log.clear();
    e.Raise();
    EXPECT_EQ(log, "a");
    EXPECT_EQ(e.HandlerCount(), 2u);
}
