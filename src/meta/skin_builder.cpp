/*
 * Dresses figures in the skin set by the adventure level or the player's selection, along two
 * routes. A rig is built from a recipe: body mesh and material, shoes, eyes, idle animation, then
 * extras instantiated for it. A display instead holds one ready-made object per skin and switches
 * it on. Rigs and displays add themselves to static lists in Awake, and the static refresh calls
 * walk those lists, so an object is reached only once it is registered. The preview switches its
 * own looks and can pass the shown skin on to the rigs. Two small scripts at the end choose by
 * level number alone.
 */
#include "meta/skin_builder.h"

#include <algorithm>

#include "meta/map_script.h"
#include "meta/skin_catalogue.h"
#include "state/values.h"

using platform::Animator;
using platform::field;
using platform::GameObject;

// The names stand in enumerator order. The values 0 to 2 also serve as indexes into skinMeshes and
// shoesMeshes, so those lists must keep the same order.
BRAVADA_ENUM(SkinBuilder::SkinType, "A", "B", "C");
BRAVADA_ENUM(SkinBuilder::ShoesType, "Sneaker", "High", "Walker");

std::vector<platform::FieldInfo<SkinBuilder::Extra>> SkinBuilder::Extra::bravadaFields() {
    return {field("prefab", &Extra::prefab), field("at", &Extra::at)};
}
std::vector<platform::FieldInfo<SkinBuilder::Skins>> SkinBuilder::Skins::bravadaFields() {
    return {field("name", &Skins::name),
            field("st", &Skins::st),
            field("mat", &Skins::mat),
            field("objs", &Skins::objs),
            field("shoesType", &Skins::shoesType),
            field("shoesMat", &Skins::shoesMat),
            field("eyeMesh", &Skins::eyeMesh),
            field("matEye", &Skins::matEye)};
}
std::vector<platform::FieldInfo<SkinBuilder::SkinMesh>> SkinBuilder::SkinMesh::bravadaFields() {
    return {field("objType", &SkinMesh::objType), field("skinMesh", &SkinMesh::skinMesh)};
}
std::vector<platform::FieldInfo<SkinBuilder::Shoes>> SkinBuilder::Shoes::bravadaFields() {
    return {field("objTypeR", &Shoes::objTypeR), field("objTypeL", &Shoes::objTypeL),
            field("skinMeshR", &Shoes::skinMeshR), field("skinMeshL", &Shoes::skinMeshL)};
}

// worn and wornObjs have to travel with a copied rig: starting from -1 and an empty list, the copy
// would keep the extras it was cloned with and add a second set.
BRAVADA_COMPONENT(SkinBuilder, field("useOwn", &SkinBuilder::useOwn), field("id", &SkinBuilder::id),
                  field("include", &SkinBuilder::include), field("skins", &SkinBuilder::skins),
                  field("skinMeshes", &SkinBuilder::skinMeshes),
                  field("shoesMeshes", &SkinBuilder::shoesMeshes), field("worn", &SkinBuilder::worn),
                  field("wornObjs", &SkinBuilder::wornObjs));
BRAVADA_COMPONENT(SkinValue, field("skinCategory", &SkinValue::skinCategory),
                  field("skinName", &SkinValue::skinName));
BRAVADA_COMPONENT(SkinValues, field("skinValues", &SkinValues::skinValues));
BRAVADA_COMPONENT(ShowScript, field("skinValues", &ShowScript::skinValues),
                  field("dressRigs", &ShowScript::dressRigs), field("txtName", &ShowScript::txtName));
BRAVADA_COMPONENT(SkinScript, field("mats", &SkinScript::mats), field("mr", &SkinScript::mr));
BRAVADA_COMPONENT(HatScript);

namespace {
const int kIdle = Animator::StringToHash("Idle");
const int kIdle0 = Animator::StringToHash("Idle 0");
const int kWalk0 = Animator::StringToHash("Walk0");
const int kWalk1 = Animator::StringToHash("Walk1");
const int kRock = Animator::StringToHash("rock");

// Replaces only the first material, so a renderer with several slots keeps the rest; a missing
// material leaves the renderer as it is.
void setSlot0(platform::Renderer* r, const std::shared_ptr<platform::Material>& m) {
    if (!r || !m) return;
    if (r->sharedMaterials.empty())
        r->sharedMaterials.push_back(m);
    else
        r->sharedMaterials[0] = m;
}
void setList(platform::Renderer* r, const std::vector<std::shared_ptr<platform::Material>>& list) {
    // An empty list in the recipe leaves the renderer's own materials alone.
    if (r && !list.empty()) r->sharedMaterials = list;
}
SkinWearer* memberAbove(const platform::Component* c) {
    return c->GetComponentInParent<SkinWearer>();
}
}  // namespace

bool UsesAltAnimations(std::string_view skinName) {
    return skinName == "Sailor" || skinName == "Elsa";
}

// The result borrows the string instead of copying it, so use it before the selection or the level
// changes. A category with no entry and an entry holding null both give null.
const std::string* WornSkin() {
    if (const std::string* adventure = MapScript::AdventureSkin()) return adventure;
    const StandardAssets::NullableString* s = ShopValues::select.find(SkinCatalogue::kSkin);
    return s && *s ? &**s : nullptr;
}

// ---- the rig ----------------------------------------------------------------------------------------------
void SkinBuilder::Awake() {
    // A rig with include off is never reached by RefreshAll and changes only when it is called
    // directly.
    if (include) allSkins.emplace_back(this);
}

void SkinBuilder::Start() {
    if (useOwn) RefreshSkin(id);
}

// Compacts the list while walking it: live rigs move down over dead ones, so [A, dead, C] becomes
// [A, C] with kept = 2. Rigs with useOwn stay listed but keep their own look. With no name given
// and an empty selection, nothing is dressed.
void SkinBuilder::RefreshAll(const std::optional<std::string>& n) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < allSkins.size(); ++i) {
        SkinBuilder* b = allSkins[i].get();
        if (!b) continue;  // destroyed: dropped from the list
        allSkins[kept++] = allSkins[i];
        if (b->useOwn) continue;
        if (n) {
            b->RefreshSkin(*n);
        } else if (!ShopValues::select.empty()) {
            // A null choice becomes the empty name; unless a recipe has that name, the rigs lose
            // their extras and keep their mesh and shoes.
            const StandardAssets::NullableString sel = ShopValues::select.get(SkinCatalogue::kSkin);
            b->RefreshSkin(sel ? *sel : std::string());
        }
    }
    allSkins.resize(kept);
}

platform::Animator* SkinBuilder::animator() const {
    // A crowd member's figure animator is its own field; its pop animator is not the body's.
    if (SkinWearer* m = memberAbove(this))
        if (Animator* a = m->skinAnimator().get()) return a;
    return gameObject()->GetComponentInChildren<Animator>(true);
}

// Needs a valid index, since neither it nor SetMesh and SetShoes check the range. Extras are left
// to wear, which the callers run afterwards.
void SkinBuilder::dress(int i) {
    const Skins& k = skins[static_cast<std::size_t>(i)];
    SetMesh(i);
    SetShoes(i);
    setList(k.eyeMesh.get(), k.matEye);
    if (Animator* a = animator()) {
        // A rig whose controller has no alternative set (the giant) idles the ordinary way.
        const bool alt = UsesAltAnimations(k.name) && a->HasState(0, kIdle0);
        // The state is checked first, so a controller with neither idle is left playing what it
        // was. The rock flag is written for ordinary skins too, which clears it after an
        // alternative one.
        if (a->HasState(0, alt ? kIdle0 : kIdle)) a->Play(alt ? kIdle0 : kIdle, 0, 0.f);
        if (a->HasParameter(kRock)) a->SetBool(kRock, alt);
    }
}

// An unknown name changes no mesh, shoes or animation but still takes the extras off, because
// match stays -1. If recipes share a name, each is dressed in turn and the last one supplies the
// extras.
void SkinBuilder::RefreshSkin(const std::string& s) {
    int match = -1;
    for (std::size_t a = 0; a < skins.size(); ++a)
        if (skins[a].name == s) {
            dress(static_cast<int>(a));
            match = static_cast<int>(a);
        }
    wear(match);
}

// Unlike an unknown name, an index out of range changes nothing, extras included.
void SkinBuilder::RefreshSkin(int i) {
    if (i < 0 || i >= static_cast<int>(skins.size())) return;
    dress(i);
    wear(i);
}

// Shows the body whose position equals the skin type and hides the others: type B (1) turns entry
// 1 on and entries 0 and 2 off. Only the shown body gets the material.
void SkinBuilder::SetMesh(int i) {
    const Skins& k = skins[static_cast<std::size_t>(i)];
    for (std::size_t j = 0; j < skinMeshes.size(); ++j) {
        const bool on = static_cast<int>(j) == static_cast<int>(k.st);
        if (GameObject* g = skinMeshes[j].objType.get()) g->SetActive(on);
        if (on)
            for (auto& r : skinMeshes[j].skinMesh) setSlot0(r.get(), k.mat);
    }
}

void SkinBuilder::SetShoes(int i) {
    const Skins& k = skins[static_cast<std::size_t>(i)];
    for (std::size_t j = 0; j < shoesMeshes.size(); ++j) {
        const bool on = static_cast<int>(j) == static_cast<int>(k.shoesType);
        Shoes& sh = shoesMeshes[j];
        if (GameObject* g = sh.objTypeL.get()) g->SetActive(on);
        if (GameObject* g = sh.objTypeR.get()) g->SetActive(on);
        if (!on) continue;
        // Sets the whole local position, so x and z return to 0. High shoes lift the figure to
        // 0.2, the other two types to 0.1375; a rig with no wearer above it is not moved.
        if (SkinWearer* m = memberAbove(this))
            if (GameObject* fig = m->skinObject().get())
                fig->transform()->setLocalPosition(
                    {0.f, k.shoesType == ShoesType::High ? kSoleHigh : kSoleLow, 0.f});
        for (auto& r : sh.skinMeshL) setList(r.get(), k.shoesMat);
        for (auto& r : sh.skinMeshR) setList(r.get(), k.shoesMat);
    }
}

// Switching off a recipe that is not worn does nothing, so a late "off" for skin 2 cannot strip
// skin 5.
void SkinBuilder::ActivObjects(int i, bool on) {
    if (on)
        wear(i);
    else if (worn == i)
        wear(-1);
}

// Asking for the worn recipe again only re-enables its copies, provided all of them still exist;
// if one was destroyed, the whole set is rebuilt. Any index out of range counts as -1, which takes
// everything off.
void SkinBuilder::wear(int i) {
    if (i < 0 || i >= static_cast<int>(skins.size())) i = -1;
    bool whole = i == worn;
    for (auto& o : wornObjs) whole = whole && o;
    if (whole) {
        for (auto& o : wornObjs) o->SetActive(true);
        return;
    }
    // Taken off at once (the release waits for the frame's end) and made afresh: a figure carries
    // only what it wears.
    for (auto& o : wornObjs)
        if (GameObject* g = o.get()) {
            g->SetActive(false);
            platform::Destroy(g);
        }
    wornObjs.clear();
    worn = i;
    if (i < 0) return;
    for (const Extra& e : skins[static_cast<std::size_t>(i)].objs) {
        const GameObject* prefab = e.prefab.get();
        // Without an attachment point the copy hangs on the rig itself. An entry with no prefab is
        // skipped and never listed in wornObjs, so it does not make the set look incomplete on the
        // next call.
        platform::Transform* at = e.at ? e.at.get() : transform();
        if (!prefab) continue;
        if (GameObject* g = platform::Instantiate(prefab, at)) {
            g->SetActive(true);
            wornObjs.emplace_back(g);
        }
    }
}

// ---- whole looks ------------------------------------------------------------------------------------------
void SkinValue::OnEnable() {
    // A look that sits on the wearer's own object must not register itself as the figure. The
    // wearer's animator is replaced only when this look has one.
    if (SkinWearer* m = memberAbove(this); m && m->wearerObject() != gameObject()) {
        m->skinObject() = gameObject();
        if (Animator* a = gameObject()->GetComponentInChildren<Animator>()) m->skinAnimator() = a;
    }
}

void SkinValues::Awake() {
    values.emplace_back(this);
    if (const std::string* adventure = MapScript::AdventureSkin()) {
        // Copied up front, so both calls below work with the same name whatever happens to the
        // source.
        const std::string skin = *adventure;
        ChangeSkin_(skin);
        SkinBuilder::RefreshAll(skin);
    } else {
        ChangeSkin();
    }
}

void SkinValues::OnDestroy() {
    // Removes this display and, in the same pass, references that have already gone dead.
    std::erase_if(values, [this](const platform::Ref<SkinValues>& r) { return !r || r.get() == this; });
}

// Stops at the first look matching its category's choice and turns no other look off. Under a
// wearer it only records the object as the figure, without activating it.
void SkinValues::ChangeSkin() {
    if (ShopValues::select.empty()) return;
    for (auto& r : skinValues) {
        SkinValue* v = r.get();
        if (!v) continue;
        const StandardAssets::NullableString sel = ShopValues::select.get(v->skinCategory);
        if (!sel || *sel != v->skinName) continue;
        if (auto* m = gameObject()->GetComponent<SkinWearer>())
            m->skinObject() = v->gameObject();
        else
            v->gameObject()->SetActive(true);
        return;
    }
}

void SkinValues::ChangeSkin_(const std::string& skinName) {
    if (ShopValues::select.empty()) return;
    for (auto& r : skinValues)
        if (SkinValue* v = r.get(); v && v->skinName == skinName) {
            v->gameObject()->SetActive(true);
            return;
        }
}

// Unlike the two variants above, this one also hides looks that are not chosen, so it can switch
// from one skin to another. A category with no choice hides all its looks.
void SkinValues::ChangeSkin_() {
    if (MapScript::levelActiv) return;
    for (auto& d : values) {
        SkinValues* display = d.get();
        if (!display) continue;
        for (auto& r : display->skinValues) {
            SkinValue* v = r.get();
            if (!v) continue;
            const StandardAssets::NullableString sel = ShopValues::select.get(v->skinCategory);
            if (sel && *sel == v->skinName) {
                if (SkinWearer* m = memberAbove(v))
                    m->skinObject() = v->gameObject();
                else
                    v->gameObject()->SetActive(true);
            } else if (v->gameObject()->activeSelf()) {
                v->gameObject()->SetActive(false);
            }
        }
    }
}

// The looks are matched by name alone, ignoring category, so a skin that was never selected can be
// previewed.
void ShowScript::Refresh(const std::string& skinName) {
    if (dressRigs) SkinBuilder::RefreshAll(skinName);
    if (platform::Text* t = txtName.get()) t->text = SkinCatalogue::DisplayName(skinName);
    for (auto& r : skinValues) {
        SkinValue* v = r.get();
        if (!v) continue;
        const bool on = v->skinName == skinName;
        v->gameObject()->SetActive(on);
        if (!on) continue;
        if (Animator* a = v->gameObject()->GetComponentInChildren<Animator>()) {
            const bool alt = UsesAltAnimations(skinName);
            // No state check here, unlike dress: a preview's controller must have Walk0, and Walk1
            // if it shows an alternative skin.
            a->Play(alt ? kWalk1 : kWalk0, 0, 0.f);
            if (a->HasParameter(kRock)) a->SetBool(kRock, alt);
        }
    }
}

// ---- looks that follow the level --------------------------------------------------------------------------
void SkinScript::Start() {
    if (!mr) mr = GetComponent<platform::SkinnedMeshRenderer>();
    platform::SkinnedMeshRenderer* r = mr.get();
    if (!r || mats.empty()) return;
    const int n = static_cast<int>(mats.size());
    // The second modulo keeps the index in range for negative levels: with 4 materials, level 6
    // gives 2, and level -1 gives -1 + 4 = 3.
    const int i = ((StandardAssets::Values::currentLevel % n) + n) % n;
    setSlot0(r, mats[static_cast<std::size_t>(i)]);
}

void HatScript::Start() {
    platform::Transform* t = transform();
    const int n = t->childCount();
    // Leaves before the modulo below, which would divide by zero with no children.
    if (n == 0) return;
    const int pick = ((StandardAssets::Values::currentLevel % n) + n) % n;
    for (int i = 0; i < n; ++i) t->GetChild(i)->gameObject()->SetActive(i == pick);
}
