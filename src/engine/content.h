#pragma once
// Engine-side content loading: other engine modules register loaders for their asset kinds
// (materials, meshes, controllers) and read JSON through this header.
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/resources.h"

namespace platform::content {

// Thrown inside loaders; the load boundary turns it into a logged, failed load.
struct ContentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Loads one asset of a kind from its parsed file; `file` names it for error messages.
using AssetLoader = std::function<std::shared_ptr<void>(const nlohmann::json& doc, const std::string& file)>;
void registerAssetLoader(const std::type_info& type, AssetLoader loader);

// Reads a content file (path without extension, ".json" added) into JSON; throws ContentError.
nlohmann::json readJson(const std::string& resourcePath, std::string* fileOut = nullptr);
// Far above any real content file: a larger one is refused unread rather than filling the memory.
constexpr std::size_t kLargestFile = 16u << 20;
// The text of the content file at `file` (a full path), read the way the save is: regular files
// only (a folder, pipe or device is refused without blocking, and the message says which it is)
// of at most kLargestFile bytes; throws ContentError.
std::string readText(const std::string& file);
// readText, then parseText: how every content file is read, the level checker's included.
nlohmann::json readFile(const std::string& file);
// Parses content text; a syntax error or a number out of range throws ContentError naming the file,
// the JSON pointer and the line.
nlohmann::json parseText(std::string_view text, const std::string& file);
// A location inside a file for messages: "content/Prefabs/Stickman.json at /components/0/speed".
std::string where(const std::string& file, const std::string& pointer);

// Builds a template tree from a JSON object description (used for prefabs and scenes and by tests).
// Returns the root; the objects are owned by `store`.
GameObject* buildTemplate(const nlohmann::json& doc, const std::string& file,
                          std::vector<std::unique_ptr<GameObject>>& store);
// The most objects one file may build, the copies of the templates it places included: far above any
// real file (the game scene builds about a thousand), and low enough that templates placing templates
// cannot multiply a few small files into millions of objects.
constexpr std::size_t kLargestTree = 100000;

// What a level (a file under Levels/) may hold: its pieces with everything they contain. Every
// object a level holds costs every frame of its run; the longest shipped level holds about 1,250.
constexpr std::size_t kMostLevelObjects = 20000;
// Counts what the level built from `file` holds; throws ContentError when it is more than a level may.
void checkLevel(const GameObject& level, const std::string& file);

// Where content is read from unless the front end names a folder: $BRAVADA_CONTENT when set, else
// the first folder found beside the executable (the installed data folder, then "content").
struct ContentLookup {
    std::string found;               // empty when nothing was found
    std::vector<std::string> tried;  // for the message when nothing was found
};
ContentLookup findContentRoot();

// Checks run on every built template tree (file names it); they throw ContentError to fail the load.
using TreeCheck = std::function<void(const GameObject& root, const std::string& file)>;
void registerTreeCheck(TreeCheck check);

// Forgets cached resources (tests that write content files).
void clearCache();

}  // namespace platform::content
