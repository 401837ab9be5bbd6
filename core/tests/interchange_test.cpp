/*
 * Checks that a diagram model survives the trip out of the .c4 language and back, and that foreign
 * diagrams are read as expected. One test sends hand-written sources and the files on disk through
 * the .c4 writer and through export and import in both dialects. Another fixes the exact text
 * exported for one example, and a table of foreign diagrams fixes the imported .c4 text and the
 * notes. Models are compared as text, through describe or writeDiagramSource, so a failure shows
 * as a readable difference in lines.
 */
#include "orvo/interchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "describe_model.h"
#include "orvo/parser.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;

// Binary mode hands the parser the bytes as they are on disk; text mode would turn CRLF into LF on
// Windows.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  // If the file could not be opened, nothing is inserted and the result is an empty string, not an
  // error.
  s << in.rdbuf();
  return s.str();
}

// Diagnostics carry lines and columns of the text they came from, and describe prints them, so
// they would differ between a source and its rewritten form. Only the original model is stripped
// this way. The models read back keep theirs, so a diagnostic raised by written or imported text
// adds a "!" line and fails the comparison.
DiagramModel withoutDiagnostics(DiagramModel m) {
  m.diagnostics.clear();
  return m;
}

// Flattens the notes into the form that ImportCase::notes uses, such as "6 skipped skinparam
// monochrome true (...)". Notes keep the order in which the importer reported them, so that order
// is under test too. No notes give an empty string, which is what the round trip demands.
std::string notesOf(const ImportResult& r) {
  std::string out;
  // Any kind other than Skipped is printed as "note", so a new kind would need its own word here
  // to be told apart.
  for (const auto& n : r.notes)
    out += std::to_string(n.line) + (n.kind == ImportNote::Kind::Skipped ? " skipped " : " note ") +
           n.message + "\n";
  return out;
}

// Models that use every part of the language the exports map, beside the examples and the
// generated diagrams.
const std::vector<std::pair<std::string, std::string>>& handWritten() {
  // Each pair is a name, used in failure messages, and a .c4 source. The list is built on the
  // first call and lives until the program ends, so the returned reference stays valid. The first
  // source holds the awkward values: an empty name, an empty relationship label, a nested
  // boundary, a relationship to the undeclared id ghost and drilldowns with relative paths.
  static const std::vector<std::pair<std::string, std::string>> cases = {
      {"every-type-right-to-left",
       "title Every type # with a comment\n"
       "direction RL\nscale 75%\n"
       "person u \"User\" \"Browser\" \"Buys things\"\n"
       "software_system s \"Shop\" \"\" \"Sells\"\n"
       "external_system x \"Payments\" \"Stripe\"\n"
       "boundary b \"Backend\" \"Kubernetes\" \"Runs the shop\" {\n"
       "  container api \"API\"\n"
       "  boundary inner \"Inner\" {\n"
       "    component c \"Pricing\" \"Go\" \"Prices\"\n"
       "    database db \"\" \"Postgres\"\n"
       "  }\n"
       "}\n"
       "u -> s \"\"\n"
       "s -> api \"calls\" async\n"
       "api -> db \"reads\" \"SQL\" async\n"
       "api -> ghost \"to nowhere\" \"HTTP\"\n"
       "drilldown api -> api.c4\ndrilldown s -> ../other/shop.c4\n"},
      {"bottom-to-top", "direction BT\nperson p \"P\"\nsoftware_system s \"S\"\np -> s \"uses\"\n"},
      {"left-to-right-titled",
       "title \"Quoted # title\"\ndirection LR\ncontainer a \"A\" \"Go\"\n"},
      {"empty", ""},
  };
  return cases;
}

// Export, import again, write as .c4 and parse: the same model, with nothing skipped.
TEST(Interchange, RoundTripsKeepTheModel) {
  // A copy, because the files found on disk are appended below and the shared list is const.
  std::vector<std::pair<std::string, std::string>> sources = handWritten();
  std::vector<fs::path> files;
  // Entries are taken whatever their extension, here and in the next loop, so whatever is put into
  // these directories must survive the round trip as a diagram. A directory that does not exist
  // throws, which gtest reports as a failure.
  for (const auto& e : fs::directory_iterator(fs::path(ORVO_SOURCE_DIR) / "examples"))
    files.push_back(e.path());
  for (const auto& e : fs::directory_iterator(fs::path(ORVO_SOURCE_DIR) / "core/tests/data/layout"))
    files.push_back(e.path());
  // directory_iterator gives no fixed order; sorting makes failures appear in the same order on
  // every machine. Full paths are compared, so the files under core come before those under
  // examples.
  std::sort(files.begin(), files.end());
  // Only the file name goes into the failure messages, so files of the same name in the two
  // directories would look alike there.
  for (const auto& f : files) sources.emplace_back(f.filename().string(), readFile(f));
  // Guards against passing on almost no input: the four hand-written cases need at least 17 files
  // beside them, since 4 + 16 = 20 is not enough. ASSERT rather than EXPECT ends the test here.
  ASSERT_GT(sources.size(), 20u);

  for (const auto& [name, source] : sources) {
    const DiagramModel model = withoutDiagnostics(parseDiagram(source));
    // describe walks elements and relationships in the order the model stores them, so a round
    // trip that reorders them fails as well.
    const std::string expected = describe(model);
    // The .c4 writer is tested alone first. If this fails, the "as .c4" checks below are likely to
    // fail for the same reason, and the exporters need not be at fault.
    EXPECT_EQ(describe(parseDiagram(writeDiagramSource(model))), expected) << name << " as .c4";
    for (const C4Dialect dialect : {C4Dialect::Mermaid, C4Dialect::PlantUml}) {
      // Whatever is not Mermaid counts as PlantUML here and in the next statement, so another
      // dialect in the loop needs a branch in both.
      const std::string exported =
          dialect == C4Dialect::Mermaid ? exportMermaid(model) : exportPlantUml(model);
      const char* language = dialect == C4Dialect::Mermaid ? "mermaid" : "plantuml";
      const ImportResult back = importC4(exported, dialect);
      // An empty list means the importer recognised every line of the export, including the
      // !include and !define lines and the explanatory comments. The exported text is added to the
      // message because the line numbers of the notes refer to it.
      EXPECT_EQ(notesOf(back), "") << name << " via " << language << ":\n" << exported;
      // This covers what the dialect itself cannot express: it has to come back from the "orvo:"
      // comment lines. A right-to-left direction, for example, is lost in Mermaid without them.
      EXPECT_EQ(describe(back.model), expected) << name << " via " << language;
      // Also writes the imported model as .c4, so a text or id that the importer lets into the
      // model but the language cannot hold is caught here.
      EXPECT_EQ(describe(parseDiagram(writeDiagramSource(back.model))), expected)
          << name << " via " << language << " as .c4";
    }
  }
}

// Pins the export character by character, so an edit to examples/online-shop.c4 or to an
// exporter's wording needs the same edit here. The round trip would not notice a change that the
// importer still understands.
TEST(Interchange, ExportsTheExample) {
  const DiagramModel model =
      parseDiagram(readFile(fs::path(ORVO_SOURCE_DIR) / "examples/online-shop.c4"));
  // Three facts go into "%% orvo:" lines, each a .c4 statement with the reason after its #. The
  // payments system appears twice, as System_Ext and as a kept statement with "Stripe"; the
  // importer has to merge the two into one element. Asynchronous style needs no kept line, because
  // the tag "async" carries it.
  EXPECT_EQ(exportMermaid(model),
            "C4Container\n"
            "title OLTP system context\n"
            "Person(user, \"Customer\", \"Places orders via web\")\n"
            "System(shop, \"Online Shop\", \"Customer-facing e-commerce app\")\n"
            "Boundary(backend, \"Backend\") {\n"
            "  Container(api, \"Order API\", \"Go\")\n"
            "  Container(worker, \"Worker\", \"Go\")\n"
            "  ContainerDb(db, \"Orders DB\", \"Postgres\")\n"
            "}\n"
            "System_Ext(payments, \"Payment Gateway\")\n"
            "Rel(user, shop, \"browses, places orders\")\n"
            "Rel(shop, api, \"calls\", \"HTTPS/JSON\")\n"
            "Rel(api, db, \"reads/writes\")\n"
            "Rel(api, worker, \"enqueues\", \"Kafka\", $tags=\"async\")\n"
            "Rel(worker, payments, \"charges\", \"REST\")\n"
            "%% Mermaid draws no dashed lines: asynchronous relationships carry the tag \"async\"\n"
            "%% What Mermaid's C4 diagrams cannot show, kept for orvo (orvo import reads these "
            "lines):\n"
            "%% orvo: direction LR  # no layout direction in Mermaid's C4 diagrams\n"
            "%% orvo: external_system payments \"Payment Gateway\" \"Stripe\"  # no technology "
            "in System_Ext\n"
            "%% orvo: drilldown api -> api.c4  # no links between diagrams in Mermaid's C4 "
            "diagrams\n");
  // PlantUML has its own statement for left to right, so two kept lines remain instead of
  // Mermaid's three. Rel_Async is defined ahead of its first use, as the preprocessor requires.
  // The doubled backslash in the C++ literal stands for the two characters \n in the output, not
  // for a line break.
  EXPECT_EQ(exportPlantUml(model),
            "@startuml\n"
            "!include <C4/C4_Container>\n"
            "title OLTP system context\n"
            "left to right direction\n"
            "' Rel_Async: an asynchronous relationship, drawn dashed (the C4 library has none)\n"
            "!define Rel_Async(e_from, e_to, e_label, e_techn) e_from ..> e_to : "
            "\"===e_label\\n//<size:12>[e_techn]</size>//\"\n"
            "Person(user, \"Customer\", \"Places orders via web\")\n"
            "System(shop, \"Online Shop\", \"Customer-facing e-commerce app\")\n"
            "Boundary(backend, \"Backend\") {\n"
            "  Container(api, \"Order API\", \"Go\")\n"
            "  Container(worker, \"Worker\", \"Go\")\n"
            "  ContainerDb(db, \"Orders DB\", \"Postgres\")\n"
            "}\n"
            "System_Ext(payments, \"Payment Gateway\")\n"
            "Rel(user, shop, \"browses, places orders\")\n"
            "Rel(shop, api, \"calls\", \"HTTPS/JSON\")\n"
            "Rel(api, db, \"reads/writes\")\n"
            "Rel_Async(api, worker, \"enqueues\", \"Kafka\")\n"
            "Rel(worker, payments, \"charges\", \"REST\")\n"
            "' What C4-PlantUML cannot show, kept for orvo (orvo import reads these lines):\n"
            "' orvo: external_system payments \"Payment Gateway\" \"Stripe\"  # no technology in "
            "System_Ext\n"
            "' orvo: drilldown api -> api.c4  # no links between diagrams in C4-PlantUML\n"
            "@enduml\n");
  // The closing fence stands on its own line only because the Mermaid export ends with a newline.
  EXPECT_EQ(exportMarkdown(model), "```mermaid\n" + exportMermaid(model) + "```\n");
}

// One row of the import table: a foreign diagram, the .c4 text it must become and the notes the
// importer must give.
struct ImportCase {
  // Becomes part of the gtest test name, so it must be unique in the table and use only letters,
  // digits and underscores.
  const char* name;
  C4Dialect dialect;
  // Notes count lines from 1 in this text, front matter and comments included: in
  // MermaidFrontMatterAndBadKeptLine the three front matter lines count, which puts the bad kept
  // line at 6.
  std::string input;
  // Blank lines separate the title and direction, the elements, the relationships and the
  // drilldowns; with nothing imported the text is empty. Rel_Back swaps its ends, so
  // Rel_Back(mainframe, banking, ...) is expected as banking -> mainframe.
  std::string c4;     // writeDiagramSource of the result
  // A dropped argument is named by position or by keyword, depending on how the input passed it.
  // Of the tags, async turns into the style and the others are reported: "t1+async+t2" gives a
  // note on "t1+t2", while an empty $tags gives none. Order counts: for the Rel with "async+web",
  // the note on its link comes before the one on its tags.
  std::string notes;  // LINE skipped|note MESSAGE
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ImportCase.
// Without it, failures would print the raw bytes of the struct.
void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

// Holds no state of its own; it ties the test body below to the table of rows.
class ImportCases : public testing::TestWithParam<ImportCase> {};

TEST_P(ImportCases, Model) {
  const ImportCase& c = GetParam();
  const ImportResult r = importC4(c.input, c.dialect);
  // Comparing .c4 text rather than describe's output also fixes the writer's indentation and blank
  // lines, and shows ids as renamed, such as web-app to web_app.
  EXPECT_EQ(writeDiagramSource(r.model), c.c4);
  // Both checks are EXPECT, so a wrong model still shows its notes, which often explain the
  // difference.
  EXPECT_EQ(notesOf(r), c.notes);
}

// Diagrams as people write them in each language.
INSTANTIATE_TEST_SUITE_P(
    Diagrams, ImportCases,
    testing::Values(
        ImportCase{"PlantUmlContext", C4Dialect::PlantUml,
                   "@startuml\n"
                   "!include https://raw.githubusercontent.com/plantuml-stdlib/C4-PlantUML/"
                   "master/C4_Context.puml\n"
                   "LAYOUT_LEFT_RIGHT()\n"
                   "title Internet Banking\n"
                   "Person(customer, \"Personal Banking Customer\", \"A customer of the bank\")\n"
                   "Person_Ext(clerk, Clerk)\n"
                   "Enterprise_Boundary(c0, \"Bank\") {\n"
                   "  System(banking, \"Internet Banking\", $descr=\"Lets customers pay\")\n"
                   "  SystemDb_Ext(mainframe, \"Mainframe\", \"Core banking\")\n"
                   "}\n"
                   "Rel(customer, banking, \"Uses\", \"HTTPS\")\n"
                   "Rel_Back(mainframe, banking, \"Reads from\")\n"
                   "BiRel(clerk, customer, \"Talks to\")\n"
                   "SHOW_LEGEND()\n"
                   "@enduml\n",
                   "title Internet Banking\ndirection LR\n\n"
                   "person customer \"Personal Banking Customer\" \"\" \"A customer of the bank\"\n"
                   "person clerk \"Clerk\"\n"
                   "boundary c0 \"Bank\" {\n"
                   "  software_system banking \"Internet Banking\" \"\" \"Lets customers pay\"\n"
                   "  database mainframe \"Mainframe\" \"\" \"Core banking\"\n"
                   "}\n\n"
                   "customer -> banking \"Uses\" \"HTTPS\"\n"
                   "banking -> mainframe \"Reads from\"\n"
                   "clerk -> customer \"Talks to\"\n",
                   "6 note an external person is imported as a person\n"
                   "9 note an external database is imported as a database\n"
                   "13 note a two-way relationship is imported as one way\n"
                   "14 skipped SHOW_LEGEND() (no counterpart in a .c4 diagram)\n"},
        ImportCase{"PlantUmlOddIdsSkippedBlocksAndComments", C4Dialect::PlantUml,
                   "@startuml\n"
                   "!include <C4/C4_Deployment>\n"
                   "/' a block\n"
                   "   comment '/\n"
                   "' a line comment\n"
                   "skinparam monochrome true\n"
                   "Deployment_Node(dc, \"Data centre\") {\n"
                   "  Container(web-app, \"Web \"App\"\", \"Java\")\n"
                   "}\n"
                   "System_Boundary(sb, \"Shop\")\n"
                   "{\n"
                   "  ContainerQueue(database, \"Events\", \"Kafka\", $tags=\"x\")\n"
                   "}\n"
                   "Rel(web-app, database, \"publishes\", $techn=\"AMQP\", $tags=\"async+v2\")\n"
                   "Lay_R(web-app, database)\n"
                   "}\n"
                   "title C# and more\n"
                   "@enduml\n",
                   "title C\xEF\xBC\x83 and more\n\n"
                   "container web_app \"Web 'App'\" \"Java\"\n"
                   "boundary sb \"Shop\" {\n"
                   "  container database_ \"Events\" \"Kafka\"\n"
                   "}\n\n"
                   "web_app -> database_ \"publishes\" \"AMQP\" async\n",
                   "6 skipped skinparam monochrome true (no counterpart in a .c4 diagram)\n"
                   "7 skipped Deployment_Node(dc, \"Data centre\") { (no counterpart in a .c4 "
                   "diagram)\n"
                   "8 note a double quote inside a text is written as '\n"
                   "8 note \"web-app\" is written as the id web_app\n"
                   "12 note \"database\" is written as the id database_\n"
                   "12 note a queue is imported as a container\n"
                   "12 note $tags=\"x\" is left out\n"
                   "14 note the tags \"v2\" are left out (only async is read)\n"
                   "15 skipped Lay_R(web-app, database) (no counterpart in a .c4 diagram)\n"
                   "16 skipped } (no open boundary)\n"
                   "17 note the title's # is written as a full-width \xEF\xBC\x83\n"},
        ImportCase{"MermaidContainer", C4Dialect::Mermaid,
                   "C4Container\n"
                   "  title Container diagram\n"
                   "  %% a comment\n"
                   "  Person_Ext(customer, \"Customer\", \"A customer\", $sprite=\"person\")\n"
                   "  Container_Boundary(c1, \"Internet Banking\") {\n"
                   "    Container(spa, \"SPA\", \"JavaScript, Angular\", \"The UI\")\n"
                   "    ContainerDb(db, \"Database\", \"SQL Database\", \"Stores data\")\n"
                   "    Component_Ext(mail, \"Mailer\", \"SMTP\")\n"
                   "  }\n"
                   "  Rel(customer, spa, \"Uses\", \"HTTPS\")\n"
                   "  Rel_D(spa, db, \"Reads\", \"JDBC\", \"and writes\")\n"
                   "  UpdateRelStyle(customer, spa, $offsetY=\"60\")\n"
                   "  UpdateLayoutConfig($c4ShapeInRow=\"3\", $c4BoundaryInRow=\"1\")\n",
                   "title Container diagram\n\n"
                   "person customer \"Customer\" \"\" \"A customer\"\n"
                   "boundary c1 \"Internet Banking\" {\n"
                   "  container spa \"SPA\" \"JavaScript, Angular\" \"The UI\"\n"
                   "  database db \"Database\" \"SQL Database\" \"Stores data\"\n"
                   "  component mail \"Mailer\" \"SMTP\"\n"
                   "}\n\n"
                   "customer -> spa \"Uses\" \"HTTPS\"\n"
                   "spa -> db \"Reads\" \"JDBC\"\n",
                   "4 note an external person is imported as a person\n"
                   "4 note $sprite=\"person\" is left out\n"
                   "8 note an external component is imported as a component\n"
                   "11 note \"and writes\" ($descr, argument 5 of Rel_D) is left out\n"
                   "12 skipped UpdateRelStyle(customer, spa, $offsetY=\"60\") (no counterpart in a "
                   ".c4 diagram)\n"
                   "13 skipped UpdateLayoutConfig($c4ShapeInRow=\"3\", $c4BoundaryInRow=\"1\") (no "
                   "counterpart in a .c4 diagram)\n"},
        // Sprites, tags, links and the other arguments a .c4 diagram has no place for, by
        // position and by name: each is named with its line.
        ImportCase{
            "PlantUmlArgumentsLeftOut", C4Dialect::PlantUml,
            "Person(u, \"User\", \"Buys\", \"person2\", \"vip\", \"https://x/u\", \"Admin\")\n"
            "Container(api, \"API\", \"Go\", \"\", \"go\", $link=\"https://x/api\")\n"
            "System_Boundary(sb, \"Shop\", \"team+v2\", $descr=\"The shop\") {\n"
            "  ComponentDb(db, \"DB\", $sprite=\"pg\", $tags=\"\", $baseShape=\"c\")\n"
            "}\n"
            "Boundary(b, \"B\", \"k8s\", \"infra\", \"https://x/b\", \"Runs\", \"extra\")\n"
            "Rel(u, api, \"Uses\", \"HTTPS\", \"in a browser\", \"arrow\", \"async+web\", "
            "\"https://x/r\")\n"
            "Rel_Back(db, api, \"Writes\", $link=\"https://x/w\", $color=\"red\", "
            "$tags=\"async\")\n",
            "person u \"User\" \"\" \"Buys\"\n"
            "container api \"API\" \"Go\"\n"
            "boundary sb \"Shop\" \"\" \"The shop\" {\n"
            "  database db \"DB\"\n"
            "}\n"
            "boundary b \"B\" \"k8s\" \"Runs\" {\n"
            "}\n\n"
            "u -> api \"Uses\" \"HTTPS\" async\n"
            "api -> db \"Writes\" async\n",
            "1 note \"person2\" ($sprite, argument 4 of Person) is left out\n"
            "1 note \"vip\" ($tags, argument 5 of Person) is left out\n"
            "1 note \"https://x/u\" ($link, argument 6 of Person) is left out\n"
            "1 note \"Admin\" ($type, argument 7 of Person) is left out\n"
            "2 note \"go\" ($sprite, argument 5 of Container) is left out\n"
            "2 note $link=\"https://x/api\" is left out\n"
            "3 note \"team+v2\" ($tags, argument 3 of System_Boundary) is left out\n"
            "4 note $sprite=\"pg\" is left out\n"
            "4 note $baseShape=\"c\" is left out\n"
            "6 note \"infra\" ($tags, argument 4 of Boundary) is left out\n"
            "6 note \"https://x/b\" ($link, argument 5 of Boundary) is left out\n"
            "6 note \"extra\" (argument 7 of Boundary, more than it takes) is left out\n"
            "7 note \"in a browser\" ($descr, argument 5 of Rel) is left out\n"
            "7 note \"arrow\" ($sprite, argument 6 of Rel) is left out\n"
            "7 note \"https://x/r\" ($link, argument 8 of Rel) is left out\n"
            "7 note the tags \"web\" are left out (only async is read)\n"
            "8 note $link=\"https://x/w\" is left out\n"
            "8 note $color=\"red\" is left out\n"},
        ImportCase{
            "MermaidArgumentsLeftOut", C4Dialect::Mermaid,
            "C4Context\n"
            "Person(u, \"User\", \"Buys\", \"person2\", $tags=\"vip\", $link=\"https://x/u\")\n"
            "Enterprise_Boundary(e, \"Company\", \"corp\") {\n"
            "  SystemQueue(q, \"Queue\", $descr=\"Events\", $sprite=\"mq\")\n"
            "}\n"
            "BiRel(u, q, \"Talks\", $techn=\"AMQP\", $sprite=\"s\", $tags=\"t1+async+t2\")\n",
            "person u \"User\" \"\" \"Buys\"\n"
            "boundary e \"Company\" {\n"
            "  software_system q \"Queue\" \"\" \"Events\"\n"
            "}\n\n"
            "u -> q \"Talks\" \"AMQP\" async\n",
            "2 note \"person2\" ($sprite, argument 4 of Person) is left out\n"
            "2 note $tags=\"vip\" is left out\n"
            "2 note $link=\"https://x/u\" is left out\n"
            "3 note \"corp\" ($tags, argument 3 of Enterprise_Boundary) is left out\n"
            "4 note a queue is imported as a software system\n"
            "4 note $sprite=\"mq\" is left out\n"
            "6 note a two-way relationship is imported as one way\n"
            "6 note $sprite=\"s\" is left out\n"
            "6 note the tags \"t1+t2\" are left out (only async is read)\n"},
        ImportCase{"MermaidOtherDiagram", C4Dialect::Mermaid, "graph TD\n  A --> B\n", "",
                   "1 skipped graph TD (not a Mermaid C4 diagram)\n"
                   "2 skipped A --> B (no counterpart in a .c4 diagram)\n"},
        ImportCase{"MermaidFrontMatterAndBadKeptLine", C4Dialect::Mermaid,
                   "---\ntitle: x\n---\nC4Context\nSystem(s, \"S\")\n%% orvo: nonsense here\n"
                   "%% orvo: drilldown s -> s.c4\n",
                   "software_system s \"S\"\n\ndrilldown s -> s.c4\n",
                   "6 skipped orvo: nonsense here (not a .c4 statement)\n"}),
    [](const testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvo
