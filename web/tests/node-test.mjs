// The WebAssembly module under node against the command line: every golden
// case and the default die with "." and ",", report, exit code and messages
// byte for byte, and the wall shear rates of its JSON.
//
//   node --no-experimental-fetch node-test.mjs MODULE_DIR CLI GOLDEN_DIR
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import assert from 'node:assert/strict';

const [moduleDir, cli, goldenDir] = process.argv.slice(2);
const factory = (await import(pathToFileURL(join(moduleDir, 'corvalith-web.mjs')))).default;
const corvalith = await factory({ wasmBinary: readFileSync(join(moduleDir, 'corvalith-web.wasm')) });

// The command line's own outcome in a fresh folder.
function commandLine(args) {
  const work = mkdtempSync(join(tmpdir(), 'corvalith-web-'));
  const run = spawnSync(resolve(cli), [...args, '-o', 'report.txt'], { cwd: work, encoding: 'utf8' });
  if (run.error) throw run.error;
  const exitCode = run.status;
  const stderr = run.stderr;
  let report = '';
  try { report = readFileSync(join(work, 'report.txt'), 'latin1'); } catch { /* none written */ }
  rmSync(work, { recursive: true, force: true });
  const messages = stderr === '' ? [] : stderr.replace(/\n$/, '').split('\n');
  return { exitCode, report, messages };
}

// The wall shear rates of the command line's JSON; it writes none, and says
// so, for a calculation that did not finish.
function commandLineWallShearRates(args) {
  const work = mkdtempSync(join(tmpdir(), 'corvalith-web-'));
  spawnSync(resolve(cli), [...args, '-o', 'report.txt', '--json', 'run.json'], { cwd: work });
  const json = JSON.parse(readFileSync(join(work, 'run.json'), 'utf8'));
  rmSync(work, { recursive: true, force: true });
  return json.wall_shear_rates;
}

const cases = [
  { name: 'default die, "."', data: '', separator: '.', args: ['--decimal-separator', '.'] },
  { name: 'default die, ","', data: '', separator: ',', args: ['--decimal-separator', ','] },
];
for (const file of readdirSync(goldenDir).filter((f) => f.endsWith('.dat.txt')).sort()) {
  const path = resolve(goldenDir, file);
  cases.push({ name: file, data: new Uint8Array(readFileSync(path)), separator: '.',
               args: ['--decimal-separator', '.', path], golden: path.replace(/\.dat\.txt$/, '.report.txt') });
}

// The fluid options of the command line.
const defaultGf = resolve(goldenDir, 'default_gf.dat.txt');
for (const [name, options, args] of [
  ['flow index', { flowIndex: 0.55 }, ['--flow-index', '0.55']],
  ['viscosity and shear rate', { viscosity: 2.5, shearRate: 100 }, ['--viscosity', '2.5', '--shear-rate', '100']],
  ['fluid from the data file', { fluidFromFile: true }, ['--fluid-from-file']],
  ['converged network', { converged: true }, ['--converged']],
]) {
  cases.push({ name: `default_gf.dat.txt, ${name}`, data: new Uint8Array(readFileSync(defaultGf)),
               separator: '.', options, args: ['--decimal-separator', '.', ...args, defaultGf] });
}

let failed = 0;
for (const c of cases) {
  try {
    const expected = commandLine(c.args);
    const actual = c.options ? corvalith.calculateWith(c.data, c.separator, c.options)
                             : corvalith.calculate(c.data, c.separator);
    assert.equal(actual.exitCode, expected.exitCode, 'exit code');
    assert.deepEqual(actual.messages, expected.messages, 'messages');
    assert.equal(actual.report, expected.report, 'report');
    if (c.golden) {
      let golden = '';
      try { golden = readFileSync(c.golden, 'latin1'); } catch { /* no report expected */ }
      assert.equal(actual.report, golden, 'golden report');
    }
    if (actual.exitCode === 0) {
      assert.deepEqual(actual.wallShearRates, commandLineWallShearRates(c.args), 'wall shear rates');
      assert.ok(actual.lipOpeningAfter instanceof Float64Array && actual.lipOpeningAfter.length >= 10);
      assert.equal(actual.position.length, actual.lipOpeningAfter.length);
    }
    console.log(`ok   ${c.name}`);
  } catch (e) {
    failed += 1;
    console.log(`FAIL ${c.name}: ${e.message}`);
  }
}

// A text that is not a data file is refused with the name given.
{
  const refused = corvalith.calculateNamed('no equals sign\r\n', '.', 'die.txt');
  assert.equal(refused.exitCode, 1);
  assert.deepEqual(refused.messages, ['"die.txt" is not a correct data file!']);
  assert.equal(refused.report, '');
}
// The window's fields give the same run as their data file.
{
  const fields = corvalith.defaultFields(',');
  const byFields = corvalith.calculateFields(fields, 1, ',');
  assert.equal(byFields.report, corvalith.calculate('', ',').report);
}
process.exitCode = failed === 0 ? 0 : 1;
console.log(failed === 0 ? `all ${cases.length} cases agree` : `${failed} of ${cases.length} cases differ`);
