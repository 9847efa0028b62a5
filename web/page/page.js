// The page: the window's sixteen fields, the viscosity unit, a data file by
// picker or drop, the melt, recalculation as you type; panels for the
// calculation's report and charts, the melt's viscosity curve, the die's
// design, and a place kept for the lip bolts.
import CorvalithModule from './corvalith-web.mjs';
import { roundTicks } from './ticks.js';

// Where the load's time goes, for the browser test's log: the module compiled
// (while it streams in), instantiated, ready, and the first report.
const loadTimes = { start: performance.now() };
window.corvalithLoadTimes = loadTimes;

// index.html started compiling the module; where it could not stream (the
// host must serve .wasm as application/wasm), it is fetched whole.
function compileModule(url) {
  const download = () => fetch(url, { credentials: 'same-origin' })
    .then((response) => response.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes));
  return (window.corvalithWasm ?? Promise.resolve(null)).then((module) => module ?? download());
}

const corvalith = await CorvalithModule({
  instantiateWasm(imports, receive) {
    compileModule(new URL('corvalith-web.wasm', import.meta.url))
      .then((module) => {
        loadTimes.compiled = performance.now();
        return WebAssembly.instantiate(module, imports).then((instance) => {
          loadTimes.instantiated = performance.now();
          receive(instance, module);
        });
      })
      .catch((e) => {
        document.getElementById('messages').textContent = `The calculation module did not load: ${e}`;
      });
    return {};
  },
});
loadTimes.ready = performance.now();

const $ = (id) => document.getElementById(id);
const form = $('fields');
// The window keeps the fluid fields (14 to 16) at their defaults.
const FLUID_FIELDS = [13, 14, 15];
const DIVISION_FIELD = 11;

let separator = '.';
let outcome = null;
const inputs = [];
const refusals = [];
const labels = corvalith.fieldLabels();

function viscosityLabel(unitIndex) {
  return unitIndex === 0 ? 'Standard Viscosity of Fluid (gf.s/cm2)' : labels[13];
}

function unitIndex() {
  return Number(document.querySelector('input[name="unit"]:checked').value);
}

function buildFields() {
  const defaults = corvalith.defaultFields(separator);
  labels.forEach((text, k) => {
    const label = document.createElement('label');
    label.htmlFor = `field${k + 1}`;
    label.textContent = text;
    label.title = text;
    const input = document.createElement('input');
    input.id = `field${k + 1}`;
    input.name = `field${k + 1}`;
    input.value = defaults[k];
    input.disabled = FLUID_FIELDS.includes(k);
    input.dataset.fluid = FLUID_FIELDS.includes(k) ? 'yes' : 'no';
    input.addEventListener('input', schedule);
    const refusal = document.createElement('div');
    refusal.className = 'refusal';
    refusal.hidden = true;
    form.append(label, input, refusal);
    inputs.push(input);
    refusals.push(refusal);
  });
}

// The field a refusal names: the division count, or the field whose text the
// message quotes.
function refusedField(message) {
  if (/Number ot Division/.test(message)) return DIVISION_FIELD;
  const quoted = /^'(.*)' /.exec(message);
  if (!quoted) return -1;
  return inputs.findIndex((input) => input.value === quoted[1]);
}

// A refused melt is told in the melt's own box, by the key the module names.
const MELT_KEYS = /^(melt|material|temperature|viscosity|shear_rate|flow_index): /;

function showMessages(messages, exitCode) {
  inputs.forEach((input, k) => { input.classList.remove('refused'); refusals[k].hidden = true; });
  const meltRefused = exitCode === 1 && messages.length === 1 && MELT_KEYS.test(messages[0]);
  $('meltrefusal').textContent = meltRefused ? messages[0] : '';
  $('meltrefusal').hidden = !meltRefused;
  const field = exitCode === 1 && messages.length > 0 && !meltRefused ? refusedField(messages[0]) : -1;
  if (meltRefused) {
    $('messages').textContent = '';
  } else if (field >= 0) {
    inputs[field].classList.add('refused');
    refusals[field].textContent = messages.join('\n');
    refusals[field].hidden = false;
    $('messages').textContent = '';
  } else {
    $('messages').textContent = messages.join('\n');
  }
}

function calculate() {
  pending = false;
  const texts = inputs.map((input) => input.value);
  const melt = meltChoice();
  // The window's fluid is the classic window's calculation itself.
  outcome = melt === null ? corvalith.calculateFields(texts, unitIndex(), separator)
    : corvalith.calculateMelt(texts, unitIndex(), separator, JSON.stringify(melt));
  showMessages(outcome.messages, outcome.exitCode);
  showResults(outcome);
  if (window.corvalithFirstReport === undefined) {
    window.corvalithFirstReport = performance.now();
    loadTimes.firstReport = window.corvalithFirstReport;
  }
  if (shownTab === 'melt') drawViscosity(texts, melt);
  if (shownTab === 'design') design(texts, melt);
}

function showResults(shown) {
  $('report').textContent = shown.report;
  $('download').disabled = shown.report === '';
  drawChart($('lipchart'), shown.position, shown.lipOpeningBefore, shown.lipOpeningAfter, 1);
  drawChart($('deviationchart'), shown.position, shown.flowDeviationBefore,
            shown.flowDeviationAfter, 100);
  document.body.dataset.exitCode = String(shown.exitCode);
}

// A refused data file leaves fields that no report was made for: the last
// die's report, charts and download go rather than pass for theirs.
function showNoResults() {
  outcome = null;
  showResults({ exitCode: 1, report: '', position: [], lipOpeningBefore: [], lipOpeningAfter: [],
                flowDeviationBefore: [], flowDeviationAfter: [] });
}

let pending = false;
function schedule() {
  if (pending) return;
  pending = true;
  requestAnimationFrame(calculate);
}

const SVG = 'http://www.w3.org/2000/svg';
function svgNode(name, attributes, text) {
  const node = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  if (text !== undefined) node.textContent = text;
  return node;
}

// Before adjustment dashed, after solid; x is the position along the die.
// A legend of null leaves the series to be named by the figure's caption.
function drawChart(svg, x, before, after, scale, legend = ['after adjustment', 'before adjustment']) {
  svg.replaceChildren();
  const series = [[before, 'before'], [after, 'after']].filter(([v]) => v.length > 0);
  if (x.length === 0 || series.length === 0) return;
  const W = 480, H = 240, left = 52, right = 10, top = 12, bottom = 30;
  const all = series.flatMap(([v]) => Array.from(v, (y) => y * scale));
  let low = Math.min(...all), high = Math.max(...all);
  if (high - low < 1e-12 * Math.max(1, Math.abs(high))) { low -= 0.5 * Math.abs(low) || 1; high += 0.5 * Math.abs(high) || 1; }
  const yTicks = roundTicks(low, high, 5);
  low = yTicks.low;
  high = yTicks.high;
  // The die runs from 0 to its length: the segments' centres plus half a segment.
  const x0 = 0, x1 = x[x.length - 1] + x[0];
  const xTicks = roundTicks(x0, x1, 5);
  const px = (v) => left + (v - x0) / (x1 - x0) * (W - left - right);
  const py = (v) => top + (high - v) / (high - low) * (H - top - bottom);
  svg.append(svgNode('line', { class: 'axis', x1: left, y1: H - bottom, x2: W - right, y2: H - bottom }));
  svg.append(svgNode('line', { class: 'axis', x1: left, y1: top, x2: left, y2: H - bottom }));
  yTicks.values.forEach((v, i) => {
    svg.append(svgNode('line', { class: 'axis', x1: left - 4, y1: py(v), x2: left, y2: py(v) }));
    svg.append(svgNode('text', { class: 'ytick', x: left - 6, y: py(v) + 4, 'text-anchor': 'end' },
                       yTicks.labels[i]));
  });
  xTicks.values.forEach((v, i) => {
    if (v > x1 * (1 + 1e-9)) return;
    svg.append(svgNode('line', { class: 'axis', x1: px(v), y1: H - bottom, x2: px(v), y2: H - bottom + 4 }));
    svg.append(svgNode('text', { class: 'xtick', x: px(v), y: H - bottom + 16, 'text-anchor': 'middle' },
                       xTicks.labels[i]));
  });
  svg.append(svgNode('text', { x: W - right, y: H - 2, 'text-anchor': 'end' }, 'position (cm)'));
  for (const [values, name] of series) {
    const points = Array.from(values, (y, i) => `${px(x[i]).toFixed(1)},${py(y * scale).toFixed(1)}`);
    svg.append(svgNode('polyline', { class: name, points: points.join(' ') }));
  }
  if (!legend) return;
  svg.append(svgNode('text', { x: left + 8, y: top + 12 }, `${legend[0]} ―`));
  svg.append(svgNode('text', { x: left + 8, y: top + 26 }, `${legend[1]} - -`));
}

// The melt: the window's fluid (null: the classic calculation), the power
// law the fields hold, a material at a temperature, or a typed model as a
// materials file entry; what the module takes as JSON.
const materials = JSON.parse(corvalith.materials());
const MODEL_PARAMETERS = {
  cross: [['zero_shear_viscosity', 'Zero-shear viscosity (Pa.s)', '5000'],
          ['critical_stress', 'Critical stress τ* (Pa)', '30000'],
          ['flow_index', 'Flow index n', '0.3']],
  'carreau-yasuda': [['zero_shear_viscosity', 'Zero-shear viscosity (Pa.s)', '5000'],
                     ['infinite_shear_viscosity', 'Infinite-shear viscosity (Pa.s)', '0'],
                     ['relaxation_time', 'Relaxation time λ (s)', '0.1'],
                     ['yasuda_exponent', 'Yasuda exponent a', '2'],
                     ['flow_index', 'Flow index n', '0.3']],
  'cross-wlf': [['flow_index', 'Flow index n', '0.252'], ['critical_stress', 'Critical stress τ* (Pa)', '30800'],
                ['d1', 'D1 (Pa.s)', '4.76e10'], ['d2', 'D2 (K)', '373.15'], ['d3', 'D3 (K/Pa)', '0'],
                ['a1', 'A1', '25.7'], ['a2', 'A2 (K)', '61.06']],
};
const modelInputs = {};

function meltKind() { return $('meltkind').value; }

// A typed number as the materials reader takes it; a text that is none goes
// as it is, for the reader to name.
function entryNumber(text) {
  const plain = text.trim().split(separator).join('.');
  const number = Number(plain);
  return plain !== '' && Number.isFinite(number) ? number : text;
}

function meltChoice() {
  const kind = meltKind();
  const temperature = $('temperature').value.trim();
  if (kind === 'window') return null;
  if (kind === 'power-law') {
    return { viscosity: inputs[13].value, shear_rate: inputs[14].value, flow_index: inputs[15].value };
  }
  if (kind === 'material') {
    const chosen = { material: $('material').value };
    if (temperature !== '') chosen.temperature = temperature;
    return chosen;
  }
  const entry = { name: `typed ${kind}`, model: kind };
  for (const [key] of MODEL_PARAMETERS[kind]) {
    const text = modelInputs[kind][key].value;
    if (text.trim() !== '') entry[key] = entryNumber(text);
  }
  const chosen = { melt: entry };
  if (kind === 'cross-wlf' && temperature !== '') chosen.temperature = temperature;
  return chosen;
}

function buildMelt() {
  for (const m of materials) {
    const option = document.createElement('option');
    option.value = m.name;
    option.textContent = m.name;
    $('material').append(option);
  }
  for (const [kind, parameters] of Object.entries(MODEL_PARAMETERS)) {
    modelInputs[kind] = {};
    for (const [key, text, value] of parameters) {
      const label = document.createElement('label');
      label.dataset.kinds = kind;
      label.append(`${text} `);
      const input = document.createElement('input');
      input.type = 'text';
      input.inputMode = 'decimal';
      input.id = `${kind}-${key}`;
      input.value = value;
      input.addEventListener('input', schedule);
      label.append(input);
      $('modelfields').append(label);
      modelInputs[kind][key] = input;
    }
  }
  $('meltkind').addEventListener('change', () => { showMeltKind(); schedule(); });
  $('material').addEventListener('change', () => { showMeltKind(); schedule(); });
  $('temperature').addEventListener('input', schedule);
  showMeltKind();
}

// Shows what the chosen kind of melt takes; the fluid fields are typed only
// for a typed power law.
// Fields 14 to 16 as typed for a power law, kept while another melt is
// chosen: the window's fluid is the window's fixed one.
let typedPowerLaw = null;
let shownKind = 'window';

function showMeltKind() {
  const kind = meltKind();
  if (kind !== shownKind) {
    if (shownKind === 'power-law') {
      typedPowerLaw = FLUID_FIELDS.map((k) => inputs[k].value);
      const defaults = corvalith.defaultFields(separator);
      for (const k of FLUID_FIELDS) inputs[k].value = defaults[k];
    } else if (kind === 'power-law' && typedPowerLaw) {
      FLUID_FIELDS.forEach((k, i) => { inputs[k].value = typedPowerLaw[i]; });
    }
    shownKind = kind;
  }
  for (const node of document.querySelectorAll('#melt [data-kinds]')) {
    node.hidden = !node.dataset.kinds.split(' ').includes(kind);
  }
  for (const k of FLUID_FIELDS) inputs[k].disabled = kind !== 'power-law';
  const material = materials.find((m) => m.name === $('material').value);
  let note = '';
  if (kind === 'window') note = 'The window\'s fixed fluid: fields 14 to 16 stay as they are.';
  if (kind === 'power-law') note = 'Fields 14 to 16 are the melt.';
  if (kind === 'material' && material) {
    const at = material.reference_temperature === undefined ? '' : `, at ${material.reference_temperature} °C`;
    const range = material.temperature_range ? `; measured ${material.temperature_range.join(' to ')} °C` : '';
    note = `${material.parameters}${at}${range}` +
           (material.shifts ? '' : '; no temperature shift (leave the temperature empty)');
    $('temperature').placeholder = material.reference_temperature === undefined ? '' : String(material.reference_temperature);
  }
  if (kind === 'cross-wlf') { note = 'Cross-WLF takes its temperature from its own law.'; $('temperature').placeholder = '230'; }
  if (kind === 'cross' || kind === 'carreau-yasuda') note = 'At the temperature its parameters were measured at.';
  $('meltnote').textContent = note;
}

// Log-log viscosity curve of the melt the calculation runs with.
const RATES = Array.from({ length: 61 }, (_, i) => 10 ** (-1 + i * 0.1));
function drawViscosity(texts, melt) {
  const svg = $('viscositychart');
  svg.replaceChildren();
  const curve = corvalith.viscosityCurve(texts, unitIndex(), separator, JSON.stringify(melt ?? {}), RATES);
  $('meltparameters').textContent = curve.message || `The melt the calculation runs with: ${curve.parameters}`;
  const eta = Array.from(curve.viscosity);
  if (eta.length === 0 || !eta.every((v) => v > 0 && Number.isFinite(v))) return;
  const W = 480, H = 260, left = 56, right = 12, top = 12, bottom = 32;
  const lx = RATES.map(Math.log10), ly = eta.map(Math.log10);
  const x0 = -1, x1 = 5;
  let y0 = Math.floor(Math.min(...ly)), y1 = Math.ceil(Math.max(...ly));
  if (y1 - y0 < 1) y1 = y0 + 1;
  const px = (v) => left + (v - x0) / (x1 - x0) * (W - left - right);
  const py = (v) => top + (y1 - v) / (y1 - y0) * (H - top - bottom);
  svg.append(svgNode('line', { class: 'axis', x1: left, y1: H - bottom, x2: W - right, y2: H - bottom }));
  svg.append(svgNode('line', { class: 'axis', x1: left, y1: top, x2: left, y2: H - bottom }));
  const power = (e) => (e >= 0 && e <= 4 ? String(10 ** e) : `1e${e}`);
  for (let e = x0; e <= x1; ++e) {
    svg.append(svgNode('line', { class: 'axis', x1: px(e), y1: H - bottom, x2: px(e), y2: H - bottom + 4 }));
    svg.append(svgNode('text', { class: 'xtick', x: px(e), y: H - bottom + 16, 'text-anchor': 'middle' }, power(e)));
  }
  for (let e = y0; e <= y1; ++e) {
    svg.append(svgNode('line', { class: 'axis', x1: left - 4, y1: py(e), x2: left, y2: py(e) }));
    svg.append(svgNode('text', { class: 'ytick', x: left - 6, y: py(e) + 4, 'text-anchor': 'end' }, power(e)));
  }
  svg.append(svgNode('text', { x: W - right, y: H - 2, 'text-anchor': 'end' }, 'shear rate (1/s)'));
  const points = lx.map((x, i) => `${px(x).toFixed(1)},${py(ly[i]).toFixed(1)}`);
  svg.append(svgNode('polyline', { class: 'after', points: points.join(' ') }));
}

// The design of the fields' die with the melt, as corvalith-cli design makes it.
let designed = null;
function designOptions() {
  const options = { manifold: $('manifold').value, path: $('path').value };
  const anchor = $('anchorvalue').value.trim();
  if (anchor !== '') options[$('anchor').value] = anchor;
  if (options.manifold === 'constant-shear') {
    if ($('radiusmin').value.trim() !== '') options.radius_min = $('radiusmin').value.trim();
    if ($('radiusinlet').value.trim() !== '') options.radius_inlet = $('radiusinlet').value.trim();
  }
  return options;
}

function design(texts, melt) {
  for (const node of document.querySelectorAll('#designoptions [data-manifold]')) {
    node.hidden = node.dataset.manifold !== $('manifold').value;
  }
  designed = corvalith.design(texts, unitIndex(), separator, JSON.stringify(melt ?? {}),
                              JSON.stringify(designOptions()));
  $('designmessages').textContent = designed.messages.join('\n');
  $('designreport').textContent = designed.report;
  for (const id of ['designcsv', 'designjson', 'designdatafile']) $(id).disabled = designed.csv === '';
  document.body.dataset.designExitCode = String(designed.exitCode);
  const drawing = designed.json === '' ? null : JSON.parse(designed.json);
  for (const id of ['diechart', 'slit1chart', 'radiuschart']) $(id).replaceChildren();
  if (!drawing) return;
  const position = drawing.segments.map((s) => s.position_cm);
  const number = (k) => Number(texts[k].split(separator).join('.'));
  // The die as its fields give it: straight tapers from the inlet to the end.
  const taper = (inlet, end) => position.map((x) => number(inlet) + (number(end) - number(inlet)) * x / number(0));
  drawChart($('slit1chart'), position, taper(4, 5), drawing.segments.map((s) => s.slit1_length_cm), 1, null);
  drawChart($('radiuschart'), position, taper(9, 10), drawing.segments.map((s) => s.manifold_radius_cm), 1, null);
  drawDie($('diechart'), drawing, position);
}

// From above: the lip's straight exit line at the bottom, then the lip,
// slit(2), slit(1) and the manifold's width behind it, along the die.
function drawDie(svg, drawing, position) {
  const die = drawing.die;
  const W = 480, H = 200, left = 40, right = 10, top = 10, bottom = 28;
  const slit2 = (x) => die.slit2_length_inlet_cm + (die.slit2_length_end_cm - die.slit2_length_inlet_cm) * x / die.die_length_cm;
  const depth = drawing.segments.map((s, i) => die.lip_length_cm + slit2(position[i]) + s.slit1_length_cm + 2 * s.manifold_radius_cm);
  const deepest = Math.max(...depth);
  const xTicks = roundTicks(0, die.die_length_cm, 5);
  const yTicks = roundTicks(0, deepest, 4);
  const scale = Math.min((W - left - right) / xTicks.high, (H - top - bottom) / yTicks.high);
  const px = (x) => left + x * scale;
  const py = (d) => H - bottom - d * scale;
  const band = (from, to, name) => {
    const upper = position.map((x, i) => `${px(x).toFixed(1)},${py(to(i)).toFixed(1)}`);
    const lower = position.map((x, i) => `${px(x).toFixed(1)},${py(from(i)).toFixed(1)}`).reverse();
    svg.append(svgNode('polygon', { class: name, points: [...upper, ...lower].join(' ') }));
  };
  const lip = () => die.lip_length_cm;
  const s2 = (i) => lip() + slit2(position[i]);
  const s1 = (i) => s2(i) + drawing.segments[i].slit1_length_cm;
  const manifold = (i) => s1(i) + 2 * drawing.segments[i].manifold_radius_cm;
  band(() => 0, lip, 'lip');
  band(lip, s2, 'slit2');
  band(s2, s1, 'slit1');
  band(s1, manifold, 'manifold');
  svg.append(svgNode('line', { class: 'axis', x1: left, y1: H - bottom, x2: px(xTicks.high), y2: H - bottom }));
  xTicks.values.forEach((v, i) => {
    if (v > die.die_length_cm * (1 + 1e-9)) return;
    svg.append(svgNode('text', { class: 'xtick', x: px(v), y: H - bottom + 16, 'text-anchor': 'middle' }, xTicks.labels[i]));
  });
  yTicks.values.forEach((v, i) => {
    if (py(v) < top - 1) return;
    svg.append(svgNode('text', { class: 'ytick', x: left - 6, y: py(v) + 4, 'text-anchor': 'end' }, yTicks.labels[i]));
  });
  svg.append(svgNode('text', { x: W - right, y: H - 2, 'text-anchor': 'end' }, 'position (cm)'));
}

function downloadText(text, name, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// Panels: one shown at a time; the melt's and the design's run when shown.
let shownTab = 'calculation';
function showTab(name) {
  shownTab = name;
  for (const tab of document.querySelectorAll('#tabs [role="tab"]')) {
    const chosen = tab.id === `tab-${name}`;
    tab.setAttribute('aria-selected', String(chosen));
    $(tab.getAttribute('aria-controls')).hidden = !chosen;
  }
  schedule();
}

async function loadDataFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const loaded = corvalith.loadDataFile(bytes, file.name, separator);
  // As in the window: a refused file leaves what its rules leave in the fields.
  loaded.fields.forEach((text, k) => { inputs[k].value = text; });
  document.querySelector(`input[name="unit"][value="${loaded.unitIndex}"]`).checked = true;
  labelUnit();
  if (!loaded.ok) {
    showMessages(loaded.messages, 1);
    showNoResults();
    return;
  }
  calculate();
}

function labelUnit() {
  form.querySelector('label[for="field14"]').textContent = viscosityLabel(unitIndex());
}

buildFields();
buildMelt();
for (const tab of document.querySelectorAll('#tabs [role="tab"]')) {
  tab.addEventListener('click', () => showTab(tab.id.slice('tab-'.length)));
}
for (const id of ['manifold', 'path', 'anchor']) $(id).addEventListener('change', schedule);
for (const id of ['anchorvalue', 'radiusmin', 'radiusinlet']) $(id).addEventListener('input', schedule);
$('designcsv').addEventListener('click', () => designed && downloadText(designed.csv, 'design.csv', 'text/csv'));
$('designjson').addEventListener('click', () => designed && downloadText(designed.json, 'design.json', 'application/json'));
$('designdatafile').addEventListener('click', () => designed && downloadText(designed.dataFile, 'nearest-die.txt', 'text/plain'));
document.querySelectorAll('input[name="unit"]').forEach((radio) =>
  radio.addEventListener('change', () => { labelUnit(); schedule(); }));
$('separator').addEventListener('change', () => {
  const old = separator;
  separator = $('separator').value;
  for (const input of inputs) input.value = input.value.split(old).join(separator);
  if (typedPowerLaw) typedPowerLaw = typedPowerLaw.map((text) => text.split(old).join(separator));
  schedule();
});
$('datafile').addEventListener('change', () => {
  const file = $('datafile').files[0];
  if (file) loadDataFile(file);
});
document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dragging'); });
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', (e) => {
  e.preventDefault();
  document.body.classList.remove('dragging');
  const file = e.dataTransfer.files[0];
  if (file) loadDataFile(file);
});
$('download').addEventListener('click', () => {
  if (!outcome || outcome.report === '') return;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([outcome.report], { type: 'text/plain' }));
  link.download = $('reportname').value.trim() || 'result.txt';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
});
calculate();

// Kept for offline use once loaded (service workers need a secure context:
// https, or a server on this machine).
if ('serviceWorker' in navigator && window.isSecureContext) {
  navigator.serviceWorker.register('sw.js').catch((e) => console.warn(`No offline copy: ${e}`));
}
