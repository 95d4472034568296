#include "run/game_manager.h"

#include <string>

#include "meta/map_script.h"
#include "meta/shop_script.h"
#include "meta/skin_builder.h"
#include "meta/skin_fill.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/resources.h"
#include "run/group_script.h"
#include "run/player_script.h"
#include "run/stickman_script.h"
#include "run/stickman_spawn.h"
#include "run/tutorial_script.h"
#include "run/woman_count.h"
#include "state/settings.h"
#include "state/values.h"

using platform::Animator;
using platform::field;
using platform::GameObject;
using platform::Transform;
using platform::Vector3;
namespace math = platform::math;

BRAVADA_COMPONENT(GameManager, field("prefStickman", &GameManager::prefStickman),
                  field("lvls", &GameManager::lvls), field("con", &GameManager::con),
                  field("womanCount", &GameManager::womanCount), field("rbParent", &GameManager::rbParent),
                  field("levelCount", &GameManager::levelCount), field("maxMulti", &GameManager::maxMulti),
                  field("skinFill", &GameManager::skinFill));

namespace {
// A non-negative remainder, so a damaged save with a negative level still picks a level.
int wrap(int n, int m) {
    const int r = n % m;
    return r < 0 ? r + m : r;
}

// What every reset member has in common: alive, whole, on its collider, in its idle pose, with no
// duel, shrink or jump left over from the last level.
void revive(StickmanScript& m) {
    m.alive = true;
    m.player = nullptr;
    m.fusion = false;
    m.gameObject()->SetActive(true);
    m.transform()->setLocalScale(Vector3(1.f));
}
void settle(StickmanScript& m) {
    if (Animator* a = m.anim.get()) {
        a->Rebind();
        StickmanScript::ApplyIdlePose(a);
    }
    m.targetEnemy = nullptr;
    m.enemy = nullptr;
    m.scaleDead = false;
    m.scaleTime = 0.f;
    m.jumping = false;
    m.StopAllCoroutines();
    m.setEnabled(true);
}
}  // namespace

void GameManager::Awake() {
    claim();
    StickmanScript::jumpParent = rbParent;
}

void GameManager::Start() {
    SpawnStickman();
    SpawnLevel();  // the level's markers register while it is built, before the pools are reset
    SpawnStickmans();
    if (TutorialScript* t = TutorialScript::scr.get()) t->StartTutorial(TutorialScript::Tutorial::DragLR);
    if (StandardAssets::SA_Confetti* c = con.get()) c->Init();
    if (SkinFill* f = skinFill.get()) f->Init();
}

void GameManager::OnDestroy() {
    if (PlayerScript* p = PlayerScript::scr.get()) p->Clear();
    StickmanSpawn::all.clear();
    // A member caught mid-jump hangs under this scene's jump parent; bring it out before the scene
    // takes it along, so the pools stay whole.
    auto rescue = [](StickmanScript* m) {
        if (!m) return;
        Transform* t = m->transform();
        if (t->root()->gameObject()->sceneIndex() == -1) return;
        t->SetParent(nullptr, true);
        platform::DontDestroyOnLoad(m->gameObject());
        m->jumping = false;
    };
    if (pool) {
        for (auto& m : pool->stickmans) rescue(m.get());
        for (auto& m : pool->multiStickmans) rescue(m.get());
    }
    if (StickmanScript* leader = PlayerScript::playerStickman.get()) {
        if (leader->transform()->root()->gameObject()->sceneIndex() != -1) {
            if (PlayerScript* p = PlayerScript::scr.get()) leader->transform()->SetParent(p->tr.get(), true);
            leader->jumping = false;
        }
    }
    if (scr.get() == this) StickmanScript::jumpParent = nullptr;
    Reachable::OnDestroy();
}

void GameManager::SpawnStickman() {
    PlayerScript* p = PlayerScript::scr.get();
    if (!p || !p->tr) {
        platform::log::error("GameManager: the scene has no crowd root (PlayerScript)");
        return;
    }
    Transform* root = p->tr.get();
    if (StickmanScript* s = PlayerScript::playerStickman.get()) {
        Transform* t = s->transform();
        t->SetParent(root, true);
        t->setRotation(math::Identity());
        t->setPosition(root->position());
        revive(*s);
        s->player = p;
        if (platform::Collider* c = s->col.get()) c->setEnabled(true);
        if (GameObject* skin = s->objSkin.get()) skin->SetActive(false);
        settle(*s);
        p->Add(s);
        return;
    }
    if (!prefStickman) {
        platform::log::error("GameManager: prefStickman is not set");
        return;
    }
    GameObject* g = platform::Instantiate(prefStickman.get(), root->position(), math::Identity(), root);
    StickmanScript* s = g ? g->GetComponent<StickmanScript>() : nullptr;
    if (!s) {
        platform::log::error("GameManager: prefStickman has no StickmanScript");
        return;
    }
    s->Init();
    PlayerScript::playerStickman = s;
}

std::string GameManager::LevelPath() const {
    const int level = StandardAssets::Values::currentLevel;
    if (Settings::tut && level == 0) return "Levels/LevelTut";
    const int n = levelCount > 0 ? wrap(level, levelCount) + 1 : level + 1;
    return "Levels/Level" + std::to_string(n);
}

void GameManager::SpawnLevel() {
    // An island's level replaces the numbered one, whole.
    if (const MapScript::Map* island = MapScript::ActiveIsland()) {
        if (GameObject* tpl = island->objLevel.get()) {
            platform::Instantiate(tpl);
            return;
        }
        platform::log::error("GameManager: the island \"" + island->skinName + "\" has no level template");
    }
    if (!lvls.empty()) {
        const int i = wrap(StandardAssets::Values::currentLevel, static_cast<int>(lvls.size()));
        if (GameObject* tpl = lvls[static_cast<std::size_t>(i)].get())
            platform::Instantiate(tpl);
        else
            platform::log::error("GameManager: level template " + std::to_string(i) + " is not set");
        return;
    }
    const std::string path = LevelPath();
    const GameObject* tpl = platform::resources::Load(path);
    if (!tpl) {
        platform::log::error("GameManager: the level \"" + path + "\" cannot be loaded");
        return;
    }
    GameObject* level = platform::Instantiate(tpl);
    // The copy is all the run needs: a cached level would hold its scenery's objects until exit.
    platform::resources::Release(path);
    if (!level) return;
    // The pieces go to the scene root; the emptied holder stays.
    const std::vector<Transform*> pieces = level->transform()->children();
    for (Transform* t : pieces) t->SetParent(nullptr, true);
}

bool GameManager::PoolIsLive() const {
    // A pool whose members are gone (their world was torn down) is built again.
    if (!pool) return false;
    for (auto& m : pool->stickmans)
        if (!m) return false;
    for (auto& m : pool->multiStickmans)
        if (!m) return false;
    return true;
}

void GameManager::SpawnStickmans() {
    if (!PoolIsLive()) {
        pool = std::make_unique<Pool>();
        const GameObject* tpl = platform::resources::Load("Prefabs/Stickman");
        if (!tpl) {
            platform::log::error("GameManager: the member template \"Prefabs/Stickman\" cannot be loaded");
            pool.reset();
            return;
        }
        auto build = [tpl](std::vector<platform::Ref<StickmanScript>>& list, int count) {
            list.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                GameObject* g = platform::Instantiate(tpl);
                platform::DontDestroyOnLoad(g);
                list.push_back(g->GetComponent<StickmanScript>());
            }
        };
        build(pool->stickmans, Pool::recruitCount);
        build(pool->multiStickmans, maxMulti > 0 ? maxMulti : 0);
    }
    if (PlayerScript* p = PlayerScript::scr.get()) p->ResetValues();
    // The pools and the leader put on the skin of this level: the adventure's reward or the chosen one.
    const std::string* adventure = MapScript::AdventureSkin();
    SkinBuilder::RefreshAll(adventure ? std::optional<std::string>(*adventure) : std::nullopt);
    ResetStickmans();
    ResetMultiStickmans();
}

void GameManager::ResetStickmans() {
    if (!pool) return;
    for (int i = 0; i < static_cast<int>(pool->stickmans.size()); ++i) pool->Reset(i);
}

void GameManager::ResetMultiStickmans() {
    if (!pool) return;
    for (int i = 0; i < static_cast<int>(pool->multiStickmans.size()); ++i) pool->ResetMulti(i);
}

void GameManager::Pool::Reset(int i) {
    StickmanScript* m = stickmans[static_cast<std::size_t>(i)].get();
    if (!m) return;
    StickmanSpawn* s = i < static_cast<int>(StickmanSpawn::all.size())
                           ? StickmanSpawn::all[static_cast<std::size_t>(i)].get()
                           : nullptr;
    if (!s) {
        m->gameObject()->SetActive(false);
        return;
    }
    Transform* t = m->transform();
    t->SetParent(nullptr, true);
    GroupScript* group = s->GetComponentInParent<GroupScript>();
    m->myGroup = group;
    if (group) group->group.push_back(m);
    t->SetPositionAndRotation(s->tr->position(), s->tr->rotation());
    revive(*m);
    if (platform::Collider* c = m->col.get()) c->setEnabled(true);
    if (GameObject* skin = m->objSkin.get()) skin->SetActive(false);
    settle(*m);
}

void GameManager::Pool::ResetMulti(int i) {
    StickmanScript* m = multiStickmans[static_cast<std::size_t>(i)].get();
    if (!m) return;
    Transform* t = m->transform();
    t->SetParent(nullptr, true);
    revive(*m);
    t->SetPositionAndRotation(Vector3(0.f), math::Identity());
    if (platform::Collider* c = m->col.get()) c->setEnabled(true);
    settle(*m);
    // Parked members wait inactive: a hundred overlapping triggers at the origin would cost every
    // physics step, and the figures would stand in view behind the start. A gate activates them.
    m->gameObject()->SetActive(false);
}
