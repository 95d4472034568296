#include "meta/gdpr_script.h"

#include "frame/load_script.h"
#include "frame/sa.h"
#include "platform/adverts.h"
#include "platform/device.h"
#include "platform/resources.h"
#include "services/ads_script.h"
#include "state/config.h"
#include "state/values.h"

using StandardAssets::LoadScript;
using StandardAssets::Values;

BRAVADA_COMPONENT(GDPRscript, platform::field("objPanel", &GDPRscript::objPanel),
                  platform::operation("ActivPanel", &GDPRscript::ActivPanel),
                  platform::operation("OpenWebsite", &GDPRscript::OpenWebsite),
                  platform::operation("Accept", &GDPRscript::Accept));

void GDPRscript::Awake() {
    if (scr && scr.get() != this) {
        setEnabled(false);
        return;
    }
    scr = this;
    platform::DontDestroyOnLoad(gameObject());
}

void GDPRscript::OnDestroy() {
    // A panel that goes while it holds the loader lets it go.
    if (holding_) LoadScript::maxOperation -= 1;
    holding_ = false;
    if (scr.get() == this) scr = nullptr;
}

void GDPRscript::ActivPanel(bool on) {
    if (!on) {
        if (platform::GameObject* p = objPanel.get()) p->SetActive(false);
        return;
    }
    if (Values::privacyPolicyAccepted || holding_) return;
    holding_ = true;
    LoadScript::maxOperation += 1;
    if (platform::GameObject* p = objPanel.get()) p->SetActive(true);
}

void GDPRscript::OpenWebsite() {
    platform::Device::OpenURL(StandardAssets::Config::MarketingSettings::privacyPolicyURL());
}

void GDPRscript::Accept() {
    // Only the open panel releases the loader, once: a second tap must not lower the count again.
    if (!holding_) return;
    holding_ = false;
    LoadScript::maxOperation -= 1;
    platform::services::adverts().SetHasUserConsent(true);
    Values::privacyPolicyAccepted = true;
    AdsScript::LoadSDK();
    AdsScript::LoadAds();
    if (platform::GameObject* p = objPanel.get()) p->SetActive(false);
    StandardAssets::SA::Hide::Save();
}
