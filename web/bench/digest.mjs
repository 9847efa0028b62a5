// The digest lines of bench/paths/dies.py from the WebAssembly module, and the
// time per calculation of the default die.
//
//   node --no-experimental-fetch digest.mjs MODULE_DIR DIES.json
//   node --no-experimental-fetch digest.mjs MODULE_DIR --time [REPEATS]
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [moduleDir, what, count] = process.argv.slice(2);
const factory = (await import(pathToFileURL(join(moduleDir, 'corvalith-web.mjs')))).default;
const corvalith = await factory({ wasmBinary: readFileSync(join(moduleDir, 'corvalith-web.wasm')) });

const ARRAYS = [
  'position', 'lipOpeningBefore', 'lipOpeningAfter', 'outflowBefore', 'outflowAfter',
  'flowDeviationBefore', 'flowDeviationAfter', 'retentionTime',
  'inletSidePressureBefore', 'middlePressureBefore', 'slit2EntryPressureBefore',
  'lipEntryPressureBefore', 'inletSidePressureAfter', 'middlePressureAfter',
  'slit2EntryPressureAfter', 'lipEntryPressureAfter',
];

if (what === '--time') {
  const repeats = Number(count ?? 2000);
  const batch = Math.max(1, Math.floor(repeats / 10));
  let best = Infinity;
  for (let r = 0; r < 10; ++r) {
    // CPU time: the machine is shared, so wall time says more about the others.
    const start = process.cpuUsage();
    for (let i = 0; i < batch; ++i) corvalith.calculate('', '.');
    const used = process.cpuUsage(start);
    best = Math.min(best, (used.user + used.system) / batch);
  }
  console.log(`node calculate(): ${best.toFixed(1)} us CPU per call (best of 10 x ${batch})`);
} else {
  const lines = [];
  for (const text of JSON.parse(readFileSync(what, 'ascii'))) {
    const r = corvalith.calculate(text, '.');
    const report = createHash('sha256').update(Buffer.from(r.report, 'utf8')).digest('hex').slice(0, 16);
    const h = createHash('sha256');
    for (const key of ARRAYS) h.update(new Uint8Array(r[key].buffer, r[key].byteOffset, r[key].byteLength));
    lines.push(`${r.exitCode} ${report} ${h.digest('hex').slice(0, 16)}`);
  }
  console.log(lines.join('\n'));
}
