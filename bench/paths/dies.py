"""Generated dies and digests of their outcomes, to compare calculation paths:
glibc's FMA and generic exp/log (GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA,-AVX2),
native and WebAssembly.

  python3 dies.py generate N DIES.json    reproducible dies, as the batch benchmark varies them
  python3 dies.py digest DIES.json        one line per die: exit code, report digest, arrays digest
  python3 dies.py time [REPEATS]          CPU time per calculate() of the default die

digest needs the corvalith module on PYTHONPATH; web/bench/digest.mjs prints
the same lines from the WebAssembly module.
"""

import hashlib
import json
import random
import sys

LABELS = [
    "Die Length (cm)", "Slit(1) Height (cm)", "Slit(2) Height (cm)", "Initial Lip Height (cm)",
    "Slit(1) Length at Die Inlet (cm)", "Slit(1) Length at Die End (cm)",
    "Slit(2) Length at Die Inlet (cm)", "Slit(2) Length at Die End (cm)", "Lip Length (cm)",
    "Manifold Radius at Die Inlet (cm)", "Manifold Radius at Die End (cm)",
]
DEFAULTS = [32.5, 0.40, 0.20, 0.24, 8.0, 3.0, 4.0, 4.0, 1.0, 2.0, 1.0]
# Every array the outcome holds, in this order, for the digest.
ARRAYS = [
    "position", "lip_opening_before", "lip_opening_after", "outflow_before", "outflow_after",
    "flow_deviation_before", "flow_deviation_after", "retention_time",
    "inlet_side_pressure_before", "middle_pressure_before", "slit2_entry_pressure_before",
    "lip_entry_pressure_before", "inlet_side_pressure_after", "middle_pressure_after",
    "slit2_entry_pressure_after", "lip_entry_pressure_after",
]


def generate(count, seed=20261216):
    rng = random.Random(seed)
    dies = []
    for k in range(count):
        lines = [f"{label} = {value * rng.uniform(0.85, 1.15):.3f}"
                 for label, value in zip(LABELS, DEFAULTS)]
        lines.append(f"Number of Division = {rng.randint(10, 100)}")
        lines.append(f"Total Volumetric Flow Rate (cm3/s) = {rng.uniform(6.5, 12.0):.3f}")
        lines += ["Standard Viscosity of Fluid (Pa.s) = 1372.9", "Standard Shear Rate (1/sec) = 56.8",
                  "Flow Index of Power Law Fluid = 0.407", f"Viscosity Unit = {k % 2}"]
        dies.append("".join(line + "\r\n" for line in lines))
    return dies


def digest_line(exit_code, report, arrays):
    """arrays: the byte strings of the float64 arrays in ARRAYS order."""
    report_digest = hashlib.sha256(report.encode("utf-8", "surrogateescape")).hexdigest()[:16]
    h = hashlib.sha256()
    for a in arrays:
        h.update(a)
    return f"{exit_code} {report_digest} {h.hexdigest()[:16]}"


def main():
    if sys.argv[1] == "generate":
        with open(sys.argv[3], "w", encoding="ascii") as f:
            json.dump(generate(int(sys.argv[2])), f)
    elif sys.argv[1] == "digest":
        import corvalith
        with open(sys.argv[2], encoding="ascii") as f:
            dies = json.load(f)
        for text in dies:
            r = corvalith.calculate(text)
            print(digest_line(r["exit_code"], r["report"],
                              [r[k].astype("<f8").tobytes() for k in ARRAYS]))
    elif sys.argv[1] == "time":
        import timeit
        import corvalith
        repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
        import time
        # CPU time: the machine is shared, so wall time says more about the others.
        times = timeit.repeat(corvalith.calculate, number=repeats // 10, repeat=10,
                              timer=time.process_time)
        print(f"python calculate(): {min(times) / (repeats // 10) * 1e6:.1f} us CPU per call "
              f"(best of 10 x {repeats // 10})")


if __name__ == "__main__":
    main()
