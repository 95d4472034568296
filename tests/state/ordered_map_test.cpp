/*
 * Checks that an OrderedMap iterates in insertion order and that looking a key up leaves the map
 * as it was. The keys helper flattens a map into a list, so a comparison covers order as well as
 * content.
 */
#include "state/ordered_map.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using StandardAssets::OrderedMap;

std::vector<std::string> keys(const OrderedMap<std::string, int>& m) {
    std::vector<std::string> out;
    for (const auto& [k, v] : m) out.push_back(k);
    return out;
}

TEST(OrderedMap, KeepsInsertionOrderThroughUpdatesAndRemovals) {
    OrderedMap<std::string, int> m;
    m["Zebra"] = 1;
    m["Apple"] = 2;
    EXPECT_TRUE(m.insert("Mango", 3));
    EXPECT_FALSE(m.insert("Apple", 9)) << "insert must not replace";
    m["Zebra"] = 10;  // an update keeps the entry where it is
    EXPECT_EQ(keys(m), (std::vector<std::string>{"Zebra", "Apple", "Mango"}));
    EXPECT_EQ(m.get("Apple"), 2);
    EXPECT_EQ(m.get("Zebra"), 10);

    EXPECT_TRUE(m.erase("Zebra"));
    EXPECT_FALSE(m.erase("Zebra"));
    // A new key joins at the end. Had erasing Zebra filled its gap with the last entry, the list
    // would read Mango, Apple, Kiwi.
    m["Kiwi"] = 4;
    EXPECT_EQ(keys(m), (std::vector<std::string>{"Apple", "Mango", "Kiwi"}));
}

TEST(OrderedMap, LooksUpByViewWithoutInserting) {
    OrderedMap<std::string, int> m{{"Skin", 1}};
    const std::string_view probe = "Hat";
    EXPECT_EQ(m.find(probe), nullptr);
    EXPECT_FALSE(m.contains("Hat"));
    EXPECT_EQ(m.get(probe, -1), -1);
    EXPECT_EQ(m.size(), 1u) << "a lookup must not add an entry";
    ASSERT_NE(m.find(std::string_view("Skin")), nullptr);
    *m.find("Skin") = 5;
    EXPECT_EQ(m.get("Skin"), 5);
}

}  // namespace
