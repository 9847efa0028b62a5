// The served page in Debian's chromium, headless: the default die's report
// and a changed flow rate against the command line's, a data file that
// faults with its messages, a refused field marked with the window's message,
// refused data files that take the previous die's results away, round chart
// ticks, a material at a temperature and a design against the command line's,
// every panel whole with no sideways scroll at a desktop's and a phone's
// width, and a reload with the server stopped that still calculates. Logs where the load's time
// goes, on the first visit and on the reload from the kept copy.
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
      await load(name, bytes);
      await page.waitForFunction(() => document.getElementById('messages').textContent !== '');
      assert.ok((await page.locator('#messages').textContent()).includes(name), `${how} ${name}: message`);
      const left = await shownReport();
      assert.ok(left === '', `${how} ${name}: ${left.length} characters of the previous report still shown`);
      assert.ok(await page.locator('#download').isDisabled(), `${how} ${name}: download disabled`);
      assert.equal(await page.locator('#charts polyline').count(), 0, `${how} ${name}: charts cleared`);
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
    await page.waitForFunction(() => document.querySelectorAll('#viscositychart polyline').length === 1);
    assert.match(await page.locator('#meltparameters').textContent(), /cross: eta0 = /);
    console.log('ok   typed power law, the window\'s fluid again, a material at a temperature as typed: the command line\'s reports');

    // A typed Cross melt: a refused parameter told in the melt's box, then the
    // command line's report for the same entry in a materials file.
    await page.click('#tab-calculation');
    await page.selectOption('#meltkind', 'cross');
    await page.fill('#cross-critical_stress', 'abc');
    await page.waitForFunction(() => document.body.dataset.exitCode === '1');
    assert.match(await page.locator('#meltrefusal').textContent(), /^melt: "critical_stress" must be a number/);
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

  // Every panel at a desktop's and a phone's width: no sideways scroll, and
  // nothing of it cut at the window's edge.
  await check('page width', async () => {
    for (const width of [1280, 400]) {
      await page.setViewportSize({ width, height: 900 });
      for (const tab of ['calculation', 'melt', 'design', 'bolts']) {
        await page.click(`#tab-${tab}`);
        const { scrollWidth, clientWidth, cut } = await page.evaluate(() => {
          const { scrollWidth: wide, clientWidth: shown } = document.scrollingElement;
          const outside = [];
          for (const node of document.querySelectorAll('input, select, button, label, svg, figure, pre, p, legend')) {
            const box = node.getBoundingClientRect();
            if (box.width === 0 || box.height === 0) continue;
            if (box.left < -0.5 || box.right > shown + 0.5) outside.push(node.id || node.textContent.slice(0, 30));
          }
          return { scrollWidth: wide, clientWidth: shown, cut: outside };
        });
        if (screenshot) {
          await page.screenshot({ path: screenshot.replace(/\.png$/, `-${tab}-${width}.png`), fullPage: true });
        }
        assert.ok(scrollWidth <= clientWidth, `${tab} at ${width} px: the page is ${scrollWidth} px wide`);
        assert.deepEqual(cut, [], `${tab} at ${width} px: cut at the edge`);
      }
    }
    await page.click('#tab-calculation');
    console.log('ok   every panel whole, no sideways scroll at 1280 and 400 px');
  });
  const bolts = await page.locator('#boltsplace').textContent();
  assert.match(bolts, /lip-bolt schedule/, 'the place kept for the lip bolts');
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
