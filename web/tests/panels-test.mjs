// The module's melt and design runs under node against the command line:
// a calculation with each kind of melt (typed power law, built-in materials
// at a temperature, a typed model entry), a refused melt, and designs whose
// printed design, CSV, JSON and nearest data file are the command line's,
// byte for byte.
//
//   node --no-experimental-fetch panels-test.mjs MODULE_DIR CLI
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import assert from 'node:assert/strict';

const [moduleDir, cli] = process.argv.slice(2);
const factory = (await import(pathToFileURL(join(moduleDir, 'corvalith-web.mjs')))).default;
const corvalith = await factory({ wasmBinary: readFileSync(join(moduleDir, 'corvalith-web.wasm')) });
const work = mkdtempSync(join(tmpdir(), 'corvalith-panels-'));
const fields = corvalith.defaultFields('.');
let failures = 0;

// The command line in the scratch folder: exit code, standard output and
// error, and the files it wrote that `files` names.
function commandLine(args, files = []) {
  for (const f of files) rmSync(join(work, f), { force: true });
  const run = spawnSync(resolve(cli), args, { cwd: work, encoding: 'latin1' });
  if (run.error) throw run.error;
  const written = {};
  for (const f of files) {
    try { written[f] = readFileSync(join(work, f), 'latin1'); } catch { written[f] = ''; }
  }
  const utf8 = (text) => Buffer.from(text, 'latin1').toString('utf8');
  return { exitCode: run.status, stdout: utf8(run.stdout), stderr: utf8(run.stderr), written };
}
const lines = (text) => (text === '' ? [] : text.replace(/\n$/, '').split('\n'));

function row(name, body) {
  try {
    body();
    console.log(`ok   ${name}`);
  } catch (e) {
    failures += 1;
    console.log(`FAIL ${name}: ${e.message}`);
  }
}

// A typed Cross melt, and the same entry in a materials file for the command line.
const cross = { model: 'cross', zero_shear_viscosity: 5000, critical_stress: 30000, flow_index: 0.3 };
writeFileSync(join(work, 'materials.json'), JSON.stringify({ materials: [{ name: 'typed', ...cross }] }));

const melts = [
  ['typed power law', { viscosity: '2000', flow_index: '0.5' }, ['--viscosity', '2000', '--flow-index', '0.5']],
  ['ldpe-rao at 230 °C', { material: 'ldpe-rao', temperature: 230 }, ['--material', 'ldpe-rao', '--temperature', '230']],
  ['pmma-rv825 at 250 °C', { material: 'pmma-rv825', temperature: '250' }, ['--material', 'pmma-rv825', '--temperature', '250']],
  ['ps-678e at 230 °C', { material: 'ps-678e', temperature: 230 }, ['--material', 'ps-678e', '--temperature', '230']],
  ['hdpe-sabic at 220 °C', { material: 'hdpe-sabic', temperature: 220 }, ['--material', 'hdpe-sabic', '--temperature', '220']],
  ['a Cross-WLF melt without a temperature', { material: 'hdpe-sabic' }, ['--material', 'hdpe-sabic']],
  ['typed cross melt', { melt: { name: 'typed', ...cross } }, ['--materials', 'materials.json', '--material', 'typed']],
];
for (const [name, melt, args] of melts) {
  row(`calculation, ${name}`, () => {
    const expected = commandLine(['--decimal-separator', '.', ...args, '-o', 'report.txt'], ['report.txt']);
    const got = corvalith.calculateMelt(fields, 1, '.', JSON.stringify(melt));
    assert.equal(got.exitCode, expected.exitCode, 'exit code');
    assert.deepEqual(got.messages, lines(expected.stderr), 'messages');
    assert.equal(got.report, expected.written['report.txt'], 'report');
  });
}

// Refusals name the key at fault and give no report.
for (const [name, melt, expected] of [
  ['temperature below absolute zero', { material: 'ldpe-rao', temperature: -300 },
    'temperature: must lie above absolute zero (-300 given)'],
  ['temperature of no material', { temperature: 200 }, 'temperature: needs a material or a melt'],
  ['flow index of a model', { material: 'ps-678e', temperature: 230, flow_index: 0.5 },
    'flow_index: "ps-678e" is a cross-wlf melt; give its parameters in the melt'],
  ['text that is no number', { viscosity: '12a' }, 'viscosity: "12a" is not a number'],
  ['entry the materials reader refuses', { melt: { ...cross, critical_stress: 0 } },
    'melt: "critical_stress" must be greater than zero (entry "melt")'],
]) {
  row(`refused: ${name}`, () => {
    const got = corvalith.calculateMelt(fields, 1, '.', JSON.stringify(melt));
    assert.equal(got.exitCode, 1);
    assert.deepEqual(got.messages, [expected]);
    assert.equal(got.report, '');
  });
}

// Texts equal but for numbers within `tolerance` of each other (relative,
// absolute below 1), and the segment of a largest deviation at rounding level.
function assertClose(gotText, expectedText, tolerance, what) {
  const noSegment = (t) => t.replace(/"segment": \d+/g, '"segment": #').replace(/\(segment \d+\)/g, '(segment #)');
  const got = noSegment(gotText), expected = noSegment(expectedText);
  const number = /-?\d+(\.\d+)?(e[-+]?\d+)?/g;
  assert.equal(got.replace(number, '#'), expected.replace(number, '#'), `${what}: text`);
  const a = got.match(number) ?? [], b = expected.match(number) ?? [];
  a.forEach((x, i) => assert.ok(Math.abs(x - b[i]) <= tolerance * Math.max(1, Math.abs(b[i])), `${what}: ${x} against ${b[i]}`));
}

const designs = [
  ['default', {}, '{}', []],
  // The constant-shear rule's cube roots and powers come out a few ulps apart
  // where emscripten's libm and glibc round them differently: the shortest
  // texts differ in their last digits, and the check's largest deviation,
  // at rounding level, may fall on another segment.
  ['constant shear, straight', {}, { manifold: 'constant-shear' }, ['--manifold', 'constant-shear'], 1e-12],
  ['constant shear, inclined', {}, { manifold: 'constant-shear', path: 'inclined' },
    ['--manifold', 'constant-shear', '--path', 'inclined'], 1e-12],
  ['anchored by the inlet pressure', {}, { inlet_pressure: '8' }, ['--inlet-pressure', '8']],
  ['pmma-rv825 at 250 °C, slit(1) end 5 cm', { material: 'pmma-rv825', temperature: 250 }, { slit1_end: 5 },
    ['--material', 'pmma-rv825', '--temperature', '250', '--slit1-end', '5']],
];
for (const [name, melt, design, args, tolerance] of designs) {
  row(`design, ${name}`, () => {
    const expected = commandLine(['design', '--decimal-separator', '.', ...args, '--csv', '-', '--json', 'design.json', '--data-file', 'nearest.txt'],
                                 ['design.json', 'nearest.txt']);
    const got = corvalith.design(fields, 1, '.', JSON.stringify(melt),
                                 typeof design === 'string' ? design : JSON.stringify(design));
    assert.equal(got.exitCode, expected.exitCode, 'exit code');
    assert.equal(expected.exitCode, 0, expected.stderr);
    if (tolerance === undefined) {
      assert.equal(got.csv, expected.stdout, 'CSV');
      assert.equal(got.json, expected.written['design.json'], 'JSON');
    } else {
      assertClose(got.csv, expected.stdout, tolerance, 'CSV');
      assertClose(got.json, expected.written['design.json'], tolerance, 'JSON');
    }
    assert.equal(got.dataFile, expected.written['nearest.txt'], 'nearest data file');
    // The printed design, then the line naming the data file written.
    const printed = `${got.report}Data file of the nearest straight tapers: nearest.txt\n`;
    if (tolerance === undefined) assert.equal(printed, expected.stderr, 'printed design');
    else assertClose(printed, expected.stderr, tolerance, 'printed design');
  });
}
row('design refused: radius options of the taper rule', () => {
  const got = corvalith.design(fields, 1, '.', '{}', JSON.stringify({ radius_min: 1 }));
  assert.equal(got.exitCode, 1);
  assert.deepEqual(got.messages, ['radius_min and radius_inlet apply to the constant-shear manifold']);
  assert.equal(got.csv, '');
});

// The viscosity chart's values are the melt's law: a power law through its
// standard point with slope n - 1, a Cross melt's eta0 / (1 + (eta0 g / tau*)^(1 - n)).
row('viscosity curve', () => {
  const rates = [0.1, 56.8, 1000];
  const window = corvalith.viscosityCurve(fields, 1, '.', '{}', rates).viscosity;
  rates.forEach((g, i) => assert.ok(Math.abs(window[i] / (1372.9 * (g / 56.8) ** (0.407 - 1)) - 1) < 1e-12, `window at ${g}`));
  const melt = corvalith.viscosityCurve(fields, 1, '.', JSON.stringify({ melt: cross }), rates).viscosity;
  rates.forEach((g, i) => {
    const eta = 5000 / (1 + (5000 * g / 30000) ** 0.7);
    assert.ok(Math.abs(melt[i] / eta - 1) < 1e-12, `cross at ${g}: ${melt[i]} against ${eta}`);
  });
  const refused = corvalith.viscosityCurve(fields, 1, '.', JSON.stringify({ flow_index: 3 }), rates);
  assert.equal(refused.viscosity.length, 0);
  assert.match(refused.message, /^flow_index: /);
});

rmSync(work, { recursive: true, force: true });
console.log(failures === 0 ? 'all melt and design cases agree' : `${failures} cases differ`);
process.exitCode = failures === 0 ? 0 : 1;
