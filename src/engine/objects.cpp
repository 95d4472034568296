/*
 * Implements game objects, their components and the transform tree that links them. Templates keep
 * changes to themselves, while live objects report activation, new components and parent changes
 * to the current World, which also takes the coroutines and delayed calls started here. Transforms
 * store local values and work out world ones on demand: a setter marks the subtree dirty, and the
 * next read recomputes the node after its ancestors.
 */
#include <algorithm>

#include "engine/operations.h"
#include "engine/world.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace platform {

namespace {
// Shared by all transforms and raised at each recompute, so no two recomputes get the same
// version.
std::uint64_t g_transformVersion = 1;
}

// ---- GameObject ------------------------------------------------------------------------------------------
GameObject::GameObject(std::string name) : name_(std::move(name)) {
    transform_.gameObject_ = this;
}
GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent_)
        if (!t->gameObject()->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool on) {
    if (isTemplate()) {
        activeSelf_ = on;
        return;
    }
    World::current().setActive(this, on);
}

void GameObject::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    // AddComponent has already set the type; a component attached directly is looked up by its
    // dynamic type.
    if (!raw->typeInfo_) raw->typeInfo_ = registry::find(typeid(*raw));
    // Ownership moves before World is told, so registration finds the component already in its
    // object's list. The raw pointer stays good because only the unique_ptr moves.
    components_.push_back(std::move(c));
    if (!isTemplate()) World::current().registerComponent(raw);
}

Component* GameObject::AddComponent(std::string_view typeName) {
    const TypeInfo* info = registry::find(typeName);
    if (!info) {
        log::error("engine: unknown component type \"" + std::string(typeName) + "\"");
        return nullptr;
    }
    auto c = info->create();
    c->typeInfo_ = info;
    Component* raw = c.get();
    attach(std::move(c));
    return raw;
}

// ---- Component --------------------------------------------------------------------------------------------
void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (gameObject_ && !gameObject_->isTemplate()) World::current().componentEnabledChanged(this);
}

// ---- Behaviour --------------------------------------------------------------------------------------------
void Behaviour::onLiveChanged(bool) {}

// Reports the stored flag rather than working it out from enabled_ and the ancestors, so the
// answer changes only when that flag does.
bool Behaviour::isActiveAndEnabled() const {
    return enableNotified_;
}

void Behaviour::StartCoroutine(Routine routine) {
    World::current().startRoutine(this, std::move(routine));
}
void Behaviour::StopAllCoroutines() {
    World::current().stopRoutines(this);
}

// A call without a function is dropped silently. A negative delay counts as zero: at time 10, a
// delay of 0.5 is due at 10.5 and one of -2 at 10. The callable is copied as raw bytes, so what it
// stores must be trivially copyable.
void Behaviour::scheduleCall(Call call, std::uint64_t key, float delay, float rate) {
    if (!call.fn) return;
    World& w = World::current();
    World::ScheduledCall c;
    c.owner = handle();
    c.fn = call.fn;
    std::memcpy(c.storage, call.storage, sizeof(c.storage));
    c.key = key;
    c.due = w.clock().time + std::max(0.f, delay);
    c.rate = rate;
    w.schedule(c);
}

void Behaviour::Invoke(std::string_view operationName, float delay) {
    const OperationInfo* op = operations::find(*this, {}, operationName);
    if (!op) {
        log::error("engine: \"" + name() + "\" has no operation \"" + std::string(operationName) +
                   "\" to invoke");
        return;
    }
    // A scheduled call passes nothing: refuse now rather than fail when it is due.
    if (std::string why = op->mismatch(OperationArgument()); !why.empty()) {
        log::error("engine: \"" + name() + "\" cannot invoke " + typeInfo_->name + "." + op->name + ": it " +
                   why);
        return;
    }
    World& w = World::current();
    World::ScheduledCall c;
    c.owner = handle();
    c.op = op;
    // The key is the hash of the name as given, so cancelling this call by key needs the hash of
    // the same text.
    c.key = std::hash<std::string_view>{}(operationName);
    c.due = w.clock().time + std::max(0.f, delay);
    w.schedule(c);
}

void Behaviour::cancelCall(std::uint64_t key) {
    World::current().cancelScheduled(handle(), key, false);
}
void Behaviour::CancelInvoke() {
    World::current().cancelScheduled(handle(), 0, true);
}
bool Behaviour::IsInvoking() const {
    return World::current().isScheduled(handle(), 0, true);
}
bool Behaviour::isInvoking(std::uint64_t key) const {
    return World::current().isScheduled(handle(), key, false);
}

// ---- Transform --------------------------------------------------------------------------------------------
void Transform::markDirty() {
    if (dirty_) return;  // descendants of a dirty transform are dirty already
    dirty_ = true;
    for (Transform* c : children_) c->markDirty();
}

// Brings dirty ancestors up to date from the top down before this node. That keeps the rule
// markDirty relies on: a clean transform has no dirty ancestor, so everything below a dirty one is
// dirty too.
void Transform::updateWorld() const {
    if (!dirty_) return;
    Matrix4x4 local = glm::translate(Matrix4x4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(Matrix4x4(1.f), localScale_);
    if (parent_) {
        parent_->updateWorld();
        world_ = parent_->world_ * local;
        // Rotation is carried as its own product, because it cannot be read straight back from a
        // matrix that also holds scale.
        worldRotation_ = parent_->worldRotation_ * localRotation_;
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
    version_ = ++g_transformVersion;
}

std::uint64_t Transform::version() const {
    updateWorld();
    return version_;
}

void Transform::setLocalPosition(const Vector3& p) {
    localPosition_ = p;
    markDirty();
}
void Transform::setLocalRotation(const Quaternion& q) {
    localRotation_ = glm::normalize(q);
    markDirty();
}
void Transform::setLocalScale(const Vector3& s) {
    localScale_ = s;
    markDirty();
}

Vector3 Transform::position() const {
    updateWorld();
    return Vector3(world_[3]);
}
Quaternion Transform::rotation() const {
    updateWorld();
    return worldRotation_;
}
// Multiplies scales axis by axis and ignores rotation, so it is only approximate below a rotated
// child of an unevenly scaled parent.
Vector3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}
Matrix4x4 Transform::localToWorldMatrix() const {
    updateWorld();
    return world_;
}

// Stores the local position that lands on the world point p: under an unrotated, unscaled parent
// at (5, 0, 0), the point (7, 0, 0) is stored as (2, 0, 0).
void Transform::setPosition(const Vector3& p) {
    if (parent_)
        localPosition_ = Vector3(glm::inverse(parent_->localToWorldMatrix()) * Vector4(p, 1.f));
    else
        localPosition_ = p;
    markDirty();
}
void Transform::setRotation(const Quaternion& q) {
    // World rotation is parent times local, so the parent's inverse goes on the left to solve for
    // local.
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q);
    markDirty();
}
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    setPosition(p);
    setRotation(q);
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    return Vector3(localToWorldMatrix() * Vector4(p, 1.f));
}
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return Vector3(glm::inverse(localToWorldMatrix()) * Vector4(p, 1.f));
}
// Without worldSpace the offset turns with the object, but its scale is not applied.
void Transform::Translate(const Vector3& d, bool worldSpace) {
    setPosition(position() + (worldSpace ? d : rotation() * d));
}
void Transform::Rotate(const Vector3& e, bool worldSpace) {
    Quaternion q = math::Euler(e);
    // The side of the product picks the axes: on the left the turn is about world axes, on the
    // right about the object's own.
    if (worldSpace)
        setRotation(q * rotation());
    else
        setLocalRotation(localRotation_ * q);
}
void Transform::LookAt(const Vector3& worldPoint, const Vector3& upv) {
    Vector3 d = worldPoint - position();
    // A target at the object's own position gives no direction, so the rotation stays as it is.
    if (math::SqrMagnitude(d) > 0.f) setRotation(math::LookRotation(d, upv));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // The walk starts at the new parent itself, so becoming one's own parent is refused as well. A
    // cycle would leave root() and updateWorld() without an end.
    for (Transform* p = newParent; p; p = p->parent_)
        if (p == this) {
            log::error("engine: \"" + name() + "\" cannot become a child of its own descendant");
            return;
        }
    GameObject* g = gameObject();
    if (newParent && newParent->gameObject()->isTemplate() != g->isTemplate()) {
        log::error("engine: templates and live objects cannot be parented to each other");
        return;
    }
    Vector3 wp{}, ws{};
    Quaternion wr{};
    // The world pose has to be read before the link changes; afterwards it would be worked out
    // against the new parent.
    if (worldPositionStays) {
        wp = position();
        wr = rotation();
        ws = lossyScale();
    }
    // Both values are taken before unlinking: later root() would no longer lead to the old tree,
    // whose root holds the scene index.
    const bool wasLive = g->liveInHierarchy_;
    const int oldScene = root()->gameObject()->sceneIndex_;
    if (parent_) {
        auto& v = parent_->children_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    parent_ = newParent;
    if (newParent)
        newParent->children_.push_back(this);
    else
        g->sceneIndex_ = oldScene;  // a detached object stays in the scene it was in
    // Clearing the flag first keeps markDirty from returning at once when this transform was
    // already dirty.
    dirty_ = false;
    markDirty();
    if (worldPositionStays) {
        setPosition(wp);
        setRotation(wr);
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1.f);
        // Divides the old world scale by the new parent's on each axis: 6 under a parent of 2
        // becomes 3. Where the parent's scale is zero, the world value is kept as the local one.
        localScale_ = Vector3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                              ps.z != 0 ? ws.z / ps.z : ws.z);
        markDirty();
    }
    if (!g->isTemplate()) World::current().parentChanged(g, wasLive);
}

void Transform::DetachChildren() {
    // Works on a copy, since each SetParent call removes a child from children_.
    std::vector<Transform*> kids = children_;
    for (Transform* c : kids) c->SetParent(nullptr, true);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    const auto& v = parent_->children_;
    return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}
void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& v = parent_->children_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    // Clamped after the removal, so the index counts places among the other siblings. With three
    // children two remain, and an index of 5 becomes 2, the end; SetAsLastSibling relies on this
    // with its huge index.
    index = std::clamp(index, 0, static_cast<int>(v.size()));
    v.insert(v.begin() + index, this);
}
void Transform::SetAsLastSibling() {
    SetSiblingIndex(1 << 30);
}
void Transform::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

// Takes one name at a time and looks only at direct children, first match first: "a/b" finds child
// a, then b under it. An empty path gives this transform, and a name that is not found gives null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->name() == part) {
                next = c;
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

// A transform counts as a child of itself here.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

}  // namespace platform
