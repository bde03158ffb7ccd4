// Prints the size of every file of the web site as served: raw, gzip and brotli (the .gz and .br
// copies beside it, or the raw size where compressing did not pay), and the totals.
//
//   node web/size.mjs [SITE_DIR] [--budget-kb N]
//
// With --budget-kb it exits 1 when the whole site, brotli-compressed, is larger than N KB (1 KB =
// 1024 bytes): the download a phone makes on its first visit (every browser engine takes brotli
// over HTTPS; the gzip copies are for the rest).
import { readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const args = process.argv.slice(2);
const at = args.indexOf('--budget-kb');
const budget = at >= 0 ? Number(args.splice(at, 2)[1]) : null;
const dir = args[0] ?? path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'build-web', 'site');

const sizeOf = (file) => {
  try {
    return statSync(file).size;
  } catch {
    return null;
  }
};
let names;
try {
  names = readdirSync(dir).filter((name) => !name.endsWith('.gz') && !name.endsWith('.br')).sort();
} catch {
  console.error(`size: ${dir}: no web site there (scripts/build.sh makes build-web/site)`);
  process.exit(1);
}
const rows = names.map((name) => {
  const raw = sizeOf(path.join(dir, name));
  return { name, raw, gzip: sizeOf(path.join(dir, name + '.gz')) ?? raw, brotli: sizeOf(path.join(dir, name + '.br')) ?? raw };
});
const total = rows.reduce((t, r) => ({ name: 'total', raw: t.raw + r.raw, gzip: t.gzip + r.gzip, brotli: t.brotli + r.brotli }),
                          { raw: 0, gzip: 0, brotli: 0 });
const width = Math.max(...rows.map((r) => r.name.length), 5);
const line = (r) => `${r.name.padEnd(width)}  ${String(r.raw).padStart(9)}  ${String(r.gzip).padStart(9)}  ${String(r.brotli).padStart(9)}`;
console.log(`${'file'.padEnd(width)}  ${'raw'.padStart(9)}  ${'gzip'.padStart(9)}  ${'brotli'.padStart(9)}`);
for (const r of rows) console.log(line(r));
console.log(line(total));
const kb = (n) => (n / 1024).toFixed(1);
console.log(`in KB: raw ${kb(total.raw)}, gzip ${kb(total.gzip)}, brotli ${kb(total.brotli)}`);
if (budget !== null && total.brotli > budget * 1024) {
  console.error(`size: the site is ${kb(total.brotli)} KB brotli-compressed, over its budget of ${budget} KB`);
  process.exit(1);
}
