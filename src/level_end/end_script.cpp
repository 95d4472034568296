/*
 * Plays the closing fight: merges make the giant grow, taps punch the opponent, and his flight
 * after the last punch decides which meter segment pays. SetWomanGiant counts the merges,
 * FusionDone turns the count into damage per punch and shows the health bar, and Update starts
 * punches on taps. AnimHandle then lands the hit and frees the next punch. Once health is gone,
 * FixedUpdate follows the flying body until it rests and ends the level through SA::End. Start
 * must come first, because Boy and AnimHandle find the fight through `scr`.
 */
#include "level_end/end_script.h"

#include <algorithm>

#include "frame/flow.h"
#include "level_end/launch.h"
#include "level_end/meter_script.h"
#include "level_end/ragdoll_script.h"
#include "meta/map_script.h"
#include "meta/skin_builder.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "run/camera_script.h"
#include "run/coin_in_game.h"
#include "run/player_script.h"
#include "run/tutorial_script.h"
#include "state/config.h"
#include "state/number_text.h"
#include "state/sa.h"
#include "state/settings.h"
#include "state/values.h"

using platform::field;
using platform::Time;
using platform::Vector3;
namespace SA = StandardAssets::SA;
namespace math = platform::math;

BRAVADA_COMPONENT(EndScript, field("imgHealth", &EndScript::imgHealth),
                  field("objCanvas", &EndScript::objCanvas), field("boyHealth", &EndScript::boyHealth),
                  field("boyHealthText", &EndScript::boyHealthText), field("boyHips", &EndScript::boyHips),
                  field("objNormalSkins", &EndScript::objNormalSkins),
                  field("trGiantWoman", &EndScript::trGiantWoman), field("psMerge", &EndScript::psMerge),
                  field("psPunchGirl", &EndScript::psPunchGirl));
BRAVADA_COMPONENT(AnimHandle, platform::operation("Punch", &AnimHandle::Punch),
                  platform::operation("Done", &AnimHandle::Done));

namespace {
constexpr int kAttack = platform::Animator::StringToHash("attack");

platform::Animator* firstAnimatorBelow(platform::Transform* t) {
    return t ? t->gameObject()->GetComponentInChildren<platform::Animator>(true) : nullptr;
}
}  // namespace

// ---- rules ------------------------------------------------------------------------------------------
float EndScript::DamageFor(int merged) {
    // Two points per merge, held between 12 and 25: up to 6 merges give 12, 10 give 20, and from
    // 13 on it stays at 25.
    return math::Clamp(static_cast<float>(merged) * 2.f, 12.f, 25.f);
}

float EndScript::GiantScaleFor(int merged) {
    // The merge part stays at 1 for up to 2 merges and at 6 from 12 on. With a scaleFactor of 1, 8
    // merges give 0.75 + 4 = 4.75.
    return 0.75f + math::Clamp(static_cast<float>(merged) * 0.5f, 1.f, 6.f) * Settings::scaleFactor;
}

Vector3 EndScript::LaunchVelocity(int kick, const Vector3& forward) {
    return Launch::Velocity(kick, forward);
}

// ---- the opponent -----------------------------------------------------------------------------------
EndScript::Boy::Boy(platform::Transform* t, int s, float h) : tr(t), size(s), health(h) {
    // Shows the starting health as text. It finds the text through `scr`, which Start therefore
    // sets before it builds the boy.
    if (EndScript* e = scr.get())
        if (platform::Text* txt = e->boyHealthText.get())
            txt->text = StandardAssets::NumberText::General(health);
    SetUp();
}

void EndScript::Boy::SetUp() {
    platform::Transform* t = tr.get();
    if (!t) return;
    ragdoll = t->gameObject()->GetComponent<RagdollScript>();
    // Size 4 gives a scale of 1.8 and size 5 a scale of 2.
    const float s = 1.f + 0.2f * static_cast<float>(size);
    t->setLocalScale(Vector3(s));
}

void EndScript::Boy::GetDamage(float d) {
    EndScript* e = scr.get();
    // Health may drop below zero, so every test for death uses "at or below zero" and not
    // equality.
    health -= d;
    if (e) {
        if (platform::Text* txt = e->boyHealthText.get())
            txt->text = StandardAssets::NumberText::General(health);
        // The bar takes 100 as full: health 76 fills 0.76 of it.
        if (platform::Image* img = e->imgHealth.get()) img->setFillAmount(health / 100.f);
    }
    SA::PlayHaptic(platform::HapticTypes::MediumImpact);
    SA::PlaySound(SA::Sounds::punch);
    // The last hit goes straight to the ragdoll and skips the "Hit" animation below.
    if (health <= 0.f) {
        Die();
        return;
    }
    if (platform::Transform* t = tr.get())
        if (auto* anim = t->gameObject()->GetComponent<platform::Animator>()) anim->Play("Hit", 0, 0.f);
}

void EndScript::Boy::Die() {
    EndScript* e = scr.get();
    platform::Transform* t = tr.get();
    // He is detached with his world position kept, so nothing above him in the hierarchy can carry
    // him along during the flight.
    if (t) t->SetParent(nullptr, true);
    RagdollScript* r = ragdoll.get();
    if (r) r->Ragdoll(true);
    const platform::Transform* giant = e ? e->trGiantWoman.get() : nullptr;
    // He flies the way the giant faces, or along positive z when there is no giant.
    const Vector3 forward = giant ? giant->forward() : Vector3(0.f, 0.f, 1.f);
    if (r) r->Velocity(LaunchVelocity(StandardAssets::Values::upgradeKick, forward));
    SA::PlaySound(SA::Sounds::flight);
    // Takes over from the slow camera that Update chose at the tap for the final blow.
    CameraScript::SetCamera(CameraScript::CameraType::FollowBoy);
    if (e)
        if (platform::GameObject* c = e->objCanvas.get()) c->SetActive(false);
}

// ---- the fight --------------------------------------------------------------------------------------
void EndScript::Start() {
    scr = this;
    live = this;
    // The giant's skin follows the level only while the shop does not dress her.
    if (!Settings::shop)
        for (std::size_t i = 0; i < objNormalSkins.size(); ++i)
            if (platform::GameObject* g = objNormalSkins[i].get())
                g->SetActive(static_cast<int>(i) == Settings::skinID);
    platform::Transform* parent = transform()->parent();
    // The opponent is the child at index skinBoyID of the section. This lookup has to come before
    // the parts are moved to the scene root below, as the section has no children after that. An
    // index out of range leaves objEnemy as it was.
    if (parent && Settings::skinBoyID >= 0 && Settings::skinBoyID < parent->childCount())
        objEnemy = parent->GetChild(Settings::skinBoyID)->gameObject();
    if (platform::GameObject* enemy = objEnemy.get())
        boy = Boy(enemy->transform(), platform::Random::Range(4, 6), boyHealth);
    if (platform::GameObject* c = objCanvas.get()) c->SetActive(false);
    if (Settings::skinBoyID == 1)
        if (platform::Image* img = imgHealth.get())
            if (platform::Transform* bar = img->transform()->parent()) {
                // Only the height changes; the bar keeps its x and z.
                Vector3 p = bar->localPosition();
                p.y = 4.f;
                bar->setLocalPosition(p);
            }
    {
        const std::string* adventure = MapScript::AdventureSkin();
        SkinBuilder::RefreshAll(adventure ? std::optional<std::string>(*adventure) : std::nullopt);
    }
    if (parent) {
        // The section's first two children are the opponents, and just the chosen one stays
        // active. Like the lookup above, this depends on the child order and must precede the
        // detaching.
        for (int i = 0; i < 2 && i < parent->childCount(); ++i)
            parent->GetChild(i)->gameObject()->SetActive(i == Settings::skinBoyID);
        // The section's parts go to the scene root, so the boy flies free of the section.
        const std::vector<platform::Transform*> parts(parent->children());
        // The loop needs the copy made above, since SetParent takes each part out of the section's
        // own child list. This object is one of the parts, so its own parent is gone afterwards
        // too.
        for (platform::Transform* p : parts) p->SetParent(nullptr, true);
    }
}

// Each reference is cleared only if it still points here, so a newer fight that has already
// registered keeps its place.
void EndScript::OnDestroy() {
    if (scr.get() == this) scr = nullptr;
    if (live.get() == this) live = nullptr;
}

void EndScript::SetUp() {
    // Without a giant this stays null, and Update then starts punches without an animation.
    animGirl = firstAnimatorBelow(trGiantWoman.get());
}

void EndScript::ActivEnemys() {
    activated = true;
}

void EndScript::SetWomanGiant() {
    // The first merge also opens Update, which does nothing while the count is zero.
    ++mergeCount;
    SA::PlayHaptic(platform::HapticTypes::MediumImpact);
    platform::Transform* giant = trGiantWoman.get();
    if (giant) {
        // The scale is worked out afresh from the count and not multiplied onto the old one, so
        // repeated merges cannot add up errors.
        giant->setLocalScale(Vector3(GiantScaleFor(mergeCount)));
        if (platform::Transform* holder = giant->parent())
            if (auto* a = holder->gameObject()->GetComponent<platform::Animator>()) a->Play("Bounce", 0, 0.f);
    }
    if (platform::ParticleSystem* ps = psMerge.get()) ps->Play();
}

void EndScript::FusionDone() {
    if (platform::GameObject* c = objCanvas.get()) {
        c->SetActive(true);
        // The bar is placed above the boy according to his height: at a scale of 2 it sits 2 * 2 +
        // 0.75 = 4.75 above his position.
        if (platform::Transform* b = boy.tr.get())
            c->transform()->setPosition(b->position() +
                                        Vector3(0.f, 1.f, 0.f) * (b->localScale().y * 2.f + 0.75f));
    }
    // Damage is fixed at this moment; merges counted later would not change it.
    dmg = DamageFor(mergeCount);
    CameraScript::SetCamera(CameraScript::CameraType::Punch);
    if (StandardAssets::Values::currentLevel <= 2)
        if (TutorialScript* tut = TutorialScript::scr.get())
            tut->StartTutorial(TutorialScript::Tutorial::Tap);
}

void EndScript::Update() {
    if (mergeCount <= 0) return;
    PlayerScript* player = PlayerScript::scr.get();
    // With no player in the scene the merging counts as over.
    const bool merging = player && player->fusion;
    if (!merging && !isPunching) {
        platform::Animator* a = animGirl.get();
        // isPunching lets one punch run at a time. It stays set until AnimHandle::Done or
        // Punch(false) clears it, and taps in between start nothing.
        if (platform::Input::GetMouseButtonDown(0) && boy.health > 0.f) {
            isPunching = true;
            if (a) a->SetTrigger(kAttack);
            // Looks ahead to the result of this punch: with health 20 and damage 25 it would leave
            // -5, so this tap is the last one.
            if (boy.health - dmg <= 0.f) {
                // The final blow: slow motion from the tap, before the hit lands.
                if (a) {
                    // The final attack is played directly, so the trigger set above is taken back;
                    // left standing, it could start a second attack afterwards.
                    a->Play("Attack 1", 0, 0.f);
                    a->ResetTrigger(kAttack);
                }
                CameraScript::SetCamera(CameraScript::CameraType::FollowBoySlow);
                if (TutorialScript* tut = TutorialScript::scr.get())
                    tut->StartTutorial(TutorialScript::Tutorial::None);
                Time::setTimeScale(0.05f);
                // The physics step shrinks by the same factor as time, which keeps the number of
                // steps per real second and so the slow motion smooth.
                Time::setFixedDeltaTime(StandardAssets::Config::QualitySettings::fixedDeltaTime * 0.05f);
            }
        } else if (platform::Input::GetMouseButtonUp(0) && a) {
            // A release drops a request that no punch took up, never the one its own press made: a
            // press and release sampled in one frame (a touchpad tap, a slow frame) must still punch,
            // or the fight waits for a punch that never plays.
            a->ResetTrigger(kAttack);
        }
    }
    SetTime();
}

void EndScript::SetTime() {
    const float ts = Time::timeScale();
    // A time scale of zero is left alone. Going on would keep it at zero but also set the physics
    // step to zero.
    if (ts == 0.f) return;
    // The step grows with the scale itself: at 0.05 it is 0.3 times deltaTime, at 0.5 it is 3
    // times. Time thus recovers slowly at first, then faster, and MoveTowards stops it at 1.
    const float next = math::MoveTowards(ts, 1.f, ts * 6.f * Time::deltaTime());
    Time::setTimeScale(next);
    Time::setFixedDeltaTime(StandardAssets::Config::QualitySettings::fixedDeltaTime * next);
}

void EndScript::HitBoy() {
    // One impact per punch; a stray impact after the death must not launch him again.
    if (boy.health <= 0.f) return;
    boy.GetDamage(dmg);
    if (platform::ParticleSystem* ps = psPunchGirl.get()) ps->Play();
}

// Only sets or clears the lock on new punches; the damage comes from HitBoy.
void EndScript::Punch(bool p) {
    isPunching = p;
}

void EndScript::FixedUpdate() {
    if (boy.health <= 0.f) MoveBoy();
}

void EndScript::MoveBoy() {
    // FixedUpdate keeps calling after the fight is over, and this flag makes sure the level is
    // ended once.
    if (oneEnd) return;
    platform::Rigidbody* hips = boyHips.get();
    if (!hips) return;
    flight += Time::deltaTime();
    // Every fight ends: a body off the meter, fallen below the track or flying too long stops where
    // it is, and the segment he reached pays.
    const char* stopped = nullptr;
    const MeterScript* meter = MeterScript::scr.get();
    // The answer is null while he is within bounds, or else a phrase that fits into the log
    // sentence below.
    if (meter) stopped = meter->Outside(hips->transform()->position());
    if (!stopped && flight > Launch::maxFlight) stopped = "flew too long";
    // A speed of 0.2 or less counts as rest. A body that was stopped for another reason skips this
    // test.
    if (!stopped && hips->speed() > 0.2f) return;
    if (stopped)
        platform::log::info(std::string("EndScript: the opponent ") + stopped + " after " +
                            StandardAssets::NumberText::F1(flight) + " s; he counts as at rest there");
    if (CoinInGame* c = CoinInGame::scr.get())
        if (platform::Transform* p = c->transform()->parent()) p->gameObject()->SetActive(false);
    oneEnd = true;
    if (RagdollScript* r = boy.ragdoll.get()) r->Rest();
    // The paying segment stands out for a moment before the panel covers the meter.
    MeterPart* paid = MeterPart::touchedLast.get();
    if (paid) paid->StandOut();
    // The panel waits only when a segment is there to stand out; with none touched the level ends
    // without delay.
    SA::End(true, paid ? MeterPart::standOutSeconds : 0.f);
}

// The moment of impact comes from here and not from the tap, so health drops when this operation
// is called.
void AnimHandle::Punch() {
    if (EndScript* e = EndScript::scr.get()) e->HitBoy();
}

void AnimHandle::Done() {
    if (EndScript* e = EndScript::scr.get()) e->isPunching = false;
}
