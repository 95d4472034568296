// The shop's one door to rewarded adverts: the pending reward is replaced by this offer's, then the
// advert is asked for. When none is ready nothing pays and the player may tap again.
#include <utility>

#include "meta/shop_script.h"
#include "services/ads_script.h"

void ShopScript::ShowReward(const std::string& placement, std::function<void()> reward) {
    AdsScript::rewardEvent.clear();
    AdsScript::rewardEvent.push_back(std::move(reward));
    AdsScript::ShowReward(placement);
}
