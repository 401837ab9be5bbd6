// The JSON forms of the language analysis, as the UI (through the WebAssembly module) and the
// command line read them. A range is {"line","column","endLine","endColumn"}: 1-based, columns
// in UTF-16 code units, the end exclusive.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orvo/analysis.h"

namespace orvo {

// [{"line","column","endLine","endColumn","severity","code","message"[,"suggestion"][,"related"]}]
std::string diagnosticsToJson(const std::vector<LanguageDiagnostic>& diagnostics);
// {"range","items":[{"label","kind","detail"[,"elementType"]}],"incomplete"}
std::string completionToJson(const Completion& completion);
// null, {"kind":"element","range"} or {"kind":"file","range","path"}
std::string definitionToJson(const std::optional<Definition>& definition);
// null or {"range","element":{...model element...},"drilldown":TARGET|null}
std::string hoverToJson(const std::optional<HoverInfo>& hover);
// [range, ...]
std::string rangesToJson(const std::vector<TextRange>& ranges);
// {"edits":[{"range","newText"}]} or {"error":TEXT}
std::string renameToJson(const RenameResult& result);
// [{"range","newText"}]
std::string editsToJson(const std::vector<TextEdit>& edits);
// [{"id","type","name","range","selection","children":[...]}]
std::string symbolsToJson(const std::vector<DocumentSymbol>& symbols);
// [{"range","target","path":PATH|null}]
std::string linksToJson(const std::vector<DocumentLink>& links);

}  // namespace orvo
