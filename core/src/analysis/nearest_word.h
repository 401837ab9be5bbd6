// "Did you mean": the candidate closest to a mistyped word.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace orvo::analysis {

// Optimal string alignment distance (Damerau-Levenshtein with adjacent transpositions), ASCII
// letters compared without case.
int editDistance(std::string_view a, std::string_view b);

// The candidate nearest to `word`, when near enough to be a likely typo: a difference of case
// only, or up to one edit for words of 3 to 5 characters, two up to 8, three beyond. Ties go
// to the candidate whose case matches better, then to the earlier one. A candidate equal to
// `word` is not a suggestion.
std::optional<std::string_view> nearestWord(std::string_view word,
                                            const std::vector<std::string_view>& candidates);

}  // namespace orvo::analysis
