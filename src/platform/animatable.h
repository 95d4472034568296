#pragma once
// Float fields of components that animation curves may drive, by component type and name.
//
// animatable.h: what a script may ask
//   BRAVADA_ANIMATABLE(Type, "name", getter, setter)  registers a float a controller's curve may drive
//                                                     ("Type.name"); getter/setter are plain functions
//                                                     or captureless lambdas; once, next to Type
//   BRAVADA_ANIMATABLE_FIELD(Type, "name", &Type::m)  same for a plain float member
//   animatable::find(typeName, name)                  the registration, or null; for loaders
//
//   BRAVADA_ANIMATABLE(Glow, "strength", [](const Glow& g) { return g.strength(); },
//                      [](Glow& g, float v) { g.setStrength(v); });
//
// Curves resolve a registration when their controller loads and the component when the animator
// binds; each frame they call the setter through a plain function pointer (no allocation).
#include <string_view>
#include <typeinfo>

#include "platform/scene_graph.h"

namespace platform {

struct AnimatableFloat {
    const std::type_info* type = nullptr;  // the component's exact class
    const char* name = "";
    float (*get)(const Component&) = nullptr;
    void (*set)(Component&, float) = nullptr;
};

namespace animatable {
// By the component's registered content name ("CanvasGroup") and the property's name ("alpha").
const AnimatableFloat* find(std::string_view typeName, std::string_view name);
int add(AnimatableFloat property);

}  // namespace animatable

#define BRAVADA_ANIMATABLE(Type, Name, Getter, Setter)                                        \
    static const int BRAVADA_ANIM_CAT(bravada_animatable_, __COUNTER__) =                     \
        ::platform::animatable::add({&typeid(Type), Name,                                     \
                                     [](const ::platform::Component& bravadaC) -> float {     \
                                         return (Getter)(static_cast<const Type&>(bravadaC)); \
                                     },                                                       \
                                     [](::platform::Component& bravadaC, float bravadaV) {    \
                                         (Setter)(static_cast<Type&>(bravadaC), bravadaV);    \
                                     }})
#define BRAVADA_ANIMATABLE_FIELD(Type, Name, Member)                                          \
    static const int BRAVADA_ANIM_CAT(bravada_animatable_, __COUNTER__) =                     \
        ::platform::animatable::add({&typeid(Type), Name,                                     \
                                     [](const ::platform::Component& bravadaC) -> float {     \
                                         return static_cast<const Type&>(bravadaC).*(Member); \
                                     },                                                       \
                                     [](::platform::Component& bravadaC, float bravadaV) {    \
                                         static_cast<Type&>(bravadaC).*(Member) = bravadaV;   \
                                     }})
#define BRAVADA_ANIM_CAT2(a, b) a##b
#define BRAVADA_ANIM_CAT(a, b) BRAVADA_ANIM_CAT2(a, b)

}  // namespace platform
