// The four export files as they must be, rendered here from the formats' own rules (RFC 4180
// quoting, JSON string escapes, HTML escapes) and never from the program's code: a second
// opinion beside the core's golden files, so one mistake cannot hide in both.
const csvField = (value) => (/[",\n\r]/.test(value) ? `"${value.replaceAll('"', '""')}"` : value);
const htmlEscape = (value) =>
  value
    .replaceAll('&', '&amp;')
    .replaceAll('<', '&lt;')
    .replaceAll('>', '&gt;')
    .replaceAll('"', '&quot;')
    .replaceAll("'", '&#39;');
const JSON_NAMED_ESCAPES = {
  '"': '\\"',
  '\\': '\\\\',
  '\b': '\\b',
  '\t': '\\t',
  '\n': '\\n',
  '\f': '\\f',
  '\r': '\\r',
};
const jsonString = (value) =>
  `"${[...value]
    .map((c) => {
      if (JSON_NAMED_ESCAPES[c]) return JSON_NAMED_ESCAPES[c];
      if (c.charCodeAt(0) < 0x20) return `\\u00${c.charCodeAt(0).toString(16).padStart(2, '0')}`;
      return c;
    })
    .join('')}"`;

const HTML_HEAD = [
  '<!doctype html>',
  '<html lang="en">',
  '<head>',
  '<meta charset="UTF-8">',
  '<meta name="viewport" content="width=device-width, initial-scale=1.0">',
  '<title>Tarnvell Export</title>',
  '<style>',
  ':root { color-scheme: light dark; }',
  'body { font-family: system-ui, -apple-system, sans-serif; margin: 2rem; }',
  'table { border-collapse: collapse; width: 100%; }',
  'th, td { border: 1px solid #8884; padding: 0.5rem 0.75rem; text-align: left; }',
  'code { word-break: break-all; }',
  '</style>',
  '</head>',
  '<body>',
  '<h1>Tarnvell Export</h1>',
  '<table>',
  '<thead>',
  '<tr><th>Algorithm</th><th>Hash</th></tr>',
  '</thead>',
  '<tbody>',
];
const HTML_TAIL = ['</tbody>', '</table>', '</body>', '</html>'];
const lines = (list) => list.map((line) => `${line}\n`).join('');

/** For each format, the file's text for a list of {type, hash} rows. */
export const EXPECTED_EXPORT = {
  csv: (results) => lines(results.map(({ type, hash }) => `${csvField(type)},${csvField(hash)}`)),
  txt: (results) => lines(results.map(({ type, hash }) => `${type}: ${hash}`)),
  json: (results) =>
    results.length === 0
      ? '[]\n'
      : lines([
          '[',
          ...results.flatMap(({ type, hash }, i) => [
            '  {',
            `    "type": ${jsonString(type)},`,
            `    "hash": ${jsonString(hash)}`,
            i < results.length - 1 ? '  },' : '  }',
          ]),
          ']',
        ]),
  html: (results) =>
    lines([
      ...HTML_HEAD,
      ...results.map(
        ({ type, hash }) =>
          `      <tr><td>${htmlEscape(type)}</td><td><code>${htmlEscape(hash)}</code></td></tr>`,
      ),
      ...HTML_TAIL,
    ]),
};

/** The export file name the page proposes for a format on the day of the run (local date). */
export function proposedExportName(format, date = new Date()) {
  const pad = (n) => String(n).padStart(2, '0');
  return `Tarnvell-Export-${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}.${format}`;
}
