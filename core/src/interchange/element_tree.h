// The elements of a model as the nesting of its boundaries: each boundary's members under
// it, every level in the model's order. Writers of nested text walk it depth first.
#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "orvo/model.h"

namespace orvo::interchange {

class ElementTree {
 public:
  explicit ElementTree(const DiagramModel& model) : model_(model) {
    for (std::size_t i = 0; i < model.elements.size(); ++i) {
      const auto& e = model.elements[i];
      const DiagramElement* parent = e.parent ? model.find(*e.parent) : nullptr;
      // A member of something that is no longer a boundary (it was redefined) stands alone.
      if (parent != nullptr && parent->isBoundary && parent->id != e.id)
        children_[*e.parent].push_back(i);
      else
        roots_.push_back(i);
    }
  }

  const std::vector<std::size_t>& roots() const { return roots_; }
  const std::vector<std::size_t>& membersOf(std::string_view id) const {
    static const std::vector<std::size_t> none;
    const auto it = children_.find(id);
    return it == children_.end() ? none : it->second;
  }

  // Calls open(element, depth) for each element depth first, and close(boundary, depth)
  // after a boundary's members.
  template <typename Open, typename Close>
  void walk(Open&& open, Close&& close) const {
    for (const std::size_t i : roots_) visit(i, 0, open, close, 0);
  }

 private:
  template <typename Open, typename Close>
  void visit(std::size_t i, int depth, Open& open, Close& close, int guard) const {
    const DiagramElement& e = model_.elements[i];
    open(e, depth);
    if (!e.isBoundary) return;
    // Members of a parent cycle never reach the roots; the guard is for a malformed model.
    if (guard < 1000)
      for (const std::size_t c : membersOf(e.id)) visit(c, depth + 1, open, close, guard + 1);
    close(e, depth);
  }

  const DiagramModel& model_;
  std::vector<std::size_t> roots_;
  std::unordered_map<std::string_view, std::vector<std::size_t>> children_;
};

}  // namespace orvo::interchange
