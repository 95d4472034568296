// The shop's one door to rewarded adverts. This build has no advert layer yet, which the offers
// treat exactly like an advert that is not ready: nothing is paid and the player may tap again.
#include "meta/shop_script.h"
#include "platform/log.h"

void ShopScript::ShowReward(const std::string& placement, std::function<void()> reward) {
    (void)reward;
    platform::log::info("ShopScript: no rewarded advert ready for ad_on_" + placement);
}
