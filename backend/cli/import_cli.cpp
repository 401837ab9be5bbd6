/*
 * Converts a PlantUML or Mermaid C4 diagram into .c4 source. The language comes from --from or
 * else from the file extension, and Markdown input is first cut down to its mermaid block. The
 * text then goes through importC4 to a model and through writeDiagramSource back to text. Notes
 * are sent to standard error, so standard output carries nothing but the diagram.
 */
#include "cli/import_cli.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "cli/read_source.h"
#include "orvo/interchange.h"
#include "support/files.h"

namespace orvo {

namespace {

constexpr const char* kUsage =
    "usage: orvo import FILE [-o OUT.c4] [--from plantuml|mermaid]\n"
    "Reads a C4 diagram of PlantUML's C4 library (.puml, .plantuml, .pu) or of Mermaid (.mmd,\n"
    ".mermaid, or the first mermaid block of a .md file) and writes it as a .c4 diagram to\n"
    "OUT, or to standard output. People, systems, containers, components, databases and their\n"
    "external variants, boundaries, relationships with label and technology, the title and the\n"
    "direction are taken; every other statement is skipped and named on standard error with\n"
    "its line (FILE:LINE: skipped: ...), as is what was taken but changed (FILE:LINE: note:).\n"
    "--from names the language when the extension does not.\n"
    "Exits 1 when FILE cannot be read or OUT cannot be written, 2 on a wrong command line.\n";

std::string lower(std::string_view s) {
  std::string out(s);
  // The lambda takes unsigned char because tolower is undefined for the negative values a plain
  // char can have with non-ASCII bytes.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Markdown names count as Mermaid. A name with none of these endings, including "-" for standard
// input, gives nullopt, so such input needs --from.
std::optional<C4Dialect> dialectOf(const std::string& path) {
  const std::string p = lower(path);
  for (const char* ext : {".puml", ".plantuml", ".pu", ".iuml", ".wsd"})
    if (p.ends_with(ext)) return C4Dialect::PlantUml;
  for (const char* ext : {".mmd", ".mermaid", ".md", ".markdown"})
    if (p.ends_with(ext)) return C4Dialect::Mermaid;
  return std::nullopt;
}

// The first ```mermaid block of a Markdown text, with the lines before it blanked so the line
// numbers of notes are the Markdown file's; nullopt when there is none.
std::optional<std::string> mermaidBlock(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  bool inside = false;
  // "<=" lets a last line that is empty or lacks a newline go through the body once; the break at
  // the missing newline ends the loop.
  while (pos <= text.size()) {
    const std::size_t nl = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    std::string_view bare = line;
    while (!bare.empty() && (bare.front() == ' ' || bare.front() == '\t')) bare.remove_prefix(1);
    while (!bare.empty() && (bare.back() == ' ' || bare.back() == '\r')) bare.remove_suffix(1);
    // The fence is compared whole after trimming, so an opening line with anything after "mermaid"
    // does not start a block. The trimmed view serves only this test; the block's lines are copied
    // with their indentation.
    if (!inside && (bare == "```mermaid" || bare == "~~~mermaid")) {
      inside = true;
    } else if (inside && (bare == "```" || bare == "~~~")) {
      return out;
    } else if (inside) {
      out += line;
    }
    out += '\n';
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  // A block whose closing fence is missing runs to the end of the text.
  if (inside) return out;
  return std::nullopt;
}

}  // namespace

int run_import_cli(const std::vector<std::string>& args) {
  std::optional<std::string> input, output;
  std::optional<C4Dialect> dialect;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // A second -o, or one without a value, fails this condition and ends up in the unknown option
    // branch below, with status 2.
    if ((arg == "-o" || arg == "--output") && i + 1 < args.size() && !output) {
      output = args[++i];
    } else if (arg == "--from" && i + 1 < args.size()) {
      const std::string word = lower(args[++i]);
      if (word == "plantuml") {
        dialect = C4Dialect::PlantUml;
      } else if (word == "mermaid") {
        dialect = C4Dialect::Mermaid;
      } else {
        std::cerr << "orvo import: --from takes plantuml or mermaid\n" << kUsage;
        return 2;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::cerr << "orvo import: unknown option " << arg << "\n" << kUsage;
      return 2;
    } else if (input) {
      std::cerr << kUsage;
      return 2;
    } else {
      // A lone "-" is no option and is kept as the input name.
      input = arg;
    }
  }
  if (!input) {
    std::cerr << kUsage;
    return 2;
  }
  // --from wins over the extension, which is consulted only when the option is absent.
  if (!dialect) dialect = dialectOf(*input);
  if (!dialect) {
    std::cerr << "orvo import: cannot tell the language of " << *input
              << " from its extension; give --from plantuml or --from mermaid\n";
    return 2;
  }
  auto text = readSource("import", *input);
  if (!text) return 1;
  const std::string shown = *input == "-" ? "<stdin>" : *input;
  // The extension decides this, not the dialect, so a Markdown file is cut to its block even when
  // --from was given.
  if (lower(*input).ends_with(".md") || lower(*input).ends_with(".markdown")) {
    auto block = mermaidBlock(*text);
    if (!block) {
      std::cerr << "orvo import: " << shown << " has no mermaid block\n";
      return 1;
    }
    text = std::move(block);
  }

  const ImportResult result = importC4(*text, *dialect);
  // The line numbers fit the user's file even for Markdown, because mermaidBlock kept the line
  // count.
  for (const auto& n : result.notes)
    std::cerr << shown << ":" << n.line << ": "
              << (n.kind == ImportNote::Kind::Skipped ? "skipped: " : "note: ") << n.message
              << "\n";
  const std::string source = writeDiagramSource(result.model);
  if (!output || *output == "-") {
    std::cout << source;
    std::cout.flush();
    // Tested after the flush, since a failed write, such as one to a full disk, may show only once
    // the buffer is emptied.
    return std::cout ? 0 : 1;
  }
  try {
    // A failure arrives as FileError and becomes exit status 1, with the cause named on standard
    // error.
    write_atomically(*output, kDocumentTempExtension, source);
  } catch (const FileError& e) {
    std::cerr << "orvo import: cannot write " << *output << ": " << e.cause << "\n";
    return 1;
  }
  return 0;
}

}  // namespace orvo
