#pragma once
// The engine's world: every live object, the frame loop, scenes, routines and scheduled calls, and
// the systems (physics, animation, particles, canvas) it calls in a fixed order. The game never sees
// this header; scene_graph.h tells scripts the same frame order.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/resources.h"
#include "platform/scene_graph.h"
#include "platform/time.h"

namespace platform {

class World;

// The engine's systems, one of each per world, called by name from World::frame.
class AnimationSystem;
class CanvasSystem;
class PhysicsSystem;
class RenderSystem;

struct FrameClock {
    double time = 0, unscaledTime = 0, fixedTime = 0;
    float deltaTime = 0, unscaledDeltaTime = 0;
    float timeScale = 1.f;
    float fixedDeltaTime = 0.02f;
    double fixedAccumulator = 0;
    std::int64_t frameCount = 0;
    bool inFixedStep = false;
    int targetFrameRate = -1;
};

class World {
  public:
    // A long frame runs at most this many fixed steps and drops the rest rather than spiralling.
    static constexpr int kMaxFixedStepsPerFrame = 8;

    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* currentOrNull();
    static World& current();

    // One frame of `unscaledDt` real seconds (see the order in world.cpp and scene_graph.h).
    void frame(float unscaledDt);
    // Loads a scene at once (front ends call this for the first scene before the first frame).
    bool loadSceneNow(int buildIndex);
    void setSceneList(std::vector<std::string> resourcePaths) { sceneList_ = std::move(resourcePaths); }
    const std::vector<std::string>& sceneList() const { return sceneList_; }
    int activeSceneIndex() const { return activeScene_; }
    // A scene or template the game needs could not be loaded (already logged): the game cannot go
    // on, and the front ends end the run with status 1. The first failure is kept.
    void failContent(const std::string& message) {
        if (contentFailure_.empty()) contentFailure_ = message;
    }
    const std::string& contentFailure() const { return contentFailure_; }

    FrameClock& clock() { return clock_; }
    AnimationSystem& animation() const { return *animation_; }
    CanvasSystem& canvas() const { return *canvas_; }
    PhysicsSystem& physics() const { return *physics_; }
    RenderSystem& render() const { return *render_; }

    // ---- used by the platform operations ----
    GameObject* createObject(std::string name, Transform* parent);
    GameObject* instantiate(const GameObject* original, Transform* parent, const Vector3* pos,
                            const Quaternion* rot);
    void destroy(GameObject* obj, float delay);
    void destroy(Component* c);
    void registerComponent(Component* c);  // a component added to a live object
    void setActive(GameObject* obj, bool on);
    void componentEnabledChanged(Component* c);
    void parentChanged(GameObject* obj, bool wasLive);
    void markDontDestroyOnLoad(GameObject* obj);
    void requestSceneLoad(int buildIndex, std::shared_ptr<scenes::AsyncLoad> op, bool async);
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    int addSceneUnloadedListener(std::function<void(int)> fn);
    void removeSceneUnloadedListener(int id);

    // Routines and scheduled calls.
    void startRoutine(Behaviour* owner, Routine routine);
    void stopRoutines(Behaviour* owner);
    void stopRoutinesOfObject(GameObject* obj);
    struct ScheduledCall {
        Handle owner;
        void (*fn)(Behaviour*, const void*) = nullptr;
        unsigned char storage[sizeof(void(Behaviour::*)())] = {};
        const OperationInfo* op = nullptr;
        std::uint64_t key = 0;
        double due = 0;
        float rate = -1.f;
        bool cancelled = false;
    };
    void schedule(ScheduledCall call);
    void cancelScheduled(Handle owner, std::uint64_t key, bool all);
    bool isScheduled(Handle owner, std::uint64_t key, bool any) const;

    // A copy of a tree with references remapped into it, owned by `owner`; no lifecycle runs.
    // Templates (sceneIndex -2) live outside every scene; the content cache owns them.
    static GameObject* cloneTree(const GameObject* original, int sceneIndex,
                                 std::vector<std::unique_ptr<GameObject>>& owner,
                                 std::vector<GameObject*>& created);
    static void markTemplate(GameObject* g);
    // A template component's flag as content sets it: templates have no lifecycle to run.
    static void setTemplateEnabled(Component* c, bool on) { c->enabled_ = on; }
    // A live copy in the active scene, its behaviours registered (Awake has not run yet).
    GameObject* copyTree(const GameObject* original);

  private:
    void applySceneChanges();
    void unloadScene(int buildIndex);
    void activateTree(GameObject* root);
    void setLive(GameObject* obj, bool live);
    // The children setLive walks, as a stack shared by its nested calls, so switching an object
    // on or off allocates nothing once the deepest tree has been walked.
    std::vector<Transform*> liveScratch_;
    void componentLiveChanged(Component* c, bool live);
    void startPending();
    void runFixedSteps();
    void runScheduled();
    void runRoutines();
    void releaseDestroyed();
    void releaseTree(GameObject* obj, std::vector<GameObject*>& out);
    void finishRelease(std::vector<GameObject*>& released);
    void notifyDestroy(GameObject* obj);
    void compact();
    void resumeTask(detail::RoutineTask& t);

    void updateAll();
    void lateUpdateAll();
    // The running list: behaviours enabled and started, in creation order. A pass over it calls
    // what was running when the pass reached it, as a walk over every behaviour would.
    void startRunning(Behaviour* b);
    void stopRunning(Behaviour* b);
    std::vector<Behaviour*>::iterator runningAfter(std::uint32_t order);
    template <class Call>
    void walkRunning(Call call);

    std::unique_ptr<AnimationSystem> animation_;
    std::unique_ptr<CanvasSystem> canvas_;
    std::unique_ptr<PhysicsSystem> physics_;
    std::unique_ptr<RenderSystem> render_;
    std::vector<std::unique_ptr<GameObject>> objects_;  // live objects, creation order (null = released)
    std::vector<Behaviour*> behaviours_;                // live behaviours, creation order (null = released)
    std::vector<Behaviour*> running_;                   // enabled and started, creation order
    std::vector<Ref<Behaviour>> pendingStart_;
    std::vector<Ref<GameObject>> pendingDestroy_;
    std::vector<Ref<Component>> pendingComponentDestroy_;
    struct DelayedDestroy {
        Ref<GameObject> obj;
        double due;
    };
    std::vector<DelayedDestroy> delayedDestroy_;
    std::vector<std::unique_ptr<detail::RoutineTask>> tasks_;
    std::vector<ScheduledCall> scheduled_;
    std::vector<ScheduledCall> dueCalls_;
    struct PendingLoad {
        int buildIndex;
        std::shared_ptr<scenes::AsyncLoad> op;
        bool async;
        bool prepared = false;
    };
    std::deque<PendingLoad> pendingLoads_;
    std::vector<std::string> sceneList_{"Scenes/Loader", "Scenes/Game"};
    std::string contentFailure_;
    std::vector<std::pair<int, std::function<void(int)>>> unloadListeners_;
    int nextListenerId_ = 1;
    int activeScene_ = -1;
    std::uint32_t nextOrder_ = 0;
    bool needCompact_ = false;
    FrameClock clock_;
    World* previous_ = nullptr;
};

}  // namespace platform
