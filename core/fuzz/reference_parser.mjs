// Independent reference of the .c4 parser written with the JavaScript regular
// expressions themselves, used to cross-check the hand-written C++ matchers.
const TYPES = new Set([
  'person',
  'software_system',
  'external_system',
  'container',
  'component',
  'database',
  'boundary',
]);
const TITLE = /^title\s+(.+)$/;
const DIRECTION = /^direction\s+(\w+)$/;
const SCALE = /^scale\s+(\d+(?:\.\d+)?%)$/;
const DRILLDOWN = /^drilldown\s+(\w+)\s*->\s*(\S+)\s*$/;
const RELATIONSHIP = /^(\w+)\s*->\s*(\w+)\s+(.+)$/;
const ELEMENT = /^(\w+)\s+(\w+)\s+(".*")\s*(\{)?\s*$/;

function fields(text) {
  return [...text.matchAll(/"([^"]*)"/g)].map((m) => m[1]);
}

function stripComment(line) {
  let inQuotes = false;
  for (let i = 0; i < line.length; i++) {
    if (line[i] === '"') inQuotes = !inQuotes;
    else if (line[i] === '#' && !inQuotes) return line.slice(0, i);
  }
  return line;
}

export function parseDiagram(source) {
  const model = {
    title: '',
    direction: 'TB',
    scale: null,
    elements: [],
    relationships: [],
    drilldowns: {},
    diagnostics: [],
  };
  const index = new Map();
  const drillOrder = [];
  const drill = new Map();
  const stack = [];
  const lines = source.split(/\r?\n/);
  lines.forEach((rawLine, i) => {
    const raw = stripComment(rawLine);
    const line = raw.trim();
    if (!line) return;
    const column = raw.match(/^[ \t]*/)[0].length + 1;
    const diag = (severity, message) =>
      model.diagnostics.push({ severity, line: i + 1, column, message });
    let m;
    if (line === '}') {
      if (stack.length === 0) diag('warning', "stray '}' with no open boundary");
      else stack.pop();
    } else if ((m = line.match(TITLE))) {
      model.title = m[1];
    } else if ((m = line.match(DIRECTION))) {
      const d = m[1].toUpperCase();
      if (['LR', 'TB', 'RL', 'BT'].includes(d)) model.direction = d;
      else diag('error', `unknown direction "${m[1]}"; expected one of LR, TB, RL, BT`);
    } else if ((m = line.match(SCALE))) {
      model.scale = m[1];
    } else if ((m = line.match(DRILLDOWN))) {
      if (!drill.has(m[1])) drillOrder.push(m[1]);
      drill.set(m[1], m[2]);
    } else if ((m = line.match(RELATIONSHIP)) && !TYPES.has(m[1])) {
      const rest = m[3].trim();
      const f = fields(rest);
      if (f.length === 0) {
        diag('error', `relationship "${m[1]} -> ${m[2]}" missing quoted label`);
      } else {
        const unquoted = rest.replace(/"[^"]*"/g, ' ');
        model.relationships.push({
          from: m[1],
          to: m[2],
          label: f[0],
          technology: f[1] ?? '',
          style: /\basync\b/i.test(unquoted) ? 'dashed' : 'solid',
        });
      }
    } else if ((m = line.match(ELEMENT)) && TYPES.has(m[1])) {
      const [, type, id, span, brace] = m;
      const f = fields(span);
      if (index.has(id)) diag('warning', `element id "${id}" redefined`);
      const element = {
        id,
        type,
        name: f[0] ?? '',
        technology: f[1] ?? '',
        description: f[2] ?? '',
        parent: stack.length ? stack[stack.length - 1] : null,
        isBoundary: type === 'boundary',
      };
      if (index.has(id)) model.elements[index.get(id)] = element;
      else {
        index.set(id, model.elements.length);
        model.elements.push(element);
      }
      if (brace) {
        if (type === 'boundary') stack.push(id);
        else diag('warning', `'{' opens a nested scope only on 'boundary'; got '${type}'`);
      }
    } else {
      diag('warning', `unrecognized line: ${line}`);
    }
  });
  if (stack.length)
    model.diagnostics.push({
      severity: 'warning',
      line: lines.length,
      column: 1,
      message: `unclosed boundary(ies): ${stack.join(', ')}`,
    });
  for (const id of drillOrder) model.drilldowns[id] = drill.get(id);
  return model;
}
