#pragma once
// Content: the registry of component types and their serialised fields, and loading resources.
//
// resources.h: what a script may ask
//   BRAVADA_COMPONENT(Type, field(...), operation(...))   registers a class's content name, fields and
//                                  operations; once, next to its definition
//   field(name, &T::m, lo, hi)     a number content must keep within [lo, hi]; beyond fails the load
//   BRAVADA_ENUM(Type, "A", "B")   an enum's names in content
//   resources::Load(path)          a template ("Prefabs/Stickman"), loaded once and cached; null and
//                                  a logged error when missing or malformed; give it to Instantiate
//   resources::Release(path)       drops a cached template copied once (a level) from the cache,
//                                  keeping a level's parsed file for its next Load
//   resources::LoadAsset<T>(path)  a controller, mesh, material or texture by path, cached
//   PersistentCalls                content-bound calls (button clicks) plus code listeners, in order
//
// Every component class registers its type name and fields once, next to its definition:
//
//   BRAVADA_COMPONENT(PlayerScript,
//       platform::field("speed", &PlayerScript::speed),
//       platform::field("stickmans", &PlayerScript::stickmans),
//       platform::operation("Punch", &PlayerScript::Punch),
//       platform::operation("Boost", &PlayerScript::Boost));  // void(float): content passes the value
//
// Operations are what content calls by name (calls in content, animation events, Invoke): void()
// or one int, float, bool or string parameter, whose argument content gives and the load checks.
//
// Fields are what content files set and what Instantiate copies; references that point inside
// the copied tree are remapped to the copy.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/math.h"
#include "platform/scene_graph.h"

namespace platform {

// ---- a view of one content value (implemented by the engine over its JSON reader) ---------------------
class FieldSource {
  public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    virtual ~FieldSource() = default;
    virtual Kind kind() const = 0;
    virtual bool asBool() const = 0;
    virtual double asNumber() const = 0;
    virtual std::string asString() const = 0;
    virtual std::size_t size() const = 0;
    virtual std::unique_ptr<FieldSource> at(std::size_t i) const = 0;
    virtual std::unique_ptr<FieldSource> member(std::string_view key) const = 0;  // null when absent
    virtual std::vector<std::string> keys() const = 0;
    // Fails the whole load with a message naming the file and this value's location.
    [[noreturn]] virtual void fail(const std::string& message) const = 0;
    // Object references are resolved once the whole file is built: `assign` then receives the
    // object at `path` (or the asset "@Resource/Path"); a path that names nothing, or an object
    // for which `assign` returns false (no component of the wanted type), fails the load.
    virtual void deferReference(std::string path, std::function<bool(GameObject*)> assign) const = 0;
    // Loads another resource (e.g. a material or a controller) by path, failing the load if missing.
    virtual std::shared_ptr<void> loadAsset(const std::type_info& type, const std::string& path) const = 0;
};

// Maps objects of a copied tree to their copies; everything outside the tree maps to itself.
class RefRemap {
  public:
    virtual ~RefRemap() = default;
    virtual Object* map(Object* original) const = 0;
};

// ---- field codecs -----------------------------------------------------------------------------------------
template <class T, class Enable = void>
struct FieldCodec;  // read(src, value) and copy(dst, src, remap)

// Enumerations register their names in value order: BRAVADA_ENUM(MultiScript::Type, "plus", "minus").
template <class E>
struct EnumNames {
    static const std::vector<std::string>& names();
};

namespace detail {
template <class T>
concept HasRecordFields = requires {
    T::bravadaFields();
};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static void read(const FieldSource& s, bool& v) {
        if (s.kind() != FieldSource::Kind::Bool) s.fail("expected true or false");
        v = s.asBool();
    }
    static void copy(bool& d, const bool& s, const RefRemap&) { d = s; }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static void read(const FieldSource& s, T& v) {
        if (s.kind() != FieldSource::Kind::Number) s.fail("expected a number");
        double d = s.asNumber();
        // Checked before the conversion: converting a number the type cannot hold is undefined.
        if constexpr (std::is_integral_v<T>) {
            if (d != std::floor(d)) s.fail("expected a whole number");
            // max() + 1 is a power of two, exact as a double even where max() itself is not.
            if (!(d >= static_cast<double>(std::numeric_limits<T>::lowest()) &&
                  d < static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0))
                s.fail("number out of range");
        } else {
            if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<T>::max())))
                s.fail("number out of range");
        }
        v = static_cast<T>(d);
    }
    static void copy(T& d, const T& s, const RefRemap&) { d = s; }
};
template <>
struct FieldCodec<std::string> {
    static void read(const FieldSource& s, std::string& v) {
        if (s.kind() != FieldSource::Kind::String) s.fail("expected a string");
        v = s.asString();
    }
    static void copy(std::string& d, const std::string& s, const RefRemap&) { d = s; }
};
namespace detail {
inline void readFloats(const FieldSource& s, float* out, std::size_t n, std::size_t minimum) {
    if (s.kind() != FieldSource::Kind::Array || s.size() < minimum || s.size() > n)
        s.fail("expected an array of " + std::to_string(minimum == n ? n : minimum) +
               (minimum == n ? "" : " to " + std::to_string(n)) + " numbers");
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto e = s.at(i);
        if (e->kind() != FieldSource::Kind::Number) e->fail("expected a number");
        const double d = e->asNumber();
        if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())))
            e->fail("number out of range");
        out[i] = static_cast<float>(d);
    }
}
}  // namespace detail
template <>
struct FieldCodec<Vector2> {
    static void read(const FieldSource& s, Vector2& v) { detail::readFloats(s, &v.x, 2, 2); }
    static void copy(Vector2& d, const Vector2& s, const RefRemap&) { d = s; }
};
template <>
struct FieldCodec<Vector3> {
    static void read(const FieldSource& s, Vector3& v) { detail::readFloats(s, &v.x, 3, 3); }
    static void copy(Vector3& d, const Vector3& s, const RefRemap&) { d = s; }
};
template <>
struct FieldCodec<Vector4> {
    static void read(const FieldSource& s, Vector4& v) { detail::readFloats(s, &v.x, 4, 4); }
    static void copy(Vector4& d, const Vector4& s, const RefRemap&) { d = s; }
};
// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
    static void read(const FieldSource& s, Color& c);
    static void copy(Color& d, const Color& s, const RefRemap&) { d = s; }
};
// Rotations as Euler degrees [x, y, z].
template <>
struct FieldCodec<Quaternion> {
    static void read(const FieldSource& s, Quaternion& q) {
        Vector3 e;
        detail::readFloats(s, &e.x, 3, 3);
        q = math::Euler(e);
    }
    static void copy(Quaternion& d, const Quaternion& s, const RefRemap&) { d = s; }
};
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void read(const FieldSource& s, E& v) {
        const auto& names = EnumNames<E>::names();
        if (s.kind() == FieldSource::Kind::String) {
            std::string n = s.asString();
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == n) {
                    v = static_cast<E>(i);
                    return;
                }
            s.fail("unknown value \"" + n + "\"");
        }
        if (s.kind() == FieldSource::Kind::Number) {
            double d = s.asNumber();
            if (d >= 0 && d < static_cast<double>(names.size()) &&
                d == static_cast<double>(static_cast<int>(d))) {
                v = static_cast<E>(static_cast<int>(d));
                return;
            }
        }
        s.fail("expected one of the names of this enumeration");
    }
    static void copy(E& d, const E& s, const RefRemap&) { d = s; }
};
template <class T>
struct FieldCodec<std::vector<T>> {
    static void read(const FieldSource& s, std::vector<T>& v) {
        if (s.kind() != FieldSource::Kind::Array) s.fail("expected an array");
        v.clear();
        v.resize(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) FieldCodec<T>::read(*s.at(i), v[i]);
    }
    static void copy(std::vector<T>& d, const std::vector<T>& s, const RefRemap& r) {
        d.clear();
        d.resize(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) FieldCodec<T>::copy(d[i], s[i], r);
    }
};
template <class T>
struct FieldCodec<std::optional<T>> {
    static void read(const FieldSource& s, std::optional<T>& v) {
        if (s.kind() == FieldSource::Kind::Null) {
            v.reset();
            return;
        }
        v.emplace();
        FieldCodec<T>::read(s, *v);
    }
    static void copy(std::optional<T>& d, const std::optional<T>& s, const RefRemap& r) {
        if (!s) {
            d.reset();
            return;
        }
        d.emplace();
        FieldCodec<T>::copy(*d, *s, r);
    }
};
// References to objects or components: a path inside the same file ("Canvas/Menu/Play", "." for the
// file's root object), "@Prefabs/Stickman" for the root of another resource, or null.
template <class T>
struct FieldCodec<Ref<T>> {
    static void read(const FieldSource& s, Ref<T>& v) {
        v.reset();
        if (s.kind() == FieldSource::Kind::Null) return;
        if (s.kind() != FieldSource::Kind::String) s.fail("expected a reference path or null");
        Ref<T>* target = &v;
        s.deferReference(s.asString(), [target](GameObject* g) {
            if constexpr (std::is_same_v<T, GameObject>) {
                *target = g;
                return true;
            } else {
                T* c = g->GetComponent<T>();
                *target = c;
                return c != nullptr;
            }
        });
    }
    static void copy(Ref<T>& d, const Ref<T>& s, const RefRemap& r) {
        T* p = s.get();
        d = p ? static_cast<T*>(r.map(p)) : nullptr;
    }
};
// Shared assets (materials, meshes, controllers, sprites): a resource path.
template <class T>
struct FieldCodec<std::shared_ptr<T>> {
    static void read(const FieldSource& s, std::shared_ptr<T>& v) {
        if (s.kind() == FieldSource::Kind::Null) {
            v.reset();
            return;
        }
        if (s.kind() != FieldSource::Kind::String) s.fail("expected a resource path or null");
        v = std::static_pointer_cast<T>(s.loadAsset(typeid(T), s.asString()));
    }
    static void copy(std::shared_ptr<T>& d, const std::shared_ptr<T>& s, const RefRemap&) { d = s; }
};

// ---- field and type descriptors ---------------------------------------------------------------------------
namespace detail {
// What a field's read and copy need besides the object (a member pointer, a range, or a hand-written
// field's functions), held inline: a registration builds no std::function, so the hundreds of fields
// cost the compiler one small function pair per member type instead of four wrappers each.
struct FieldData {
    alignas(std::max_align_t) unsigned char bytes[32];
    template <class T>
    static FieldData of(const T& value) {
        static_assert(sizeof(T) <= sizeof(bytes) && std::is_trivially_copyable_v<T>);
        FieldData d;
        std::memcpy(d.bytes, &value, sizeof(T));
        return d;
    }
    template <class T>
    T as() const {
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
};
}  // namespace detail

// Reads a number that content must keep within [lo, hi]; a value beyond fails the load at its place.
template <class M>
void readNumberInRange(const FieldSource& s, M& out, M lo, M hi) {
    static_assert(std::is_arithmetic_v<M> && !std::is_same_v<M, bool>);
    M v{};
    FieldCodec<M>::read(s, v);
    if (v < lo || v > hi)
        s.fail("number out of range: " + std::to_string(v) + " is not within " + std::to_string(lo) + " to " +
               std::to_string(hi));
    out = v;
}

// One serialised field of `Owner`: field(...) makes one from a member; a field that needs more than
// its member (a setter, a check across fields) is written by hand as {name, read, copy} with two
// functions (lambdas without captures).
template <class Owner>
struct FieldInfo {
    using Read = void (*)(Owner&, const FieldSource&);
    using Copy = void (*)(Owner&, const Owner&, const RefRemap&);
    // How the erased form reaches the object: the field's own class from the object's (null: the same).
    using Target = void* (*)(Owner&);
    using ReadThunk = void (*)(const detail::FieldData&, void* object, const FieldSource&);
    using CopyThunk = void (*)(const detail::FieldData&, void* dst, const void* src, const RefRemap&);

    std::string name;
    ReadThunk readThunk = nullptr;
    CopyThunk copyThunk = nullptr;
    Target target = nullptr;
    detail::FieldData data{};

    FieldInfo(std::string n, ReadThunk r, CopyThunk c, detail::FieldData d, Target t = nullptr)
        : name(std::move(n)), readThunk(r), copyThunk(c), target(t), data(d) {}
    FieldInfo(std::string n, Read read, Copy copy)
        : FieldInfo(std::move(n), &handRead, &handCopy, detail::FieldData::of(Hand{read, copy})) {}

    void read(Owner& o, const FieldSource& s) const { readThunk(data, at(o), s); }
    void copy(Owner& d, const Owner& s, const RefRemap& r) const {
        // The target function only finds the field's class inside the object; it writes nothing.
        copyThunk(data, at(d), at(const_cast<Owner&>(s)), r);
    }

  private:
    struct Hand {
        Read read;
        Copy copy;
    };
    void* at(Owner& o) const { return target ? target(o) : static_cast<void*>(&o); }
    static void handRead(const detail::FieldData& d, void* o, const FieldSource& s) {
        d.as<Hand>().read(*static_cast<Owner*>(o), s);
    }
    static void handCopy(const detail::FieldData& d, void* dst, const void* src, const RefRemap& r) {
        d.as<Hand>().copy(*static_cast<Owner*>(dst), *static_cast<const Owner*>(src), r);
    }
};

namespace detail {
template <class C, class M>
struct MemberField {
    M C::*member;
    static void read(const FieldData& d, void* o, const FieldSource& s) {
        FieldCodec<M>::read(s, static_cast<C*>(o)->*(d.as<MemberField>().member));
    }
    static void copy(const FieldData& d, void* dst, const void* src, const RefRemap& r) {
        M C::*m = d.as<MemberField>().member;
        FieldCodec<M>::copy(static_cast<C*>(dst)->*m, static_cast<const C*>(src)->*m, r);
    }
};
template <class C, class M>
struct RangedField {
    M C::*member;
    M lo, hi;
    static void read(const FieldData& d, void* o, const FieldSource& s) {
        const auto f = d.as<RangedField>();
        readNumberInRange(s, static_cast<C*>(o)->*(f.member), f.lo, f.hi);
    }
};
}  // namespace detail

template <class C, class M>
FieldInfo<C> field(std::string name, M C::*member) {
    using F = detail::MemberField<C, M>;
    return {std::move(name), &F::read, &F::copy, detail::FieldData::of(F{member})};
}

// A number field content must keep within [lo, hi]; a value beyond fails the load at its place.
template <class C, class M>
FieldInfo<C> field(std::string name, M C::*member, M lo, M hi) {
    static_assert(std::is_arithmetic_v<M> && !std::is_same_v<M, bool>);
    return {std::move(name), &detail::RangedField<C, M>::read, &detail::MemberField<C, M>::copy,
            detail::FieldData::of(detail::RangedField<C, M>{member, lo, hi})};
}

// Plain records (e.g. a shop's skin entries) declare `static std::vector<FieldInfo<T>> bravadaFields();`.
template <class T>
struct FieldCodec<T, std::enable_if_t<detail::HasRecordFields<T>>> {
    static const std::vector<FieldInfo<T>>& fields() {
        static const std::vector<FieldInfo<T>> f = T::bravadaFields();
        return f;
    }
    static void read(const FieldSource& s, T& v) {
        if (s.kind() != FieldSource::Kind::Object) s.fail("expected an object");
        for (const std::string& k : s.keys()) {
            bool found = false;
            for (auto& f : fields())
                if (f.name == k) {
                    f.read(v, *s.member(k));
                    found = true;
                    break;
                }
            if (!found) s.member(k)->fail("unknown field \"" + k + "\"");
        }
    }
    static void copy(T& d, const T& s, const RefRemap& r) {
        for (auto& f : fields()) f.copy(d, s, r);
    }
};

// A value content passes to an operation: nothing, a number, a string or true/false. Numbers stay
// doubles until the call converts them to the operation's parameter (int or float).
struct OperationArgument {
    enum class Kind { None, Number, String, Bool };
    Kind kind = Kind::None;
    double number = 0;
    std::string text;
    bool flag = false;

    OperationArgument() = default;
    explicit OperationArgument(int v) : kind(Kind::Number), number(v) {}
    explicit OperationArgument(float v) : kind(Kind::Number), number(v) {}
    explicit OperationArgument(double v) : kind(Kind::Number), number(v) {}
    explicit OperationArgument(const char* v) : kind(Kind::String), text(v) {}
    explicit OperationArgument(std::string v) : kind(Kind::String), text(std::move(v)) {}
    explicit OperationArgument(bool v) : kind(Kind::Bool), flag(v) {}
    bool operator==(const OperationArgument&) const = default;
};

// What an operation takes. Content must pass exactly that: no argument to a parameterless one, a
// whole number to an int, any number to a float, a string to a string, true/false to a bool.
enum class OperationParameter { None, Int, Float, String, Bool };

struct OperationInfo {
    using Thunk = void (*)(const detail::FieldData&, Component&, const OperationArgument&);
    std::string name;
    OperationParameter parameter = OperationParameter::None;
    Thunk thunk = nullptr;
    detail::FieldData data{};  // the member function
    // Only with an argument `mismatch` accepts; the converted value is passed on.
    void call(Component& c, const OperationArgument& a) const { thunk(data, c, a); }
    // Empty when `a` fits the parameter, otherwise why not ("takes a float, not a string").
    std::string mismatch(const OperationArgument& a) const;
};
namespace detail {
template <class C, class Arg>
struct OperationFn {
    using type = void (C::*)(Arg);
};
template <class C>
struct OperationFn<C, void> {
    using type = void (C::*)();
};
template <class C, class Arg>
struct BoundOperation {
    using Fn = typename OperationFn<C, Arg>::type;
    Fn fn;
    static void call(const FieldData& d, Component& c, const OperationArgument& a) {
        const Fn f = d.as<BoundOperation>().fn;
        C& o = static_cast<C&>(c);
        using Plain = std::remove_cvref_t<Arg>;
        if constexpr (std::is_void_v<Arg>)
            (o.*f)();
        else if constexpr (std::is_same_v<Plain, int>)
            (o.*f)(static_cast<int>(a.number));
        else if constexpr (std::is_same_v<Plain, float>)
            (o.*f)(static_cast<float>(a.number));
        else if constexpr (std::is_same_v<Plain, bool>)
            (o.*f)(a.flag);
        else
            (o.*f)(a.text);
    }
};
template <class C, class Arg>
OperationInfo bindOperation(std::string name, OperationParameter parameter,
                            typename BoundOperation<C, Arg>::Fn fn) {
    return {std::move(name), parameter, &BoundOperation<C, Arg>::call,
            FieldData::of(BoundOperation<C, Arg>{fn})};
}
}  // namespace detail
template <class C>
OperationInfo operation(std::string name, void (C::*fn)()) {
    return detail::bindOperation<C, void>(std::move(name), OperationParameter::None, fn);
}
template <class C>
OperationInfo operation(std::string name, void (C::*fn)(int)) {
    return detail::bindOperation<C, int>(std::move(name), OperationParameter::Int, fn);
}
template <class C>
OperationInfo operation(std::string name, void (C::*fn)(float)) {
    return detail::bindOperation<C, float>(std::move(name), OperationParameter::Float, fn);
}
template <class C>
OperationInfo operation(std::string name, void (C::*fn)(const std::string&)) {
    return detail::bindOperation<C, const std::string&>(std::move(name), OperationParameter::String, fn);
}
template <class C>
OperationInfo operation(std::string name, void (C::*fn)(std::string)) {
    return detail::bindOperation<C, std::string>(std::move(name), OperationParameter::String, fn);
}
template <class C>
OperationInfo operation(std::string name, void (C::*fn)(bool)) {
    return detail::bindOperation<C, bool>(std::move(name), OperationParameter::Bool, fn);
}

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::unique_ptr<Component> (*create)() = nullptr;
    std::vector<FieldInfo<Component>> fields;
    std::vector<OperationInfo> operations;
    const FieldInfo<Component>* findField(std::string_view n) const {
        for (auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
    const OperationInfo* findOperation(std::string_view n) const {
        for (auto& o : operations)
            if (o.name == n) return &o;
        return nullptr;
    }
};

namespace registry {
const TypeInfo* add(TypeInfo info);
const TypeInfo* find(std::string_view name);
const TypeInfo* find(const std::type_info& type);
}  // namespace registry

namespace detail {
template <class C>
void* asField(Component& c) {
    return static_cast<C*>(&c);
}
// The same field on the registered type, reached through Component.
template <class C>
FieldInfo<Component> eraseField(FieldInfo<C> f) {
    // A field of C comes straight from field(...) or by hand, so it reaches C itself.
    return {std::move(f.name), f.readThunk, f.copyThunk, f.data, &asField<C>};
}
template <class T>
struct Registrar {
    template <class... Items>
    explicit Registrar(const char* name, Items&&... items) {
        TypeInfo info;
        info.name = name;
        info.type = typeid(T);
        info.create = [] { return std::unique_ptr<Component>(new T()); };
        (addItem(info, std::forward<Items>(items)), ...);
        registry::add(std::move(info));
    }
    template <class C>
    static void addItem(TypeInfo& info, FieldInfo<C> f) {
        static_assert(std::is_base_of_v<C, T>);
        info.fields.push_back(eraseField<C>(std::move(f)));
    }
    static void addItem(TypeInfo& info, OperationInfo o) { info.operations.push_back(std::move(o)); }
};
}  // namespace detail

#define BRAVADA_CAT2(a, b) a##b
#define BRAVADA_CAT(a, b) BRAVADA_CAT2(a, b)
// Registers a component class under its own name (the name content files use).
#define BRAVADA_COMPONENT(Type, ...)                              \
    static const ::platform::detail::Registrar<Type> BRAVADA_CAT( \
        bravada_reg_, __COUNTER__)(#Type __VA_OPT__(, ) __VA_ARGS__)
// Same, under an explicit content name (for nested classes: "ShopScript.Skin").
#define BRAVADA_COMPONENT_NAMED(Type, Name, ...)                  \
    static const ::platform::detail::Registrar<Type> BRAVADA_CAT( \
        bravada_reg_, __COUNTER__)(Name __VA_OPT__(, ) __VA_ARGS__)
#define BRAVADA_ENUM(Type, ...)                                          \
    template <>                                                          \
    const std::vector<std::string>& platform::EnumNames<Type>::names() { \
        static const std::vector<std::string> n{__VA_ARGS__};            \
        return n;                                                        \
    }

// ---- calls set in content ---------------------------------------------------------------------------------
// An operation argument in content: a number, a string, true/false, or null (none).
template <>
struct FieldCodec<OperationArgument> {
    static void read(const FieldSource& s, OperationArgument& v);
    static void copy(OperationArgument& d, const OperationArgument& s, const RefRemap&) { d = s; }
};

// One call set in content: a registered operation of the component of `type` on `target`, with an
// optional argument. Content:
//   {"target": "Game", "type": "GameScript", "operation": "Option", "argument": 1.5}
// A target path that names nothing or has no such component, an unknown type or operation, and an
// argument the operation does not take (or none for one that needs it) fail the load.
struct PersistentCall {
    Ref<GameObject> target;
    std::string type;
    std::string operation;
    OperationArgument argument;
};
template <>
struct FieldCodec<PersistentCall> {
    static void read(const FieldSource& s, PersistentCall& v);
    static void copy(PersistentCall& d, const PersistentCall& s, const RefRemap& r) {
        FieldCodec<Ref<GameObject>>::copy(d.target, s.target, r);
        d.type = s.type;
        d.operation = s.operation;
        d.argument = s.argument;
    }
};

// A list of listeners any component can hold (a button's onClick): calls from content (copied by
// Instantiate, targets remapped into the copy) plus listeners added in code (not copied).
// Content: an array of calls.
class PersistentCalls {
  public:
    std::vector<PersistentCall> calls;
    int AddListener(std::function<void()> fn);  // returns an id for RemoveListener
    void RemoveListener(int id);
    void RemoveAllListeners();  // code listeners only, as content calls belong to the content
    // Content calls first, then code listeners, in the order added. A call whose target is gone
    // or lost the component is skipped with an error.
    void Invoke();
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

  private:
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextId_ = 1;
};
template <>
struct FieldCodec<PersistentCalls> {
    static void read(const FieldSource& s, PersistentCalls& v) {
        FieldCodec<std::vector<PersistentCall>>::read(s, v.calls);
    }
    static void copy(PersistentCalls& d, const PersistentCalls& s, const RefRemap& r) {
        FieldCodec<std::vector<PersistentCall>>::copy(d.calls, s.calls, r);
    }
};

// ---- loading resources ------------------------------------------------------------------------------------
namespace resources {
// The template at a resource path ("Prefabs/Stickman"), loaded once and cached; null when the file
// is missing or malformed (the error is logged with the file and the JSON location).
const GameObject* Load(std::string_view path);
// Same, with the error message instead of a log line.
const GameObject* Load(std::string_view path, std::string* error);
// Forgets the template Load cached at `path`, for content copied once and then not needed (a level:
// each play copies it anew, and twenty cached levels each hold their own copy of their scenery).
// The next Load builds it again, from the parsed file a level keeps (other templates read the file
// again). Copies made from it are untouched; pointers to the template itself must not be kept. A
// template still being loaded is kept.
void Release(std::string_view path);
template <class T>
std::shared_ptr<T> LoadAsset(std::string_view path);
std::shared_ptr<void> loadAssetErased(const std::type_info& type, std::string_view path, std::string* error);
// The folder content files are read from (default: $BRAVADA_CONTENT, else beside the executable).
const std::string& contentRoot();
}  // namespace resources

template <class T>
std::shared_ptr<T> resources::LoadAsset(std::string_view path) {
    return std::static_pointer_cast<T>(loadAssetErased(typeid(T), path, nullptr));
}

}  // namespace platform
