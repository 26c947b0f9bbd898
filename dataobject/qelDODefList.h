#pragma once
/// \file
/// The owning object list behind every list of a data-object definition.

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"

/// What happened to an item of a TqelDODefObjectList; reported to Notify.
enum class TqelDODefListAction { Added, Extracted, Deleted };

/// A list that owns its items: removing an item frees it, clearing or destroying the list frees
/// all of them. Items are handed out as borrowed pointers that stay valid until the item leaves
/// the list.
template <class T>
class TqelDODefObjectList {
 public:
  TqelDODefObjectList() = default;
  virtual ~TqelDODefObjectList() = default;
  TqelDODefObjectList(const TqelDODefObjectList&) = delete;
  TqelDODefObjectList& operator=(const TqelDODefObjectList&) = delete;

  /// The number of items.
  int Count() const { return static_cast<int>(FItems.size()); }
  /// The item at AIndex (from 0); raises EListError outside 0 .. Count() - 1.
  T* Items(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count())
      throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(AIndex) + ")");
    return FItems[static_cast<size_t>(AIndex)].get();
  }
  /// The item at AIndex, as Items.
  T* operator[](int AIndex) const { return Items(AIndex); }
  /// Position of AItem, -1 when it is not in the list.
  int IndexOf(const T* AItem) const {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].get() == AItem) return static_cast<int>(i);
    return -1;
  }

  /// Appends AItem (taking ownership) and returns its position.
  int Add(std::unique_ptr<T> AItem) {
    T* item = AItem.get();
    FItems.push_back(std::move(AItem));
    Notify(item, TqelDODefListAction::Added);
    return Count() - 1;
  }
  /// Appends AItem (taking ownership) and returns it, borrowed.
  T* Append(std::unique_ptr<T> AItem) {
    T* item = AItem.get();
    Add(std::move(AItem));
    return item;
  }
  /// Removes and frees the item at AIndex; raises EListError outside the list.
  void Delete(int AIndex) {
    Items(AIndex);
    std::unique_ptr<T> item = std::move(FItems[static_cast<size_t>(AIndex)]);
    FItems.erase(FItems.begin() + AIndex);
    Notify(item.get(), TqelDODefListAction::Deleted);
  }
  /// Removes AItem without freeing it and hands it to the caller; nullptr when it is not listed.
  std::unique_ptr<T> Extract(T* AItem) {
    int index = IndexOf(AItem);
    if (index < 0) return nullptr;
    std::unique_ptr<T> item = std::move(FItems[static_cast<size_t>(index)]);
    FItems.erase(FItems.begin() + index);
    Notify(item.get(), TqelDODefListAction::Extracted);
    return item;
  }
  /// Frees all items, last first.
  void Clear() {
    while (!FItems.empty()) Delete(Count() - 1);
  }

  /// Iteration over the items in list order, as borrowed pointers.
  class const_iterator {
   public:
    /// An iterator at AIt.
    explicit const_iterator(typename std::vector<std::unique_ptr<T>>::const_iterator AIt)
        : FIt(AIt) {}
    /// The item, borrowed.
    T* operator*() const { return FIt->get(); }
    /// Moves to the next item.
    const_iterator& operator++() {
      ++FIt;
      return *this;
    }
    /// True when the iterators stand at different items.
    bool operator!=(const const_iterator& AOther) const { return FIt != AOther.FIt; }
    /// True when the iterators stand at the same item.
    bool operator==(const const_iterator& AOther) const { return FIt == AOther.FIt; }

   private:
    typename std::vector<std::unique_ptr<T>>::const_iterator FIt;
  };
  /// An iterator at the first item.
  const_iterator begin() const { return const_iterator(FItems.begin()); }
  /// The iterator past the last item.
  const_iterator end() const { return const_iterator(FItems.end()); }

 protected:
  /// Called after an item was added, and after it left the list (before a deleted item is
  /// freed). Default: nothing.
  virtual void Notify(T* /*AItem*/, TqelDODefListAction /*AAction*/) {}

 private:
  std::vector<std::unique_ptr<T>> FItems;
};
