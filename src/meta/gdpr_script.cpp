/*
 * Shows the consent panel and keeps the loader held until the player accepts. Awake registers the
 * panel with AdsScript, whose call reaches ActivPanel; Accept then releases the loader, records
 * consent and starts the adverts. holding_ pairs each HoldLoader with exactly one ReleaseLoader,
 * whether the panel ends by Accept or by destruction.
 */
#include "meta/gdpr_script.h"

#include "frame/flow.h"
#include "platform/adverts.h"
#include "platform/device.h"
#include "platform/resources.h"
#include "services/ads_script.h"
#include "state/config.h"
#include "state/sa.h"
#include "state/values.h"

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
    // The panel is looked up at call time, so after its destruction the call returns false and the
    // caller knows nothing was shown.
    AdsScript::openConsentPanel = [] {
        GDPRscript* g = scr.get();
        if (g) g->ActivPanel(true);
        return g != nullptr;
    };
}

void GDPRscript::OnDestroy() {
    // A panel that goes while it holds the loader lets it go.
    if (holding_) StandardAssets::SA::ReleaseLoader();
    holding_ = false;
    if (scr.get() == this) scr = nullptr;
}

void GDPRscript::ActivPanel(bool on) {
    if (!on) {
        if (platform::GameObject* p = objPanel.get()) p->SetActive(false);
        return;
    }
    // A second call while the panel is up would hold the loader twice, but Accept releases it
    // once.
    if (Values::privacyPolicyAccepted || holding_) return;
    holding_ = true;
    StandardAssets::SA::HoldLoader();
    if (platform::GameObject* p = objPanel.get()) p->SetActive(true);
}

void GDPRscript::OpenWebsite() {
    platform::Device::OpenURL(StandardAssets::Config::MarketingSettings::privacyPolicyURL());
}

void GDPRscript::Accept() {
    // Only the open panel releases the loader, once: a second tap must not lower the count again.
    if (!holding_) return;
    holding_ = false;
    StandardAssets::SA::ReleaseLoader();
    // Consent is passed on before the SDK and the adverts load, so they start with it already set.
    platform::services::adverts().SetHasUserConsent(true);
    Values::privacyPolicyAccepted = true;
    AdsScript::LoadSDK();
    AdsScript::LoadAds();
    if (platform::GameObject* p = objPanel.get()) p->SetActive(false);
    StandardAssets::SA::Hide::Save();
}
