/*
 * Writes small JSON files into a scratch content folder, loads them by path without the ".json"
 * ending, and checks either the objects that were built or the text of the error. The components
 * declared here give the loader known fields to fill, so a test can compare JSON and C++ values
 * directly. A loaded object is a template: tests that need live objects make a World first and
 * then Instantiate the template in it. Error tests mostly run a table of faulty files and look for
 * the file, the place inside it and the reason in the message. Later tests cover what the loader
 * refuses for its size, depth, kind or number of objects.
 */
#include "engine/content.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/world.h"
#include "platform/animation.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "test_support.h"

using namespace platform;

namespace {
enum class Mood { calm, angry };
// Not a component but a plain value inside one. The list from bravadaFields is what lets an array
// of JSON objects fill a vector of Records, and a key outside it, such as "cnt", is an error.
struct Record {
    int count = 0;
    std::string label;
    static std::vector<FieldInfo<Record>> bravadaFields() {
        return {field("count", &Record::count), field("label", &Record::label)};
    }
};
// One field for each kind of value the tests read from JSON. The defaults matter too: a field that
// no file mentions keeps its default, which is how the tests tell an untouched Holder (speed 0)
// from an overridden one.
struct Holder : Behaviour {
    int number = 0;
    float speed = 0;
    bool flag = false;
    std::string text;
    Vector3 offset{0.f};
    Color colour;
    Mood mood = Mood::calm;
    std::vector<Record> records;
    // Written in JSON as a path of object names, such as "Kid". A path that leads to no object
    // fails the load instead of leaving the reference empty.
    Ref<Transform> other;
};
BRAVADA_COMPONENT(Holder, field("number", &Holder::number), field("speed", &Holder::speed),
                  field("flag", &Holder::flag), field("text", &Holder::text),
                  field("offset", &Holder::offset), field("colour", &Holder::colour),
                  field("mood", &Holder::mood), field("records", &Holder::records),
                  field("other", &Holder::other));
// Has no fields. It serves where a test needs a component type that the templates do not carry,
// either to add it or to be refused an override of it.
struct Marker : Behaviour {};
BRAVADA_COMPONENT(Marker);
// Loads a template a frame after it starts, as a spawner does during play.
struct LateLoader : Behaviour {
    std::string path;
    const GameObject* loaded = nullptr;
    // No error string is passed, so a failure shows here only as a null pointer. The reason has to
    // be read from the World's contentFailure().
    void Update() override { loaded = resources::Load(path); }
};
BRAVADA_COMPONENT(LateLoader);
}  // namespace
// The strings pair with the enumerators by position, so a new Mood needs its name at the same
// place in this list.
BRAVADA_ENUM(Mood, "calm", "angry")

TEST(Content, FieldsOfEveryKindAreRead) {
    testing_support::ScratchContent content;
    // The reference to "Kid" stands before the "children" that create it, so the load must resolve
    // references after the children exist, not in the order of the text.
    content.write("Prefabs/H", R"({"name": "H", "tag": "Player", "layer": 3, "position": [1, 2, 3],
        "rotation": [0, 90, 0], "scale": [2, 2, 2],
        "components": [{"type": "Holder", "number": 7, "speed": 1.5, "flag": true, "text": "hi",
            "offset": [0, 1, 0], "colour": "#ff000080", "mood": "angry",
            "records": [{"count": 2, "label": "a"}], "other": "Kid"}],
        "children": [{"name": "Kid"}]})");
    const GameObject* h = resources::Load("Prefabs/H");
    ASSERT_NE(h, nullptr);
    auto* c = h->GetComponent<Holder>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->number, 7);
    EXPECT_FLOAT_EQ(c->speed, 1.5f);
    EXPECT_TRUE(c->flag);
    EXPECT_EQ(c->text, "hi");
    EXPECT_EQ(c->mood, Mood::angry);
    // The last two hex digits of "#ff000080" are alpha: 0x80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(c->colour.a, 128.f / 255.f, 1e-6f);
    ASSERT_EQ(c->records.size(), 1u);
    EXPECT_EQ(c->records[0].label, "a");
    EXPECT_EQ(c->other.get(), h->transform()->Find("Kid"));
    EXPECT_EQ(h->tag(), "Player");
    EXPECT_EQ(h->layer(), 3);
    EXPECT_TRUE(math::Equal(h->transform()->localScale(), Vector3(2.f)));
}

TEST(Content, ErrorsNameTheFileAndTheLocation) {
    testing_support::ScratchContent content;
    struct Case {
        const char* json;
        const char* expected;
    };
    // The expected text starts with the place as a path of keys and array positions:
    // /components/0/number is the "number" of the first component. Malformed JSON has no such
    // place here, and a missing template is reported under its own file name. A fraction given to
    // an int field is refused, not rounded.
    const Case cases[] = {
        {R"({"components": [{"type": "Holder", "number": "seven"}]})",
         "at /components/0/number: expected a number"},
        {R"({"components": [{"type": "Holder", "number": 1.5}]})",
         "at /components/0/number: expected a whole number"},
        {R"({"components": [{"type": "Nope"}]})", "at /components/0/type: unknown component type \"Nope\""},
        {R"({"components": [{"type": "Holder", "size": 1}]})",
         "at /components/0/size: \"Holder\" has no field \"size\""},
        {R"({"components": [{"type": "Holder", "mood": "sad"}]})",
         "at /components/0/mood: unknown value \"sad\""},
        {R"({"components": [{"type": "Holder", "other": "Missing/Child"}]})",
         "at /components/0/other: no object at \"Missing/Child\""},
        {R"({"children": [{"name": "x", "positon": [0, 0, 0]}]})",
         "at /children/0/positon: unknown object key"},
        {R"({"components": [{"type": "Holder", "offset": [1, 2]}]})",
         "at /components/0/offset: expected an array of 3"},
        {R"({"components": [{"type": "Holder", "records": [{"count": 1, "cnt": 2}]}]})",
         "at /components/0/records/0/cnt: unknown field"},
        {R"({"name": "x",, })", "malformed JSON"},
        {R"({"name": "x", "children": [{"name": "a", "tag": "t", "name": "b"}]})",
         "at /children/0/name: the key appears twice in this object"},
        {R"({"template": "Prefabs/Missing"})", "Prefabs/Missing.json: no such resource"},
    };
    int i = 0;
    for (const auto& c : cases) {
        // The counter gives each case a path of its own (Bad/Case0, Bad/Case1 and so on), so
        // nothing kept from an earlier load under the same path can answer for a later case.
        const std::string path = "Bad/Case" + std::to_string(i++);
        content.write(path, c.json);
        std::string error;
        EXPECT_EQ(resources::Load(path, &error), nullptr) << c.json;
        EXPECT_NE(error.find(path + ".json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    // The file is its own template. The loader has to notice that it is already loading this path,
    // or it would follow the name without end.
    content.write("Bad/Self", R"({"template": "Bad/Self"})");
    std::string error;
    EXPECT_EQ(resources::Load("Bad/Self", &error), nullptr);
    EXPECT_NE(error.find("includes itself"), std::string::npos) << error;
    // A path that climbs out of the content folder gives null. The message is not checked for this
    // one.
    EXPECT_EQ(resources::Load("../etc/passwd", &error), nullptr);
}

TEST(Content, NestedTemplatesTakeOverrides) {
    testing_support::ScratchContent content;
    content.write("Prefabs/Base",
                  R"({"name": "Base", "components": [{"type": "Holder", "number": 1, "text": "base"}]})");
    content.write("Prefabs/Outer", R"({"name": "Outer", "children": [
        {"template": "Prefabs/Base", "name": "A", "position": [0, 0, 4],
         "components": [{"type": "Holder", "number": 9}]}]})");
    const GameObject* o = resources::Load("Prefabs/Outer");
    ASSERT_NE(o, nullptr);
    Transform* a = o->transform()->Find("A");
    ASSERT_NE(a, nullptr);
    auto* h = a->gameObject()->GetComponent<Holder>();
    // The instance's entry sets "number" alone, so 9 replaces the template's 1, while "text" is
    // left out and stays "base".
    EXPECT_EQ(h->number, 9);
    EXPECT_EQ(h->text, "base");
    // One component, not two: an entry whose type the template already has changes that component
    // rather than adding a second.
    EXPECT_EQ(a->gameObject()->components().size(), 1u);
    World world;
    GameObject* live = Instantiate(o);
    EXPECT_EQ(live->transform()->Find("A")->gameObject()->GetComponent<Holder>()->number, 9);
}

TEST(Content, AReleasedLevelBuildsAgainFromItsParsedFileAndItsCopiesKeepTheirFields) {
    testing_support::ScratchContent content;
    content.write("Prefabs/Base", R"({"name": "Base", "components": [{"type": "Holder", "text": "base"}]})");
    content.write("Levels/One", R"({"name": "One", "children": [
        {"template": "Prefabs/Base", "name": "A", "components": [{"type": "Holder", "number": 1, "other": "B"}]},
        {"name": "B"}]})");
    World world;
    GameObject* live = Instantiate(resources::Load("Levels/One"));
    // The address is kept for a comparison further down: getting the same pointer from a second
    // Load shows that releasing the level left this template cached.
    const GameObject* base = resources::Load("Prefabs/Base");
    resources::Release("Levels/One");
    resources::Release("Levels/Missing");  // nothing cached there: nothing happens
    // The copy lives through a frame after its template was released, so the checks below would
    // show it if the copy still leaned on the template.
    world.frame(0.02f);

    // The copy still holds what the template gave it, its reference inside the copy.
    auto* h = live->transform()->Find("A")->gameObject()->GetComponent<Holder>();
    EXPECT_EQ(h->number, 1);
    EXPECT_EQ(h->text, "base");
    EXPECT_EQ(h->other.get(), live->transform()->Find("B"));
    // The level builds again from the file it parsed, which is not read again: gone from the disk,
    // it still comes back whole. The templates it used stay cached.
    std::filesystem::remove(content.dir() / "Levels/One.json");
    const GameObject* again = resources::Load("Levels/One");
    ASSERT_NE(again, nullptr) << "the kept document built it";
    const Transform* a = again->transform()->Find("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->gameObject()->GetComponent<Holder>()->number, 1);
    EXPECT_EQ(a->gameObject()->GetComponent<Holder>()->other.get(), again->transform()->Find("B"));
    EXPECT_EQ(resources::Load("Prefabs/Base"), base);
    // Any other template released is read again from its file.
    resources::Release("Prefabs/Base");
    // The order matters: the release comes first, then the new text, then the load. Without the
    // release, Load would hand back the cached object with the text "base".
    content.write("Prefabs/Base",
                  R"({"name": "Base", "components": [{"type": "Holder", "text": "edited"}]})");
    const GameObject* edited = resources::Load("Prefabs/Base");
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->GetComponent<Holder>()->text, "edited");
}

namespace {
// A tile whose body carries two Holders and a label, with a badge that is itself a template instance.
void writeTile(const testing_support::ScratchContent& content) {
    // Badge is written as a file of its own so that Tile holds a template inside a template, with
    // Icon reachable as "Badge/Icon".
    content.write("Prefabs/Badge", R"({"name": "Badge", "children": [
        {"name": "Icon", "components": [{"type": "Holder", "text": "star"}]}]})");
    // Body's two Holders differ by number, 10 and 20, so a test can see which one an override
    // reached. The two Twins share a name on purpose: an override that names "Twin" cannot tell
    // which is meant. Tests count on the four children in this order, so a further child here
    // shifts their positions.
    content.write("Prefabs/Tile",
                  R"({"name": "Tile", "components": [{"type": "Holder", "number": 1}], "children": [
        {"name": "Body", "components": [{"type": "Holder", "number": 10}, {"type": "Holder", "number": 20}],
         "children": [{"name": "Label", "components": [{"type": "Holder", "text": "base", "number": 3}]}]},
        {"template": "Prefabs/Badge"},
        {"name": "Twin"}, {"name": "Twin"}]})");
}
// Finds the nth Holder, counted from 0, on the object at path below root, or null if the object or
// that many Holders are missing. The count goes down only on a component that is a Holder, because
// && stops before nth-- otherwise. With nth = 1, the first Holder sees 1 and lowers it to 0, and
// the second sees 0 and is returned.
Holder* holderAt(const GameObject* root, const char* path, std::size_t nth = 0) {
    Transform* t = root->transform()->Find(path);
    if (!t) return nullptr;
    for (auto& c : t->gameObject()->components())
        if (auto* h = dynamic_cast<Holder*>(c.get()); h && nth-- == 0) return h;
    return nullptr;
}
}  // namespace

TEST(Content, InstancesOverrideTemplateChildrenAndComponents) {
    testing_support::ScratchContent content;
    writeTile(content);
    // Sword uses the different ways to reach into a template: by child name, by a path such as
    // "Badge/Icon", by "index" among components of one type, and by "add" for a type the template
    // lacks. Price and Extra are names the template does not have, so they become new objects.
    // Shield gives two Holder entries without an index, to test matching by order.
    content.write("Prefabs/Shop", R"({"name": "Shop", "children": [
        {"template": "Prefabs/Tile", "name": "Sword", "children": [
            {"name": "Body", "position": [0, 2, 0], "components": [{"type": "Holder", "index": 1, "speed": 2.5}],
             "children": [{"name": "Label", "components": [{"type": "Holder", "text": "SWORD", "other": "Sword/Badge"}]},
                          {"name": "Price", "components": [{"type": "Holder", "number": 50}]}]},
            {"name": "Badge/Icon", "components": [{"type": "Holder", "text": "blade"}]},
            {"name": "Extra"}],
         "components": [{"type": "Holder", "number": 7}, {"type": "Marker", "add": true}]},
        {"template": "Prefabs/Tile", "name": "Shield", "children": [
            {"name": "Body", "components": [{"type": "Holder", "number": 11}, {"type": "Holder", "number": 21}]}]}]})");
    std::string error;
    const GameObject* shop = resources::Load("Prefabs/Shop", &error);
    ASSERT_NE(shop, nullptr) << error;
    const GameObject* sword = shop->transform()->Find("Sword")->gameObject();
    EXPECT_EQ(sword->GetComponent<Holder>()->number, 7);
    EXPECT_NE(sword->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(sword->components().size(), 2u);  // the template's Holder and the added Marker
    // Two levels down by name; the untouched fields keep the template's values.
    Holder* label = holderAt(sword, "Body/Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "SWORD");
    EXPECT_EQ(label->number, 3);
    // The file says "Sword/Badge", a path that starts below the root of Shop, the file that sets
    // the reference, and not at Label or at the tile.
    EXPECT_EQ(label->other.get(), sword->transform()->Find("Badge"));
    // The second Holder by index; the first untouched.
    EXPECT_EQ(holderAt(sword, "Body", 0)->number, 10);
    EXPECT_FLOAT_EQ(holderAt(sword, "Body", 0)->speed, 0.f);
    EXPECT_FLOAT_EQ(holderAt(sword, "Body", 1)->speed, 2.5f);
    EXPECT_EQ(holderAt(sword, "Body", 1)->number, 20);
    EXPECT_FLOAT_EQ(sword->transform()->Find("Body")->localPosition().y, 2.f);
    // Through the template nested in the template.
    EXPECT_EQ(holderAt(sword, "Badge/Icon")->text, "blade");
    // New names append after the template's own children, at either level; nothing is duplicated.
    Transform* body = sword->transform()->Find("Body");
    ASSERT_EQ(body->childCount(), 2);
    EXPECT_EQ(body->GetChild(1)->gameObject()->name(), "Price");
    // Price is new, so its Holder is simply created and needs no "add". An entry on an object from
    // the template must find a component of its type there or say "add".
    EXPECT_EQ(holderAt(sword, "Body/Price")->number, 50);
    // Body, Badge and the two Twins come from the template, which makes Extra the fifth child, at
    // position 4.
    ASSERT_EQ(sword->transform()->childCount(), 5);
    EXPECT_EQ(sword->transform()->GetChild(4)->gameObject()->name(), "Extra");
    // Components listed in order match the components of that type in order.
    const GameObject* shield = shop->transform()->Find("Shield")->gameObject();
    // The first entry takes Holder 0 and turns 10 into 11, the second takes Holder 1 and turns 20
    // into 21.
    EXPECT_EQ(holderAt(shield, "Body", 0)->number, 11);
    EXPECT_EQ(holderAt(shield, "Body", 1)->number, 21);
    EXPECT_EQ(holderAt(shield, "Body/Label")->text, "base");
    EXPECT_EQ(holderAt(shield, "Badge/Icon")->text, "star");
    // The template itself is untouched, and live copies carry the overrides.
    const GameObject* tile = resources::Load("Prefabs/Tile");
    EXPECT_EQ(holderAt(tile, "Body/Label")->text, "base");
    EXPECT_EQ(holderAt(tile, "Body", 1)->number, 20);
    World world;
    GameObject* live = Instantiate(shop);
    EXPECT_EQ(holderAt(live, "Sword/Body/Label")->text, "SWORD");
    EXPECT_EQ(holderAt(live, "Sword/Badge/Icon")->text, "blade");
}

TEST(Content, OverridesOfWhatTheTemplateLacksFailWithTheLocation) {
    testing_support::ScratchContent content;
    writeTile(content);
    struct Case {
        const char* json;
        const char* expected;
    };
    // A plain unknown name adds a child, but a name with a slash must match something in the
    // template, so "Body/Lable" is an error. Component numbers count from 0: Label has one Holder,
    // so index 1 fails, and of three Holder entries on Body the third asks for number 2 when there
    // are only 0 and 1. "index" picks an existing component, so it is refused on a plain object
    // and beside "add".
    const Case cases[] = {
        {R"({"template": "Prefabs/Tile", "children": [{"name": "Body/Lable", "active": false}]})",
         "at /children/0/name: the template's \"Tile\" has no \"Body/Lable\" to override"},
        {R"({"template": "Prefabs/Tile", "children": [{"name": "Body", "children": [{"name": "Label/Text"}]}]})",
         "at /children/0/children/0/name: the template's \"Body\" has no \"Label/Text\""},
        {R"({"children": [{"template": "Prefabs/Tile", "children": [{"name": "Badge/Star"}]}]})",
         "at /children/0/children/0/name: the template's \"Tile\" has no \"Badge/Star\""},
        {R"({"template": "Prefabs/Tile", "children": [{"name": "Body", "components": [{"type": "Marker"}]}]})",
         "at /children/0/components/0: the template's \"Body\" has no \"Marker\" to override"},
        {R"({"template": "Prefabs/Tile", "children": [{"name": "Body", "children": [
            {"name": "Label", "components": [{"type": "Holder", "index": 1}]}]}]})",
         "at /children/0/children/0/components/0: the template's \"Label\" has no \"Holder\" number 1 (it "
         "has 1"},
        {R"({"template": "Prefabs/Tile", "children": [{"name": "Body", "components": [
            {"type": "Holder"}, {"type": "Holder"}, {"type": "Holder", "number": 3}]}]})",
         "at /children/0/components/2: the template's \"Body\" has no \"Holder\" number 2 (it has 2"},
        {R"({"template": "Prefabs/Tile", "components": [{"type": "Holder", "index": -1}]})",
         "at /components/0/index: expected a whole number from 0"},
        {R"({"components": [{"type": "Holder", "index": 0}]})", "at /components/0/index: only an override"},
        {R"({"template": "Prefabs/Tile", "components": [{"type": "Marker", "add": true, "index": 0}]})",
         "at /components/0/index: only an override"},
        {R"({"template": "Prefabs/Tile", "children": [{"name": "Twin", "active": false}]})",
         "at /children/0/name: the template's \"Tile\" has more than one \"Twin\""},
        {R"({"template": "Prefabs/Tile", "children": [{"name": "Body", "template": "Prefabs/Badge"}]})",
         "at /children/0/template: \"Body\" is already in the template"},
        {R"({"template": "Prefabs/Tile", "children": [{"name": "Body", "components": [{"type": "Holder", "nmber": 1}]}]})",
         "at /children/0/components/0/nmber: \"Holder\" has no field"},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::string path = "Bad/Override" + std::to_string(i++);
        content.write(path, c.json);
        std::string error;
        EXPECT_EQ(resources::Load(path, &error), nullptr) << c.json;
        EXPECT_NE(error.find(path + ".json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

namespace {
// A component with a field of its own called "type", as a gate's operation is.
struct Typed : platform::Behaviour {
    int type = 0;
    int value = 0;
};
// The field names are registered as they appear in JSON, so this component has a "type" key that
// competes with the usual key for naming a component.
BRAVADA_COMPONENT(Typed, field("type", &Typed::type), field("value", &Typed::value));
}  // namespace

TEST(Content, AComponentNamedByComponentMaySetAFieldCalledType) {
    testing_support::ScratchContent content;
    // "component" names the class here, which leaves "type" free to be an ordinary field: 3 goes
    // into Typed::type instead of being read as a component name.
    content.write("Prefabs/T", R"({"components": [{"component": "Typed", "type": 3, "value": 7}]})");
    content.write("Prefabs/U", R"({"components": [{"component": "Nope", "type": 3}]})");
    const GameObject* t = resources::Load("Prefabs/T");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetComponent<Typed>()->type, 3);
    EXPECT_EQ(t->GetComponent<Typed>()->value, 7);
    std::string error;
    EXPECT_EQ(resources::Load("Prefabs/U", &error), nullptr);
    // The place ends in the key the file used, /component, and not /type.
    EXPECT_NE(error.find("/components/0/component: unknown component type \"Nope\""), std::string::npos)
        << error;
}

// A number beyond what its field can hold is a content error like any other, whatever the kind of file.
TEST(Content, NumbersTooLargeForTheirFieldAreErrorsNamingTheLocation) {
    testing_support::ScratchContent content;
    struct Case {
        const char* path;
        const char* json;
        const char* expected;
    };
    // The numbers fail at different limits. 1e400 is past a double, whose largest value is about
    // 1.8e308. 1e39 fits a double but not a float, which ends near 3.4e38. 3000000000 is past a
    // 32-bit int (2147483647) and 1e30 past a 64-bit one. 4294967297 is 2^32 + 1, which would turn
    // into a valid layer 1 if it were cut to 32 bits. The line break in Prefabs/Below shows that
    // the reported line is counted.
    const Case cases[] = {
        {"Scenes/Big", R"({"objects": [{"components": [{"type": "Camera", "fieldOfView": 1e400}]}]})",
         "at /objects/0/components/0/fieldOfView: number out of range (line 1, column"},
        {"Prefabs/Below", "{\"name\": \"x\",\n \"position\": [0, -1e999, 0]}",
         "at /position/1: number out of range (line 2"},
        {"Prefabs/Font", R"({"components": [{"type": "Text", "fontSize": 1e400}]})",
         "at /components/0/fontSize: number out of range"},
        {"Prefabs/PastFloat", R"({"components": [{"type": "Holder", "speed": 1e39}]})",
         "at /components/0/speed: number out of range"},
        {"Prefabs/PastInt", R"({"components": [{"type": "Holder", "number": 3000000000}]})",
         "at /components/0/number: number out of range"},
        {"Prefabs/PastLong", R"({"components": [{"type": "Holder", "number": 1e30}]})",
         "at /components/0/number: number out of range"},
        {"Prefabs/Layer", R"({"layer": 4294967297})", "at /layer: expected a layer from 0 to 31"},
        {"Prefabs/Deep",
         R"({"children": [{}, {"components": [{"type": "Holder", "records": [{"count": 2e400}]}]}]})",
         "at /children/1/components/0/records/0/count: number out of range"},
    };
    {
        // Nesting is bounded before anything recurses into it.
        std::string deep;
        // Each round opens an object and an array, so the text is 10000 levels deep. The second
        // loop closes them all, which keeps the JSON well formed and leaves depth as the one
        // reason to refuse it.
        for (int i = 0; i < 5000; ++i) deep += R"({"children": [)";
        for (int i = 0; i < 5000; ++i) deep += "]}";
        content.write("Prefabs/Nested", deep);
        std::string error;
        EXPECT_EQ(resources::Load("Prefabs/Nested", &error), nullptr);
        EXPECT_NE(error.find("Prefabs/Nested.json at /children/0/children/0/"), std::string::npos)
            << error.substr(0, 200);
        // The location repeats "/children/0" for level after level, so a failing test prints just
        // the first 200 characters.
        EXPECT_NE(error.find(": nested more than 128 levels deep"), std::string::npos)
            << error.substr(0, 200);
    }
    for (const auto& c : cases) {
        content.write(c.path, c.json);
        std::string error;
        EXPECT_EQ(resources::Load(c.path, &error), nullptr) << c.json;
        // File, place and reason are matched as one string, so their order and spacing count as
        // well, unlike in the tables above that look for the file and the rest separately.
        EXPECT_NE(error.find(std::string(c.path) + ".json " + c.expected), std::string::npos) << error;
    }
    // Controllers, materials and meshes come through the same reader.
    const Case assets[] = {
        {"Animations/Huge", R"({"layers": [{"states": [{"name": "A", "length": 1e400}]}]})",
         "at /layers/0/states/0/length: number out of range"},
        {"Materials/Huge", R"({"shader": "Standard", "color": [1e39, 0, 0]})",
         "at /color/0: number out of range"},
    };
    // Paired with assets by position: the first row is read as an AnimatorController, the second
    // as a Material. A row added to one table needs its partner in the other, since the loop takes
    // its length from assets alone.
    const std::type_info* kinds[] = {&typeid(AnimatorController), &typeid(Material)};
    for (std::size_t i = 0; i < std::size(assets); ++i) {
        content.write(assets[i].path, assets[i].json);
        std::string error;
        EXPECT_FALSE(resources::loadAssetErased(*kinds[i], assets[i].path, &error)) << assets[i].json;
        EXPECT_NE(error.find(std::string(assets[i].path) + ".json " + assets[i].expected), std::string::npos)
            << error;
    }
}

// A template the game cannot load during play stops the game (the front ends exit with 1); one that
// loads leaves it running.
TEST(Content, ATemplateThatFailsToLoadDuringPlayStopsTheGame) {
    testing_support::ScratchContent content;
    content.write("Prefabs/Good", R"({"name": "Good"})");
    content.write("Prefabs/Bad", R"({"components": [{"type": "Holder", "speed": 1e400}]})");
    // The flag says whether the game must stop: not for a good file, but both for one with a
    // number out of range and for one that does not exist.
    const std::pair<const char*, bool> cases[] = {
        {"Prefabs/Good", false}, {"Prefabs/Bad", true}, {"Prefabs/None", true}};
    for (auto [path, stops] : cases) {
        // A World for each case, so a failure recorded in one cannot be taken for a failure in the
        // next.
        World world;
        auto* loader = CreateGameObject("spawner")->AddComponent<LateLoader>();
        loader->path = path;
        world.frame(1.f / 60.f);
        EXPECT_EQ(loader->loaded == nullptr, stops) << path;
        // Checked in both directions: a failed load must leave the file's name in
        // contentFailure(), and a good one must not.
        EXPECT_EQ(world.contentFailure().find(std::string(path) + ".json") != std::string::npos, stops)
            << path << ": " << world.contentFailure();
    }
}

// A content path that is not a file is refused unread, without blocking, and the message says what
// is there instead; a file too large for any real content is refused before it fills the memory.
TEST(Content, WhatIsNotAFileIsRefusedUnreadSayingWhatItIs) {
    testing_support::ScratchContent content;
    // Builds the full path on disk, ending in ".json", because the messages checked below quote
    // that path and not the shorter one given to Load.
    const auto file = [&](const char* name) {
        return (content.dir() / "Levels" / (std::string(name) + ".json")).string();
    };
    std::filesystem::create_directories(content.dir() / "Levels");
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here. The loader must look at what kind of thing the path is before it opens it, or
    // this test would hang.
    ASSERT_EQ(::mkfifo(file("Pipe").c_str(), 0600), 0);
    std::filesystem::create_directories(file("Folder"));
    // Reading /dev/zero never reaches an end. The message must say "device", so the check has to
    // follow the link to its target.
    std::filesystem::create_symlink("/dev/zero", file("Zero"));
    std::ofstream(file("Huge")) << "{}";
    // One byte past the limit: 16777216 + 1 gives the 16777217 in the expected message.
    std::filesystem::resize_file(file("Huge"), content::kLargestFile + 1);  // sparse: costs no disk
    const std::pair<const char*, const char*> cases[] = {
        {"Pipe", " is a pipe, not a file that can be read"},
        {"Folder", " is a folder, not a file that can be read"},
        {"Zero", " is a device, not a file that can be read"},
        {"Huge", " is too large to read (16777217 bytes, at most 16777216)"},
    };
    for (auto [name, says] : cases) {
        std::string error;
        EXPECT_EQ(resources::Load(std::string("Levels/") + name, &error), nullptr) << name;
        EXPECT_NE(error.find(file(name) + says), std::string::npos) << error;
        // The word "malformed" would mean that the content had been read and handed to the JSON
        // parser, when it should have been refused before that.
        EXPECT_EQ(error.find("malformed"), std::string::npos) << error;
    }
}

namespace {
// A template of `copies` copies of `inner` (plain objects when empty) and `plain` more plain objects.
std::string treeOf(int copies, const std::string& inner = "", int plain = 0) {
    // The first `copies` children place `inner`, and the `plain` ones follow. The tree therefore
    // builds one root, plus copies times the size of inner, plus plain. treeOf(2, "X", 1) lists X,
    // X and one plain "C".
    std::string s = R"({"name": "T", "children": [)";
    for (int i = 0; i < copies + plain; ++i)
        s += std::string(i ? ", " : "") +
             (inner.empty() || i >= copies ? R"({"name": "C"})" : R"({"template": ")" + inner + "\"}");
    return s + "]}";
}
}  // namespace

// A level holds at most kMostLevelObjects objects, counted through the templates it places, and the
// message names the file and the count; the same tree elsewhere is no level and loads.
TEST(Content, ALevelHoldsABoundedNumberOfObjects) {
    testing_support::ScratchContent content;
    constexpr int kPieceSize = 100;  // a root and 99 children
    // The bound must divide evenly, or whole pieces could not land exactly on it. 20000 / 100
    // gives 200 pieces.
    static_assert(content::kMostLevelObjects % kPieceSize == 0);
    const int pieces = static_cast<int>(content::kMostLevelObjects / kPieceSize);
    content.write("Prefabs/Piece", treeOf(kPieceSize - 1));
    content.write("Prefabs/Pieces", treeOf(pieces, "Prefabs/Piece"));  // every piece under one holder
    // The level's own root is not counted. AtTheBound places 200 pieces of 100, exactly 20000, and
    // loads. OneMore adds a plain object for 20001. Nested places a single template, but that one
    // holds its root and 20000 more, so counting just the direct children would miss it. NoLevel
    // has the same text as OneMore under Prefabs, where this bound does not apply.
    const struct {
        const char* path;
        std::string json;
        const char* error;  // empty: loads
    } cases[] = {
        {"Levels/AtTheBound", treeOf(pieces, "Prefabs/Piece"), ""},
        {"Levels/OneMore", treeOf(pieces, "Prefabs/Piece", 1),
         "the level's pieces hold 20001 objects; a level may hold at most 20000"},
        {"Levels/Nested", treeOf(1, "Prefabs/Pieces"), "the level's pieces hold 20001 objects"},
        {"Prefabs/NoLevel", treeOf(pieces, "Prefabs/Piece", 1), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        content.write(c.path, c.json);
        std::string error;
        const GameObject* loaded = resources::Load(c.path, &error);
        // An empty expected text marks a case that must load, and the error checks are then
        // skipped.
        if (!*c.error) {
            EXPECT_NE(loaded, nullptr) << error;
            continue;
        }
        EXPECT_EQ(loaded, nullptr);
        // The message must open the reason right after the full path on disk and a colon, with no
        // place inside the file, since the count concerns the level as a whole.
        EXPECT_NE(error.find((content.dir() / (std::string(c.path) + ".json")).string() + ": " + c.error),
                  std::string::npos)
            << error;
    }
}

// Templates placing templates cannot multiply a few small files into millions of objects: a file
// stops building past kLargestTree objects, and the error names the place.
TEST(Content, TemplatesThatMultiplyStopAtTheLargestTree) {
    testing_support::ScratchContent content;
    // Each file is one root plus ten of the file before: 10, 101, 1011, 10111, then 101111 for T5
    // and over a million for T6.
    content.write("Prefabs/T1", treeOf(9));  // 10 objects; each next one holds ten of the last
    for (int i = 2; i <= 6; ++i)
        content.write("Prefabs/T" + std::to_string(i), treeOf(10, "Prefabs/T" + std::to_string(i - 1)));
    std::string error;
    EXPECT_NE(resources::Load("Prefabs/T4", &error), nullptr) << error;  // 10,111 objects
    EXPECT_EQ(resources::Load("Prefabs/T6", &error), nullptr);           // T5 would build 101,111
    // Loading T6 first needs T5, and it is T5 that fails, so the message names T5.json. Its root
    // and nine copies of T4 make 1 + 9 * 10111 = 91000 objects, and the tenth copy, /children/9,
    // would pass 100000. T4 was already loaded by then, and its objects count all the same.
    EXPECT_NE(error.find("T5.json at /children/9: the file builds more than 100000 objects, the templates it "
                         "places included"),
              std::string::npos)
        << error;
}
