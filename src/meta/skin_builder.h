#pragma once
// Character appearance: the rig that wears a skin as a recipe of parts (SkinBuilder), whole
// alternative looks switched on and off (SkinValues, ShowScript), and two looks that follow the
// level number (SkinScript, HatScript).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation.h"
#include "platform/canvas.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/scene_graph.h"

// A figure the skins dress (a crowd member, found above the rig): the object its worn look hangs
// on, the animator that moves it, and its own object.
class SkinWearer {
  public:
    virtual platform::Ref<platform::GameObject>& skinObject() = 0;
    virtual platform::Ref<platform::Animator>& skinAnimator() = 0;
    virtual platform::GameObject* wearerObject() const = 0;

  protected:
    virtual ~SkinWearer() = default;
};

// The two skins that idle rocking and walk the other way ("Idle 0", "Walk1", "rock").
bool UsesAltAnimations(std::string_view skinName);
// The skin the crowd wears now: the adventure level's reward skin, else the chosen one; null if none.
const std::string* WornSkin();

class SkinBuilder : public platform::Behaviour {
  public:
    enum class SkinType { A = 0, B = 1, C = 2 };
    enum class ShoesType { Sneaker = 0, High = 1, Walker = 2 };

    // An extra a skin wears: a copy of `prefab` made under `at` while the skin is worn.
    class Extra {
      public:
        platform::Ref<platform::GameObject> prefab;
        platform::Ref<platform::Transform> at;
        static std::vector<platform::FieldInfo<Extra>> bravadaFields();
    };
    class Skins {
      public:
        std::string name;
        SkinType st = SkinType::A;
        std::shared_ptr<platform::Material> mat;
        std::vector<Extra> objs;  // shown only while this skin is worn
        ShoesType shoesType = ShoesType::Sneaker;
        std::vector<std::shared_ptr<platform::Material>> shoesMat;
        platform::Ref<platform::Renderer> eyeMesh;
        std::vector<std::shared_ptr<platform::Material>> matEye;
        static std::vector<platform::FieldInfo<Skins>> bravadaFields();
    };
    class SkinMesh {
      public:
        platform::Ref<platform::GameObject> objType;
        std::vector<platform::Ref<platform::SkinnedMeshRenderer>> skinMesh;
        static std::vector<platform::FieldInfo<SkinMesh>> bravadaFields();
    };
    class Shoes {
      public:
        platform::Ref<platform::GameObject> objTypeR, objTypeL;
        std::vector<platform::Ref<platform::Renderer>> skinMeshR, skinMeshL;
        static std::vector<platform::FieldInfo<Shoes>> bravadaFields();
    };

    // Registered rigs in registration order; a destroyed rig stays until the next RefreshAll.
    static inline std::vector<platform::Ref<SkinBuilder>> allSkins;
    // The body's lift by the shoe's sole, for a crowd member's figure.
    static constexpr float kSoleLow = 0.1375f, kSoleHigh = 0.2f;

    bool useOwn = false;
    int id = 0;
    bool include = true;
    std::vector<Skins> skins;
    std::vector<SkinMesh> skinMeshes;
    std::vector<Shoes> shoesMeshes;
    // The recipe whose extras the rig wears now (-1: none) and those copies; fields, so a copy of a
    // dressed rig knows the extras it was copied with.
    int worn = -1;
    std::vector<platform::Ref<platform::GameObject>> wornObjs;

    void Awake() override;
    void Start() override;

    // Dresses every registered rig in `n`, or in the chosen skin when none is given.
    static void RefreshAll(const std::optional<std::string>& n);
    void RefreshSkin(const std::string& s);
    void RefreshSkin(int i);
    void SetMesh(int i);
    void SetShoes(int i);
    void ActivObjects(int i, bool on);

  private:
    // Wears the extras of recipe i (-1: none), making them only when they are not on already.
    void wear(int i);
    void dress(int i);
    platform::Animator* animator() const;
};

// One alternative look of a display: its object is shown while its skin is chosen.
class SkinValue : public platform::Behaviour {
  public:
    std::string skinCategory = "Skin";
    std::string skinName;
    void OnEnable() override;
    void SetSkin() {}
};

// A display with one whole look per skin.
class SkinValues : public platform::Behaviour {
  public:
    std::vector<platform::Ref<SkinValue>> skinValues;
    static inline std::vector<platform::Ref<SkinValues>> values;

    void Awake() override;
    void OnDestroy() override;
    void ChangeSkin();
    void ChangeSkin_(const std::string& skinName);
    // Every display takes the chosen skins (nothing during an adventure level).
    static void ChangeSkin_();
};

// A 3D preview: shows the look of one skin, walking.
class ShowScript : public platform::Behaviour {
  public:
    std::vector<platform::Ref<SkinValue>> skinValues;
    // Also dress the scene's rigs (the crowd's leader on the menu) in the shown skin; leaving the
    // shop dresses them back in the chosen one.
    bool dressRigs = false;
    // Optional: a label that names the shown skin, so a player knows what a portrait is.
    platform::Ref<platform::Text> txtName;
    void Refresh(const std::string& skinName);
};

// A material that follows the level number.
class SkinScript : public platform::Behaviour {
  public:
    std::vector<std::shared_ptr<platform::Material>> mats;
    platform::Ref<platform::SkinnedMeshRenderer> mr;
    void Start() override;
};

// Of its children, only the one the level number picks is shown.
class HatScript : public platform::Behaviour {
  public:
    void Start() override;
};
