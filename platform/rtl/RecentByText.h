#pragma once
/// \file
/// Values kept by a text for reuse, at most a set number of them, the least recently put given
/// up first: what a connection keeps of its prepared statements (one store for every back-end).

#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

/// Values by text, the most recently put first; several values may share a text. A value that
/// falls out or is cleared is destroyed, so TValue frees what it holds in its destructor (a
/// std::unique_ptr with the right deleter). Not thread-safe: the owner guards it.
template <class TValue>
class TRecentByText {
 public:
  /// An empty store keeping at most ACapacity values.
  explicit TRecentByText(int ACapacity = 0) : FCapacity(ACapacity) {}
  /// How many values are kept at most; 0 keeps none.
  int Capacity() const { return FCapacity; }
  /// Sets the capacity (AValue >= 0; the caller checks) and destroys the surplus at once.
  void SetCapacity(int AValue) {
    FCapacity = AValue;
    Trim();
  }
  /// The values kept now.
  int Count() const { return static_cast<int>(FEntries.size()); }

  /// Takes the most recently put value of AText out of the store; an empty TValue when none.
  TValue Take(const std::string& AText) {
    auto found = FIndex.find(AText);
    if (found == FIndex.end()) return TValue();
    auto entry = found->second;
    FIndex.erase(found);
    TValue value = std::move(entry->Value);
    FEntries.erase(entry);
    return value;
  }
  /// Keeps AValue under AText, giving up the least recently put beyond the capacity.
  void Put(const std::string& AText, TValue AValue) {
    FEntries.push_front(TEntry{AText, std::move(AValue)});
    FIndex.emplace(FEntries.front().Text, FEntries.begin());
    Trim();
  }
  /// Takes every value out, for the caller to destroy where it chooses.
  std::list<TValue> TakeAll() {
    std::list<TValue> values;
    for (TEntry& entry : FEntries) values.push_back(std::move(entry.Value));
    FIndex.clear();
    FEntries.clear();
    return values;
  }

 private:
  struct TEntry {
    std::string Text;
    TValue Value;
  };

  void Trim() {
    while (Count() > FCapacity) {
      auto last = std::prev(FEntries.end());
      auto [from, to] = FIndex.equal_range(last->Text);
      for (auto it = from; it != to; ++it)
        if (it->second == last) {
          FIndex.erase(it);
          break;
        }
      FEntries.erase(last);
    }
  }

  int FCapacity;
  /// The entries, the most recently put first, and an index by text: views into the entries'
  /// texts, which stay where they are while the entry lives.
  std::list<TEntry> FEntries;
  std::unordered_multimap<std::string_view, typename std::list<TEntry>::iterator> FIndex;
};
