#pragma once
// A small map that remembers insertion order. The save file and the shop, map and list screens
// all walk these maps in the order entries were first added (a .NET Dictionary that never had an
// entry removed enumerates that way, and our files come from and go to such dictionaries).
// Lookups are linear: the maps hold tens of entries, and a scan over a vector beats hashing here.
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace StandardAssets {

template <class K, class V>
class OrderedMap {
  public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> entries) {
        for (const auto& e : entries) insert(e.first, e.second);
    }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }
    void reserve(std::size_t n) { entries_.reserve(n); }

    // Entry by position, in insertion order.
    const value_type& entry(std::size_t i) const { return entries_[i]; }

    // Any key type comparable with K works, so a lookup by string_view or literal never allocates.
    template <class Q>
    V* find(const Q& key) {
        auto it = locate(key);
        return it == entries_.end() ? nullptr : &it->second;
    }
    template <class Q>
    const V* find(const Q& key) const {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const value_type& e) { return e.first == key; });
        return it == entries_.end() ? nullptr : &it->second;
    }
    template <class Q>
    bool contains(const Q& key) const {
        return find(key) != nullptr;
    }
    // The value, or `fallback` when the key is absent.
    template <class Q>
    V get(const Q& key, V fallback = V{}) const {
        const V* v = find(key);
        return v ? *v : std::move(fallback);
    }

    // Like C#'s `d[key] = v`: an absent key is appended with a default value.
    template <class Q>
    requires std::constructible_from<K, const Q&> V& operator[](const Q& key) {
        auto it = locate(key);
        if (it != entries_.end()) return it->second;
        entries_.emplace_back(K(key), V{});
        return entries_.back().second;
    }

    // Appends a new entry; returns false and changes nothing when the key is already present.
    bool insert(K key, V value) {
        if (locate(key) != entries_.end()) return false;
        entries_.emplace_back(std::move(key), std::move(value));
        return true;
    }

    // Appends without looking for the key first; for bulk loads that have already checked
    // that the keys are distinct (a scan per insert would be quadratic).
    void appendUnchecked(K key, V value) { entries_.emplace_back(std::move(key), std::move(value)); }

    // Removes an entry; the others keep their order (a later insert goes to the end).
    template <class Q>
    bool erase(const Q& key) {
        auto it = locate(key);
        if (it == entries_.end()) return false;
        entries_.erase(it);
        return true;
    }

    bool operator==(const OrderedMap& other) const = default;

  private:
    template <class Q>
    iterator locate(const Q& key) {
        return std::find_if(entries_.begin(), entries_.end(),
                            [&](const value_type& e) { return e.first == key; });
    }

    std::vector<value_type> entries_;
};

}  // namespace StandardAssets
