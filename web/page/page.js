// The page: the window's sixteen fields, the viscosity unit, a data file by
// picker or drop, recalculation as you type, the report and two charts.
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

function showMessages(messages, exitCode) {
  inputs.forEach((input, k) => { input.classList.remove('refused'); refusals[k].hidden = true; });
  const field = exitCode === 1 && messages.length > 0 ? refusedField(messages[0]) : -1;
  if (field >= 0) {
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
  outcome = corvalith.calculateFields(texts, unitIndex(), separator);
  showMessages(outcome.messages, outcome.exitCode);
  showResults(outcome);
  if (window.corvalithFirstReport === undefined) {
    window.corvalithFirstReport = performance.now();
    loadTimes.firstReport = window.corvalithFirstReport;
  }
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
function drawChart(svg, x, before, after, scale) {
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
  svg.append(svgNode('text', { x: left + 8, y: top + 12 }, 'after adjustment ―'));
  svg.append(svgNode('text', { x: left + 8, y: top + 26 }, 'before adjustment - -'));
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
document.querySelectorAll('input[name="unit"]').forEach((radio) =>
  radio.addEventListener('change', () => { labelUnit(); schedule(); }));
$('separator').addEventListener('change', () => {
  const old = separator;
  separator = $('separator').value;
  for (const input of inputs) input.value = input.value.split(old).join(separator);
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
