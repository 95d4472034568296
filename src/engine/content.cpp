/*
 * Turns JSON resources into template object trees and typed assets, and caches both by resource
 * path. Load reads and parses a file, buildTemplate creates its objects, applies their fields and
 * then resolves the references between them; a template named inside a file goes through Load
 * again, with a stack of paths that catches cycles. Errors travel as ContentError carrying the
 * file and the place in it, and become a message at the loading functions. Releasing a level
 * destroys its objects but keeps the parsed document for the next load.
 */
#include "engine/content.h"

#include <filesystem>
#include <map>
#include <optional>

#include "engine/json_text.h"
#include "engine/setup.h"
#include "engine/world.h"
#include "platform/log.h"
#include "platform/storage.h"

namespace platform {
namespace content {
namespace {

using nlohmann::json;

std::string& root() {
    // Looked up on first use. The reference returned lets setContentRoot replace it.
    static std::string r = findContentRoot().found;
    return r;
}

// A reference waiting for its target. It may name an object further down the file, so it is
// resolved only when the whole tree exists; the location is stored now because the source that
// knows it is gone by then.
struct Deferred {
    std::string path;
    std::function<bool(GameObject*)> assign;
    std::string location;
};

// State of one file's build. A nested template is built by its own Load with its own context, so
// its paths and references never mix with those of the file placing it. The store is the caller's
// and owns the objects; root only points into it.
struct BuildContext {
    std::string file;
    GameObject* root = nullptr;
    std::vector<Deferred> deferred;
    std::vector<std::unique_ptr<GameObject>>* store = nullptr;
};

// Presents one JSON value to the field codecs. It holds references to the value and the context,
// so neither may go away while it is in use. Each step down extends the pointer, which is how a
// failure deep in a field can name its exact place.
class JsonSource final : public FieldSource {
  public:
    JsonSource(const json& j, std::string pointer, BuildContext& ctx)
        : j_(j), ptr_(std::move(pointer)), ctx_(ctx) {}
    Kind kind() const override {
        switch (j_.type()) {
            case json::value_t::null:
                return Kind::Null;
            case json::value_t::boolean:
                return Kind::Bool;
            case json::value_t::number_integer:
            case json::value_t::number_unsigned:
            case json::value_t::number_float:
                return Kind::Number;
            case json::value_t::string:
                return Kind::String;
            case json::value_t::array:
                return Kind::Array;
            default:
                return Kind::Object;
        }
    }
    // A value of the wrong type makes get throw the JSON library's own exception; the loading
    // functions catch it beside ContentError.
    bool asBool() const override { return j_.get<bool>(); }
    double asNumber() const override { return j_.get<double>(); }
    std::string asString() const override { return j_.get<std::string>(); }
    std::size_t size() const override { return j_.is_array() || j_.is_object() ? j_.size() : 0; }
    std::unique_ptr<FieldSource> at(std::size_t i) const override {
        return std::make_unique<JsonSource>(j_.at(i), ptr_ + "/" + std::to_string(i), ctx_);
    }
    std::unique_ptr<FieldSource> member(std::string_view key) const override {
        if (!j_.is_object()) return nullptr;
        auto it = j_.find(std::string(key));
        if (it == j_.end()) return nullptr;
        return std::make_unique<JsonSource>(*it, ptr_ + "/" + std::string(key), ctx_);
    }
    std::vector<std::string> keys() const override {
        std::vector<std::string> k;
        if (j_.is_object())
            for (auto it = j_.begin(); it != j_.end(); ++it) k.push_back(it.key());
        return k;
    }
    [[noreturn]] void fail(const std::string& message) const override {
        throw ContentError(where(ctx_.file, ptr_) + ": " + message);
    }
    void deferReference(std::string path, std::function<bool(GameObject*)> assign) const override {
        // Only recorded here; resolveDeferred calls assign once the tree is complete.
        ctx_.deferred.push_back({std::move(path), std::move(assign), where(ctx_.file, ptr_)});
    }
    std::shared_ptr<void> loadAsset(const std::type_info& type, const std::string& path) const override {
        // Passing an error string makes the loader hand its message back instead of logging it, so
        // it can be reported with the place that names the asset.
        std::string error;
        auto a = resources::loadAssetErased(type, path, &error);
        if (!a) fail(error);
        return a;
    }

  private:
    const json& j_;
    std::string ptr_;
    BuildContext& ctx_;
};

std::map<std::type_index, AssetLoader>& loaders() {
    // Created on first call, so loaders can register during static initialisation in whatever
    // order that happens.
    static std::map<std::type_index, AssetLoader> l;
    return l;
}

// One cached load, successful or not. The store owns the tree and root points into it; a failed
// load has a null root and its message in error.
struct CachedTemplate {
    std::vector<std::unique_ptr<GameObject>> store;
    GameObject* root = nullptr;
    std::string error;
    std::string file;                   // with doc: the file it was read from, for messages
    std::optional<nlohmann::json> doc;  // a level's parsed file, kept for when it is released
};
std::map<std::string, std::unique_ptr<CachedTemplate>, std::less<>>& templateCache() {
    // Never deleted, so no template is destroyed during static destruction at exit.
    static auto* c = new std::map<std::string, std::unique_ptr<CachedTemplate>, std::less<>>();
    return *c;
}
std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>>& assetCache() {
    static auto* c = new std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>>();
    return *c;
}
// The parsed files of released templates: a level played again builds from its document instead
// of reading and parsing the file once more. A document is a small part of what its objects were.
struct ReleasedDocument {
    std::string file;
    nlohmann::json doc;
};
std::map<std::string, ReleasedDocument, std::less<>>& releasedDocuments() {
    static auto* d = new std::map<std::string, ReleasedDocument, std::less<>>();
    return *d;
}
std::vector<TreeCheck>& treeChecks() {
    static std::vector<TreeCheck> c;
    return c;
}
// Paths whose build is under way, innermost last. Load uses it to detect a template that includes
// itself, and Release to leave such a path alone.
std::vector<std::string>& loadingStack() {
    static std::vector<std::string> s;
    return s;
}

void readVec3(const json& j, const char* key, const std::string& ptr, BuildContext& ctx, Vector3& out) {
    auto it = j.find(key);
    // A missing key leaves out as the caller set it.
    if (it == j.end()) return;
    JsonSource src(*it, ptr + "/" + key, ctx);
    FieldCodec<Vector3>::read(src, out);
}

void applyComponentFields(Component& c, const json& j, const std::string& ptr, BuildContext& ctx) {
    const TypeInfo* info = c.typeInfo();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        // How the entry applies, not fields; "component" names the type when a field is called "type".
        if (key == (j.contains("component") ? "component" : "type") || key == "add" || key == "index")
            continue;
        const std::string p = ptr + "/" + key;
        // Handled apart from the type's own fields, as the flag is set through World.
        if (key == "enabled") {
            if (!it->is_boolean()) throw ContentError(where(ctx.file, p) + ": expected true or false");
            World::setTemplateEnabled(&c, it->get<bool>());
            continue;
        }
        // An unknown name fails the load, so a misspelt field is reported rather than ignored.
        const FieldInfo<Component>* f = info->findField(key);
        if (!f)
            throw ContentError(where(ctx.file, p) + ": \"" + info->name + "\" has no field \"" + key + "\"");
        JsonSource src(*it, p, ctx);
        f->read(c, src);
    }
}

Component* addComponentTo(GameObject* g, const TypeInfo* info);

// How an object description applies to its object. A template instance and the template children it names are
// overridden in place rather than built fresh:
//  - components: an entry of a type matches the object's components of that type in order (the second
//  "Shadow"
//    entry sets the second Shadow), or the one an explicit "index" (from 0) picks; "add": true appends a new
//    component instead. An entry that matches no component of the template fails the load.
//  - children: an entry whose "name" is the name of one of the template's children merges into that child,
//  with
//    the same rules one level down; a "name" holding a path ("Panel/Label") merges into that descendant and
//    fails the load when there is none. Any other entry is a new child appended after the template's own.
enum class Build { fresh, instance, merge };

GameObject* buildObject(const json& j, const std::string& ptr, Transform* parent, BuildContext& ctx);

// Finds the template component an entry overrides: the explicit index if there is one, otherwise
// the entry's turn among those of its type.
Component* componentToOverride(GameObject* g, const TypeInfo* info, const json& cj, const std::string& cp,
                               std::size_t nthOfType, BuildContext& ctx) {
    std::size_t index = nthOfType;
    if (auto it = cj.find("index"); it != cj.end()) {
        if (!it->is_number_unsigned())
            throw ContentError(where(ctx.file, cp + "/index") + ": expected a whole number from 0");
        index = it->get<std::size_t>();
    }
    // Counts components of this type only. When nothing matches, the loop has run to the end and
    // seen is their total for the message: with two Shadows, index 2 is reported as number 2 of an
    // object that has 2.
    std::size_t seen = 0;
    for (auto& existing : g->components())
        if (existing->typeInfo() == info && seen++ == index) return existing.get();
    const std::string which = seen == 0 ? "no \"" + info->name + "\""
                                        : "no \"" + info->name + "\" number " + std::to_string(index) +
                                              " (it has " + std::to_string(seen) + ", counted from 0)";
    throw ContentError(where(ctx.file, cp) + ": the template's \"" + g->name() + "\" has " + which +
                       " to override; \"add\": true appends a new one");
}

void applyComponents(GameObject* g, const json& list, const std::string& p, BuildContext& ctx,
                     bool overriding) {
    // How many overriding entries of each type came before. An entry with an explicit index takes
    // a turn too, so a plain entry after it stands for the next position, while appended ones do
    // not count.
    std::map<const TypeInfo*, std::size_t> entriesOfType;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& cj = list[i];
        const std::string cp = p + "/" + std::to_string(i);
        // "component" names the type when the component has a field called "type" itself (a gate's
        // operation).
        const char* typeKey = cj.is_object() && cj.contains("component") ? "component" : "type";
        if (!cj.is_object() || !cj.contains(typeKey) || !cj[typeKey].is_string())
            throw ContentError(where(ctx.file, cp) + ": a component needs a \"type\" name");
        const std::string type = cj[typeKey].get<std::string>();
        const TypeInfo* info = registry::find(type);
        if (!info)
            throw ContentError(where(ctx.file, cp + "/" + typeKey) + ": unknown component type \"" + type +
                               "\"");
        // A fresh object has nothing to override, so its entries are always appended, even with
        // "add": false.
        bool add = !overriding;
        if (auto it = cj.find("add"); it != cj.end()) {
            if (!it->is_boolean())
                throw ContentError(where(ctx.file, cp + "/add") + ": expected true or false");
            add = add || it->get<bool>();
        }
        if (add && cj.contains("index"))
            throw ContentError(where(ctx.file, cp + "/index") +
                               ": only an override of a template's component "
                               "takes an index");
        Component* c =
            add ? addComponentTo(g, info) : componentToOverride(g, info, cj, cp, entriesOfType[info]++, ctx);
        applyComponentFields(*c, cj, cp, ctx);
    }
}

void applyObjectFields(GameObject* g, const json& j, const std::string& ptr, BuildContext& ctx, Build mode);

void applyChildren(GameObject* g, const json& list, const std::string& p, BuildContext& ctx,
                   bool overriding) {
    // Only the template's own children take overrides, not the ones this list appends.
    std::vector<Transform*> own;
    // Taken before the loop, while the object has nothing but the template's children.
    if (overriding)
        for (int k = 0; k < g->transform()->childCount(); ++k) own.push_back(g->transform()->GetChild(k));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& cj = list[i];
        const std::string cp = p + "/" + std::to_string(i);
        Transform* target = nullptr;
        // Decides between merging and creating. Entries that are not objects leave target null and
        // go on to buildObject, which rejects them with their place.
        if (overriding && cj.is_object()) {
            auto name = cj.find("name");
            if (name != cj.end() && name->is_string()) {
                const std::string n = name->get<std::string>();
                if (n.find('/') != std::string::npos) {
                    target = g->transform()->Find(n);
                    if (!target)
                        throw ContentError(where(ctx.file, cp + "/name") + ": the template's \"" + g->name() +
                                           "\" has no \"" + n + "\" to override");
                } else {
                    // The scan goes on after a match, because a second child of the same name
                    // makes the entry ambiguous and must fail the load.
                    for (Transform* t : own) {
                        if (t->gameObject()->name() != n) continue;
                        if (target)
                            throw ContentError(where(ctx.file, cp + "/name") + ": the template's \"" +
                                               g->name() + "\" has more than one \"" + n +
                                               "\"; rename one to override it");
                        target = t;
                    }
                }
            }
        }
        if (!target) {
            buildObject(cj, cp, g->transform(), ctx);
            continue;
        }
        // applyObjectFields skips the "template" key, so without this check the request would be
        // silently dropped.
        if (cj.contains("template"))
            throw ContentError(where(ctx.file, cp + "/template") + ": \"" + target->gameObject()->name() +
                               "\" is already in the template; an override cannot replace it with another");
        applyObjectFields(target->gameObject(), cj, cp, ctx, Build::merge);
    }
}

// Applies one description to an object that already exists, descending into components and
// children. The mode decides whether their entries create or override.
void applyObjectFields(GameObject* g, const json& j, const std::string& ptr, BuildContext& ctx, Build mode) {
    const bool overriding = mode != Build::fresh;
    // nlohmann::json keeps object keys sorted, so entries apply alphabetically whatever order the
    // file uses: children come before components, and both before name.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const std::string p = ptr + "/" + key;
        auto expect = [&](bool ok, const char* what) {
            if (!ok) throw ContentError(where(ctx.file, p) + ": expected " + what);
        };
        if (key == "name") {
            expect(it->is_string(), "a string");
            // A merged child's name is what found it, possibly a path; it does not rename.
            if (mode != Build::merge) g->setName(it->get<std::string>());
        } else if (key == "tag") {
            expect(it->is_string(), "a string");
            g->setTag(it->get<std::string>());
        } else if (key == "layer") {
            // Compared as a 64-bit value before narrowing, so 4294967296 is refused instead of
            // turning into layer 0.
            expect(it->is_number_integer() && it->get<std::int64_t>() >= 0 && it->get<std::int64_t>() <= 31,
                   "a layer from 0 to 31");
            g->setLayer(it->get<int>());
        } else if (key == "active") {
            expect(it->is_boolean(), "true or false");
            g->SetActive(it->get<bool>());
        } else if (key == "position" || key == "scale") {
            // Starts from the present value, which for an instance is the one copied from its
            // template.
            Vector3 v = key == "position" ? g->transform()->localPosition() : g->transform()->localScale();
            readVec3(j, key.c_str(), ptr, ctx, v);
            if (key == "position")
                g->transform()->setLocalPosition(v);
            else
                g->transform()->setLocalScale(v);
        } else if (key == "rotation") {
            JsonSource src(*it, p, ctx);
            Quaternion q;
            FieldCodec<Quaternion>::read(src, q);
            g->transform()->setLocalRotation(q);
        } else if (key == "components") {
            expect(it->is_array(), "an array of components");
            applyComponents(g, *it, p, ctx, overriding);
        } else if (key == "children") {
            expect(it->is_array(), "an array of objects");
            applyChildren(g, *it, p, ctx, overriding);
        } else if (key == "template" || key == "comment") {
            // handled by the caller / ignored
        } else {
            throw ContentError(where(ctx.file, p) + ": unknown object key \"" + key + "\"");
        }
    }
}

Component* addComponentTo(GameObject* g, const TypeInfo* info) {
    // Templates have no world; attach without lifecycle.
    return g->AddComponent(info->name);
}

// Creates one object and everything below it. The order matters: the object goes into the store,
// then under its parent, then becomes the root if it is the first, and only then are its fields
// applied, which builds its children by recursion.
GameObject* buildObject(const json& j, const std::string& ptr, Transform* parent, BuildContext& ctx) {
    if (!j.is_object()) throw ContentError(where(ctx.file, ptr) + ": expected an object description");
    GameObject* g = nullptr;
    Build mode = Build::fresh;
    if (auto t = j.find("template"); t != j.end()) {
        if (!t->is_string())
            throw ContentError(where(ctx.file, ptr + "/template") + ": expected a resource path");
        std::string error;
        // Loads through the cache, so a template placed many times is built once and cloned for
        // each place. The error string keeps the message for the exception, which adds where the
        // template was named.
        const GameObject* tpl = resources::Load(t->get<std::string>(), &error);
        if (!tpl) throw ContentError(where(ctx.file, ptr + "/template") + ": " + error);
        std::vector<GameObject*> created;
        // The copies go into this file's store, so they belong to it and not to the template.
        g = World::cloneTree(tpl, -2, *ctx.store, created);
        mode = Build::instance;
    } else {
        auto obj = std::make_unique<GameObject>("GameObject");
        g = obj.get();
        World::markTemplate(g);
        ctx.store->push_back(std::move(obj));
    }
    // Checked after each addition, with a clone counting all its objects. This stops templates
    // that place other templates from multiplying without limit.
    if (ctx.store->size() > kLargestTree)
        throw ContentError(where(ctx.file, ptr) + ": the file builds more than " +
                           std::to_string(kLargestTree) + " objects, the templates it places included");
    if (parent) g->transform()->SetParent(parent, false);
    // Set before the children are built, so the topmost object becomes the root that "." and paths
    // refer to.
    if (!ctx.root) ctx.root = g;
    applyObjectFields(g, j, ptr, ctx, mode);
    return g;
}

// Fills in the recorded references. A path starting with "@" names another resource, "." the root
// of this file, and anything else is searched for from that root. An empty path leaves the field
// as it was.
void resolveDeferred(BuildContext& ctx) {
    for (auto& d : ctx.deferred) {
        GameObject* target = nullptr;
        if (d.path.empty()) continue;
        if (d.path[0] == '@') {
            std::string error;
            // Runs while this file is still on the loading stack, so an "@" reference to the file
            // itself fails as including itself.
            const GameObject* t = resources::Load(d.path.substr(1), &error);
            if (!t) throw ContentError(d.location + ": " + error);
            // Points at the shared cached template, not at a copy; a change made through the
            // reference shows in everything that uses it.
            target = const_cast<GameObject*>(t);
        } else if (d.path == ".") {
            target = ctx.root;
        } else {
            Transform* t = ctx.root->transform()->Find(d.path);
            if (!t) throw ContentError(d.location + ": no object at \"" + d.path + "\" in this file");
            target = t->gameObject();
        }
        if (!d.assign(target))
            throw ContentError(d.location + ": \"" + d.path + "\" has no component of the referenced type");
    }
}

}  // namespace

void registerTreeCheck(TreeCheck check) {
    treeChecks().push_back(std::move(check));
}

void registerAssetLoader(const std::type_info& type, AssetLoader loader) {
    // A second loader for the same type replaces the first.
    loaders()[std::type_index(type)] = std::move(loader);
}

std::string where(const std::string& file, const std::string& pointer) {
    // Gives text such as "a.json at /objects/0/name"; an empty pointer, the whole document, shows
    // as "/".
    return file + " at " + (pointer.empty() ? std::string("/") : pointer);
}

json readJson(const std::string& resourcePath, std::string* fileOut) {
    // Refuses an empty path, a leading slash and "..", so a name in content cannot lead out of the
    // content folder.
    if (resourcePath.empty() || resourcePath.find("..") != std::string::npos || resourcePath[0] == '/')
        throw ContentError("\"" + resourcePath + "\" is not a resource path");
    const std::string file = root() + "/" + resourcePath + ".json";
    if (fileOut) *fileOut = file;
    if (!storage::exists(file)) throw ContentError(file + ": no such resource");
    return readFile(file);
}

std::string readText(const std::string& file) {
    std::string error;
    auto bytes = storage::readFile(file, &error, kLargestFile);
    if (!bytes) throw ContentError(error);
    return std::string(bytes->begin(), bytes->end());
}

json readFile(const std::string& file) {
    return parseText(readText(file), file);
}

json parseText(std::string_view text, const std::string& file) {
    json_text::Failure f;
    // Failures become a ContentError with the pointer, plus line and column when the parser knows
    // them.
    auto doc = json_text::parse(text, {.comments = true, .singlePrecision = true}, &f);
    if (!doc) {
        std::string message =
            where(file, f.pointer) + ": " + (f.syntax ? "malformed JSON: " : "") + f.message;
        if (f.positioned)
            message += " (line " + std::to_string(f.line) + ", column " + std::to_string(f.column) + ")";
        throw ContentError(message);
    }
    // Moved out of the optional, which spares a copy of the whole document.
    return std::move(*doc);
}

// Builds a file's tree into the caller's store and returns its root. On an exception the store
// keeps what was built so far, and the caller must clear it.
GameObject* buildTemplate(const json& doc, const std::string& file,
                          std::vector<std::unique_ptr<GameObject>>& store) {
    BuildContext ctx;
    ctx.file = file;
    ctx.store = &store;
    GameObject* root = nullptr;
    if (doc.is_object() && doc.contains("objects")) {
        // A scene: a holder object whose children are the scene's roots.
        auto holder = std::make_unique<GameObject>("Scene");
        root = holder.get();
        World::markTemplate(root);
        store.push_back(std::move(holder));
        // Set ahead of the pieces, so none of them becomes the root. References in a scene
        // therefore start at the holder, and a path begins with the name of one of the scene's
        // roots.
        ctx.root = root;
        const json& objs = doc["objects"];
        if (!objs.is_array()) throw ContentError(where(file, "/objects") + ": expected an array of objects");
        for (std::size_t i = 0; i < objs.size(); ++i)
            buildObject(objs[i], "/objects/" + std::to_string(i), root->transform(), ctx);
    } else {
        root = buildObject(doc, "", nullptr, ctx);
    }
    // All objects exist by now, so references may point forwards as well as back. The registered
    // checks come last and see them filled in.
    resolveDeferred(ctx);
    for (const TreeCheck& check : treeChecks()) check(*root, file);
    return root;
}

namespace {
// Counts everything below t but not t itself: two children, one with a child of its own, give (1 +
// 1) + (1 + 0) = 3.
std::size_t descendants(const Transform& t) {
    std::size_t n = 0;
    for (int i = 0; i < t.childCount(); ++i) n += 1 + descendants(*t.GetChild(i));
    return n;
}
}  // namespace

void checkLevel(const GameObject& level, const std::string& file) {
    // The level's root is left out, so a scene's holder does not use up the limit.
    const std::size_t held = descendants(*level.transform());
    if (held > kMostLevelObjects)
        throw ContentError(file + ": the level's pieces hold " + std::to_string(held) +
                           " objects; a level may hold at most " + std::to_string(kMostLevelObjects));
}

// Destroys every cached template, so pointers obtained from Load must not be used afterwards.
// Registered loaders and checks stay.
void clearCache() {
    templateCache().clear();
    assetCache().clear();
    releasedDocuments().clear();
}

}  // namespace content

// ---- resources --------------------------------------------------------------------------------------------
namespace resources {

void setContentRoot(const std::string& dir) {
    content::root() = dir;
    // The caches are keyed by resource path without the folder, so old entries would otherwise
    // answer for files in the new one.
    content::clearCache();
}
const std::string& contentRoot() {
    return content::root();
}

// For callers that do not handle errors themselves: a failure is logged and also passed to the
// current world, if there is one.
const GameObject* Load(std::string_view path) {
    std::string error;
    const GameObject* g = Load(path, &error);
    if (!g) {
        log::error("content: " + error);
        if (World* w = World::currentOrNull()) w->failContent(error);
    }
    return g;
}

// Returns the cached tree or builds it, and hands a failure back through error without logging it.
// The tree belongs to the cache.
const GameObject* Load(std::string_view path, std::string* error) {
    auto& cache = content::templateCache();
    // A failed load is remembered as well: asking again returns the same message without reading
    // the file.
    if (auto it = cache.find(path); it != cache.end()) {
        if (!it->second->root && error) *error = it->second->error;
        return it->second->root;
    }
    // An entry reaches the cache only after its build, so a path met again during its own build is
    // found here rather than above.
    auto& stack = content::loadingStack();
    for (auto& s : stack)
        if (s == path) {
            if (error) *error = "\"" + std::string(path) + "\" includes itself";
            return nullptr;
        }
    auto entry = std::make_unique<content::CachedTemplate>();
    stack.emplace_back(path);
    try {
        std::string file;
        nlohmann::json doc;
        auto& released = content::releasedDocuments();
        // The document is moved out and its entry erased; if the load succeeds, it goes into the
        // new cache entry.
        if (auto it = released.find(path); it != released.end()) {
            file = std::move(it->second.file);
            doc = std::move(it->second.doc);
            released.erase(it);
        } else {
            doc = content::readJson(std::string(path), &file);
        }
        entry->root = content::buildTemplate(doc, file, entry->store);
        if (path.starts_with("Levels/")) {
            content::checkLevel(*entry->root, file);
            // Levels are released once copied (see Release); the document waits for the next play.
            entry->file = std::move(file);
            entry->doc = std::move(doc);
        }
        // A root left with the default name takes the last part of the path: "Levels/Intro" gives
        // "Intro". Without a slash, rfind returns npos, npos + 1 wraps to 0 and the whole path is
        // used.
        entry->root->setName(entry->root->name() == "GameObject"
                                 ? std::string(path.substr(path.rfind('/') + 1))
                                 : entry->root->name());
    } catch (const content::ContentError& e) {
        // Drops the half-built tree before root is cleared, leaving only the message in the entry.
        entry->store.clear();
        entry->root = nullptr;
        entry->error = e.what();
    } catch (const nlohmann::json::exception& e) {  // a conversion the loader did not check first
        entry->store.clear();
        entry->root = nullptr;
        entry->error = std::string(path) + ": " + e.what();
    }
    stack.pop_back();
    const GameObject* result = entry->root;
    if (!result && error) *error = entry->error;
    cache.emplace(std::string(path), std::move(entry));
    return result;
}

// Destroys the template's tree, so pointers from Load to it end here; a path that is not cached is
// ignored.
void Release(std::string_view path) {
    for (const std::string& s : content::loadingStack())
        if (s == path) return;  // its own build is still using it
    auto& cache = content::templateCache();
    auto it = cache.find(path);
    if (it == cache.end()) return;
    // Only a template that loaded keeps its document; a failed one is read again next time.
    if (it->second->root && it->second->doc) {
        // Moved rather than copied, since the cache entry is erased right after.
        content::releasedDocuments().insert_or_assign(
            std::string(path),
            content::ReleasedDocument{std::move(it->second->file), std::move(*it->second->doc)});
    }
    cache.erase(it);
}

std::shared_ptr<void> loadAssetErased(const std::type_info& type, std::string_view path, std::string* error) {
    // The type is part of the key, so one file can be loaded as two kinds of asset without mixing
    // them up.
    auto key = std::make_pair(std::type_index(type), std::string(path));
    auto& cache = content::assetCache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto lit = content::loaders().find(std::type_index(type));
    std::string message;
    std::shared_ptr<void> asset;
    if (lit == content::loaders().end()) {
        message = "no loader for the asset kind of \"" + std::string(path) + "\"";
    } else {
        try {
            std::string file;
            nlohmann::json doc = content::readJson(std::string(path), &file);
            asset = lit->second(doc, file);
        } catch (const content::ContentError& e) {
            message = e.what();
        } catch (const nlohmann::json::exception& e) {
            message = std::string(path) + ": " + e.what();
        }
    }
    // Unlike a failed template, a failed asset is not cached, so the next call tries again. The
    // message goes to the caller if it gave a place for it, otherwise to the log and the current
    // world.
    if (!asset) {
        if (error) {
            *error = message;
        } else {
            log::error("content: " + message);
            if (World* w = World::currentOrNull()) w->failContent(message);
        }
        return nullptr;
    }
    // The cache shares ownership, so the asset lives at least until clearCache and later calls get
    // the same one.
    cache.emplace(key, asset);
    return asset;
}

}  // namespace resources
}  // namespace platform
