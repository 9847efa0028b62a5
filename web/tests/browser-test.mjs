// The served page in Debian's chromium, headless: the default die's report
// and a changed flow rate against the command line's, a data file that
// faults with its messages, a refused field marked with the window's message,
// refused data files that take the previous die's results away, round chart
// ticks, the browser asking before a reload or a data file throws typed work
// away, melt and design refusals in the fields' words, a melt's warnings, a material at a temperature and a design against the command line's,
// every panel whole with no sideways scroll at a desktop's and a phone's
// width, the Lip bolts panel saying when the module has no bolts, and a
// reload with the server stopped that still calculates. Logs where the load's time goes, on
// the first visit and on the reload from the kept copy.
//
//   node browser-test.mjs PAGE_DIR CLI GOLDEN_DIR [SCREENSHOT.png]
// With SCREENSHOT.png, each panel at 1280 and 400 px goes to
// SCREENSHOT-PANEL-WIDTH.png.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

const [pageDir, cli, goldenDir, screenshot] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'corvalith-browser-'));

function commandLine(args) {
  const run = spawnSync(resolve(cli), [...args, '-o', 'report.txt'], { cwd: work, encoding: 'latin1' });
  if (run.error) throw run.error;
  let report = '';
  try { report = readFileSync(join(work, 'report.txt'), 'latin1'); } catch { /* none */ }
  rmSync(join(work, 'report.txt'), { force: true });
  const stderr = Buffer.from(run.stderr, 'latin1').toString('utf8');
  return { exitCode: run.status, report, messages: stderr === '' ? [] : stderr.replace(/\n$/, '').split('\n') };
}

// The installed folder served as README.md says: python3 -m http.server.
const server = spawn('/usr/bin/python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1'],
                     { cwd: pageDir, stdio: ['ignore', 'pipe', 'ignore'] });
const port = await new Promise((found, failed) => {
  let said = '';
  server.stdout.on('data', (chunk) => {
    said += chunk;
    const m = /port (\d+)/.exec(said);
    if (m) found(m[1]);
  });
  server.on('exit', () => failed(new Error('http.server ended: ' + said)));
});
const url = `http://127.0.0.1:${port}/`;

const context = await chromium.launchPersistentContext(join(work, 'profile'), {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  viewport: { width: 1280, height: 900 },
});
let failed = false;
try {
  const page = context.pages()[0] ?? await context.newPage();
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(e.message));
  // The browser's "leave page?" prompts, answered to leave.
  const dialogs = [];
  let answer = true;
  page.on('dialog', (d) => { dialogs.push(d.type()); return answer ? d.accept() : d.dismiss(); });
  const report = () => page.locator('#report').textContent();
  // textContent turns CR LF into what the page was given; compare bytes.
  const shownReport = () => page.evaluate(() => document.getElementById('report').textContent);
  // The later checks run on whatever an earlier one left failing.
  const check = async (what, body) => {
    try {
      await body();
    } catch (e) {
      failed = true;
      console.log(`FAIL ${what}: ${e.message}`);
    }
  };

  // Milliseconds from navigation: the page fetched, page.js running, the
  // module fetched, compiled (streaming, so mostly during the fetch),
  // instantiated, ready, and the first report.
  const logLoad = async (what) => {
    await page.waitForFunction(() => window.corvalithFirstReport !== undefined, null, { timeout: 20000 });
    const t = await page.evaluate(() => {
      const nav = performance.getEntriesByType('navigation')[0];
      const wasm = performance.getEntriesByType('resource').find((r) => r.name.endsWith('.wasm'));
      return { ...window.corvalithLoadTimes, html: nav.responseEnd,
               wasmStart: wasm ? wasm.fetchStart : NaN, wasm: wasm ? wasm.responseEnd : NaN };
    });
    const ms = (x) => x.toFixed(0);
    console.log(`${what}: page load to first report ${ms(t.firstReport)} ms ` +
                `(page ${ms(t.html)}, page.js ${ms(t.start)}, module fetched ${ms(t.wasmStart)}-${ms(t.wasm)}, ` +
                `compiled ${ms(t.compiled)}, instantiated ${ms(t.instantiated)}, ready ${ms(t.ready)}; ` +
                `first run ${ms(t.firstReport - t.ready)} ms)`);
  };
  await page.goto(url);
  await logLoad('first visit');
  assert.equal(await shownReport(), commandLine(['--decimal-separator', '.']).report,
               'default die');
  console.log('ok   default die as the command line writes it');
  if (screenshot) await page.screenshot({ path: screenshot, fullPage: false });

  // A changed flow rate, recalculated as typed.
  const template = spawnSync(resolve(cli), ['template', '--decimal-separator', '.'], { encoding: 'latin1' }).stdout;
  const changed = template.replace(/(Total Volumetric Flow Rate \(cm3\/s\) = )[^\r\n]*/, '$112.5');
  writeFileSync(join(work, 'flow.txt'), changed, 'latin1');
  const before = await report();
  await page.fill('#field13', '12.5');
  await page.waitForFunction((old) => document.getElementById('report').textContent !== old, before);
  assert.equal(await shownReport(), commandLine(['--decimal-separator', '.', join(work, 'flow.txt')]).report,
               'flow rate 12.5');
  console.log('ok   changed flow rate as the command line writes it');

  // A data file whose calculation faults: its messages, the partial report.
  const faulty = resolve(goldenDir, 'lip05_partial.dat.txt');
  const expected = commandLine(['--decimal-separator', '.', faulty]);
  await page.setInputFiles('#datafile', faulty);
  await page.waitForFunction(() => document.body.dataset.exitCode === '2');
  assert.equal(await page.locator('#messages').textContent(), expected.messages.join('\n'), 'fault messages');
  assert.equal(await shownReport(), expected.report, 'partial report');
  console.log('ok   faulting data file shows the command line\'s messages');

  // A refused division count, marked at its field.
  await page.fill('#field12', '9');
  await page.waitForFunction(() => document.body.dataset.exitCode === '1');
  assert.ok(await page.locator('#field12.refused').isVisible(), 'division field marked');
  assert.equal((await page.locator('#field12 + .refusal').textContent()).trim(),
               'Number ot Division is not enough ( <10 ) !');
  assert.equal(await shownReport(), '', 'no report for refused input');
  console.log('ok   refused division count marked at its field');

  // A refused data file, picked or dropped, leaves no earlier die's results
  // on screen or to download.
  await check('refused data files', async () => {
    const div10 = resolve(goldenDir, 'div10.dat.txt');
    const div10Report = commandLine(['--decimal-separator', '.', div10]).report;
    const png = await page.screenshot({ clip: { x: 0, y: 0, width: 8, height: 8 } });
    const pick = (name, bytes) => page.setInputFiles('#datafile', { name, mimeType: 'text/plain', buffer: bytes });
    const drop = (name, bytes) => page.evaluate(([fileName, data]) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(data)], fileName, { type: 'image/png' }));
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, [name, [...bytes]]);
    for (const [how, name, bytes, load] of [
      ['picked', 'hello.txt', Buffer.from('hello'), pick],
      ['dropped', 'sheet.png', png, drop],
    ]) {
      await page.setInputFiles('#datafile', div10);
      await page.waitForFunction((expected) => document.getElementById('report').textContent === expected,
                                 div10Report);
      // The Design panel shown over the good file: the refused one takes its design away too.
      await page.click('#tab-design');
      await page.waitForFunction(() => document.body.dataset.designExitCode === '0');
      await load(name, bytes);
      await page.waitForFunction(() => document.getElementById('messages').textContent !== '');
      assert.equal(await page.locator('#designreport').textContent(), '', `${how} ${name}: design cleared`);
      assert.ok(await page.locator('#designcsv').isDisabled(), `${how} ${name}: design CSV disabled`);
      assert.ok((await page.locator('#messages').textContent()).includes(name), `${how} ${name}: message`);
      const left = await shownReport();
      assert.ok(left === '', `${how} ${name}: ${left.length} characters of the previous report still shown`);
      assert.ok(await page.locator('#download').isDisabled(), `${how} ${name}: download disabled`);
      assert.equal(await page.locator('#charts polyline').count(), 0, `${how} ${name}: charts cleared`);
      await page.click('#tab-calculation');
      console.log(`ok   ${how} ${name} refused, no earlier results left`);
    }
  });

  // Axis ticks step by 1, 2 or 5 times a power of ten.
  await check('round ticks', async () => {
    await page.fill('#field12', '10');
    await page.waitForFunction(() => document.body.dataset.exitCode === '0');
    for (const axis of ['x', 'y']) {
      for (const chart of ['lipchart', 'deviationchart']) {
        const ticks = (await page.locator(`#${chart} text.${axis}tick`).allTextContents()).map(Number);
        assert.ok(ticks.length >= 3, `${chart} ${axis}: ${ticks.length} ticks`);
        const step = ticks[1] - ticks[0];
        const mantissa = step / 10 ** Math.floor(Math.log10(step) + 1e-9);
        assert.ok([1, 2, 5].some((m) => Math.abs(mantissa - m) < 1e-6), `${chart} ${axis}: step ${step}`);
        ticks.forEach((t, i) => assert.ok(Math.abs(t - ticks[0] - i * step) < step * 1e-6 &&
                                          Math.abs(t / step - Math.round(t / step)) < 1e-6,
                                          `${chart} ${axis}: ticks ${ticks.join(' ')}`));
      }
    }
    console.log('ok   chart ticks at round values');
  });

  // The window's conversion message is Japanese: the page says it in words
  // too, and names the decimal separator when the text holds the other one.
  await check('a field that is no number', async () => {
    for (const [text, separator, said] of [
      ['12,5', '.', 'Not a number. The decimal separator is "." (Decimal separator, under Data file and report).'],
      ['12.5', ',', 'Not a number. The decimal separator is "," (Decimal separator, under Data file and report).'],
      ['abc', '.', 'Not a number.'],
    ]) {
      await page.selectOption('#separator', separator);
      await page.fill('#field13', text);
      await page.waitForFunction(() => document.body.dataset.exitCode === '1');
      assert.equal(await page.locator('#field13 + .refusal').textContent(),
                   `'${text}' は浮動小数点数ではありません.\n${said}`, text);
    }
    await page.fill('#field13', '9.26');
    await page.waitForFunction(() => document.body.dataset.exitCode === '0');
    console.log('ok   a field that is no number said in words, with the decimal separator it reads');
  });

  // The decimal separator changed with melt and design values typed: they
  // follow it as the die's fields do, and stay taken.
  await check('the decimal separator with melt and design values typed', async () => {
    await page.click('#tab-design');
    await page.selectOption('#meltkind', 'material');
    await page.selectOption('#material', 'pmma-rv825');
    await page.fill('#temperature', '250.5');
    await page.fill('#anchorvalue', '4.5');
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    await page.waitForFunction(() => document.body.dataset.exitCode === '0' && document.body.dataset.designExitCode === '0');
    await page.selectOption('#separator', ',');
    await page.waitForFunction(() => document.getElementById('field1').value === '32,5');
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    assert.deepEqual(await page.evaluate(() => ['temperature', 'anchorvalue'].map((id) => document.getElementById(id).value)),
                     ['250,5', '4,5'], 'converted');
    assert.deepEqual(await page.evaluate(() => [document.body.dataset.exitCode, document.body.dataset.designExitCode,
                                                document.getElementById('meltrefusal').textContent,
                                                document.getElementById('designmessages').textContent]),
                     ['0', '0', '', ''], 'taken in the new separator');
    // The design panel tells a refused melt in the field's words too.
    await page.fill('#temperature', 'abc');
    await page.waitForFunction(() => document.body.dataset.designExitCode === '1');
    assert.equal(await page.locator('#designmessages').textContent(), 'Temperature (°C): "abc" is not a number');
    await page.fill('#temperature', '');
    await page.fill('#anchorvalue', '');
    await page.selectOption('#separator', '.');
    await page.selectOption('#meltkind', 'window');
    await page.click('#tab-calculation');
    await page.waitForFunction(() => document.body.dataset.exitCode === '0');
    console.log('ok   melt and design values follow the decimal separator');
  });

  // A die field refused while the Design or Lip bolts panel is shown: the
  // panel names the field, which may be scrolled far away.
  await check('a refused die field named in the panels', async () => {
    for (const [tab, box, code] of [['design', 'designmessages', 'designExitCode'], ['bolts', 'boltsmessages', 'boltsExitCode']]) {
      await page.click(`#tab-${tab}`);
      await page.fill('#field1', 'abc');
      await page.waitForFunction((key) => document.body.dataset[key] === '1', code);
      assert.equal(await page.locator(`#${box}`).textContent(), 'Die Length (cm): \'abc\' は浮動小数点数ではありません.\nNot a number.', tab);
      await page.fill('#field1', '32.5');
      await page.waitForFunction((key) => document.body.dataset[key] === '0', code);
    }
    await page.click('#tab-calculation');
    console.log('ok   a refused die field named in the Design and Lip bolts panels');
  });

  // Typed work is not thrown away without a word: the page asks before a
  // reload or close while a field or choice differs from its default or the
  // data file last loaded, or a bolts file is uploaded.
  await check('leaving with typed work', async () => {
    await page.reload();
    await page.waitForFunction(() => window.corvalithFirstReport !== undefined);
    const asks = () => page.evaluate(() => {
      const leaving = new Event('beforeunload', { cancelable: true });
      window.dispatchEvent(leaving);
      return leaving.defaultPrevented;
    });
    const div10 = resolve(goldenDir, 'div10.dat.txt');
    const loaded = () => page.waitForFunction(() => document.getElementById('field12').value === '10');
    for (const [state, change, asked] of [
      ['the page as it opened', async () => {}, false],
      ['a die field typed', () => page.fill('#field13', '12.5'), true],
      ['typed back to its default', () => page.fill('#field13', '9.26'), false],
      ['the unit chosen', () => page.check('input[name="unit"][value="0"]'), true],
      ['a data file loaded over it', async () => { await page.setInputFiles('#datafile', div10); await loaded(); }, false],
      ['a field typed over the file', () => page.fill('#field1', '40'), true],
      ['typed back to the file\'s', () => page.fill('#field1', '32.5'), false],
      ['the Lip bolts panel shown', () => page.click('#tab-bolts'), false],
      ['a bolts option typed', () => page.fill('#bolt-pitch', '30'), true],
      ['typed back', () => page.fill('#bolt-pitch', '25.4'), false],
      ['a bolts file uploaded', async () => {
        await page.setInputFiles('#bolt-current', { name: 'now.csv', mimeType: 'text/csv', buffer: Buffer.from('1,0.4\n') });
        await page.waitForFunction(() => /^now\.csv/.test(document.querySelector('#upload-current .loaded').textContent));
      }, true],
      ['the file removed', () => page.click('#upload-current .clear'), false],
      ['a melt chosen', async () => { await page.click('#tab-calculation'); await page.selectOption('#meltkind', 'material'); }, true],
    ]) {
      await change();
      assert.equal(await asks(), asked, `${state}: ${asked ? 'no prompt' : 'a prompt'} on leaving`);
    }
    dialogs.length = 0;
    await page.reload();
    await page.waitForFunction(() => window.corvalithFirstReport !== undefined);
    assert.deepEqual(dialogs, ['beforeunload'], 'the browser asked before the reload');
    assert.equal(await asks(), false, 'nothing typed after the reload');
    console.log('ok   leaving with typed work asks first');
  });

  // A data file over typed die fields asks first; one over fields as they
  // opened or were loaded does not.
  await check('a data file over typed fields', async () => {
    const file = (name) => resolve(goldenDir, name);
    const fields = () => page.evaluate(() => [1, 12].map((k) => document.getElementById(`field${k}`).value));
    dialogs.length = 0;
    await page.setInputFiles('#datafile', file('div10.dat.txt'));
    await page.waitForFunction(() => document.getElementById('field12').value === '10');
    assert.deepEqual(dialogs, [], 'no question over the fields as the page opened');
    assert.equal(await page.locator('#loadedfile').textContent(), 'Loaded: div10.dat.txt');
    assert.equal(await page.inputValue('#datafile'), '', 'the picker cleared: the same file can be picked again');
    await page.fill('#field1', '40');
    answer = false;
    await page.setInputFiles('#datafile', file('default.dat.txt'));
    await page.waitForFunction(() => document.getElementById('field1').value === '40');
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    assert.deepEqual(dialogs, ['confirm'], 'asked before replacing typed fields');
    assert.deepEqual(await fields(), ['40', '10'], 'cancelled: the typed fields kept');
    answer = true;
    await page.setInputFiles('#datafile', file('default.dat.txt'));
    await page.waitForFunction(() => document.getElementById('field12').value === '20');
    assert.deepEqual(dialogs, ['confirm', 'confirm'], 'asked again');
    assert.deepEqual(await fields(), ['32.5', '20'], 'loaded when answered yes');
    assert.equal(await page.locator('#loadedfile').textContent(), 'Loaded: default.dat.txt');
    console.log('ok   a data file over typed fields asks first, cancelled keeps them');
  });

  // A material at a temperature, recalculated as its temperature is typed:
  // the command line's report with --material and --temperature.
  await check('material at a temperature', async () => {
    await page.reload();
    await page.waitForFunction(() => window.corvalithFirstReport !== undefined);
    // A power law typed into the fluid fields, then the window's fluid again.
    await page.selectOption('#meltkind', 'power-law');
    let before = await report();
    await page.fill('#field16', '0.5');
    await page.waitForFunction((old) => document.getElementById('report').textContent !== old, before);
    assert.equal(await shownReport(), commandLine(['--decimal-separator', '.', '--flow-index', '0.5']).report,
                 'typed flow index 0.5');
    before = await report();
    await page.selectOption('#meltkind', 'window');
    await page.waitForFunction((old) => document.getElementById('report').textContent !== old, before);
    assert.equal(await shownReport(), commandLine(['--decimal-separator', '.']).report, 'the window\'s fluid again');
    assert.ok(await page.locator('#field16').isDisabled(), 'the window\'s fluid fields held');
    await page.selectOption('#meltkind', 'material');
    await page.selectOption('#material', 'pmma-rv825');
    for (const temperature of ['250', '265']) {
      const before = await report();
      await page.fill('#temperature', temperature);
      await page.waitForFunction((old) => document.getElementById('report').textContent !== old, before);
      const expected = commandLine(['--decimal-separator', '.', '--material', 'pmma-rv825', '--temperature', temperature]);
      assert.equal(expected.exitCode, 0);
      assert.equal(await shownReport(), expected.report, `pmma-rv825 at ${temperature} °C`);
    }
    await page.click('#tab-melt');
    await page.waitForFunction(() => document.querySelectorAll('#viscositychart polyline.after').length === 1);
    assert.match(await page.locator('#meltparameters').textContent(), /cross: eta0 = /);
    console.log('ok   typed power law, the window\'s fluid again, a material at a temperature as typed: the command line\'s reports');

    // A typed Cross melt: a refused parameter told in the melt's box, then the
    // command line's report for the same entry in a materials file.
    await page.click('#tab-calculation');
    await page.selectOption('#meltkind', 'cross');
    await page.fill('#cross-critical_stress', 'abc');
    await page.waitForFunction(() => document.body.dataset.exitCode === '1');
    assert.equal(await page.locator('#meltrefusal').textContent(), 'Critical stress τ* (Pa): must be a number');
    assert.equal(await page.locator('#melt .refused').getAttribute('id'), 'cross-critical_stress', 'the field marked');
    assert.equal(await shownReport(), '', 'no report for a refused melt');
    await page.fill('#cross-critical_stress', '25000');
    await page.waitForFunction(() => document.body.dataset.exitCode === '0');
    assert.ok(await page.locator('#meltrefusal').isHidden(), 'refusal gone');
    writeFileSync(join(work, 'typed.json'), JSON.stringify({ materials: [{ name: 'typed cross', model: 'cross',
      zero_shear_viscosity: 5000, critical_stress: 25000, flow_index: 0.3 }] }));
    assert.equal(await shownReport(), commandLine(['--decimal-separator', '.', '--materials', 'typed.json',
                                                   '--material', 'typed cross']).report, 'typed cross melt');
    console.log('ok   typed Cross melt: refused parameter told at the melt, then the command line\'s report');
    await page.selectOption('#meltkind', 'material');
    await page.waitForFunction(() => document.body.dataset.exitCode === '0');
  });

  // A melt's or a design option's refusal names the module's key; the page
  // says the field's label and marks the field.
  await check('melt and design refusals named by their fields', async () => {
    for (const [tab, setup, id, text, box, said] of [
      ['calculation', () => page.selectOption('#meltkind', 'material'), 'temperature', 'abc', 'meltrefusal',
       'Temperature (°C): "abc" is not a number'],
      ['calculation', () => page.selectOption('#meltkind', 'power-law'), 'field16', '0', 'meltrefusal',
       'Flow Index of Power Law Fluid: must lie in (0, 1.5] (0 given)'],
      ['design', () => page.selectOption('#anchor', 'inlet_pressure'), 'anchorvalue', 'xyz', 'designmessages',
       'Inlet pressure (MPa): "xyz" is not a number'],
    ]) {
      await page.click(`#tab-${tab}`);
      await setup();
      const kept = await page.inputValue(`#${id}`);
      await page.fill(`#${id}`, text);
      await page.waitForFunction(([where, old]) => document.getElementById(where).textContent !== old, [box, '']);
      assert.equal(await page.locator(`#${box}`).textContent(), said, `${id} ${text}`);
      assert.ok(await page.locator(`#${id}.refused`).isVisible(), `${id} marked`);
      await page.fill(`#${id}`, kept);
      await page.waitForFunction((where) => document.getElementById(where).textContent === '', box);
      assert.equal(await page.locator('.refused').count(), 0, `${id}: the mark gone`);
    }
    await page.selectOption('#anchor', 'slit1_end');
    await page.click('#tab-calculation');
    await page.selectOption('#meltkind', 'material');
    await page.selectOption('#material', 'pmma-rv825');
    await page.fill('#temperature', '265');
    await page.waitForFunction(() => document.body.dataset.exitCode === '0');
    console.log('ok   melt and design refusals named by their fields, the fields marked');
  });

  // The command line's warnings on the melt stand beside the results they
  // were made with, and go with the value that raised them.
  await check('a melt\'s warnings', async () => {
    await page.fill('#temperature', '9999');
    await page.waitForFunction(() => !document.getElementById('meltwarning').hidden);
    const expected = commandLine(['--decimal-separator', '.', '--material', 'pmma-rv825', '--temperature', '9999']);
    assert.equal(expected.exitCode, 0);
    assert.equal(await shownReport(), expected.report, 'the report made with the warned value');
    assert.equal(await page.locator('#meltwarning').textContent(),
                 expected.messages.map((m) => m.replace(/^Warning: --temperature /, 'Warning: the temperature ')).join('\n'));
    assert.match(await page.locator('#meltwarning').textContent(), /^Warning: the temperature 9999 °C lies outside 0–500 °C/);
    await page.fill('#temperature', '265');
    await page.waitForFunction(() => document.getElementById('meltwarning').hidden);
    console.log('ok   a melt\'s warnings shown with the results, gone with the value');
  });

  // The design of that melt anchored by the inlet pressure: its downloads are
  // what corvalith-cli design writes.
  await check('design', async () => {
    const download = async (button) => {
      const [file] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
      return readFileSync(await file.path(), 'latin1');
    };
    await page.click('#tab-design');
    await page.selectOption('#anchor', 'inlet_pressure');
    await page.fill('#anchorvalue', '3');
    await page.waitForFunction(() => document.body.dataset.designExitCode === '0' &&
                               /the inlet pressure 3\.0000 MPa/.test(document.getElementById('designreport').textContent));
    const args = ['design', '--decimal-separator', '.', '--material', 'pmma-rv825', '--temperature', '265',
                  '--inlet-pressure', '3'];
    const csv = spawnSync(resolve(cli), [...args, '--csv', '-'], { cwd: work, encoding: 'latin1' });
    assert.equal(csv.status, 0, csv.stderr);
    assert.equal(await download('#designcsv'), csv.stdout, 'design CSV');
    spawnSync(resolve(cli), [...args, '--data-file', 'nearest.txt'], { cwd: work });
    assert.equal(await download('#designdatafile'), readFileSync(join(work, 'nearest.txt'), 'latin1'), 'nearest data file');
    for (const chart of ['diechart', 'slit1chart', 'radiuschart']) {
      assert.ok(await page.locator(`#${chart} polygon, #${chart} polyline`).count() > 0, `${chart} drawn`);
    }
    // A design that cannot be made says why and offers nothing to download.
    await page.fill('#anchorvalue', '-1');
    await page.waitForFunction(() => document.body.dataset.designExitCode === '1');
    assert.match(await page.locator('#designmessages').textContent(), /^No design: /);
    assert.ok(await page.locator('#designcsv').isDisabled(), 'no CSV to download');
    await page.fill('#anchorvalue', '');
    await page.waitForFunction(() => document.body.dataset.designExitCode === '0');
    console.log('ok   design CSV and nearest data file as the command line writes them');
  });

  // Every panel at a desktop's and a phone's width, with a Cross material and
  // a typed Carreau-Yasuda melt, the design by constant shear: no sideways
  // scroll, nothing cut at the window's edge, every typed text or placeholder
  // whole in its field, chart text the size of the half-width charts', one
  // form of tick on each log axis, the wall shear rates marked on the melt's
  // curve, and the die drawn and its axis ending at the die's length.
  await check('page width', async () => {
    await page.click('#tab-design');
    await page.selectOption('#manifold', 'constant-shear');
    for (const [kind, temperature] of [['material', '250'], ['carreau-yasuda', '']]) {
      await page.click('#tab-calculation');
      await page.selectOption('#meltkind', kind);
      if (temperature !== '') await page.fill('#temperature', temperature);
      const melt = kind === 'material' ? ['--material', 'pmma-rv825', '--temperature', temperature]
        : ['--materials', 'typed.json', '--material', 'typed carreau-yasuda'];
      if (kind !== 'material') {
        writeFileSync(join(work, 'typed.json'), JSON.stringify({ materials: [{ name: 'typed carreau-yasuda', model: 'carreau-yasuda',
          zero_shear_viscosity: 5000, infinite_shear_viscosity: 0, relaxation_time: 0.1, yasuda_exponent: 2,
          flow_index: 0.3 }] }));
      }
      const expected = commandLine(['--decimal-separator', '.', ...melt]);
      assert.equal(expected.exitCode, 0, `${kind}: ${expected.messages}`);
      await page.waitForFunction((text) => document.getElementById('report').textContent === text, expected.report);
      spawnSync(resolve(cli), ['--decimal-separator', '.', ...melt, '-o', 'report.txt', '--json', 'run.json'], { cwd: work });
      const span = JSON.parse(readFileSync(join(work, 'run.json'), 'utf8')).wall_shear_rates;
      for (const width of [1280, 400]) {
        await page.setViewportSize({ width, height: 900 });
        let tickHeight = 0;
        for (const tab of ['calculation', 'melt', 'design', 'bolts']) {
          const where = `${kind}, ${tab} at ${width} px`;
          await page.click(`#tab-${tab}`);
          if (tab === 'melt') await page.waitForSelector('#viscositychart polyline.after');
          if (tab === 'design') {
            await page.waitForFunction(() => document.body.dataset.designExitCode === '0' &&
                                       document.querySelector('#diechart polygon') !== null);
          }
          await page.waitForTimeout(50);
          const seen = await page.evaluate(() => {
            const { scrollWidth: wide, clientWidth: shown } = document.scrollingElement;
            const outside = [];
            for (const node of document.querySelectorAll('input, select, button, label, svg, figure, pre, p, legend')) {
              const box = node.getBoundingClientRect();
              if (box.width === 0 || box.height === 0) continue;
              if (box.left < -0.5 || box.right > shown + 0.5) outside.push(node.id || node.textContent.slice(0, 30));
            }
            // A field's text, or its placeholder when empty, against the room inside it.
            const context = document.createElement('canvas').getContext('2d');
            const cutText = [];
            for (const input of document.querySelectorAll('input:not([type]), input[type="text"]')) {
              if (input.getBoundingClientRect().width === 0) continue;
              const style = getComputedStyle(input);
              context.font = style.font;
              const text = input.value || input.placeholder;
              const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
              if (context.measureText(text).width > room + 0.5) cutText.push(`${input.id} "${text}"`);
            }
            const texts = (selector) => [...document.querySelectorAll(selector)].map((t) => t.textContent);
            const height = (selector) => document.querySelector(selector)?.getBoundingClientRect().height ?? 0;
            const number = (node, key) => Number(node?.getAttribute(key));
            const die = document.getElementById('diechart');
            const dieRight = Math.max(...[...die.querySelectorAll('polygon')].flatMap((p) =>
              p.getAttribute('points').split(' ').map((xy) => Number(xy.split(',')[0]))));
            const spanLine = document.querySelector('#viscositychart polyline.span');
            return { wide, shown, outside, cutText, lipTick: height('#lipchart text.xtick'), viscosityTick: height('#viscositychart text.xtick'),
                     dieTick: height('#diechart text.xtick'), halfTick: height('#slit1chart text.xtick'),
                     logX: texts('#viscositychart text.xtick'), logY: texts('#viscositychart text.ytick'),
                     dieX: texts('#diechart text.xtick').map(Number), dieAxisEnd: number(die.querySelector('line.axis'), 'x2'),
                     dieRight, span: spanLine && { low: number(spanLine, 'data-low'), high: number(spanLine, 'data-high') } };
          });
          if (screenshot) {
            await page.screenshot({ path: screenshot.replace(/\.png$/, `-${kind}-${tab}-${width}.png`), fullPage: true });
          }
          assert.ok(seen.wide <= seen.shown, `${where}: the page is ${seen.wide} px wide`);
          assert.deepEqual(seen.outside, [], `${where}: cut at the edge`);
          assert.deepEqual(seen.cutText, [], `${where}: text cut in its field`);
          if (tab === 'calculation') tickHeight = seen.lipTick;
          if (tab === 'melt') {
            for (const [axis, labels] of [['x', seen.logX], ['y', seen.logY]]) {
              assert.ok(labels.length >= 2 && labels.every((t) => /^(0\.0*1|10*)$/.test(t)) &&
                        labels.every((t, i) => i === 0 || Number(t) / Number(labels[i - 1]) > 9.99),
                        `${where}: log ${axis} ticks ${labels.join(' ')}`);
            }
            assert.ok(Math.abs(seen.viscosityTick / tickHeight - 1) < 0.1,
                      `${where}: tick text ${seen.viscosityTick} px high, the lip chart's ${tickHeight} px`);
            assert.ok(seen.span && Math.abs(seen.span.low / span.low - 1) < 1e-12 &&
                      Math.abs(seen.span.high / span.high - 1) < 1e-12,
                      `${where}: wall shear rates marked ${JSON.stringify(seen.span)}, the command line's ${JSON.stringify(span)}`);
          }
          if (tab === 'design') {
            assert.ok(Math.abs(seen.dieTick / seen.halfTick - 1) < 0.1,
                      `${where}: the die's tick text ${seen.dieTick} px high, slit(1)'s ${seen.halfTick} px`);
            const last = seen.dieX[seen.dieX.length - 1];
            assert.ok(last <= 32.5 && last >= 32.5 - (seen.dieX[1] - seen.dieX[0]), `${where}: die ticks ${seen.dieX.join(' ')}`);
            assert.ok(Math.abs(seen.dieRight - seen.dieAxisEnd) < 0.2,
                      `${where}: the die drawn to ${seen.dieRight}, its axis to ${seen.dieAxisEnd}`);
          }
        }
      }
    }
    await page.setViewportSize({ width: 1280, height: 900 });
    await page.click('#tab-design');
    await page.selectOption('#manifold', 'taper');
    await page.click('#tab-calculation');
    console.log('ok   every panel whole, no sideways scroll, no text cut in its field at 1280 and 400 px, ' +
                'log ticks of one form, the wall shear rates marked, the die\'s axis its length');
  });
  // The Lip bolts panel makes the default die's schedule as soon as it is shown
  // (web/tests/bolts-test.mjs checks it against the command line).
  await check('lip bolts', async () => {
    await page.click('#tab-bolts');
    await page.waitForFunction(() => document.body.dataset.boltsExitCode === '0');
    assert.ok(await page.locator('#boltswork').isVisible(), 'the bolt fields');
    await page.click('#tab-calculation');
    console.log('ok   the Lip bolts panel: a schedule');
  });
  // The kept copy: with the server gone, a reload shows the default die and
  // recalculates as typed.
  await check('offline reload', async () => {
    await page.setViewportSize({ width: 1280, height: 900 });
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    const ended = new Promise((done) => server.once('exit', done));
    server.kill();
    await ended;
    await page.reload();
    await logLoad('offline reload');
    assert.equal(await shownReport(), commandLine(['--decimal-separator', '.']).report,
                 'default die, offline');
    const before = await report();
    await page.fill('#field13', '12.5');
    await page.waitForFunction((old) => document.getElementById('report').textContent !== old, before);
    assert.equal(await shownReport(), commandLine(['--decimal-separator', '.', join(work, 'flow.txt')]).report,
                 'flow rate 12.5, offline');
    console.log('ok   reloaded with the server stopped, and calculated');
  });
  assert.deepEqual(pageErrors, [], 'page errors');
} catch (e) {
  failed = true;
  console.log(`FAIL ${e.message}`);
} finally {
  await context.close();
  server.kill();
  rmSync(work, { recursive: true, force: true });
}
process.exitCode = failed ? 1 : 0;
