// The runtime's keyed collection.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "runtime/errors.h"

namespace platform {

// A keyed list in insertion order, positions from 1.
template <class T>
class Collection {
 public:
  // Keys are compared exactly, case included, by a linear search, so each Add costs a pass over
  // the list.
  void Add(const T& item, const std::string& key) {
    if (Contains(key)) Raise(457, "This key is already associated with an element of this collection");
    items_.emplace_back(key, item);
  }
  bool Contains(const std::string& key) const {
    for (auto& kv : items_)
      if (kv.first == key) return true;
    return false;
  }
  // The reference points into the vector: a later Add, Remove or Clear can invalidate it. Raise
  // does not return, which is why nothing follows it.
  T& Item(const std::string& key) {
    for (auto& kv : items_)
      if (kv.first == key) return kv.second;
    Raise(kErrInvalidProcedureCall, "Invalid procedure call or argument");
  }
  T& Item(int position) {
    if (position < 1 || position > Count()) Raise(kErrSubscriptOutOfRange, "Subscript out of range");
    return items_[static_cast<std::size_t>(position - 1)].second;
  }
  // The range check is at()'s own: position 0 wraps to a huge index and throws std::out_of_range.
  const std::string& Key(int position) const {
    return items_.at(static_cast<std::size_t>(position - 1)).first;
  }
  void Remove(const std::string& key) {
    for (auto it = items_.begin(); it != items_.end(); ++it)
      if (it->first == key) {
        items_.erase(it);
        return;
      }
    Raise(kErrInvalidProcedureCall, "Invalid procedure call or argument");
  }
  // Later elements move down one position, so a loop removing by position should run from Count()
  // to 1.
  void Remove(int position) {
    if (position < 1 || position > Count()) Raise(kErrSubscriptOutOfRange, "Subscript out of range");
    items_.erase(items_.begin() + (position - 1));
  }
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::pair<std::string, T>> items_;
};

}  // namespace platform
