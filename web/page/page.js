// The page: the window's sixteen fields, the viscosity unit, a data file by
// picker or drop, the melt, recalculation as you type; panels for the
// calculation's report and charts, the melt's viscosity curve, the die's
// design, and the lip bolts' schedule.
import CorvalithModule from './corvalith-web.mjs';
import { decade, roundTicks } from './ticks.js';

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

// The window's conversion message is Japanese; as the window does, the page
// says it in words too, and which decimal separator it reads.
function notNumber(message) {
  const quoted = /^'(.*)' は浮動小数点数ではありません/.exec(message);
  if (!quoted) return [];
  const other = separator === ',' ? '.' : ',';
  const mixed = quoted[1].includes(other) && !quoted[1].includes(separator);
  return [`Not a number.${mixed ? ` The decimal separator is "${separator}" (Decimal separator, under Data file and report).` : ''}`];
}

// A die field's refusal told in a panel, far from the field: named by its label.
function dieWords(message) {
  const quoted = /^'(.*)' /.test(message) ? refusedField(message) : -1;
  if (quoted < 0) return message;
  const label = form.querySelector(`label[for="field${quoted + 1}"]`).textContent;
  return [`${label}: ${message}`, ...notNumber(message)].join('\n');
}

// A refused melt is told in the melt's own box, by the key the module names.
const MELT_KEYS = /^(melt|material|temperature|viscosity|shear_rate|flow_index): /;

// The field a melt's refusal names by its key, and the message in the
// page's words: that field's label where the module has its key.
function meltRefusal(message) {
  const parameter = /^melt: "([a-z0-9_]+)" /.exec(message);
  const typed = parameter && modelInputs[meltKind()]?.[parameter[1]];
  if (typed) {
    const name = typed.closest('label').firstChild.textContent.trim();
    // The entry's name is the page's own, which the user never typed.
    const said = message.slice(parameter[0].length).replace(/ \(entry "typed [a-z-]+"\)$/, '');
    return { field: typed, text: `${name}: ${said}` };
  }
  const key = /^([a-z_]+): /.exec(message)?.[1];
  const field = { temperature: $('temperature'), material: $('material'), viscosity: inputs[13],
                  shear_rate: inputs[14], flow_index: inputs[15] }[key];
  if (!field) return { field: null, text: message };
  const name = field.id.startsWith('field') ? form.querySelector(`label[for="${field.id}"]`).textContent
    : field.closest('label').firstChild.textContent.trim();
  return { field, text: `${name}: ${message.slice(key.length + 2)}` };
}

function showMessages(messages, exitCode) {
  inputs.forEach((input, k) => { input.classList.remove('refused'); refusals[k].hidden = true; });
  for (const node of document.querySelectorAll('#melt .refused')) node.classList.remove('refused');
  const meltRefused = exitCode === 1 && messages.length === 1 && MELT_KEYS.test(messages[0]);
  const melt = meltRefused ? meltRefusal(messages[0]) : null;
  melt?.field?.classList.add('refused');
  $('meltrefusal').textContent = meltRefused ? melt.text : '';
  $('meltrefusal').hidden = !meltRefused;
  const field = exitCode === 1 && messages.length > 0 && !meltRefused ? refusedField(messages[0]) : -1;
  if (meltRefused) {
    $('messages').textContent = '';
  } else if (field >= 0) {
    inputs[field].classList.add('refused');
    refusals[field].textContent = [...messages, ...notNumber(messages[0])].join('\n');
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
  showWarnings(outcome.warnings ?? []);
  showResults(outcome);
  if (window.corvalithFirstReport === undefined) {
    window.corvalithFirstReport = performance.now();
    loadTimes.firstReport = window.corvalithFirstReport;
  }
  if (shownTab === 'melt') drawViscosity(texts, melt);
  if (shownTab === 'design') design(texts, melt);
  if (shownTab === 'bolts') bolts(texts, melt);
}

// The command line's warnings on the melt, which the results stand with: the
// temperature named by the page's field.
function showWarnings(warnings) {
  const said = warnings.map((w) => `Warning: ${w.replace(/^--temperature /, 'the temperature ')}`);
  $('meltwarning').textContent = said.join('\n');
  $('meltwarning').hidden = said.length === 0;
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
  showWarnings([]);
  showResults({ exitCode: 1, report: '', position: [], lipOpeningBefore: [], lipOpeningAfter: [],
                flowDeviationBefore: [], flowDeviationAfter: [] });
  showBolts({ exitCode: 1, messages: ['No schedule: the data file was refused (see the message under the inputs).'],
              table: '', csv: '', json: '' });
  designed = { exitCode: 1, messages: ['No design: the data file was refused (see the message under the inputs).'],
               report: '', csv: '', json: '', dataFile: '' };
  showDesign(null);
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

// User units across a chart that spans the panel: as many more than a
// half-width chart's 480 as it is wider, so its text is the size of theirs.
function unitsAcross(svg) {
  const wide = svg.getBoundingClientRect().width;
  const panel = $('results').clientWidth;
  const half = window.matchMedia('(max-width: 40rem)').matches ? panel : (panel - 8) / 2;
  return wide > 0 && half > 0 ? Math.max(480, Math.round(480 * wide / half)) : 480;
}

// A rate or viscosity with `digits` significant digits, without an exponent.
const significant = (v, digits) => String(Number(v.toPrecision(digits)));

// Log-log viscosity curve of the melt the calculation runs with, from 0.1 to
// 10^5 1/s widened to take in the die's wall shear rates, which are marked.
function drawViscosity(texts, melt) {
  const svg = $('viscositychart');
  svg.replaceChildren();
  const span = outcome && outcome.exitCode === 0 && outcome.wallShearRates && outcome.wallShearRates.low > 0
    ? outcome.wallShearRates : null;
  const x0 = Math.min(-1, span ? Math.floor(Math.log10(span.low)) : -1);
  const x1 = Math.max(5, span ? Math.ceil(Math.log10(span.high)) : 5);
  const steps = (x1 - x0) * 10;
  const rates = Array.from({ length: steps + 1 }, (_, i) => 10 ** (x0 + i / 10));
  const spanRates = span ? Array.from({ length: 41 }, (_, i) =>
    10 ** (Math.log10(span.low) + (Math.log10(span.high) - Math.log10(span.low)) * i / 40)) : [];
  const curve = corvalith.viscosityCurve(texts, unitIndex(), separator, JSON.stringify(melt ?? {}),
                                         [...rates, ...spanRates]);
  $('meltparameters').textContent = curve.message || `The melt the calculation runs with: ${curve.parameters}`;
  const eta = Array.from(curve.viscosity);
  if (eta.length === 0 || !eta.every((v) => v > 0 && Number.isFinite(v))) return;
  const W = unitsAcross(svg), H = W > 480 ? Math.round(W * 0.4) : 260, left = 60, right = 28, top = 12, bottom = 32;
  svg.setAttribute('viewBox', `0 0 ${W} ${H}`);
  const ly = eta.map(Math.log10);
  let y0 = Math.floor(Math.min(...ly)), y1 = Math.ceil(Math.max(...ly));
  if (y1 - y0 < 1) y1 = y0 + 1;
  const px = (v) => left + (v - x0) / (x1 - x0) * (W - left - right);
  const py = (v) => top + (y1 - v) / (y1 - y0) * (H - top - bottom);
  svg.append(svgNode('line', { class: 'axis', x1: left, y1: H - bottom, x2: W - right, y2: H - bottom }));
  svg.append(svgNode('line', { class: 'axis', x1: left, y1: top, x2: left, y2: H - bottom }));
  for (let e = x0; e <= x1; ++e) {
    svg.append(svgNode('line', { class: 'axis', x1: px(e), y1: H - bottom, x2: px(e), y2: H - bottom + 4 }));
    svg.append(svgNode('text', { class: 'xtick', x: px(e), y: H - bottom + 16, 'text-anchor': 'middle' }, decade(e)));
  }
  for (let e = y0; e <= y1; ++e) {
    svg.append(svgNode('line', { class: 'axis', x1: left - 4, y1: py(e), x2: left, y2: py(e) }));
    svg.append(svgNode('text', { class: 'ytick', x: left - 6, y: py(e) + 4, 'text-anchor': 'end' }, decade(e)));
  }
  svg.append(svgNode('text', { x: W - right, y: H - 2, 'text-anchor': 'end' }, 'shear rate (1/s)'));
  const line = (from, to) => rates.concat(spanRates).slice(from, to)
    .map((r, i) => `${px(Math.log10(r)).toFixed(1)},${py(ly[from + i]).toFixed(1)}`).join(' ');
  if (span) {
    svg.append(svgNode('polyline', { class: 'span', points: line(rates.length, eta.length),
                                     'data-low': span.low, 'data-high': span.high }));
    for (const r of [span.low, span.high]) {
      svg.append(svgNode('line', { class: 'spanend', x1: px(Math.log10(r)), y1: top, x2: px(Math.log10(r)), y2: H - bottom }));
    }
  }
  svg.append(svgNode('polyline', { class: 'after', points: line(0, rates.length) }));
  if (span) {
    svg.append(svgNode('text', { class: 'legend', x: W - right - 28, y: top + 12, 'text-anchor': 'end' },
                       `the die's wall shear rates ${significant(span.low, 2)}–${significant(span.high, 3)} 1/s`));
    svg.append(svgNode('polyline', { class: 'span', points: `${W - right - 20},${top + 8} ${W - right - 4},${top + 8}` }));
  }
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
  showAnchorDefault(texts);
  showDesign(texts);
}

// A design option's refusal names its key: the page says the field's label
// and marks the field.
const DESIGN_FIELDS = { slit1_end: 'anchorvalue', inlet_pressure: 'anchorvalue', radius_min: 'radiusmin',
                        radius_inlet: 'radiusinlet' };
function designWords(message) {
  const key = /^([a-z0-9_]+): /.exec(message)?.[1];
  const id = DESIGN_FIELDS[key];
  if (!id) return dieWords(meltRefusal(message).text);
  $(id).classList.add('refused');
  const name = id === 'anchorvalue' ? $('anchor').querySelector(`option[value="${key}"]`).textContent
    : $(id).closest('label').firstChild.textContent.trim();
  return `${name}: ${message.slice(key.length + 2)}`;
}

// The design made, or none: its messages, printed design, downloads and charts.
function showDesign(texts) {
  for (const node of document.querySelectorAll('#designoptions .refused')) node.classList.remove('refused');
  $('designmessages').textContent = designed.messages.map(designWords).join('\n');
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

// An empty value anchors the design by the fields' slit(1) length at the end:
// the placeholder shows that length, or the inlet pressure it gives.
function showAnchorDefault(texts) {
  const field = $('anchorvalue');
  if ($('anchor').value === 'slit1_end') {
    field.placeholder = texts[5].trim();
  } else if (field.value.trim() === '' && designed.json !== '') {
    field.placeholder = JSON.parse(designed.json).inlet_pressure_mpa.toFixed(4).split('.').join(separator);
  }
  // The constant-shear rule's floor: 1.5 slit(1) heights.
  const height = Number(texts[1].split(separator).join('.'));
  $('radiusmin').placeholder = Number.isFinite(height) && height > 0
    ? significant(1.5 * height, 4).split('.').join(separator) : '';
}

// From above: the lip's straight exit line at the bottom, then the lip,
// slit(2), slit(1) and the manifold's width behind it, from one end of the
// die to the other (the end segments' values held out to the die's ends).
function drawDie(svg, drawing, position) {
  const die = drawing.die;
  const length = die.die_length_cm;
  const W = unitsAcross(svg), left = 40, right = 12, top = 10, bottom = 30;
  const xs = [0, ...position, length];
  const segment = (k) => drawing.segments[Math.min(Math.max(k - 1, 0), position.length - 1)];
  const slit2 = (x) => die.slit2_length_inlet_cm + (die.slit2_length_end_cm - die.slit2_length_inlet_cm) * x / length;
  const lip = () => die.lip_length_cm;
  const s2 = (k) => lip() + slit2(xs[k]);
  const s1 = (k) => s2(k) + segment(k).slit1_length_cm;
  const manifold = (k) => s1(k) + 2 * segment(k).manifold_radius_cm;
  const deepest = Math.max(...xs.map((_, k) => manifold(k)));
  const xTicks = roundTicks(0, length, 8);
  const yTicks = roundTicks(0, deepest, 4);
  // To scale, and no taller than half as high as wide (a phone's a little
  // more); both axes end where the die does.
  const scale = Math.min((W - left - right) / length, (Math.max(W / 2, 300) - top - bottom) / deepest);
  const H = Math.round(top + bottom + deepest * scale);
  svg.setAttribute('viewBox', `0 0 ${W} ${H}`);
  const px = (x) => left + x * scale;
  const py = (d) => H - bottom - d * scale;
  const band = (from, to, name) => {
    const upper = xs.map((x, k) => `${px(x).toFixed(1)},${py(to(k)).toFixed(1)}`);
    const lower = xs.map((x, k) => `${px(x).toFixed(1)},${py(from(k)).toFixed(1)}`).reverse();
    svg.append(svgNode('polygon', { class: name, points: [...upper, ...lower].join(' ') }));
  };
  band(() => 0, lip, 'lip');
  band(lip, s2, 'slit2');
  band(s2, s1, 'slit1');
  band(s1, manifold, 'manifold');
  svg.append(svgNode('line', { class: 'axis', x1: left, y1: H - bottom, x2: px(length), y2: H - bottom }));
  svg.append(svgNode('line', { class: 'axis', x1: left, y1: py(0), x2: left, y2: py(deepest) }));
  xTicks.values.forEach((v, i) => {
    if (v > length * (1 + 1e-9)) return;
    svg.append(svgNode('line', { class: 'axis', x1: px(v), y1: H - bottom, x2: px(v), y2: H - bottom + 4 }));
    svg.append(svgNode('text', { class: 'xtick', x: px(v), y: H - bottom + 16, 'text-anchor': 'middle' }, xTicks.labels[i]));
  });
  yTicks.values.forEach((v, i) => {
    if (v > deepest * (1 + 1e-9)) return;
    svg.append(svgNode('line', { class: 'axis', x1: left - 4, y1: py(v), x2: left, y2: py(v) }));
    svg.append(svgNode('text', { class: 'ytick', x: left - 6, y: py(v) + 4, 'text-anchor': 'end' }, yTicks.labels[i]));
  });
  svg.append(svgNode('text', { x: px(length), y: H - 2, 'text-anchor': 'end' }, 'position (cm)'));
}

// The lip-bolt schedule of the fields' die with the melt, as corvalith-cli
// bolts makes it: the options typed, the files uploaded where the command
// line takes files.
let boltsMade = null;
const BOLT_TEXTS = ['pitch', 'first', 'lead', 'transmission', 'min_turn'];
const SHEET_TEXTS = ['sheet_width', 'neck_in', 'trim'];
const BOLT_FILES = ['current', 'measured', 'target', 'influence'];
// Each uploaded file as {name, text}, by the key the module takes it under.
const boltFiles = {};

function boltOptions() {
  const options = {};
  for (const key of BOLT_TEXTS) options[key] = $(`bolt-${key}`).value;
  options.interpolate = $('bolt-interpolate').value;
  if ($('bolt-sensitivity').checked) options.sensitivity = true;
  const coupling = $('bolt-coupling').value;
  if (coupling === 'neighbour') options.neighbour = $('bolt-neighbour').value;
  if (coupling === 'influence' && boltFiles.influence) options.influence = boltFiles.influence.text;
  if (boltFiles.current) options.current = boltFiles.current.text;
  if (!boltFiles.measured && $('bolt-targets').value === 'classic') options.classic_targets = true;
  if (boltFiles.measured) {
    options.measured = boltFiles.measured.text;
    if (boltFiles.target) options.target = boltFiles.target.text;
    if ($('bolt-full_width').checked) options.full_width = true;
    for (const key of SHEET_TEXTS) {
      if ($(`bolt-${key}`).value.trim() !== '') options[key] = $(`bolt-${key}`).value;
    }
  }
  return options;
}

const BOLT_CHECKS = ['sensitivity', 'full_width'];
const BOLT_KEYS = [...BOLT_TEXTS, ...SHEET_TEXTS, 'neighbour', 'interpolate', ...BOLT_CHECKS, ...BOLT_FILES];

// What a refusal names: an option's key (or the command line's --key) or
// an uploaded file's, at the start of the message.
function boltRefusedKey(message) {
  const named = /^(?:--)?([a-z][a-z_-]*)\b/.exec(message);
  if (!named) return null;
  const key = named[1].replaceAll('-', '_');
  return BOLT_KEYS.includes(key) ? key : null;
}

// A bolts' key in the panel's words: its field's label, an upload's name.
function boltFieldName(key) {
  const upload = $(`upload-${key}`);
  if (upload) return upload.dataset.name;
  const label = $(`bolt-${key}`).closest('label');
  return (BOLT_CHECKS.includes(key) ? label.textContent : label.firstChild.textContent).trim();
}

// The command line's options named inside a message, in the panel's words;
// its advice to couple by --neighbour 0 is the panel's coupling None.
function boltWords(message) {
  const none = $('bolt-coupling').querySelector('option[value="none"]').textContent.replace(/:.*/, '');
  return message.replace(/uncoupled with --neighbour 0\b/g, `uncoupled (Coupling: ${none})`)
    .replace(/--classic-targets\b/g, `Targets: ${$('bolt-targets').querySelector('option[value="classic"]').textContent}`)
    .replace(/--([a-z][a-z-]*)\b/g, (text, option) => {
      const key = option.replaceAll('-', '_');
      return BOLT_KEYS.includes(key) ? `“${boltFieldName(key)}”` : text;
    });
}

function showBoltFields() {
  const coupling = $('bolt-coupling').value;
  for (const node of document.querySelectorAll('#boltoptions [data-coupling]')) {
    node.hidden = node.dataset.coupling !== coupling;
  }
  // A measured profile is the target: the schedule evens it out.
  for (const node of document.querySelectorAll('#boltoptions [data-measured]')) {
    node.hidden = (node.dataset.measured === 'yes') !== Boolean(boltFiles.measured);
  }
  for (const key of BOLT_FILES) {
    const file = boltFiles[key];
    const row = $(`upload-${key}`);
    row.querySelector('.loaded').textContent = file ? `${file.name}, ${file.lines} lines` : row.dataset.empty;
    row.querySelector('.clear').disabled = !file;
  }
}

function bolts(texts, melt) {
  showBoltFields();
  showBolts(corvalith.bolts(texts, unitIndex(), separator, JSON.stringify(melt ?? {}),
                            JSON.stringify(boltOptions())));
}

// A schedule made, or the refusal of one: {exitCode, messages, table, csv, json}.
function showBolts(given) {
  boltsMade = given;
  let messages = boltsMade.messages.join('\n');
  for (const node of document.querySelectorAll('#boltoptions .refused')) node.classList.remove('refused');
  const key = boltsMade.exitCode === 0 ? null : boltRefusedKey(messages);
  if (key) {
    // The refusal names the key; the page says it in the field's words.
    const upload = $(`upload-${key}`);
    (upload ?? $(`bolt-${key}`)).classList.add('refused');
    const name = upload ? `${boltFieldName(key)} (${boltFiles[key]?.name ?? 'no file'})` : boltFieldName(key);
    messages = messages.replace(/^(?:--)?[a-z][a-z_-]*/, name);
  } else if (boltsMade.exitCode !== 0) {
    messages = dieWords(meltRefusal(messages).text);
  }
  messages = boltWords(messages);
  $('boltsmessages').textContent = messages;
  document.body.dataset.boltsExitCode = String(boltsMade.exitCode);
  // A refusal leaves nothing of the last schedule to pass for the current one.
  const made = boltsMade.json === '' ? null : JSON.parse(boltsMade.json);
  $('boltsreport').textContent = boltsMade.table;
  $('boltsprinted').hidden = boltsMade.table === '';
  for (const id of ['boltscsv', 'boltsjson']) $(id).disabled = boltsMade.csv === '';
  for (const id of ['turnschart', 'boltlipchart', 'boltflowchart']) $(id).replaceChildren();
  $('boltstable').replaceChildren();
  $('boltsummary').textContent = made ? boltSummary(made) : '';
  $('boltsresults').hidden = !made;
  if (!made) return;
  showBoltTable(made);
  drawTurns($('turnschart'), made);
  const x = made.bolts.map((b) => b.x_mm);
  drawLines($('boltlipchart'), made.die_length_mm, [
    [x, made.bolts.map((b) => b.current_mm), 'before'],
    [x, made.bolts.map((b) => b.target_mm), 'after', true]]);
  const middle = made.segments.middle_mm;
  if (made.measured) {
    const m = made.measured;
    const lines = [[middle, m.measured_percent, 'before'], [middle, m.predicted_percent, 'after']];
    if (m.target_file !== null) lines.push([middle, m.target_percent, 'target']);
    drawLines($('boltflowchart'), made.die_length_mm, lines);
    $('boltflowcaption').textContent = 'Thickness deviation (%) along the die: measured - -, predicted after the turns ―' +
      (m.target_file !== null ? ', target ···' : '');
  } else if (made.predicted) {
    drawLines($('boltflowchart'), made.die_length_mm,
              [[middle, made.predicted.deviation_percent, 'after']]);
    $('boltflowcaption').textContent = 'Outflow deviation (%) along the die predicted after the turns';
  } else {
    $('boltflowcaption').textContent = 'No outflow predicted for these turns';
  }
}

// The command line's figures for a change that rounds away: no "-0.0".
function fixed(value, decimals) {
  return (Math.abs(value) < 0.5 * 10 ** -decimals ? 0 : value).toFixed(decimals);
}

function boltSummary(s) {
  const turned = s.bolts.filter((b) => b.direction !== 'leave').length;
  const count = (n, one) => `${n} ${one}${n === 1 ? '' : 's'}`;
  const largest = s.measured
    ? `the thickness's largest deviation ${fixed(s.measured.measured_largest_percent, 3)} % measured, ` +
      `${fixed(s.measured.predicted_largest_percent, 3)} % predicted after the turns`
    : s.predicted ? `the outflow's largest deviation after the turns ${fixed(s.predicted.largest_deviation_percent, 3)} % of the mean`
      : 'no outflow predicted';
  return `${count(s.bolts.length, 'bolt')}, ${turned} to turn; ${fixed(s.gap_per_turn_mm * 1000, 1)} µm of gap per turn; ${largest}.`;
}

const DIRECTION_TEXT = { out: 'out (opens)', in: 'in (closes)', leave: 'leave' };
function showBoltTable(s) {
  const table = $('boltstable');
  const head = document.createElement('tr');
  // What to do at the bolt first, so that a phone shows it without scrolling the table.
  for (const text of ['Bolt', 'x (mm)', 'Turns', 'Degrees', 'Direction', 'Target (mm)', 'Current (mm)',
                      'Gap change (µm)', 'Travel (µm)']) {
    const th = document.createElement('th');
    th.scope = 'col';
    th.textContent = text;
    head.append(th);
  }
  table.append(head);
  for (const b of s.bolts) {
    const tr = document.createElement('tr');
    tr.className = b.direction;
    for (const text of [String(b.bolt), fixed(b.x_mm, 1), fixed(b.turns, 3), fixed(b.degrees, 0),
                        DIRECTION_TEXT[b.direction], fixed(b.target_mm, 4), fixed(b.current_mm, 4),
                        fixed(b.change_um, 1), fixed(b.travel_um, 1)]) {
      const td = document.createElement('td');
      td.textContent = text;
      tr.append(td);
    }
    table.append(tr);
  }
}

// Axes of a chart over the die, 0 to its length in mm, and y from low to high.
function dieAxes(svg, W, H, length, low, high) {
  const left = 52, right = 10, top = 12, bottom = 34;
  const yTicks = roundTicks(low, high, 5);
  const xTicks = roundTicks(0, length, W > 480 ? 10 : 5);
  const px = (v) => left + v / length * (W - left - right);
  const py = (v) => top + (yTicks.high - v) / (yTicks.high - yTicks.low) * (H - top - bottom);
  svg.setAttribute('viewBox', `0 0 ${W} ${H}`);
  svg.append(svgNode('line', { class: 'axis', x1: left, y1: H - bottom, x2: px(length), y2: H - bottom }));
  svg.append(svgNode('line', { class: 'axis', x1: left, y1: top, x2: left, y2: H - bottom }));
  yTicks.values.forEach((v, i) => {
    svg.append(svgNode('line', { class: 'axis', x1: left - 4, y1: py(v), x2: left, y2: py(v) }));
    svg.append(svgNode('text', { class: 'ytick', x: left - 6, y: py(v) + 4, 'text-anchor': 'end' }, yTicks.labels[i]));
  });
  xTicks.values.forEach((v, i) => {
    if (v > length * (1 + 1e-9)) return;
    svg.append(svgNode('line', { class: 'axis', x1: px(v), y1: H - bottom, x2: px(v), y2: H - bottom + 4 }));
    svg.append(svgNode('text', { class: 'xtick', x: px(v), y: H - bottom + 15, 'text-anchor': 'middle' }, xTicks.labels[i]));
  });
  svg.append(svgNode('text', { x: px(length), y: H - 2, 'text-anchor': 'end' }, 'position (mm)'));
  return { px, py };
}

// A range with room in it, for a chart whose values may all be one.
function spread(values) {
  let low = Math.min(...values), high = Math.max(...values);
  if (high - low < 1e-12 * Math.max(1, Math.abs(high))) { low -= 0.5 * Math.abs(low) || 1; high += 0.5 * Math.abs(high) || 1; }
  return [low, high];
}

// Lines [x, y, class, marked] over the die; marked lines get a dot at each point.
function drawLines(svg, length, lines) {
  const [low, high] = spread(lines.flatMap(([, y]) => Array.from(y)));
  const { px, py } = dieAxes(svg, 480, 240, length, low, high);
  for (const [x, y, name, marked] of lines) {
    const points = Array.from(y, (v, i) => `${px(x[i]).toFixed(1)},${py(v).toFixed(1)}`);
    svg.append(svgNode('polyline', { class: name, points: points.join(' ') }));
    if (marked) points.forEach((p) => {
      const [cx, cy] = p.split(',');
      svg.append(svgNode('circle', { class: 'bolt', cx, cy, r: 2.5 }));
    });
  }
}

// A bar per bolt from zero to its turns, the bolt's number on it.
function drawTurns(svg, s) {
  const W = unitsAcross(svg), H = W > 480 ? Math.round(W * 0.3) : 220;
  const turns = s.bolts.map((b) => b.turns);
  const [low, high] = spread([0, ...turns]);
  const { px, py } = dieAxes(svg, W, H, s.die_length_mm, low, high);
  const width = Math.max(2, Math.min(0.6 * (px(s.bolts.length > 1 ? s.bolts[1].x_mm - s.bolts[0].x_mm : s.die_length_mm) - px(0)), 40));
  svg.append(svgNode('line', { class: 'axis', x1: px(0), y1: py(0), x2: px(s.die_length_mm), y2: py(0) }));
  for (const b of s.bolts) {
    const y = Math.min(py(0), py(b.turns));
    svg.append(svgNode('rect', { class: `turn ${b.direction}`, x: (px(b.x_mm) - width / 2).toFixed(1), y: y.toFixed(1),
                                 width: width.toFixed(1), height: Math.max(0.5, Math.abs(py(b.turns) - py(0))).toFixed(1),
                                 'data-bolt': b.bolt, 'data-turns': b.turns }));
    svg.append(svgNode('text', { class: 'boltnumber', x: px(b.x_mm), 'text-anchor': 'middle',
                                 y: b.turns >= 0 ? py(b.turns) - 3 : py(b.turns) + 11 }, String(b.bolt)));
  }
}

// A file picked for one of the bolts' files: its text kept under its key;
// one that is refused stays, named by the refusal, until another replaces it
// or it is removed.
async function loadBoltFile(key, input) {
  const file = input.files[0];
  if (!file) return;
  const text = await file.text();
  boltFiles[key] = { name: file.name, text, lines: text.split('\n').filter((l) => l.trim() !== '').length };
  input.value = '';
  schedule();
}

function downloadText(text, name, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// Panels: one shown at a time; the melt's, the design's and the bolts' run when shown.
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

// The die's fields typed over since the page opened or a data file was loaded.
function dieFieldsTyped() {
  const now = typedState();
  return Object.keys(now).some((key) => (/^field\d+$/.test(key) || key.startsWith('unit=')) &&
                                         now[key] !== keptState[key]);
}

async function loadDataFile(file) {
  // Typed fields are work: a file loaded over them asks first, as a reload does.
  if (dieFieldsTyped() && !window.confirm(`Load ${file.name}? It replaces the die's fields as typed.`)) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  const loaded = corvalith.loadDataFile(bytes, file.name, separator);
  // As in the window: a refused file leaves what its rules leave in the fields.
  loaded.fields.forEach((text, k) => { inputs[k].value = text; });
  document.querySelector(`input[name="unit"][value="${loaded.unitIndex}"]`).checked = true;
  labelUnit();
  keepDieFields();
  $('loadedfile').textContent = loaded.ok ? `Loaded: ${file.name}` : '';
  if (!loaded.ok) {
    showMessages(loaded.messages, 1);
    showNoResults();
    return;
  }
  calculate();
}

// What a reload or close would lose: every field and choice as typed, against
// its default or the data file last loaded, and any file uploaded for the bolts.
function typedState() {
  const state = {};
  for (const node of document.querySelectorAll('input, select')) {
    if (node.type === 'file') continue;
    if (node.type === 'radio') state[`${node.name}=${node.value}`] = String(node.checked);
    else if (node.type === 'checkbox') state[node.id] = String(node.checked);
    else state[node.id] = node.value;
  }
  return state;
}
let keptState = {};
function typedWorkUnkept() {
  const now = typedState();
  return Object.keys(boltFiles).length > 0 || Object.keys(now).some((key) => now[key] !== keptState[key]);
}
// A loaded data file is the die's fields as kept: only typing over it is work.
function keepDieFields() {
  for (const [key, value] of Object.entries(typedState())) {
    if (/^field\d+$/.test(key) || key.startsWith('unit=')) keptState[key] = value;
  }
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
// The melt's, the design's and the bolts' charts take as many units across as they are wide.
window.addEventListener('resize', () => { if (['melt', 'design', 'bolts'].includes(shownTab)) schedule(); });
$('designcsv').addEventListener('click', () => designed && downloadText(designed.csv, 'design.csv', 'text/csv'));
$('designjson').addEventListener('click', () => designed && downloadText(designed.json, 'design.json', 'application/json'));
for (const node of document.querySelectorAll('#boltoptions input:not([type="file"]), #boltoptions select')) {
  node.addEventListener(node.tagName === 'SELECT' || node.type === 'checkbox' ? 'change' : 'input', schedule);
}
for (const key of BOLT_FILES) {
  $(`bolt-${key}`).addEventListener('change', () => loadBoltFile(key, $(`bolt-${key}`)));
  $(`upload-${key}`).querySelector('.pick').addEventListener('click', () => $(`bolt-${key}`).click());
  $(`upload-${key}`).querySelector('.clear').addEventListener('click', () => { delete boltFiles[key]; schedule(); });
}
$('boltscsv').addEventListener('click', () => boltsMade && downloadText(boltsMade.csv, 'bolts.csv', 'text/csv'));
$('boltsjson').addEventListener('click', () => boltsMade && downloadText(boltsMade.json, 'bolts.json', 'application/json'));
$('designdatafile').addEventListener('click', () => designed && downloadText(designed.dataFile, 'nearest-die.txt', 'text/plain'));
document.querySelectorAll('input[name="unit"]').forEach((radio) =>
  radio.addEventListener('change', () => { labelUnit(); schedule(); }));
$('separator').addEventListener('change', () => {
  const old = separator;
  separator = $('separator').value;
  for (const input of inputs) input.value = input.value.split(old).join(separator);
  // The bolts' numbers are read with the separator too; the neighbour ratios are a comma list.
  for (const key of [...BOLT_TEXTS, ...SHEET_TEXTS]) $(`bolt-${key}`).value = $(`bolt-${key}`).value.split(old).join(separator);
  if (typedPowerLaw) typedPowerLaw = typedPowerLaw.map((text) => text.split(old).join(separator));
  // The melt's and the design's numbers too, else they stand refused in the other separator.
  const typed = [$('temperature'), $('anchorvalue'), $('radiusmin'), $('radiusinlet'),
                 ...Object.values(modelInputs).flatMap((fields) => Object.values(fields))];
  for (const input of typed) input.value = input.value.split(old).join(separator);
  schedule();
});
$('datafile').addEventListener('change', () => {
  const file = $('datafile').files[0];
  // Cleared, so that the same file picked again after edits is loaded again.
  $('datafile').value = '';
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
keptState = typedState();
// The browser asks before a reload or close throws typed work away.
window.addEventListener('beforeunload', (e) => {
  if (!typedWorkUnkept()) return;
  e.preventDefault();
  e.returnValue = '';
});
calculate();

// Kept for offline use once loaded (service workers need a secure context:
// https, or a server on this machine).
if ('serviceWorker' in navigator && window.isSecureContext) {
  navigator.serviceWorker.register('sw.js').catch((e) => console.warn(`No offline copy: ${e}`));
}
