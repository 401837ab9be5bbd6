// Windows only: memmem, which the C library there lacks (same contract as glibc's).
#pragma once

#include <cstddef>
#include <string_view>

inline void* memmem(const void* haystack, std::size_t haystack_size, const void* needle,
                    std::size_t needle_size) {
  const std::string_view text(static_cast<const char*>(haystack), haystack_size);
  const std::size_t at = text.find(std::string_view(static_cast<const char*>(needle), needle_size));
  if (at == std::string_view::npos) return nullptr;
  return const_cast<char*>(text.data() + at);
}
