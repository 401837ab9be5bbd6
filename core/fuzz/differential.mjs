// Cross-checks the C++ parser against reference_parser.mjs on random token soup.
// usage: node differential.mjs PATH/TO/parse_driver [COUNT] [SEED]
// The driver reads NUL-separated texts on stdin and prints one model JSON per line.
import { execFileSync } from 'node:child_process';
import { parseDiagram } from './reference_parser.mjs';

const [driver, countArg, seedArg] = process.argv.slice(2);
const count = Number(countArg ?? 20000);
let seed = Number(seedArg ?? 1) >>> 0;
const rand = (n) => {
  seed = (seed * 1664525 + 1013904223) >>> 0;
  return seed % n;
};
const TOKENS = [
  'title',
  'direction',
  'scale',
  'drilldown',
  'person',
  'boundary',
  'container',
  'database',
  'software_system',
  'a',
  'b',
  'x1',
  '_',
  '->',
  '-',
  '>',
  '{',
  '}',
  '"',
  '#',
  ' ',
  ' ',
  ' ',
  '  ',
  '\t',
  '\r',
  '\n',
  '\r\n',
  '\u00a0',
  '\ufeff',
  '\u3000',
  '\u2028',
  '\u2029',
  '\u0085',
  'é',
  'async',
  'ASYNC',
  'lr',
  'LR',
  'Bt',
  '75',
  '.',
  '5',
  '%',
  'x.c4',
  '"x"',
  '""',
  '"a b"',
  'Go',
  '\u2003',
  '\v',
  '\f',
  'Title',
];
const STATEMENTS = [
  'title T',
  'direction lr',
  'scale 12.5%',
  'drilldown a -> a.c4',
  'a -> b "x" "y" async',
  'person a "A" "B" "C"',
  'boundary g "G" {',
  '}',
  'container c "C" {',
  '# c',
];
function randomText() {
  const lines = [];
  const n = 1 + rand(6);
  for (let i = 0; i < n; i++) {
    let line = '';
    if (rand(3) === 0) {
      line = STATEMENTS[rand(STATEMENTS.length)];
      // mutate: insert a token at a random place
      for (let k = rand(3); k > 0; k--) {
        const at = rand(line.length + 1);
        line = line.slice(0, at) + TOKENS[rand(TOKENS.length)] + line.slice(at);
      }
    } else {
      for (let k = 1 + rand(8); k > 0; k--) line += TOKENS[rand(TOKENS.length)];
    }
    lines.push(line);
  }
  return lines.join(['\n', '\r\n', '\r'][rand(3)]) + (rand(2) ? '\n' : '');
}

function canonical(model) {
  const d = Object.entries(model.drilldowns).sort(([x], [y]) => (x < y ? -1 : x > y ? 1 : 0));
  return JSON.stringify({ ...model, drilldowns: d });
}

const texts = Array.from({ length: count }, randomText);
const out = execFileSync(driver, {
  input: Buffer.from(texts.join('\0'), 'utf8'),
  maxBuffer: 1 << 30,
})
  .toString('utf8')
  .split('\n');
let failures = 0;
texts.forEach((text, i) => {
  const want = canonical(parseDiagram(text));
  const got = canonical(JSON.parse(out[i]));
  if (want !== got && failures++ < 5) {
    console.log('MISMATCH for', JSON.stringify(text));
    console.log('  reference:', want);
    console.log('  c++      :', got);
  }
});
console.log(`${texts.length} texts, ${failures} mismatches`);
process.exit(failures ? 1 : 0);
