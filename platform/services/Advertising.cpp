/*
 * Counts each show request and asks the provider, if one is set; the message is reported as
 * handled whether or not an advertisement was shown.
 */
#include "platform/services/Advertising.h"

#include "platform/core/Log.h"
#include "platform/data/ComponentRegistry.h"

namespace Dravik {

bool Advertising::OnMessage(std::string_view message) {
    if (message != kShowMessage) return false;
    ++requests_;
    bool shown = provider_ && provider_();
    if (!shown) Log::Info("advertising: no interstitial advertisement is ready; the game goes on");
    return true;
}

void RegisterServiceComponents() { ComponentRegistry::Instance().Register<Advertising>(); }

} // namespace Dravik
