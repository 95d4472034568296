#pragma once
// Objects, transforms, components and behaviours; weak references; instantiate, destroy and scenes.
//
// scene_graph.h: what a script may ask
//   CreateGameObject(name, parent)  a new live object in the active scene (or under parent)
//   Instantiate(tpl, parent)        deep copy, its references remapped into the copy; an active copy's
//                                   Awake and OnEnable run before it returns
//   Destroy(obj, delay)             marked now, released at the end of the frame the delay runs out in;
//                                   children go too; OnDisable, then OnDestroy run at the release
//   Destroy(component)              the same for one component
//   DontDestroyOnLoad(obj)          its root moves to the persistent scene
//   FindGameObject(name), FindWithTag(tag)   first active match in creation order; do not keep the pointer
//   FindObjectOfType<T>(), FindObjectsOfType<T>()   live components of a class (inactive ones on request)
//   obj->GetComponent<T>() and the InChildren/InParent forms   by class, bases included
//   obj->AddComponent<T>()          attached now; on a live object its Awake and OnEnable run at once
//   obj->SetActive(on)              OnEnable/OnDisable down the subtree at once; deactivating stops routines
//   scenes::LoadScene(i)            applied when the next frame begins; LoadSceneAsync(i) loads in the
//                                   background and may be held at 0.9 (allowSceneActivation false)
//   Ref<T>                          a weak reference: reads as null once the target is released; every
//                                   field or static that may outlive its target is one
//
// The frame, in order (the engine's World::frame calls each step by name):
//   1. input is sampled: what the window, the autoplay player or a test fed shows in Input now (none
//      while a full-screen advert is on screen)
//   2. due scene changes apply (the old scene's objects get OnDisable, OnDestroy; the new scene's every
//      object exists before the first Awake); then Start of every enabled behaviour not yet started
//   3. pointer events go to the interface (canvas.h), so their handlers see this frame's input
//   4. fixed steps while the scaled time covers fixedDeltaTime (at most 8 a frame; a long frame drops
//      the rest): FixedUpdate, then the physics step, then OnTriggerEnter
//   5. Update of every enabled behaviour, in creation order
//   6. notifications of the outside services (adverts.h), then scheduled calls (Invoke) that are due,
//      then routines whose wait is over
//   7. animators advance (curves sampled, events fired), then particles
//   8. LateUpdate of every enabled behaviour, in creation order
//   9. the interface lays out what changed; destroyed objects are released (OnDestroy runs then);
//      the front end draws
//
// A behaviour's lifecycle:
//   Awake      once, when its object first becomes active in the hierarchy (at creation, Instantiate,
//              scene load or a later SetActive); a behaviour on an inactive object sleeps until then
//   OnEnable   right after Awake and every time it becomes active and enabled again
//   Start      once, before its first FixedUpdate or Update: at step 2 for one enabled before the
//              frame, right after the pointer events or the fixed steps for one they enabled; one
//              enabled during Update or later starts in the next frame; a disabled one when enabled
//   FixedUpdate, Update, LateUpdate   every frame (FixedUpdate every fixed step) while it is active and
//              enabled and has started; those made during a pass join the next one
//   OnDisable  when it or its object is switched off, and before OnDestroy
//   OnDestroy  when it is released (end of frame) or its world ends; its scheduled calls and routines
//              die with it
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/math.h"

namespace platform {

class Object;
class GameObject;
class Transform;
class Component;
class Behaviour;
class Collider;
struct TypeInfo;

// ---- weak references ------------------------------------------------------------------------------
// A handle names an object by slot and generation; it reads as empty once the object is released.
struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool operator==(const Handle&) const = default;
};

namespace detail {
Object* resolveHandle(Handle h);
}

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p);  // defined below, once Object is complete
    T* get() const { return static_cast<T*>(detail::resolveHandle(handle_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    Handle handle() const { return handle_; }
    void reset() { handle_ = {}; }

  private:
    Handle handle_{};
};

// ---- the object base -----------------------------------------------------------------------------------
class Object {
  public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();
    Handle handle() const { return handle_; }
    // Released objects are gone; a destroy request only marks them until the end of the frame.
    bool destroyRequested() const { return destroyRequested_; }

  protected:
    friend class World;
    Handle handle_;
    bool destroyRequested_ = false;
};

template <class T>
Ref<T>::Ref(T* p) : handle_(p ? static_cast<const Object*>(p)->handle() : Handle{}) {}

// ---- components -------------------------------------------------------------------------------------------
namespace detail {
// Component classes the engine looks up every frame carry a kind bit, set by their constructor, so
// GetComponent finds them with a bit test instead of a dynamic cast. Every other class has none.
template <class T>
struct ComponentKind {
    static constexpr std::uint32_t bit = 0;
};
// The bits in use; each class's header specialises ComponentKind right after the class.
namespace kind {
constexpr std::uint32_t RectTransform = 1u << 0, Canvas = 1u << 1, CanvasScaler = 1u << 2,
                        CanvasGroup = 1u << 3, Graphic = 1u << 4, Image = 1u << 5, RawImage = 1u << 6,
                        Text = 1u << 7, Shadow = 1u << 8, FreeModifier = 1u << 9, UniformModifier = 1u << 10,
                        RectMask2D = 1u << 11, ScrollRect = 1u << 12;
}
}  // namespace detail
// Gives a component class with a constructor marking detail::kind::NAME its lookup by kind bit.
#define BRAVADA_COMPONENT_KIND(NAME)                             \
    namespace detail {                                           \
    template <>                                                  \
    struct ComponentKind<NAME> {                                 \
        static constexpr std::uint32_t bit = detail::kind::NAME; \
    };                                                           \
    }

class Component : public Object {
  public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    // The registered type (for fields, copies and content); null for unregistered classes.
    const TypeInfo* typeInfo() const { return typeInfo_; }
    // The kind bits of its class and its bases (see detail::ComponentKind).
    std::uint32_t kinds() const { return kinds_; }

    // Engine components (renderers, colliders, animators) and behaviours share this flag.
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;
    const std::string& name() const;

  protected:
    friend class World;
    friend class GameObject;
    // Called by setEnabled and activation changes; behaviours dispatch OnEnable/OnDisable from here.
    virtual void onLiveChanged(bool live) { (void)live; }
    virtual bool isBehaviour() const { return false; }
    // Constructors of classes with a kind bit mark it here (derived classes inherit it).
    void addKind(std::uint32_t bit) { kinds_ |= bit; }

    GameObject* gameObject_ = nullptr;
    const TypeInfo* typeInfo_ = nullptr;
    std::uint32_t kinds_ = 0;
    bool enabled_ = true;
};

class Transform : public Component {
  public:
    // Local pose.
    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    void setLocalPosition(const Vector3& p);
    void setLocalRotation(const Quaternion& q);
    void setLocalScale(const Vector3& s);
    Vector3 localEulerAngles() const { return math::EulerAngles(localRotation_); }
    void setLocalEulerAngles(const Vector3& e) { setLocalRotation(math::Euler(e)); }

    // World pose.
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    void setPosition(const Vector3& p);
    void setRotation(const Quaternion& q);
    Vector3 eulerAngles() const { return math::EulerAngles(rotation()); }
    void setEulerAngles(const Vector3& e) { setRotation(math::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }
    Vector3 right() const { return rotation() * Vector3(1, 0, 0); }
    Vector3 up() const { return rotation() * Vector3(0, 1, 0); }
    void setForward(const Vector3& f) { setRotation(math::LookRotation(f)); }
    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return glm::inverse(rotation()) * d; }
    void Translate(const Vector3& d, bool worldSpace = false);
    void Rotate(const Vector3& eulerDegrees, bool worldSpace = false);
    void LookAt(const Vector3& worldPoint, const Vector3& up = Vector3(0, 1, 0));

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // worldPositionStays keeps the world pose; otherwise the local pose is kept under the new parent.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    void setParent(Transform* newParent) { SetParent(newParent, true); }
    void DetachChildren();
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_[static_cast<std::size_t>(i)]; }
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    Transform* Find(std::string_view path) const;  // "a/b/c" below this transform
    Transform* root() const;
    bool IsChildOf(const Transform* other) const;
    // Bumped whenever this transform or an ancestor moves; lets caches notice changes cheaply.
    std::uint64_t version() const;

  private:
    friend class World;
    friend class GameObject;
    void markDirty();
    void updateWorld() const;

    Vector3 localPosition_{0.f};
    Quaternion localRotation_{1.f, 0.f, 0.f, 0.f};
    Vector3 localScale_{1.f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable Matrix4x4 world_{1.f};
    mutable Quaternion worldRotation_{1.f, 0.f, 0.f, 0.f};
    mutable bool dirty_ = true;
    mutable std::uint64_t version_ = 1;
};

// ---- behaviours -------------------------------------------------------------------------------------------
class Routine;

class Behaviour : public Component {
  public:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnTriggerEnter(Collider* other) { (void)other; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Active in the hierarchy and enabled.
    bool isActiveAndEnabled() const;

    // Routines run until they finish, the object is deactivated or destroyed, or they are stopped.
    // The routine runs at once up to its first wait, as engines conventionally do.
    void StartCoroutine(Routine routine);
    void StopAllCoroutines();

    // Scheduled calls: `fn` runs after `delay` game seconds (repeating every `rate` when rate > 0).
    // Cancelled when this behaviour is destroyed or CancelInvoke is called.
    template <class T>
    void Invoke(void (T::*fn)(), float delay) {
        scheduleCall(makeCall(fn), fn ? callKey(fn) : 0, delay, -1.f);
    }
    template <class T>
    void InvokeRepeating(void (T::*fn)(), float delay, float rate) {
        scheduleCall(makeCall(fn), callKey(fn), delay, rate);
    }
    // By registered operation name, as content and animation events do; one that needs an argument
    // is refused with an error (nothing to pass it).
    void Invoke(std::string_view operation, float delay);
    void CancelInvoke();
    template <class T>
    void CancelInvoke(void (T::*fn)()) {
        cancelCall(callKey(fn));
    }
    bool IsInvoking() const;
    template <class T>
    bool IsInvoking(void (T::*fn)()) const {
        return isInvoking(callKey(fn));
    }

  protected:
    void onLiveChanged(bool live) override;
    bool isBehaviour() const override { return true; }

  private:
    friend class World;
    using CallFn = void (*)(Behaviour*, const void*);
    struct Call {
        CallFn fn = nullptr;
        alignas(std::max_align_t) unsigned char storage[sizeof(void(Behaviour::*)())] = {};
    };
    template <class T>
    static Call makeCall(void (T::*fn)()) {
        static_assert(std::is_base_of_v<Behaviour, T>);
        Call c;
        static_assert(sizeof(fn) <= sizeof(c.storage));
        std::memcpy(c.storage, &fn, sizeof(fn));
        c.fn = [](Behaviour* self, const void* st) {
            void (T::*f)();
            std::memcpy(&f, st, sizeof(f));
            (static_cast<T*>(self)->*f)();
        };
        return c;
    }
    template <class T>
    static std::uint64_t callKey(void (T::*fn)()) {
        // Identify a member function pointer by its bytes (stable within the process).
        std::uint64_t k = 1469598103934665603ull;
        unsigned char b[sizeof(fn)];
        std::memcpy(b, &fn, sizeof(fn));
        for (unsigned char c : b) k = (k ^ c) * 1099511628211ull;
        return k;
    }
    void scheduleCall(Call call, std::uint64_t key, float delay, float rate);
    void cancelCall(std::uint64_t key);
    bool isInvoking(std::uint64_t key) const;

    bool awoken_ = false;
    bool started_ = false;
    bool enableNotified_ = false;  // OnEnable has run and OnDisable has not since
    bool running_ = false;         // enabled and started: in the world's list the update passes walk
    std::uint32_t order_ = 0;      // creation order, for update order
};

// ---- game objects -----------------------------------------------------------------------------------------
class GameObject : public Object {
  public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool on);

    Transform* transform() { return &transform_; }
    const Transform* transform() const { return &transform_; }

    // Components in the order they were added (the transform is not in this list).
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* AddComponent() {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    // Adds a component of a registered type by name; null when the name is unknown.
    Component* AddComponent(std::string_view typeName);

    // Marks this root object to survive scene loads (moved to the persistent scene).
    bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }
    // The scene it lives in: -1 persistent, -2 a template (never live), otherwise a build index.
    int sceneIndex() const { return sceneIndex_; }
    bool isTemplate() const { return sceneIndex_ == -2; }

  private:
    friend class World;
    friend class Transform;
    friend class Component;
    void attach(std::unique_ptr<Component> c);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool dontDestroyOnLoad_ = false;
    int sceneIndex_ = 0;
    bool liveInHierarchy_ = false;  // cached active-in-hierarchy for live (non-template) objects
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---- free operations --------------------------------------------------------------------------------------
// A deep copy of `original` (a template or a live object) whose internal references point into the copy.
// Awake/OnEnable of an active copy run before this returns.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
template <class T>
T* Instantiate(const T* originalComponent, Transform* parent = nullptr);
// Deferred to the end of the frame; children go with their parent.
void Destroy(GameObject* obj, float delay = 0.f);
void Destroy(Component* c);
void DontDestroyOnLoad(GameObject* obj);
// A new empty live object in the active scene (or under parent).
GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);

// Live objects by name or tag (first match in creation order), searching active objects only.
GameObject* FindGameObject(std::string_view name);
GameObject* FindWithTag(std::string_view tag);
template <class T>
T* FindObjectOfType(bool includeInactive = false);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);

namespace scenes {
// Build indices: 0 the loader, 1 the game.
int activeSceneIndex();
int sceneCount();
// Replaces every object that does not survive when the next frame begins.
void LoadScene(int buildIndex);
struct AsyncLoad {
    float progress = 0.f;  // rises to 0.9 while held, 1 when done
    bool isDone = false;
    bool allowSceneActivation = true;  // false holds the load at 0.9
};
// The returned operation stays valid for the rest of the process.
std::shared_ptr<AsyncLoad> LoadSceneAsync(int buildIndex);
// Called with the build index after a scene's objects were destroyed and before the next scene's
// objects are created; returns an id for removeSceneUnloadedListener.
int addSceneUnloadedListener(std::function<void(int)> fn);
void removeSceneUnloadedListener(int id);
}  // namespace scenes

// ---- implementation details of the templates above --------------------------------------------------------
namespace detail {
void collectAll(const std::type_info& t, bool includeInactive, std::vector<Component*>& out, bool firstOnly);
template <class T>
T* castComponent(Component* c) {
    if constexpr (std::is_same_v<T, Component>)
        return c;
    else if constexpr (ComponentKind<T>::bit != 0)
        return c->kinds() & ComponentKind<T>::bit ? static_cast<T*>(c) : nullptr;
    else
        return dynamic_cast<T*>(c);
}
}  // namespace detail

template <class T>
T* GameObject::GetComponent() const {
    if constexpr (std::is_same_v<T, Transform>) {
        return const_cast<Transform*>(&transform_);
    } else {
        for (auto& c : components_)
            if (T* t = detail::castComponent<T>(c.get())) return t;
        return nullptr;
    }
}
template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy() && !isTemplate()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* ch : transform_.children()) {
        const GameObject* g = ch->gameObject();
        if (!includeInactive && !g->activeSelf()) continue;
        if (T* t = g->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}
template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}
template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeSelf_) return;
    if constexpr (std::is_same_v<T, Transform>) {
        out.push_back(const_cast<Transform*>(&transform_));
    } else {
        for (auto& c : components_)
            if (T* t = detail::castComponent<T>(c.get())) out.push_back(t);
    }
    for (Transform* ch : transform_.children())
        ch->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool inc) const {
    return gameObject_->GetComponentInChildren<T>(inc);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}
inline Transform* Component::transform() const {
    return gameObject_->transform();
}
inline const std::string& Component::tag() const {
    return gameObject_->tag();
}
inline bool Component::CompareTag(std::string_view t) const {
    return gameObject_->CompareTag(t);
}
inline const std::string& Component::name() const {
    return gameObject_->name();
}

template <class T>
T* Instantiate(const T* originalComponent, Transform* parent) {
    if (!originalComponent) return nullptr;
    const GameObject* src = originalComponent->gameObject();
    // Find the same component by position in the copy.
    GameObject* copy = Instantiate(src, parent);
    if (!copy) return nullptr;
    if constexpr (std::is_same_v<T, Transform>) {
        return copy->transform();
    } else {
        const auto& a = src->components();
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].get() == originalComponent) return static_cast<T*>(copy->components()[i].get());
        return nullptr;
    }
}

template <class T>
T* FindObjectOfType(bool includeInactive) {
    std::vector<Component*> found;
    detail::collectAll(typeid(T), includeInactive, found, false);
    for (Component* c : found)
        if (T* t = detail::castComponent<T>(c)) return t;
    return nullptr;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
    std::vector<Component*> found;
    detail::collectAll(typeid(T), includeInactive, found, false);
    std::vector<T*> out;
    for (Component* c : found)
        if (T* t = detail::castComponent<T>(c)) out.push_back(t);
    return out;
}

}  // namespace platform
