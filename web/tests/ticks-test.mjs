// The charts' axis ticks: round steps, whole ranges, labels without float noise.
//
//   node --test web/tests/ticks-test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { decade, roundTicks } from '../page/ticks.js';

test('ticks step by 1, 2 or 5 times a power of ten and cover the range', () => {
  for (const [low, high, most, labels] of [
    // The default die's width, once cut at 8.13 and 16.3.
    [0, 32.5, 5, ['0', '10', '20', '30', '40']],
    [0, 32.5, 8, ['0', '5', '10', '15', '20', '25', '30', '35']],
    [0.2157, 0.2873, 5, ['0.20', '0.22', '0.24', '0.26', '0.28', '0.30']],
    [-7.3, 6.12, 5, ['-10', '-5', '0', '5', '10']],
    [-0.47, 0.83, 5, ['-0.5', '0.0', '0.5', '1.0']],
    [0.1, 0.7, 6, ['0.1', '0.2', '0.3', '0.4', '0.5', '0.6', '0.7']],
    [1372.9, 1500, 4, ['1350', '1400', '1450', '1500']],
    [2e-5, 9e-5, 4, ['0.00002', '0.00004', '0.00006', '0.00008', '0.00010']],
    [1, 10, 1, ['0', '10']],
  ]) {
    const ticks = roundTicks(low, high, most);
    assert.deepEqual(ticks.labels, labels, `${low} to ${high} in ${most}`);
    assert.deepEqual(ticks.values, labels.map(Number));
    assert.ok(ticks.low <= low && ticks.high >= high, `${low} to ${high} covered`);
  }
});

test('no ticks for an empty or unusable range', () => {
  for (const [low, high] of [[1, 1], [2, 1], [0, NaN], [0, Infinity]]) {
    assert.throws(() => roundTicks(low, high), RangeError, `${low} to ${high}`);
  }
});

test('log axis ticks are the decades written as plain decimals', () => {
  assert.deepEqual([-3, -1, 0, 1, 5, 7].map(decade), ['0.001', '0.1', '1', '10', '100000', '10000000']);
  for (let e = -12; e <= 15; ++e) assert.equal(Number(decade(e)), Number(`1e${e}`), `10^${e}`);
  assert.throws(() => decade(0.5), RangeError);
});
