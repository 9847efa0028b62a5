// The page's Lip bolts panel in Debian's chromium, headless, against the
// command line: the printed table of the default die is the command line's
// and the panel's table holds its rows; the schedule CSV with the panel's
// options is what `corvalith-cli bolts --csv` writes, for uncoupled and
// coupled bolts (a measured influence matrix uploaded that holds the
// neighbours' ratios gives their schedule), the report's openings as targets
// and a decimal comma; a refused option names its field and leaves no
// schedule shown, as a refused die field or data file does; a measured
// thickness profile uploaded gives the schedule of --measured (as its own
// target, no turns), a refused profile over it names the file's line; the
// downloaded schedule uploaded as the current openings gives that of
// --current; the panel is whole at 1280 and 400 px.
//
//   node bolts-test.mjs PAGE_DIR CLI EXAMPLES_DIR [SCREENSHOT.png]
// With SCREENSHOT.png, the panel's states go to SCREENSHOT-STATE-WIDTH.png.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

const [pageDir, cli, examples, screenshot] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'corvalith-bolts-'));
const measuredFile = resolve(examples, 'measured-profile.csv');

// `corvalith-cli bolts` with `args` and the panel's default bolts where
// they give none: its CSV on standard output.
function boltsTable(args) {
  const defaults = [['--pitch', '25.4'], ['--first', '12.7'], ['--lead', '0.5']].filter(([o]) => !args.includes(o));
  const run = spawnSync(resolve(cli), ['bolts', ...defaults.flat(), ...args], { cwd: work, encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return run.stdout;
}

function boltsCsv(args) {
  const defaults = [['--pitch', '25.4'], ['--first', '12.7'], ['--lead', '0.5']].filter(([o]) => !args.includes(o));
  const run = spawnSync(resolve(cli), ['bolts', ...defaults.flat(), ...args, '--csv', '-'],
                        { cwd: work, encoding: 'latin1' });
  if (run.error) throw run.error;
  assert.equal(run.status, 0, run.stderr);
  return run.stdout;
}

// The module's libm rounds pow and exp apart from glibc's in the last bits,
// which the turns' Newton solve carries to some 1e-12 of a figure: the CSVs
// agree cell for cell, words exactly, numbers to 1e-9 of their column's
// largest (or of 1).
function assertSameCsv(got, expected, what) {
  const rows = (text) => text.split('\n').map((line) => line.split(','));
  const a = rows(got), b = rows(expected);
  assert.equal(a.length, b.length, `${what}: ${a.length} lines, the command line's ${b.length}`);
  const scale = b[0].map((_, k) => Math.max(1, ...b.map((cells) => Math.abs(Number(cells[k])) || 0)));
  a.forEach((cells, i) => {
    assert.equal(cells.length, b[i].length, `${what}: line ${i + 1}`);
    cells.forEach((cell, k) => {
      const x = Number(cell), y = Number(b[i][k]);
      const numbers = cell !== '' && Number.isFinite(x) && Number.isFinite(y);
      assert.ok(numbers ? Math.abs(x - y) <= 1e-9 * scale[k] : cell === b[i][k],
                `${what}: line ${i + 1}, column ${k + 1}: ${cell}, the command line's ${b[i][k]}`);
    });
  });
}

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

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
let failed = false;
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 }, acceptDownloads: true });
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(e.message));
  const check = async (what, body) => {
    try {
      await body();
      console.log(`ok   ${what}`);
    } catch (e) {
      failed = true;
      console.log(`FAIL ${what}: ${e.message}`);
    }
  };
  const download = async () => {
    const [file] = await Promise.all([page.waitForEvent('download'), page.click('#boltscsv')]);
    return readFileSync(await file.path(), 'latin1');
  };
  // The panel once it has recalculated: the exit code and the printed table
  // both new (the table differs between any two schedules asked for here).
  const settled = async (exitCode, change) => {
    const before = await page.evaluate(() => document.getElementById('boltsreport').textContent);
    await change();
    await page.waitForFunction(([code, old]) => document.body.dataset.boltsExitCode === code &&
                               document.getElementById('boltsreport').textContent !== old, [exitCode, before]);
  };
  // What a refusal leaves: nothing of a schedule.
  const shownSchedule = () => page.evaluate(() => ({
    rows: document.querySelectorAll('#boltstable tr').length,
    marks: document.querySelectorAll('#turnschart rect, #boltlipchart polyline, #boltflowchart polyline').length,
    report: document.getElementById('boltsreport').textContent,
    summary: document.getElementById('boltsummary').textContent,
    csv: document.getElementById('boltscsv').disabled,
  }));
  const shot = async (state) => {
    if (!screenshot) return;
    const width = page.viewportSize().width;
    await page.screenshot({ path: screenshot.replace(/\.png$/, `-${state}-${width}.png`), fullPage: true });
  };

  await page.goto(`http://127.0.0.1:${port}/`);
  await page.waitForFunction(() => window.corvalithFirstReport !== undefined, null, { timeout: 20000 });
  await page.click('#tab-bolts');
  await page.waitForFunction(() => document.body.dataset.boltsExitCode === '0');

  await check('default die: the command line\'s schedule CSV, then coupled, cubic and 1/8 turn', async () => {
    const first = await download();
    assertSameCsv(first, boltsCsv([]), 'default bolts');
    // The printed table is the command line's but for the die it names; the
    // panel's table holds its rows, the direction and turns first.
    const printed = await page.locator('#boltsreport').textContent();
    const table = boltsTable([]);
    assert.equal(printed.replace(/^.*\n/, ''), table.replace(/^.*\n/, ''), 'printed table');
    const rows = table.split('\n').filter((line) => /^ +\d+ /.test(line) && / (out \(opens\)|in \(closes\)|leave)$/.test(line))
      .map((line) => line.trim().split(/ +/));
    const shown = await page.evaluate(() => [...document.querySelectorAll('#boltstable tr')].slice(1)
      .map((tr) => [...tr.cells].map((td) => td.textContent)));
    assert.deepEqual(shown, rows.map(([bolt, x, current, target, change, travel, turns, degrees, ...direction]) =>
      [bolt, x, turns, degrees, direction.join(' '), target, current, change, travel]), 'the panel\'s table');
    writeFileSync(join(work, 'schedule.csv'), first, 'latin1');
    await settled('0', async () => {
      await page.selectOption('#bolt-coupling', 'neighbour');
      await page.fill('#bolt-neighbour', '0.3,0.1');
      await page.selectOption('#bolt-interpolate', 'cubic');
      await page.fill('#bolt-min_turn', '1/8');
      await page.fill('#bolt-pitch', '30');
    });
    assertSameCsv(await download(), boltsCsv(['--pitch', '30', '--neighbour', '0.3,0.1', '--interpolate', 'cubic',
                                             '--min-turn', '1/8']), 'coupled bolts');
    assert.match(await page.locator('#boltsreport').textContent(), /Coupling: neighbours 0\.3,0\.1 \(condition number /);
    await shot('coupled');
    await settled('0', () => page.selectOption('#bolt-targets', 'classic'));
    assertSameCsv(await download(), boltsCsv(['--pitch', '30', '--neighbour', '0.3,0.1', '--interpolate', 'cubic',
                                             '--min-turn', '1/8', '--classic-targets']), 'the report\'s openings as targets');
    await settled('0', () => page.selectOption('#bolt-targets', 'uniform'));
    // A measured matrix that holds the neighbours' 0.3 gives their schedule.
    const matrix = Array.from({ length: 13 }, (_, i) => Array.from({ length: 13 }, (_, j) =>
      (i === j ? '1' : Math.abs(i - j) === 1 ? '0.3' : '0')).join(',')).join('\n') + '\n';
    await settled('0', async () => {
      await page.selectOption('#bolt-coupling', 'influence');
      await page.fill('#bolt-pitch', '25.4');
      await page.setInputFiles('#bolt-influence', { name: 'matrix.csv', mimeType: 'text/csv', buffer: Buffer.from(matrix) });
    });
    assertSameCsv(await download(), boltsCsv(['--neighbour', '0.3', '--interpolate', 'cubic', '--min-turn', '1/8']),
                  'the neighbours\' matrix uploaded');
    assert.match(await page.locator('#boltsreport').textContent(), /Coupling: measured, /);
    // The matrix kept while the neighbours couple: a pitch for 11 bolts is not refused for its 13 rows.
    await settled('0', async () => {
      await page.selectOption('#bolt-coupling', 'neighbour');
      await page.fill('#bolt-pitch', '30');
    });
  });

  await check('pitch 0 refused: the message names it, no schedule left shown', async () => {
    await page.fill('#bolt-pitch', '0');
    await page.waitForFunction(() => document.body.dataset.boltsExitCode !== '0');
    const message = await page.locator('#boltsmessages').textContent();
    assert.match(message, /^Pitch \(mm\): .*\b0\b/, 'the message names the pitch by its label, and what was typed');
    assert.ok(await page.locator('#bolt-pitch.refused').count() === 1, 'the pitch field marked');
    assert.deepEqual(await shownSchedule(), { rows: 0, marks: 0, report: '', summary: '', csv: true });
    await shot('refused');
    await settled('0', () => page.fill('#bolt-pitch', '25.4'));
    assert.equal(await page.locator('#boltoptions .refused').count(), 0, 'mark gone');
    assert.equal(await page.locator('#boltsmessages').textContent(), '');
    await settled('0', async () => {
      await page.selectOption('#bolt-coupling', 'none');
      await page.selectOption('#bolt-interpolate', 'linear');
      await page.fill('#bolt-min_turn', '1/16');
    });
    assertSameCsv(await download(), boltsCsv([]), 'default bolts again');
  });

  // The core's texts name the command line's options inside the message too;
  // the page names its own fields there, and its coupling for --neighbour 0.
  await check('options named inside a refusal are named by the panel\'s fields', async () => {
    const refusal = async (change) => {
      await change();
      await page.waitForFunction(() => document.body.dataset.boltsExitCode === '1');
      const message = await page.locator('#boltsmessages').textContent();
      assert.doesNotMatch(message, /--[a-z]/, 'no command-line option left in the message');
      return message;
    };
    assert.match(await refusal(() => page.fill('#bolt-lead', '1e-320')),
                 /\(check “Lead \(mm per turn\)”, “Transmission” and the current openings\)$/);
    await settled('0', () => page.fill('#bolt-lead', '0.5'));
    assert.match(await refusal(async () => {
      await page.selectOption('#bolt-coupling', 'neighbour');
      await page.fill('#bolt-neighbour', '0.6');
    }), /^Ratios R1,R2,…: .*schedule the bolts uncoupled \(Coupling: None\)$/);
    assert.equal(await page.locator('#bolt-neighbour.refused').count(), 1, 'the ratios marked');
    await settled('0', () => page.fill('#bolt-neighbour', '0.3'));
    await settled('0', () => page.selectOption('#bolt-coupling', 'none'));
  });

  await check('a decimal comma: the bolts\' numbers follow the separator', async () => {
    await page.fill('#bolt-lead', '0.25');
    await page.waitForFunction(() => /0\.25 mm per revolution/.test(document.getElementById('boltsreport').textContent));
    await page.selectOption('#separator', ',');
    await page.waitForFunction(() => document.getElementById('bolt-pitch').value === '25,4' &&
                               document.getElementById('bolt-lead').value === '0,25');
    // Recalculated by the next frame: the texts as converted taken, not refused.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    assert.equal(await page.evaluate(() => document.body.dataset.boltsExitCode), '0',
                 await page.locator('#boltsmessages').textContent());
    assertSameCsv(await download(), boltsCsv(['--lead', '0.25']), 'lead 0,25');
    await page.selectOption('#separator', '.');
    await settled('0', () => page.fill('#bolt-lead', '0.5'));
  });

  await check('a refused die field or data file leaves no schedule either', async () => {
    await page.fill('#field1', 'abc');
    await page.waitForFunction(() => document.body.dataset.boltsExitCode === '1');
    assert.match(await page.locator('#boltsmessages').textContent(), /'abc'/);
    assert.deepEqual(await shownSchedule(), { rows: 0, marks: 0, report: '', summary: '', csv: true });
    await settled('0', () => page.fill('#field1', '32.5'));
    // A data file refused while the panel is shown.
    await page.setInputFiles('#datafile', { name: 'hello.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') });
    await page.waitForFunction(() => /data file was refused/.test(document.getElementById('boltsmessages').textContent));
    assert.deepEqual(await shownSchedule(), { rows: 0, marks: 0, report: '', summary: '', csv: true });
    await page.click('#tab-calculation');
    await page.click('#tab-bolts');
    await page.waitForFunction(() => document.body.dataset.boltsExitCode === '0');
    assertSameCsv(await download(), boltsCsv([]), 'the fields\' schedule once recalculated');
  });

  await check('measured profile uploaded, a refused one over it, the good one again, then removed', async () => {
    await settled('0', () => page.setInputFiles('#bolt-measured', measuredFile));
    assertSameCsv(await download(), boltsCsv(['--measured', measuredFile]), 'schedule of the measured profile');
    assert.match(await page.locator('#upload-measured .loaded').textContent(), /^measured-profile\.csv, 66 lines$/);
    assert.ok(await page.locator('#bolt-trim').isVisible(), 'the sheet mapping offered with a profile');
    assert.equal(await page.locator('#boltflowchart polyline').count(), 2, 'measured and predicted drawn');
    assert.match(await page.locator('#boltsummary').textContent(), /6\.384 % measured, 0\.124 % predicted/);
    await shot('measured');
    assert.ok(await page.locator('#bolt-targets').isHidden(), 'the profile is the target');
    // The profile as its own target: no bolt to turn.
    await settled('0', () => page.setInputFiles('#bolt-target', measuredFile));
    const still = await download();
    assertSameCsv(still, boltsCsv(['--measured', measuredFile, '--target', measuredFile]), 'the profile as its target');
    const turns = still.trim().split('\n').slice(1).map((line) => Number(line.split(',')[5]));
    assert.ok(turns.every((t) => Math.abs(t) < 1e-6), `turns ${turns.join(' ')}`);
    await settled('0', () => page.click('#upload-target .clear'));
    // The sheet mapping, as --trim maps it.
    await settled('0', () => page.fill('#bolt-trim', '10'));
    assertSameCsv(await download(), boltsCsv(['--measured', measuredFile, '--trim', '10']), 'trimmed by 10 mm');
    // A thickness of 0 on the file's fourth line.
    const lines = readFileSync(measuredFile, 'latin1').split('\n');
    lines[3] = lines[3].replace(/,.*/, ',0');
    await page.setInputFiles('#bolt-measured', { name: 'zero.csv', mimeType: 'text/csv', buffer: Buffer.from(lines.join('\n')) });
    await page.waitForFunction(() => document.body.dataset.boltsExitCode === '1');
    const message = await page.locator('#boltsmessages').textContent();
    assert.match(message, /^Measured thickness profile \(zero\.csv\): line 4: /, 'the message names the file and its line');
    assert.ok(await page.locator('#upload-measured.refused').count() === 1, 'the upload marked');
    assert.match(await page.locator('#upload-measured .loaded').textContent(), /^zero\.csv/);
    assert.deepEqual(await shownSchedule(), { rows: 0, marks: 0, report: '', summary: '', csv: true });
    await shot('refusedprofile');
    await settled('0', () => page.setInputFiles('#bolt-measured', measuredFile));
    assertSameCsv(await download(), boltsCsv(['--measured', measuredFile, '--trim', '10']), 'the good profile again');
    await settled('0', () => page.click('#upload-measured .clear'));
    assertSameCsv(await download(), boltsCsv([]), 'no profile: uniform outflow again');
    assert.ok(await page.locator('#bolt-trim').isHidden(), 'no sheet mapping without a profile');
  });

  await check('the downloaded schedule uploaded as the current openings', async () => {
    await settled('0', () => page.setInputFiles('#bolt-current', join(work, 'schedule.csv')));
    const got = await download();
    assertSameCsv(got, boltsCsv(['--current', join(work, 'schedule.csv')]), 'schedule from the current openings');
    assert.match(got.split('\n')[1], /^1,12\.7,2\.85/, 'bolt 1 now at its target');
    await settled('0', () => page.click('#upload-current .clear'));
  });

  // With a profile, coupling and the slopes the panel at its fullest: no
  // sideways scroll, nothing cut at the window's edge, no typed text cut in
  // its field, the table scrolled within its own box at a phone's width.
  await check('the panel whole at 1280 and 400 px', async () => {
    await settled('0', async () => {
      await page.setInputFiles('#bolt-measured', measuredFile);
      await page.selectOption('#bolt-coupling', 'neighbour');
      await page.check('#bolt-sensitivity');
    });
    for (const width of [1280, 400]) {
      await page.setViewportSize({ width, height: 900 });
      await page.waitForTimeout(100);
      await page.waitForFunction(() => document.body.dataset.boltsExitCode === '0');
      const seen = await page.evaluate(() => {
        const { scrollWidth: wide, clientWidth: shown } = document.scrollingElement;
        const outside = [];
        for (const node of document.querySelectorAll('#panel-bolts input, #panel-bolts select, #panel-bolts button, ' +
                                                     '#panel-bolts label, #panel-bolts svg, #panel-bolts figure, ' +
                                                     '#panel-bolts p, #panel-bolts legend, #panel-bolts .tablebox')) {
          const box = node.getBoundingClientRect();
          if (box.width === 0 || box.height === 0) continue;
          if (box.left < -0.5 || box.right > shown + 0.5) outside.push(node.id || node.textContent.slice(0, 30));
        }
        const context = document.createElement('canvas').getContext('2d');
        const cutText = [];
        for (const input of document.querySelectorAll('#panel-bolts input[type="text"]')) {
          if (input.getBoundingClientRect().width === 0) continue;
          const style = getComputedStyle(input);
          context.font = style.font;
          const text = input.value || input.placeholder;
          const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
          if (context.measureText(text).width > room + 0.5) cutText.push(`${input.id} "${text}"`);
        }
        const bars = [...document.querySelectorAll('#turnschart rect')].map((r) => Number(r.getAttribute('x')));
        return { wide, shown, outside, cutText, bars: bars.length, ordered: bars.every((x, i) => i === 0 || x > bars[i - 1]) };
      });
      await shot('full');
      assert.ok(seen.wide <= seen.shown, `${width} px: the page is ${seen.wide} px wide`);
      assert.deepEqual(seen.outside, [], `${width} px: cut at the edge`);
      assert.deepEqual(seen.cutText, [], `${width} px: text cut in its field`);
      assert.ok(seen.bars === 13 && seen.ordered, `${width} px: ${seen.bars} bars along the die`);
    }
    await page.setViewportSize({ width: 1280, height: 900 });
  });
  assert.deepEqual(pageErrors, [], 'page errors');
} catch (e) {
  failed = true;
  console.log(`FAIL ${e.message}`);
} finally {
  await browser.close();
  server.kill();
  rmSync(work, { recursive: true, force: true });
}
process.exitCode = failed ? 1 : 0;
