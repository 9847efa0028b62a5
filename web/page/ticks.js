// Axis ticks at round values: a step of 1, 2 or 5 times a power of ten, the
// smallest such step of which `most` span the range.

// {low, high, values, labels}: low and high are the range widened outwards to
// whole steps; values run from low to high a step apart; labels show each
// value with the digits the step needs.
export function roundTicks(low, high, most = 5) {
  if (!(Number.isFinite(low) && Number.isFinite(high)) || !(high > low) || !(most >= 1)) {
    throw new RangeError(`no ticks for ${low} to ${high}`);
  }
  const rough = (high - low) / most;
  let exponent = Math.floor(Math.log10(rough));
  let step = 0;
  for (;;) {
    const power = 10 ** exponent;
    const mantissa = [1, 2, 5].find((m) => m * power >= rough * (1 - 1e-9));
    if (mantissa !== undefined) {
      step = mantissa * power;
      break;
    }
    exponent += 1;
  }
  // A step of m * 10^e needs -e decimals; a quotient a hair off a whole
  // number is taken as that number.
  const decimals = Math.max(0, -exponent);
  const first = Math.floor(low / step + 1e-9);
  const last = Math.ceil(high / step - 1e-9);
  const values = [];
  const labels = [];
  for (let k = first; k <= last; ++k) {
    const text = (k * step).toFixed(decimals);
    values.push(Number(text));
    labels.push(text);
  }
  return { low: values[0], high: values[values.length - 1], values, labels };
}

// A tick of a logarithmic axis, 10 to the power `exponent` (a whole number),
// as a plain decimal (0.01, 0.1, 1, 10, 100 ...): one form for every decade
// of every log axis.
export function decade(exponent) {
  if (!Number.isInteger(exponent)) throw new RangeError(`no decade for ${exponent}`);
  return exponent < 0 ? `0.${'0'.repeat(-exponent - 1)}1` : `1${'0'.repeat(exponent)}`;
}
