// The stylesheet and the script every site carries. The script is ours and small: zoom and
// pan of the drawing, and the search over the site's index; it runs from file: URLs too, so
// the index comes as a script beside the JSON file, not through fetch.
#include "site/site_html.h"

namespace orvo::site {

namespace {

// Holds the stylesheet and script of a generated site as raw string literals and hands them out as
// pairs of relative path and text. The two texts depend on each other: the script's zoom
// arithmetic needs .canvas placed at left 0, top 0 with transform-origin 0 0, and touch-action:
// none stops the browser from taking a touch drag as scrolling. The script also sets the classes
// panning, none and file that are styled here, so a rename must be made in both. Colours go
// through custom properties that the dark block redefines; the closing dark rules recolour the
// SVG's own strokes and fills, since CSS rules override presentation attributes.
constexpr const char* kCss =
    R"css(/* orvo site: light and dark follow the reader's system setting. */
:root {
  color-scheme: light dark;
  --bg: #ececec;
  --bg-raised: #f7f7f7;
  --surface: #dcdcdc;
  --fg: #1f1f1f;
  --fg-muted: #525252;
  --border: #c4c4c4;
  --accent: #4f46e5;
  --danger: #b91c1c;
  --warning: #a16207;
  --canvas: #dddddd;
  font: 14px/1.45 Inter, 'Segoe UI', system-ui, -apple-system, sans-serif;
}
@media (prefers-color-scheme: dark) {
  :root {
    --bg: #1a1a1a;
    --bg-raised: #232323;
    --surface: #2c2c2c;
    --fg: #e6e6e6;
    --fg-muted: #a0a0a0;
    --border: #333333;
    --accent: #b4befe;
    --danger: #f87171;
    --warning: #fbbf24;
    --canvas: #2a2a2a;
  }
}
* { box-sizing: border-box; }
html, body { margin: 0; height: 100%; }
body { display: flex; flex-direction: column; background: var(--bg); color: var(--fg); }
a { color: var(--accent); text-decoration: none; }
a:hover { text-decoration: underline; }
a:focus-visible, button:focus-visible, input:focus-visible, .viewport:focus-visible {
  outline: 2px solid var(--accent); outline-offset: 1px;
}
.bar {
  display: flex; align-items: center; gap: 16px; padding: 8px 16px;
  background: var(--bg-raised); border-bottom: 1px solid var(--border);
}
.crumbs { flex: 1; min-width: 0; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.crumbs .sep { color: var(--fg-muted); margin: 0 6px; }
.crumbs .here { font-weight: 600; }
.search { position: relative; width: min(360px, 45vw); }
.search input {
  width: 100%; padding: 6px 10px; border-radius: 5px; border: 1px solid var(--border);
  background: var(--bg); color: var(--fg); font: inherit;
}
.results {
  position: absolute; z-index: 10; right: 0; left: 0; margin: 4px 0 0; padding: 4px 0;
  list-style: none; max-height: 60vh; overflow: auto; background: var(--bg-raised);
  border: 1px solid var(--border); border-radius: 5px; box-shadow: 0 8px 20px rgb(0 0 0 / 0.2);
}
.results a, .results .none { display: block; padding: 6px 10px; color: var(--fg); }
.results a:hover, .results a:focus { background: var(--surface); text-decoration: none; }
.file { color: var(--fg-muted); font-size: 12px; }
.results .file { display: block; }
main { flex: 1; min-height: 0; display: flex; flex-direction: column; padding: 12px 16px; }
.index-page { overflow: auto; display: block; }
.heading { display: flex; align-items: baseline; gap: 12px; }
h1 { font-size: 20px; margin: 0 0 8px; }
.index-page ul { list-style: none; padding-left: 18px; margin: 4px 0; }
.index-page > ul { padding-left: 0; }
.index-page li { margin: 3px 0; }
.folder > a { color: var(--fg); font-weight: 600; }
.flag {
  font-size: 11px; padding: 0 6px; border-radius: 8px; color: var(--bg);
  background: var(--warning);
}
.problems ul { list-style: none; margin: 0 0 8px; padding: 6px 10px; border-radius: 5px;
  background: var(--bg-raised); border: 1px solid var(--border); }
.problems li { margin: 2px 0; }
.problems .sev { font-weight: 600; text-transform: uppercase; font-size: 11px; }
.problems .error .sev { color: var(--danger); }
.problems .warning .sev, .problems .info .sev { color: var(--warning); }
.problems .line { color: var(--fg-muted); }
.no-drawing { color: var(--danger); }
.tools { display: flex; gap: 4px; justify-content: flex-end; margin-bottom: 6px; }
.tools button {
  min-width: 32px; padding: 3px 8px; font: inherit; border-radius: 5px; cursor: pointer;
  border: 1px solid var(--border); background: var(--bg-raised); color: var(--fg);
}
.tools button:hover { background: var(--surface); }
.viewport {
  position: relative; flex: 1; min-height: 240px; overflow: hidden; border-radius: 6px;
  background: var(--canvas); border: 1px solid var(--border); cursor: grab; touch-action: none;
}
.viewport.panning { cursor: grabbing; }
.canvas { position: absolute; left: 0; top: 0; transform-origin: 0 0; }
.canvas svg { display: block; }
.canvas a.drill { cursor: pointer; }
.canvas a.drill:hover > g, .canvas a.drill:focus > g { filter: brightness(1.12); }
/* The drawing's frames, lines and title in colours that read on the dark canvas. */
@media (prefers-color-scheme: dark) {
  .canvas .boundary > rect { stroke: #94a3b8; }
  .canvas .boundary > text { fill: #cbd5e1; }
  .canvas .edge > path { stroke: #a3a3a3; }
  .canvas marker path { fill: #a3a3a3; }
  .canvas svg > text { fill: #b0b0b0; }
}
)css";

// The drawing is moved by one CSS transform built from view. zoomAt keeps the point under the
// cursor still, so x and y must be computed from the old view.scale before it is replaced: at
// scale 1, x 0, cursor 100 and factor 1.25, x becomes -25, and -25 + 100 * 1.25 is 100 again.
// Scale is clamped to 0.05..8. fit never enlarges: an 824 px wide viewport and a 1600 px wide
// drawing give at most (824 - 24) / 1600 = 0.5. A press becomes a drag once it has moved 4 px in
// total, and the capturing click handler then cancels the link.
constexpr const char* kJs =
    R"js(// orvo site: zoom and pan of the drawing, search over the site's index. No framework.
(function () {
  'use strict';
  var root = document.body.getAttribute('data-root') || '';

  var viewport = document.querySelector('.viewport');
  var canvas = viewport && viewport.querySelector('.canvas');
  var svg = canvas && canvas.querySelector('svg');
  if (svg) {
    var width = parseFloat(svg.getAttribute('width')) || 1;
    var height = parseFloat(svg.getAttribute('height')) || 1;
    var view = { scale: 1, x: 0, y: 0 };
    var apply = function () {
      canvas.style.transform =
        'translate(' + view.x + 'px,' + view.y + 'px) scale(' + view.scale + ')';
    };
    var box = function () { return viewport.getBoundingClientRect(); };
    var place = function (scale) {
      var r = box();
      view.scale = scale;
      view.x = (r.width - width * scale) / 2;
      view.y = Math.max(12, (r.height - height * scale) / 2);
      apply();
    };
    var fit = function () {
      var r = box();
      var s = Math.min((r.width - 24) / width, (r.height - 24) / height, 1);
      place(s > 0 ? s : 1);
    };
    var zoomAt = function (factor, cx, cy) {
      var s = Math.min(8, Math.max(0.05, view.scale * factor));
      view.x = cx - (cx - view.x) * (s / view.scale);
      view.y = cy - (cy - view.y) * (s / view.scale);
      view.scale = s;
      apply();
    };
    var zoomCentre = function (factor) {
      var r = box();
      zoomAt(factor, r.width / 2, r.height / 2);
    };
    viewport.addEventListener('wheel', function (e) {
      e.preventDefault();
      var r = box();
      zoomAt(Math.exp(-e.deltaY * 0.0015), e.clientX - r.left, e.clientY - r.top);
    }, { passive: false });

    var drag = null;
    var dragged = false;
    viewport.addEventListener('pointerdown', function (e) {
      if (e.button !== 0) return;
      drag = { px: e.clientX, py: e.clientY, x: view.x, y: view.y };
      dragged = false;
    });
    window.addEventListener('pointermove', function (e) {
      if (!drag) return;
      var dx = e.clientX - drag.px;
      var dy = e.clientY - drag.py;
      if (!dragged && Math.abs(dx) + Math.abs(dy) < 4) return;
      dragged = true;
      viewport.classList.add('panning');
      view.x = drag.x + dx;
      view.y = drag.y + dy;
      apply();
    });
    window.addEventListener('pointerup', function () {
      drag = null;
      viewport.classList.remove('panning');
    });
    // A drag that ends on a drilldown link does not follow it.
    viewport.addEventListener('click', function (e) {
      if (dragged) {
        e.preventDefault();
        dragged = false;
      }
    }, true);

    var actions = {
      in: function () { zoomCentre(1.25); },
      out: function () { zoomCentre(0.8); },
      reset: function () { place(1); },
      fit: fit
    };
    Array.prototype.forEach.call(document.querySelectorAll('[data-zoom]'), function (b) {
      b.addEventListener('click', function () { actions[b.getAttribute('data-zoom')](); });
    });
    viewport.addEventListener('keydown', function (e) {
      var keys = { '+': actions.in, '=': actions.in, '-': actions.out, '0': actions.reset,
        f: actions.fit, F: actions.fit };
      var step = { ArrowLeft: [40, 0], ArrowRight: [-40, 0], ArrowUp: [0, 40], ArrowDown: [0, -40] };
      if (keys[e.key]) {
        keys[e.key]();
      } else if (step[e.key]) {
        view.x += step[e.key][0];
        view.y += step[e.key][1];
        apply();
      } else {
        return;
      }
      e.preventDefault();
    });
    fit();
  }

  var input = document.getElementById('search');
  var list = document.getElementById('results');
  if (!input || !list) return;
  var withIndex = function (then) {
    if (window.orvoSearchIndex) return then(window.orvoSearchIndex);
    var script = document.createElement('script');
    script.src = root + 'search-index.js';
    script.onload = function () { then(window.orvoSearchIndex); };
    document.head.appendChild(script);
  };
  var item = function (text, href, detail) {
    var li = document.createElement('li');
    var el = document.createElement(href ? 'a' : 'span');
    if (href) el.href = href; else el.className = 'none';
    el.textContent = text;
    if (detail) {
      var small = document.createElement('span');
      small.className = 'file';
      small.textContent = detail;
      el.appendChild(small);
    }
    li.appendChild(el);
    list.appendChild(li);
  };
  var show = function (index) {
    var q = input.value.trim().toLowerCase();
    list.textContent = '';
    if (!q) {
      list.hidden = true;
      return;
    }
    var hits = 0;
    index.diagrams.forEach(function (d) {
      if (hits >= 50) return;
      var names = d.elements.filter(function (n) { return n.toLowerCase().indexOf(q) >= 0; });
      var own = (d.title + ' ' + d.path).toLowerCase().indexOf(q) >= 0;
      if (!own && !names.length) return;
      hits++;
      item(d.title || d.path, root + d.page,
        d.path + (names.length ? ' \u00b7 ' + names.slice(0, 3).join(', ') : ''));
    });
    if (!hits) item('No diagram or element matches', null, null);
    list.hidden = false;
  };
  input.addEventListener('input', function () { withIndex(show); });
  input.addEventListener('keydown', function (e) {
    if (e.key === 'Escape') {
      input.value = '';
      list.hidden = true;
    } else if (e.key === 'ArrowDown' || e.key === 'Enter') {
      var first = list.querySelector('a');
      if (!first) return;
      e.preventDefault();
      if (e.key === 'Enter') window.location.href = first.href; else first.focus();
    }
  });
  document.addEventListener('keydown', function (e) {
    if (e.key === '/' && document.activeElement !== input) {
      e.preventDefault();
      input.focus();
    }
  });
})();
)js";

}  // namespace

// Each pair is a path below the site's root, with forward slashes, and the complete text for that
// path. The same paths have to be used by whatever refers to the assets, so renaming one here
// alone would break those references. The search index is not among them: the script loads
// search-index.js from directly under the prefix in the body's data-root attribute, not from
// assets/, and expects it to set window.orvoSearchIndex to an object with a diagrams array, whose
// entries carry title, path, page and elements. At most 50 diagrams are listed, each with up to
// three matching element names.
const std::vector<std::pair<std::string, std::string>>& siteAssets() {
  static const std::vector<std::pair<std::string, std::string>> assets = {
      {"assets/site.css", kCss},
      {"assets/site.js", kJs},
  };
  // The reference is to the one static vector, so repeated calls give the same object and copy
  // nothing. It stays valid until static objects are destroyed at process exit, which means that a
  // destructor of another static object must not count on it. Since the vector is const and is not
  // changed after its construction, several threads can read it without a lock; a caller that
  // wants to alter an asset has to copy it first.
  return assets;
}

}  // namespace orvo::site
