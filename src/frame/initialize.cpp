/*
 * Starts the process up once and applies the light and quality settings again with later scenes.
 * The first instance to wake in scene 0 survives scene changes, sets scriptExists and runs the
 * one-off work: deployment settings, saved state, social SDK and, on Android, a first haptic.
 * Later copies find the flag set, remove themselves and only reapply the settings.
 * LoadScript::maxOperation is held up during the one-off work, so the loader cannot move on in the
 * middle of it. From then on the survivor times the haptic gate it shares with SA::Hide.
 */
#include "frame/initialize.h"

#include "frame/load_script.h"
#include "platform/attribution.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/social.h"
#include "platform/time.h"
#include "state/config.h"
#include "state/sa.h"
#include "state/settings.h"
#include "state/values.h"

namespace StandardAssets {

BRAVADA_COMPONENT_NAMED(Initialize, "Initialize");

void Initialize::Awake() {
    if (!scriptExists && platform::scenes::activeSceneIndex() != 0) {
        // A process that starts in the game scene goes through the loader first.
        platform::scenes::LoadScene(0);
        // Nothing is marked on this path, so the instance that wakes in scene 0 still finds
        // scriptExists false and does the one-off work.
        return;
    }
    if (scriptExists) {
        // The copy that came with a reloaded scene.
        platform::Destroy(this);
    } else {
        platform::DontDestroyOnLoad(gameObject());
        scriptExists = true;
        survivor_ = true;
        ExecuteOnlyOnce();
    }
    // The copy gets here too, since Destroy does not end this call: a reloaded scene brings its
    // own lights, which need the settings.
    ExecuteAlways();
}

// A copy must leave the flag alone, or the next scene's instance would run the start-up work a
// second time.
void Initialize::OnDestroy() {
    if (survivor_) scriptExists = false;  // only when the process's own copy goes (tests, shutdown)
}

// An instance still alive keeps survivor_, so its later OnDestroy clears scriptExists again, even
// if a new survivor has set it by then.
void Initialize::ResetForTests() {
    scriptExists = false;
    hapticReady = true;
}

void Initialize::ExecuteOnlyOnce() {
    // Paired with the decrement at the end; a return added in between would leave the count one
    // too high.
    LoadScript::maxOperation += 1;
    Settings::ReadDeployment();
    SA::Hide::Load();
    LoadSDKs();
    if (platform::Device::platform() == platform::RuntimePlatform::Android) {
        platform::Device::Vibrate();
        Values::hapticAvailable = true;
        SA::PlayHaptic(platform::HapticTypes::LightImpact);
    }
    SA::Hide::Save();
    LoadScript::maxOperation -= 1;
}

void Initialize::ExecuteAlways() {
    SetLightSettings();
    SetQualitySettings();
}

void Initialize::LoadSDKs() {
    // The attribution service is not started here: like the adverts it waits for the consent
    // decision and starts from the ad layer once consent is given.
    LoadSocialSDK();
}

void Initialize::LoadSocialSDK() {
    auto& social = platform::services::social();
    if (social.IsInitialized()) {
        social.ActivateApp();
        return;
    }
    // The lambda captures nothing and asks for the service again, so it does not depend on this
    // object. maxOperation is not held for it either: a late answer does not delay the loader.
    social.Init([] {
        auto& s = platform::services::social();
        if (s.IsInitialized())
            s.ActivateApp();
        else
            platform::log::info("Failed to initialise the social SDK");
    });
}

void Initialize::SetLightSettings() {
    using LS = Config::LightSettings;
    platform::RenderSettings::ambientLight = LS::ambientLight;
    platform::RenderSettings::ambientMode =
        LS::ambientMode == LS::AmbientMode::Flat       ? platform::AmbientMode::Flat
        : LS::ambientMode == LS::AmbientMode::Gradient ? platform::AmbientMode::Trilight
                                                       : platform::AmbientMode::Skybox;
    // The ambient values above apply in either case; only the per-light values depend on this
    // switch.
    if (!LS::searchAllLightsInScene) return;
    for (platform::Light* l : platform::FindObjectsOfType<platform::Light>()) {
        l->color = LS::lightColor;
        l->shadowStrength = LS::shadowStrength;
        l->shadowNormalBias = LS::shadowNormalBias;
        l->shadowBias = LS::shadowBias;
        l->shadowNearPlane = LS::shadowNearPlane;
    }
}

// Only Android can get Low. The comparison is strict, so a device with exactly the configured
// memory gets High.
Initialize::Quality Initialize::GetQuality() {
    if (platform::Device::platform() == platform::RuntimePlatform::Android &&
        platform::Device::systemMemorySize() < Config::QualitySettings::systemMemorySize)
        return Quality::Low;
    return Quality::High;
}

void Initialize::SetQualitySettings() {
    using QS = platform::QualitySettings;
    QS::vSyncCount = Config::QualitySettings::vSyncCount;
    platform::Time::setTargetFrameRate(Config::QualitySettings::targetFrameRate);
    platform::Time::setFixedDeltaTime(Config::QualitySettings::fixedDeltaTime);
    platform::Input::setMultiTouchEnabled(Config::Settings::multiTouchEnabled);

    QS::pixelLightCount = 4;
    QS::masterTextureLimit = 0;
    QS::anisotropicFiltering = platform::AnisotropicFiltering::ForceEnable;
    QS::softParticles = true;
    QS::realtimeReflectionProbes = true;
    QS::billboardsFaceCameraPosition = true;
    QS::resolutionScalingFixedDPIFactor = 1.f;
    QS::streamingMipmapsActive = false;
    QS::shadows = platform::ShadowQuality::HardOnly;
    QS::shadowmaskMode = platform::ShadowmaskMode::DistanceShadowmask;
    QS::shadowProjection = platform::ShadowProjection::CloseFit;
    QS::shadowDistance = 40.f;
    QS::shadowNearPlaneOffset = 3.f;
    QS::shadowCascades = 0;
    QS::skinWeights = platform::SkinWeights::OneBone;
    QS::lodBias = 2.f;
    QS::maximumLODLevel = 0;
    QS::particleRaycastBudget = 4096;
    QS::asyncUploadTimeSlice = 2;
    QS::asyncUploadBufferSize = 16;
    QS::asyncUploadPersistentBuffer = true;

    // Has to come after the common values: Low replaces the HardOnly set above with Disable, and
    // in the other order shadows would come back on.
    if (GetQuality() == Quality::Low) {
        QS::antiAliasing = 0;
        QS::shadowResolution = platform::ShadowResolution::Low;
        QS::shadows = platform::ShadowQuality::Disable;
    } else {
        QS::antiAliasing = 2;
        QS::shadowResolution = platform::ShadowResolution::High;
    }
}

void Initialize::LateUpdate() {
    if (survivor_) CheckHaptic();
}

void Initialize::CheckHaptic() {
    if (hapticReady) return;
    hapticTime += platform::Time::unscaledDeltaTime();
    if (hapticTime >= Config::GameSettings::hapticTime) {
        hapticReady = true;
        hapticTime = 0.f;
    }
}

}  // namespace StandardAssets
