#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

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

namespace {
// What the list should hold: every handler in subscription order, taking one away
// removing its earliest entry.
struct Model {
    std::vector<int> order;
    void Subscribe(int id) { order.push_back(id); }
    void Unsubscribe(int id) {
        auto it = std::find(order.begin(), order.end(), id);
        if (it != order.end()) order.erase(it);
    }
    std::string Raised() const {
        std::string out;
        for (int id : order) out += static_cast<char>('A' + id);
        return out;
    }
};
} // namespace

TEST(Events, LongListsWithRepeatsKeepOrderAsHandlersComeAndGo) {
    // A crowd (long enough for the kept places to be used) and a few (searched), with
    // handlers subscribed more than once and taken away from the front, the back and
    // the middle, as a level's characters come and go.
    for (int crowd : {5, 40, 300}) {
        SCOPED_TRACE(crowd);
        std::string log;
        std::vector<Listener> listeners;
        listeners.reserve(static_cast<size_t>(crowd));
        for (int i = 0; i < crowd; ++i) listeners.push_back({&log, static_cast<char>('A' + i % 26)});
        auto handler = [&](int id) { return Delegate::Bind<&Listener::Handle>(&listeners[static_cast<size_t>(id)]); };
        // Ids whose listeners print the same mark are told apart by their place.
        auto marks = [&](const Model& m) {
            std::string out;
            for (int id : m.order) out += listeners[static_cast<size_t>(id)].mark;
            return out;
        };
        Event e;
        Model model;
        std::mt19937 random(7);
        for (int step = 0; step < crowd * 12; ++step) {
            const int id = static_cast<int>(random() % static_cast<unsigned>(crowd));
            const bool add = random() % 2 == 0 || model.order.empty();
            if (add) {
                e.Subscribe(handler(id));
                model.Subscribe(id);
            } else {
                // Mostly one that is there; now and then one that is not (nothing happens).
                const int gone = random() % 4 == 0 ? id : model.order[random() % model.order.size()];
                e.Unsubscribe(handler(gone));
                model.Unsubscribe(gone);
            }
            if (step % 7 == 0) {
                log.clear();
                e.Raise();
                ASSERT_EQ(log, marks(model)) << "step " << step;
                ASSERT_EQ(e.HandlerCount(), model.order.size() + 1);
            }
        }
        // All of them leave, last first, then first last.
        for (int id = crowd - 1; id >= 0; --id)
            while (std::count(model.order.begin(), model.order.end(), id) > 0) {
                e.Unsubscribe(handler(id));
                model.Unsubscribe(id);
            }
        log.clear();
        e.Raise();
        EXPECT_EQ(log, "");
        EXPECT_EQ(e.HandlerCount(), 1u);
    }
}

namespace {
struct Remover {
    Event* event;
    Delegate victim;
    std::string* log;
    void Handle() {
        *log += 'r';
        event->Unsubscribe(victim);
    }
};
} // namespace

TEST(Events, AHandlerTakenAwayWhileRaisingBeforeItsTurnDoesNotRunAndNoOtherIsSkipped) {
    for (int crowd : {3, 60}) { // searched, and with its places kept
        SCOPED_TRACE(crowd);
        std::string log;
        Event e;
        std::vector<Listener> others(static_cast<size_t>(crowd), Listener{&log, 'a'});
        Listener victim{&log, 'v'}, after{&log, 'z'};
        Remover remover{&e, Delegate::Bind<&Listener::Handle>(&victim), &log};
        e += Delegate::Bind<&Remover::Handle>(&remover);
        for (Listener& l : others) e += Delegate::Bind<&Listener::Handle>(&l);
        e += Delegate::Bind<&Listener::Handle>(&victim);
        e += Delegate::Bind<&Listener::Handle>(&after);
        e.Raise();
        EXPECT_EQ(log, "r" + std::string(static_cast<size_t>(crowd), 'a') + "z");
        // And one taken away after its turn: the ones after it still run.
        log.clear();
        Remover late{&e, Delegate::Bind<&Remover::Handle>(&remover), &log};
        e += Delegate::Bind<&Remover::Handle>(&late); // takes the first remover away, behind it
        e += Delegate::Bind<&Listener::Handle>(&after);
        e.Raise();
        EXPECT_EQ(log, "r" + std::string(static_cast<size_t>(crowd), 'a') + "zrz");
    }
}
