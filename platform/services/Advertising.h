// The advertising component: answers the message "ShowADS" sent to its scene object by
// showing an interstitial advertisement when one is ready. The desktop build has no
// advertising network, so by default none is ever ready, which it logs. The caller
// never waits for it. A phone build replaces the provider.
#pragma once

#include <functional>

#include "platform/scene/Component.h"

namespace Dravik {

class Advertising : public Component {
    DRAVIK_COMPONENT(Advertising)
public:
    static constexpr const char* kShowMessage = "ShowADS";
    // Returns true when an advertisement was shown. Default: none ready.
    using Provider = std::function<bool()>;
    static void SetProvider(Provider provider) { provider_ = std::move(provider); }

    bool OnMessage(std::string_view message) override;
    int Requests() const { return requests_; }

private:
    static inline Provider provider_;
    int requests_ = 0;
};

void RegisterServiceComponents();

} // namespace Dravik
