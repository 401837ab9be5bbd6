// Reads NUL-separated texts on stdin, prints each one's model JSON on its own line.
#include <iostream>
#include <iterator>
#include <string>

#include "orvo/model_json.h"
#include "orvo/parser.h"

int main() {
  const std::string input{std::istreambuf_iterator<char>(std::cin), {}};
  std::size_t pos = 0;
  while (true) {
    const std::size_t end = input.find('\0', pos);
    const std::string_view text = std::string_view(input).substr(pos, end - pos);
    std::cout << orvo::modelToJson(orvo::parseDiagram(text)) << '\n';
    if (end == std::string::npos) break;
    pos = end + 1;
  }
}
