/*
 * Finds the candidate word closest to a mistyped one by counting edits. nearestWord derives a
 * limit from the word's length, drops candidates that cannot meet it, and runs the same distance
 * routine twice on the rest: without case to rank them, with case to settle ties.
 */
#include "analysis/nearest_word.h"

#include <algorithm>
#include <cstddef>

namespace orvo::analysis {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int distance(std::string_view a, std::string_view b, bool ignoreCase) {
  const auto same = [&](char x, char y) { return ignoreCase ? lower(x) == lower(y) : x == y; };
  // Three rows: the one before last (for transpositions), the last and the current.
  std::vector<int> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int cost = same(a[i - 1], b[j - 1]) ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
      // Swapped neighbours cost one edit: for "ab" and "ba" at i = j = 2, before[0] + 1 gives 1
      // where the plain steps give 2.
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
        row[j] = std::min(row[j], before[j - 2] + 1);
    }
    // Rotates the three buffers; row receives the oldest, which the next pass overwrites. The
    // newest result ends in last, which is also right when a is empty.
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

int allowedEdits(std::size_t length) {
  if (length < 3) return 0;
  if (length <= 5) return 1;
  if (length <= 8) return 2;
  return 3;
}

}  // namespace

int editDistance(std::string_view a, std::string_view b) { return distance(a, b, true); }

std::optional<std::string_view> nearestWord(std::string_view word,
                                            const std::vector<std::string_view>& candidates) {
  const int limit = allowedEdits(word.size());
  std::optional<std::string_view> best;
  int bestDistance = 0;
  int bestExact = 0;
  for (const std::string_view candidate : candidates) {
    if (candidate == word) continue;
    const int lengthGap = static_cast<int>(candidate.size()) - static_cast<int>(word.size());
    // The length gap is a lower bound on the distance, so this skips the costly table without
    // losing a match.
    if (lengthGap > limit || -lengthGap > limit) continue;
    const int d = distance(word, candidate, true);
    if (d > limit) continue;
    // For "Nmae", both "name" and "Name" are 1 edit away without case; with case they are 2 and 1,
    // so "Name" wins.
    const int exact = distance(word, candidate, false);
    if (!best || d < bestDistance || (d == bestDistance && exact < bestExact)) {
      best = candidate;
      bestDistance = d;
      bestExact = exact;
    }
  }
  return best;
}

}  // namespace orvo::analysis
