/*
 * Turns drawn diagrams and the folder tree into page text; the caller reads the sources and writes
 * the results. linkDrilldowns runs first, on the raw SVG, and its result becomes the svg that
 * diagramPageHtml embeds unchanged. Both page builders share pageStart, crumbsOf and pageEnd, so
 * links follow one scheme: paths stay plain until urlOf encodes them, and esc comes last, when the
 * link enters an attribute. SiteContext must hold the diagrams' titles and problem flags before a
 * folder page is built, since appendTree only looks them up.
 */
#include "site/site_html.h"

#include <string>

#include "orvo/render.h"
#include "support/json.h"
#include "support/path_text.h"

namespace orvo::site {

namespace {

std::string esc(std::string_view text) { return escapeXml(text); }

// "../" once per folder of a workspace-relative path: the way from its page to the root.
std::string rootOf(std::string_view path) {
  std::string up;
  // Every slash counts, so a folder must be passed with its trailing one: "billing/api.c4" and
  // "billing/" both give "../", while "billing" would give "".
  for (const char c : path)
    if (c == '/') up += "../";
  return up;
}

std::string_view baseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The value of an attribute of an SVG tag as written (escaped), or "".
std::string_view attribute(std::string_view tag, std::string_view name) {
  // The leading space makes the key match a whole attribute name: without it, a search for "drill"
  // would also hit the end of "data-drill".
  std::string key(1, ' ');
  key.append(name).append("=\"");
  const std::size_t at = tag.find(key);
  if (at == std::string_view::npos) return {};
  const std::size_t start = at + key.size();
  const std::size_t end = tag.find('"', start);
  // The result is a view into `tag` and lives no longer than the text behind it. A missing closing
  // quote counts as no attribute.
  return end == std::string_view::npos ? std::string_view() : tag.substr(start, end - start);
}

// Undoes the escaping of an attribute value in one pass from left to right. What it has written is
// not looked at again, so "&amp;lt;" gives "&lt;" and not "<".
std::string unescapeXml(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'},  {"&lt;", '<'},    {"&gt;", '>'},
      {"&quot;", '"'}, {"&apos;", '\''}, {"&#39;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&')
      for (const auto& [entity, c] : kEntities)
        if (text.substr(i, entity.size()) == entity) {
          out += c;
          i += entity.size();
          replaced = true;
          break;
        }
    // An "&" that starts none of the listed entities is copied as it is. Each turn moves i
    // forward, so the loop ends for any input.
    if (!replaced) out += text[i++];
  }
  return out;
}

// The end of the element that starts with the tag at `open`: past its matching "</g>".
std::size_t groupEnd(std::string_view svg, std::size_t open) {
  // The tag at `open` raises depth to 1, so depth returns to 0 only at that tag's own partner.
  // With one group nested inside, it goes 1, 2, 1, 0.
  int depth = 0;
  for (std::size_t i = open; i < svg.size();) {
    const std::size_t next = svg.find('<', i);
    if (next == std::string_view::npos) break;
    if (svg.compare(next, 3, "</g") == 0) {
      const std::size_t close = svg.find('>', next);
      if (--depth == 0) return close + 1;
      i = close + 1;
    } else if (svg.compare(next, 3, "<g ") == 0 || svg.compare(next, 3, "<g>") == 0) {
      const std::size_t close = svg.find('>', next);
      // A self-closed group has no closing tag; counting it would leave depth one too high and the
      // real end would be missed.
      if (svg[close - 1] != '/') ++depth;
      i = close + 1;
    } else {
      i = next + 1;
    }
  }
  // The text ended before the group closed; linkDrilldowns then leaves the node unlinked.
  return std::string_view::npos;
}

// The head of every page and the header bar with the breadcrumb and the search box.
std::string pageStart(std::string_view title, std::string_view root,
                      const std::vector<std::pair<std::string, std::string>>& crumbs,
                      std::string_view current) {
  // Leaves the body element open: the caller adds its main part and finishes with pageEnd. The
  // links in `crumbs` are already percent-encoded, the names are plain text.
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\" xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
      "<meta charset=\"utf-8\" />\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n"
      "<meta name=\"color-scheme\" content=\"light dark\" />\n"
      "<meta name=\"generator\" content=\"orvo " ORVO_VERSION "\" />\n<title>";
  out += esc(title);
  out += "</title>\n<link rel=\"stylesheet\" href=\"";
  out += root;
  out += "assets/site.css\" />\n</head>\n<body data-root=\"";
  out += esc(root);
  out += "\">\n<header class=\"bar\">\n<nav class=\"crumbs\" aria-label=\"Folders\">";
  for (const auto& [href, name] : crumbs) {
    out += "<a href=\"" + esc(href) + "\">" + esc(name) + "</a><span class=\"sep\">/</span>";
  }
  out += "<span class=\"here\" aria-current=\"page\">" + esc(current) + "</span></nav>\n";
  out +=
      "<div class=\"search\" role=\"search\"><input type=\"search\" id=\"search\" "
      "placeholder=\"Search diagrams and elements\" aria-label=\"Search diagrams and elements\" "
      "title=\"Search diagram titles and element names\" autocomplete=\"off\" />"
      "<ul id=\"results\" class=\"results\" hidden=\"hidden\"></ul></div>\n</header>\n";
  return out;
}

std::string pageEnd(std::string_view root) {
  return "<script src=\"" + std::string(root) + "assets/site.js\"></script>\n</body>\n</html>\n";
}

// The breadcrumb of the folders above a workspace-relative path: (link, name), root first.
std::vector<std::pair<std::string, std::string>> crumbsOf(std::string_view path,
                                                          const SiteContext& site) {
  std::vector<std::pair<std::string, std::string>> crumbs;
  const std::string root = rootOf(path);
  crumbs.emplace_back(root + "index.html", site.name);
  std::size_t start = 0;
  std::string prefix;
  // For "a/b/c.c4" root is "../../", and the loop adds a with "../../a/index.html", then b with
  // "../../a/b/index.html". What follows the last slash gets no crumb.
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/', start)) {
    prefix += std::string(path.substr(start, slash - start)) + "/";
    crumbs.emplace_back(root + urlOf(prefix) + "index.html",
                        std::string(path.substr(start, slash - start)));
    start = slash + 1;
  }
  return crumbs;
}

// Calls itself for each sub-folder, so one page lists the whole tree below it. `base` stays that
// of the page throughout and must be the start of each child's path, because it is cut off by
// length alone: with base "billing/", "billing/eu/api.c4" becomes "eu/api.c4" and links to
// "eu/api.c4.html".
void appendTree(std::string& out, const TreeEntry& folder, std::string_view base,
                const SiteContext& site) {
  out += "<ul>\n";
  for (const auto& child : folder.children) {
    // Links are relative to the folder whose page lists them.
    const std::string rel = child.relative_path.substr(base.size());
    if (child.kind == TreeEntry::Kind::Directory) {
      out += "<li class=\"folder\"><a href=\"" + esc(urlOf(rel + "/index.html")) + "\">" +
             esc(child.name) + "/</a>\n";
      appendTree(out, child, base, site);
      out += "</li>\n";
      continue;
    }
    // A diagram that the context does not know is still listed, under its file name and without
    // the flag. An empty title falls back to the file name too.
    const auto found = site.diagrams.find(child.relative_path);
    const std::string title = found == site.diagrams.end() ? "" : found->second.first;
    const bool problems = found != site.diagrams.end() && found->second.second;
    out += "<li class=\"diagram\"><a href=\"" + esc(urlOf(pageOf(rel))) + "\">" +
           esc(title.empty() ? std::string(baseName(child.relative_path)) : title) + "</a>";
    out += " <span class=\"file\">" + esc(baseName(child.relative_path)) + "</span>";
    if (problems)
      out += " <span class=\"flag\" title=\"This diagram has problems\">problems</span>";
    out += "</li>\n";
  }
  out += "</ul>\n";
}

}  // namespace

// Keeping the extension means that "index.c4" becomes "index.c4.html" and does not collide with
// the folder's own "index.html".
std::string pageOf(std::string_view diagramPath) { return std::string(diagramPath) + ".html"; }

std::string urlOf(std::string_view path) { return percent_encoded_path(path); }

std::string linkDrilldowns(std::string_view svg, std::string_view fromPath,
                           const FileLookup& files) {
  std::string out;
  out.reserve(svg.size() + 256);
  // Everything before `copied` is already in `out`. Text is copied only when a link is made, so
  // skipped nodes go along with the next copy or with the one after the loop.
  std::size_t copied = 0;
  static constexpr std::string_view kNode = "<g class=\"node ";
  // The match needs class to be the group's first attribute and "node" its first class, with a
  // space after it.
  for (std::size_t at = svg.find(kNode); at != std::string_view::npos;
       at = svg.find(kNode, at + 1)) {
    const std::size_t tagEnd = svg.find('>', at);
    if (tagEnd == std::string_view::npos) break;
    const std::string_view tag = svg.substr(at, tagEnd - at);
    const std::string_view drill = attribute(tag, "data-drill");
    if (drill.empty()) continue;
    // The tag holds the escaped form, but resolveDrilldown needs the plain one; esc is applied
    // again when the target is written into the title.
    const std::string target = unescapeXml(drill);
    const auto resolved = resolveDrilldown(fromPath, target);
    if (!resolved || !files.hasDiagram(*resolved)) continue;
    const std::size_t end = groupEnd(svg, at);
    if (end == std::string_view::npos) continue;
    // From "billing/api.c4", a target resolved to "core/db.c4" gives "../core/db.c4.html".
    const std::string href = rootOf(fromPath) + urlOf(pageOf(*resolved));
    out.append(svg.substr(copied, at - copied));
    out += "<a href=\"" + esc(href) + "\" class=\"drill\"><title>Open " + esc(target) + "</title>";
    out.append(svg.substr(at, end - at));
    out += "</a>";
    copied = end;
    // The loop searches from at + 1, so it resumes exactly at `end`. Nodes inside the wrapped
    // group are passed over, which keeps one link from being nested in another, as HTML forbids.
    at = end - 1;
  }
  out.append(svg.substr(copied));
  return out;
}

std::string diagramPageHtml(const DiagramPage& page, const SiteContext& site) {
  const std::string root = rootOf(page.path);
  const std::string name(baseName(page.path));
  const std::string heading = page.title.empty() ? name : page.title;
  std::string out =
      pageStart(heading + " \xC2\xB7 " + site.name, root, crumbsOf(page.path, site), name);
  out += "<main class=\"diagram-page\">\n<div class=\"heading\"><h1>" + esc(heading) +
         "</h1><span class=\"file\">" + esc(page.path) + "</span></div>\n";
  // Problems and a drawing do not exclude each other: a diagram with a mere warning shows both, an
  // unreadable one only the list and the note below.
  if (!page.problems.empty()) {
    out += "<section class=\"problems\" aria-label=\"Problems\">\n<ul>\n";
    for (const auto& p : page.problems) {
      out += "<li class=\"" + std::string(toString(p.severity)) + "\"><span class=\"sev\">" +
             std::string(toString(p.severity)) + "</span> ";
      if (p.line > 0) out += "<span class=\"line\">line " + std::to_string(p.line) + "</span> ";
      out += esc(p.message) + "</li>\n";
    }
    out += "</ul>\n</section>\n";
  }
  if (page.svg.empty()) {
    out += "<p class=\"no-drawing\">This diagram cannot be drawn.</p>\n";
  } else {
    out +=
        "<div class=\"tools\" role=\"toolbar\" aria-label=\"Zoom\">"
        "<button type=\"button\" data-zoom=\"out\" aria-label=\"Zoom out\" title=\"Zoom out (-)\">"
        "\xE2\x88\x92</button>"
        "<button type=\"button\" data-zoom=\"reset\" aria-label=\"Actual size\" "
        "title=\"Actual size (0)\">100%</button>"
        "<button type=\"button\" data-zoom=\"fit\" aria-label=\"Fit to window\" "
        "title=\"Fit to window (F)\">Fit</button>"
        "<button type=\"button\" data-zoom=\"in\" aria-label=\"Zoom in\" title=\"Zoom in (+)\">+"
        "</button></div>\n"
        "<div class=\"viewport\" tabindex=\"0\" aria-label=\"Diagram: drag to pan, wheel to zoom\">"
        "\n<div class=\"canvas\">\n";
    // The drawing is markup already; through esc, the page would show its tags as text.
    out += page.svg;
    out += "</div>\n</div>\n";
  }
  out += "</main>\n";
  out += pageEnd(root);
  return out;
}

std::string folderPageHtml(const TreeEntry& folder, const SiteContext& site) {
  // The trailing slash lets rootOf and crumbsOf count the folder itself as a level: "billing/"
  // gives the root "../". It is also the prefix that appendTree cuts off.
  const std::string base = folder.relative_path.empty() ? "" : folder.relative_path + "/";
  const std::string here = folder.relative_path.empty() ? site.name : folder.name;
  // The breadcrumb of a folder leads to the folders above it; its own crumb, the last (for the
  // root, the workspace's name), is the page itself.
  auto crumbs = crumbsOf(base, site);
  // There is always a crumb to remove, since crumbsOf starts with the workspace's. For the root
  // folder that is the only one, and the list ends up empty.
  crumbs.pop_back();
  std::string out = pageStart(here, rootOf(base), crumbs, here);
  out += "<main class=\"index-page\">\n<h1>" + esc(here) + "</h1>\n";
  if (folder.children.empty())
    out += "<p class=\"empty\">No diagrams here.</p>\n";
  else
    appendTree(out, folder, base, site);
  out += "</main>\n";
  out += pageEnd(rootOf(base));
  return out;
}

std::string searchIndexJson(const std::vector<DiagramPage>& pages) {
  Json diagrams = Json::array();
  for (const auto& p : pages)
    diagrams.push_back(Json{{"path", p.path},
                            {"page", urlOf(pageOf(p.path))},
                            {"title", p.title},
                            {"elements", p.elementNames}});
  // Gives compact JSON on one line, with non-ASCII characters kept. The replace handler puts
  // U+FFFD in place of invalid UTF-8, where the default handler would throw and end the build.
  return Json{{"diagrams", std::move(diagrams)}}.dump(-1, ' ', false,
                                                      Json::error_handler_t::replace);
}

}  // namespace orvo::site
