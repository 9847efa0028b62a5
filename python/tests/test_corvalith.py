"""The Python module against the command line: every golden case and the
default die with "." and ",", report, exit code and messages byte for byte.

Needs CORVALITH_CLI (corvalith-cli) and CORVALITH_GOLDEN_DIR in the
environment and the built module on PYTHONPATH.
"""

import json
import os
import pathlib
import subprocess
import tempfile
import threading
import unittest

import numpy

import corvalith

CLI = os.environ["CORVALITH_CLI"]
GOLDEN = pathlib.Path(os.environ["CORVALITH_GOLDEN_DIR"])
ROOT = GOLDEN.parent.parent


def command_line(args):
    """The command line's exit code, report (bytes) and messages."""
    with tempfile.TemporaryDirectory() as work:
        run = subprocess.run([CLI, *args, "-o", "report.txt"], cwd=work,
                             capture_output=True, check=False)
        report = pathlib.Path(work, "report.txt")
        text = report.read_bytes() if report.exists() else b""
    messages = run.stderr.decode("utf-8").splitlines()
    return run.returncode, text, messages


class AgainstTheCommandLine(unittest.TestCase):
    def check(self, outcome, args):
        exit_code, report, messages = command_line(args)
        self.assertEqual(outcome["exit_code"], exit_code)
        self.assertEqual(outcome["messages"], messages)
        self.assertEqual(outcome["report"].encode("utf-8", "surrogateescape"), report)

    def test_default_die_with_either_separator(self):
        for separator in (".", ","):
            with self.subTest(separator=separator):
                self.check(corvalith.calculate(separator=separator),
                           ["--decimal-separator", separator])

    def test_golden_cases(self):
        for data in sorted(GOLDEN.glob("*.dat.txt")):
            with self.subTest(data=data.name):
                outcome = corvalith.calculate(data.read_bytes(), ".")
                self.check(outcome, ["--decimal-separator", ".", str(data.resolve())])
                golden = data.with_name(data.name.replace(".dat.txt", ".report.txt"))
                expected = golden.read_bytes() if golden.exists() else b""
                self.assertEqual(outcome["report"].encode(), expected)


    def test_fluid_options_as_the_command_line_takes_them(self):
        data = GOLDEN / "default_gf.dat.txt"
        rows = [
            ("flow index", {"flow_index": 0.55}, ["--flow-index", "0.55"]),
            ("viscosity and shear rate", {"viscosity": 2.5, "shear_rate": 100.0},
             ["--viscosity", "2.5", "--shear-rate", "100"]),
            ("material at a temperature", {"material": "ldpe-rao", "temperature": 210.0},
             ["--material", "ldpe-rao", "--temperature", "210"]),
            ("fluid from the data file", {"fluid_from_file": True}, ["--fluid-from-file"]),
            ("converged network", {"converged": True}, ["--converged"]),
        ]
        for name, kwargs, args in rows:
            with self.subTest(name):
                outcome = corvalith.calculate(data.read_bytes(), **kwargs)
                self.check(outcome, ["--decimal-separator", ".", *args, str(data.resolve())])

    def test_fluid_values_out_of_range(self):
        for kwargs in ({"flow_index": 0.0}, {"viscosity": -1.0}, {"material": "no such"},
                       {"temperature": 200.0}, {"material": "ldpe-rao", "fluid_from_file": True}):
            with self.subTest(**{k: str(v) for k, v in kwargs.items()}):
                with self.assertRaises(ValueError):
                    corvalith.calculate(**kwargs)


def json_command_line(command, args):
    """A subcommand's exit code, --json (parsed, or None) and messages."""
    with tempfile.TemporaryDirectory() as work:
        run = subprocess.run([CLI, command, *args, "--json", "out.json"], cwd=work,
                             capture_output=True, check=False)
        path = pathlib.Path(work, "out.json")
        written = json.loads(path.read_text("utf-8")) if path.exists() else None
    return run.returncode, written, run.stderr.decode("utf-8").splitlines()


class DesignAgainstTheCommandLine(unittest.TestCase):
    def test_designs_and_refusals_as_the_command_line_gives_them(self):
        data = GOLDEN / "default_gf.dat.txt"
        rows = [
            ("default die", "", {}, []),
            ("constant shear, inclined", "", {"manifold": "constant-shear", "path": "inclined"},
             ["--manifold", "constant-shear", "--path", "inclined"]),
            ("data file, material, inlet pressure", data,
             {"material": "ldpe-rao", "temperature": 220.0, "inlet_pressure": 8.0},
             ["--material", "ldpe-rao", "--temperature", "220", "--inlet-pressure", "8"]),
            ("radius floor and inlet", "", {"manifold": "constant-shear", "radius_min": 0.7,
                                             "radius_inlet": 2.2},
             ["--manifold", "constant-shear", "--radius-min", "0.7", "--radius-inlet", "2.2"]),
            ("no design: inlet pressure too low", "", {"inlet_pressure": 0.5},
             ["--inlet-pressure", "0.5"]),
            ("die temperatures, walls 5 K above the melt", "",
             {"material": "ldpe-rao", "melt_temperature": 220.0, "wall_temperature": 225.0},
             ["--material", "ldpe-rao", "--melt-temperature", "220", "--wall-temperature", "225"]),
            ("refused data file", GOLDEN / "div9_message.dat.txt", {}, []),
        ]
        for name, path, kwargs, args in rows:
            with self.subTest(name):
                text = path.read_bytes() if path else ""
                file_args = [str(path.resolve())] if path else []
                outcome = corvalith.design(text, name=str(path.resolve()) if path else "data file",
                                           **kwargs)
                exit_code, design, messages = json_command_line(
                    "design", ["--decimal-separator", ".", *args, *file_args])
                self.assertEqual(outcome["exit_code"], exit_code)
                self.assertEqual(outcome["messages"], messages)
                self.assertEqual(outcome["design"], design)
        self.assertLess(corvalith.design()["design"]["check"]["largest_deviation"], 1e-9)

    def test_design_arguments_out_of_range(self):
        for kwargs in ({"manifold": "round"}, {"path": "curved"}, {"slit1_end": 0.0},
                       {"slit1_end": 3.0, "inlet_pressure": 5.0}, {"radius_min": 0.5},
                       {"manifold": "constant-shear", "radius_inlet": float("nan")},
                       {"flow_index": 2.0}):
            with self.subTest(**{k: str(v) for k, v in kwargs.items()}):
                with self.assertRaises(ValueError):
                    corvalith.design(**kwargs)


class BoltsAgainstTheCommandLine(unittest.TestCase):
    def test_schedules_and_refusals_as_the_command_line_gives_them(self):
        data = GOLDEN / "default_gf.dat.txt"
        common = {"pitch": 25.4, "first": 12.7, "lead": 0.5}
        rows = [
            ("uncoupled", "", {}, []),
            ("neighbours with sensitivity", "", {"neighbour": [0.3, 0.1], "sensitivity": True},
             ["--neighbour", "0.3,0.1", "--sensitivity"]),
            ("cubic, half transmission, converged material", data,
             {"interpolate": "cubic", "transmission": 0.5, "min_turn": 0.1,
              "material": "ldpe-rao", "converged": True},
             ["--interpolate", "cubic", "--transmission", "0.5", "--min-turn", "0.1",
              "--material", "ldpe-rao", "--converged"]),
            ("classic targets", "", {"classic_targets": True}, ["--classic-targets"]),
            ("die temperatures, insulated walls", "",
             {"material": "ldpe-rao", "melt_temperature": 220.0, "adiabatic": True},
             ["--material", "ldpe-rao", "--melt-temperature", "220", "--adiabatic"]),
            ("no bolt on the die", "", {"first": 400.0}, []),
            ("refused data file", GOLDEN / "div9_message.dat.txt", {}, []),
        ]
        for name, path, kwargs, args in rows:
            with self.subTest(name):
                text = path.read_bytes() if path else ""
                file_args = [str(path.resolve())] if path else []
                given = {**common, **kwargs}
                outcome = corvalith.bolts(text, name=str(path.resolve()) if path else "data file",
                                          **given)
                placed = [a for key in common for a in (f"--{key}", str(given[key]))]
                exit_code, schedule, messages = json_command_line(
                    "bolts", ["--decimal-separator", ".", *placed, *args, *file_args])
                self.assertEqual(outcome["exit_code"], exit_code)
                self.assertEqual(outcome["messages"], messages)
                if schedule is None:
                    self.assertNotIn("turns", outcome)
                    continue
                for key in ("gap_per_turn_mm", "condition_number", "die_length_mm"):
                    self.assertEqual(outcome[key], schedule[key], key)
                for key in ("middle_mm", "adjusted_opening_mm"):
                    self.assertEqual(outcome[key].tolist(), schedule["segments"][key], key)
                for key in ("bolt", "x_mm", "current_mm", "target_mm", "change_um", "advance_mm",
                            "turns", "degrees", "direction", "travel_um"):
                    column = outcome[key]
                    self.assertEqual(list(column) if key == "direction" else column.tolist(),
                                     [b[key] for b in schedule["bolts"]], key)
                predicted = schedule["predicted"] or {"deviation_percent": []}
                self.assertEqual(outcome["predicted_deviation_percent"].tolist(),
                                 predicted["deviation_percent"])
                if "sensitivity" in schedule:
                    self.assertEqual(outcome["sensitivity"].tolist(), schedule["sensitivity"])
                else:
                    self.assertIsNone(outcome["sensitivity"])

    def test_classic_targets_and_the_predicted_outflow(self):
        common = {"pitch": 25.4, "first": 12.7, "lead": 0.5}
        solved = corvalith.bolts(**common)
        classic = corvalith.bolts(**common, classic_targets=True)
        self.assertEqual(solved["targets"], "uniform-outflow")
        self.assertEqual(classic["targets"], "adjusted-openings")
        numpy.testing.assert_allclose(solved["travel_um"], solved["turns"] * 500.0, rtol=1e-15)
        # Half the travel reaches the gap: the bolt travels twice its advance.
        half = corvalith.bolts(**common, transmission=0.5, neighbour=[0.3])
        numpy.testing.assert_allclose(half["travel_um"], half["advance_mm"] * 2000.0, rtol=1e-12)
        with self.assertRaises(ValueError) as refused:
            corvalith.bolts(**common, measured=[[0.0, 100.0], [10.0, 101.0]], classic_targets=True)
        self.assertIn("excludes classic_targets", str(refused.exception))
        over = corvalith.bolts(**common, neighbour=[0.6])
        self.assertEqual(over["exit_code"], 1)
        self.assertIn("not diagonally dominant at bolt 2", over["messages"][0])
        # The turns solved through the network leave a quarter of the deviation.
        self.assertLess(solved["largest_deviation_percent"], 0.105)
        self.assertGreater(classic["largest_deviation_percent"], 0.4)
        self.assertAlmostEqual(numpy.abs(solved["predicted_deviation_percent"]).max(),
                               solved["largest_deviation_percent"], places=12)
        with self.assertRaises(ValueError):
            corvalith.bolts(**common, classic_targets=True, converged=True)

    def test_measured_profile_as_the_command_line_takes_it(self):
        fixture = ROOT / "docs" / "examples" / "measured-profile.csv"
        rows = [[float(v) for v in line.split(",")]
                for line in fixture.read_text().splitlines()[1:]]
        common = {"pitch": 25.4, "first": 12.7, "lead": 0.5}
        for name, kwargs, args in [
                ("flat", {}, []),
                ("narrower sheet, trimmed", {"neck_in": 20.0, "trim": 5.0},
                 ["--neck-in", "20", "--trim", "5"])]:
            with self.subTest(name):
                outcome = corvalith.bolts(**common, measured=rows, **kwargs)
                placed = [a for key in common for a in (f"--{key}", str(common[key]))]
                exit_code, schedule, messages = json_command_line(
                    "bolts", ["--decimal-separator", ".", *placed, "--measured", str(fixture),
                              *args])
                self.assertEqual(outcome["exit_code"], exit_code)
                self.assertEqual(outcome["targets"], "measured-profile")
                self.assertEqual(outcome["turns"].tolist(), [b["turns"] for b in schedule["bolts"]])
                self.assertEqual(outcome["predicted_percent"].tolist(),
                                 schedule["measured"]["predicted_percent"])
        self.assertLess(corvalith.bolts(**common, measured=rows)["predicted_largest_percent"], 0.2)
        for measured, says in (([[0.0, 100.0], [10.0, 0.0]], "measured: row 2: thickness"),
                               ([[0.0, 100.0], [0.0, 101.0]], "measured: row 2: position 0 mm"),
                               ([[0.0, 100.0]], "measured: row 1: the only point")):
            with self.subTest(says):
                with self.assertRaises(ValueError) as raised:
                    corvalith.bolts(**common, measured=measured)
                self.assertIn(says, str(raised.exception))

    def test_current_openings_in_bolt_order(self):
        base = corvalith.bolts(pitch=25.4, first=12.7, lead=0.5)
        # Every bolt 0.1 mm more open now: every bolt turns 0.2 turn less.
        shifted = corvalith.bolts(pitch=25.4, first=12.7, lead=0.5,
                                  current=[2.5] * len(base["bolt"]))
        numpy.testing.assert_allclose(shifted["turns"], base["turns"] - 0.2, rtol=0, atol=1e-12)
        short = corvalith.bolts(pitch=25.4, first=12.7, lead=0.5, current=[2.4] * 3)
        self.assertEqual(short["exit_code"], 1)
        self.assertEqual(short["messages"], ["current: 3 openings for 13 bolts"])

    def test_bolt_arguments_out_of_range(self):
        common = {"pitch": 25.4, "first": 12.7, "lead": 0.5}
        for kwargs in ({"pitch": 0.0}, {"lead": -1.0}, {"first": -1.0}, {"transmission": 1.5},
                       {"min_turn": -0.1}, {"interpolate": "spline"}, {"neighbour": [11.0]},
                       {"neighbour": [0.3], "influence": [[1.0]]}, {"current": [0.0]}):
            with self.subTest(**{k: str(v) for k, v in kwargs.items()}):
                with self.assertRaises(ValueError):
                    corvalith.bolts(**{**common, **kwargs})


CROSS = {"model": "cross", "zero_shear_viscosity": 5000, "critical_stress": 30000,
         "flow_index": 0.3, "reference_temperature": 230,
         "temperature_shift": {"law": "arrhenius", "activation_energy": 40000}}
CARREAU = {"model": "carreau-yasuda", "zero_shear_viscosity": 8000,
           "infinite_shear_viscosity": 2.0, "relaxation_time": 0.5, "yasuda_exponent": 2,
           "flow_index": 0.35, "reference_temperature": 200,
           "temperature_shift": {"law": "exponential", "coefficient": 0.01}}
CROSS_WLF = {"model": "cross-wlf", "flow_index": 0.25, "critical_stress": 2.0e4, "d1": 3.0e12,
             "d2": 263.15, "d3": 0, "a1": 28.0, "a2": 51.6, "reference_temperature": 230}


def materials_file(work, entry):
    """A materials file in `work` holding `entry` alone, named "melt" unless it says."""
    path = pathlib.Path(work, "materials.json")
    path.write_text(json.dumps({"materials": [{"name": "melt", **entry}]}), "utf-8")
    return str(path)


class MeltsAgainstTheCommandLine(unittest.TestCase):
    check = AgainstTheCommandLine.check

    def test_each_model_as_the_materials_file_gives_it(self):
        data = GOLDEN / "default_gf.dat.txt"
        rows = [
            ("cross shifted by Arrhenius", CROSS, {"temperature": 245.0}, "."),
            ("cross at its reference temperature", CROSS, {}, "."),
            ("carreau-yasuda shifted exponentially, default die", CARREAU,
             {"temperature": 190.0}, ","),
            ("cross-wlf, named", {**CROSS_WLF, "name": "pp-wlf"}, {"temperature": 250.0}, "."),
            ("power law", {"viscosity": 900.0, "shear_rate": 100.0, "flow_index": 0.4}, {}, "."),
        ]
        with tempfile.TemporaryDirectory() as work:
            for name, entry, kwargs, separator in rows:
                with self.subTest(name):
                    # The golden data file is written with a point.
                    path = data if separator == "." else None
                    outcome = corvalith.calculate(path.read_bytes() if path else "", separator,
                                                  melt=entry, **kwargs)
                    self.assertEqual(outcome["exit_code"], 0)
                    args = ["--materials", materials_file(work, entry),
                            "--material", entry.get("name", "melt")]
                    if "temperature" in kwargs:
                        args += ["--temperature", str(kwargs["temperature"])]
                    self.check(outcome, ["--decimal-separator", separator, *args,
                                         *([str(path.resolve())] if path else [])])

    def test_a_melt_is_refused_as_the_materials_file_refuses_it(self):
        rows = [
            ("missing key", {k: v for k, v in CROSS.items() if k != "critical_stress"},
             "critical_stress"),
            ("key of another model", {**CROSS, "relaxation_time": 1.0}, "relaxation_time"),
            ("text for a number", {**CARREAU, "yasuda_exponent": "2"}, "yasuda_exponent"),
            ("out of the model's range", {**CROSS, "flow_index": 1.5}, "flow_index"),
            ("unknown model", {**CROSS, "model": "ellis"}, "model"),
            ("unknown shift law", {**CROSS, "temperature_shift": {"law": "wlf"}},
             "temperature_shift.law"),
        ]
        with tempfile.TemporaryDirectory() as work:
            for name, entry, key in rows:
                with self.subTest(name):
                    with self.assertRaises(ValueError) as raised:
                        corvalith.calculate(melt=entry)
                    told = str(raised.exception)
                    self.assertIn(f'"{key}"', told)
                    _, _, messages = command_line(
                        ["--materials", materials_file(work, entry), "--material", "melt"])
                    # The file's refusal, its path and line aside.
                    said = messages[0].split(": ", 2)[2]
                    self.assertEqual(told, "melt: " + said)

    def test_numbers_json_cannot_carry_are_refused_naming_the_key(self):
        for value in (float("nan"), float("inf"), 10**400, {1, 2}):
            with self.subTest(value=str(value)):
                with self.assertRaisesRegex(ValueError, '"critical_stress" must be a number'):
                    corvalith.calculate(melt={**CROSS, "critical_stress": value})
        # NumPy numbers are numbers.
        numpy_melt = {**CROSS, "zero_shear_viscosity": numpy.float64(5000),
                      "critical_stress": numpy.int64(30000)}
        self.assertEqual(corvalith.calculate(melt=numpy_melt)["report"],
                         corvalith.calculate(melt=CROSS)["report"])

    def test_melt_arguments_that_do_not_go_together(self):
        rows = [
            ({"melt": CROSS, "material": "ldpe-rao"}, "melt"),
            ({"melt": CROSS, "fluid_from_file": True}, "fluid_from_file"),
            ({"melt": CROSS, "flow_index": 0.5}, "flow_index"),
            ({"melt": CROSS, "temperature": -300.0}, "temperature"),
        ]
        for kwargs, argument in rows:
            with self.subTest(argument):
                with self.assertRaisesRegex(ValueError, "^" + argument + ": "):
                    corvalith.calculate(**kwargs)
        with self.assertRaises(TypeError):
            corvalith.calculate(melt=[CROSS])

    def test_design_and_bolts_take_a_melt_as_the_command_line_does(self):
        with tempfile.TemporaryDirectory() as work:
            for entry in (CROSS, {"viscosity": 900.0, "shear_rate": 100.0, "flow_index": 0.4}):
                args = ["--materials", materials_file(work, entry), "--material", "melt"]
                runs = [("design", {}, []),
                        ("bolts", {"pitch": 25.4, "first": 12.7, "lead": 0.5},
                         ["--pitch", "25.4", "--first", "12.7", "--lead", "0.5"])]
                for command, kwargs, own in runs:
                    with self.subTest(command=command, model=entry.get("model", "power-law")):
                        exit_code, written, messages = json_command_line(command, [*own, *args])
                        call = getattr(corvalith, command)
                        if exit_code == 1 and written is None:
                            with self.assertRaises(ValueError) as raised:
                                call(melt=entry, **kwargs)
                            self.assertEqual([str(raised.exception)], messages)
                            continue
                        outcome = call(melt=entry, **kwargs)
                        self.assertEqual(outcome["exit_code"], exit_code)
                        self.assertEqual(outcome["messages"], messages)
                        if command == "design":
                            self.assertEqual(outcome["design"], written)
                        else:
                            self.assertEqual(outcome["turns"].tolist(),
                                             [b["turns"] for b in written["bolts"]])


class ThermalAgainstTheCommandLine(unittest.TestCase):
    def test_die_temperatures_give_the_command_line_s_report(self):
        with tempfile.TemporaryDirectory() as work:
            zones = pathlib.Path(work, "z.csv")
            zones.write_text("all,0,160,222\nall,160,325,218\n")
            for walls, args in [({"adiabatic": True}, ["--adiabatic"]),
                                ({"wall_temperature": 215.0}, ["--wall-temperature", "215"]),
                                ({"zones": str(zones)}, ["--zones", str(zones)])]:
                with self.subTest(walls=args[0]):
                    outcome = corvalith.calculate(material="ldpe-rao", melt_temperature=220.0,
                                                  **walls)
                    AgainstTheCommandLine.check(self, outcome, [
                        "--material", "ldpe-rao", "--melt-temperature", "220", *args])
                    self.assertEqual(len(outcome["thermal"]["exit_temperature_c"]), 20)

    def test_adiabatic_inlet_pressure_follows_the_closed_form(self):
        rho_c, b = 2.0e6, 0.00863  # ldpe-rao's exponential law
        thermal = corvalith.calculate(material="ldpe-rao", melt_temperature=220.0,
                                      adiabatic=True, density=800.0,
                                      heat_capacity=2500.0)["thermal"]
        iso = thermal["isothermal_inlet_pressure_mpa"] * 1e6
        expected = rho_c / b * numpy.log1p(b * iso / rho_c)
        self.assertAlmostEqual(thermal["inlet_pressure_mpa"] * 1e6 / expected, 1.0, places=6)
        self.assertIsNone(corvalith.calculate()["thermal"])

    def test_thermal_arguments_that_do_not_go_together(self):
        rows = [
            ({"wall_temperature": 220.0}, "melt_temperature: needed"),
            ({"material": "ldpe-rao", "melt_temperature": 220.0}, "exactly one"),
            ({"material": "ldpe-rao", "melt_temperature": 220.0, "adiabatic": True,
              "wall_temperature": 220.0}, "exactly one"),
            ({"material": "window", "melt_temperature": 220.0, "adiabatic": True},
             "no temperature law"),
            ({"melt_temperature": 220.0, "adiabatic": True}, "needs a material"),
            ({"material": "ldpe-rao", "melt_temperature": 220.0, "adiabatic": True,
              "density": 0.0}, "density"),
        ]
        for arguments, message in rows:
            with self.subTest(arguments=arguments):
                with self.assertRaisesRegex(ValueError, message):
                    corvalith.calculate(**arguments)


class Outcome(unittest.TestCase):
    def test_arrays_before_and_after_adjustment(self):
        r = corvalith.calculate()
        self.assertEqual(r["pressure_unit"], "MPa")
        for key in ("position", "lip_opening_before", "lip_opening_after", "outflow_before",
                    "flow_deviation_after", "retention_time", "lip_entry_pressure_before",
                    "inlet_side_pressure_after"):
            with self.subTest(key=key):
                self.assertIsInstance(r[key], numpy.ndarray)
                self.assertEqual(r[key].shape, (20,))
        # Every segment's outflow is within 1 % of the mean after adjustment.
        self.assertLessEqual(numpy.abs(r["flow_deviation_after"]).max(), 0.01)
        self.assertGreater(numpy.abs(r["flow_deviation_before"]).max(), 0.01)
        self.assertAlmostEqual(
            r["uniformity_before"],
            1 - numpy.sqrt(numpy.mean(r["flow_deviation_before"] ** 2)), places=12)

    def test_refused_text_names_the_file_and_writes_nothing(self):
        r = corvalith.calculate("no equals sign\r\n", name="die.txt")
        self.assertEqual(r["exit_code"], 1)
        self.assertEqual(r["messages"], ['"die.txt" is not a correct data file!'])
        self.assertEqual(r["report"], "")
        self.assertEqual(r["lip_opening_after"].shape, (0,))

    def test_bad_arguments(self):
        with self.assertRaises(ValueError):
            corvalith.calculate("", "..")
        with self.assertRaises(TypeError):
            corvalith.calculate(42)

    def test_only_point_and_comma_are_separators(self):
        bolts = {"pitch": 25.4, "first": 12.7, "lead": 0.5}
        for separator in ("5", ";", "x", " ", "", "..", ".,"):
            for call in (lambda s: corvalith.calculate("", s), lambda s: corvalith.design("", s),
                         lambda s: corvalith.bolts("", s, **bolts)):
                with self.subTest(separator=separator):
                    with self.assertRaisesRegex(ValueError,
                                                '^separator: must be "\\." or ","$'):
                        call(separator)

    def test_numbers_beyond_a_double_are_told_so(self):
        bolts = {"pitch": 25.4, "first": 12.7, "lead": 0.5}
        for argument, call in (
                ("viscosity", lambda: corvalith.calculate(viscosity=1e400)),
                ("temperature", lambda: corvalith.calculate(material="ldpe-rao", temperature=1e400)),
                ("slit1_end", lambda: corvalith.design(slit1_end=1e400)),
                ("pitch", lambda: corvalith.bolts(**{**bolts, "pitch": 1e400})),
                ("current", lambda: corvalith.bolts(**bolts, current=[1e400] * 13))):
            with self.subTest(argument=argument):
                with self.assertRaisesRegex(
                        ValueError, "^" + argument + ": the value lies beyond the range of a double$"):
                    call()

    def test_flow_split_does_not_depend_on_the_viscosity_level(self):
        # A power-law die's flow split is the same at any viscosity level.
        low = corvalith.calculate(viscosity=500.0)
        high = corvalith.calculate(viscosity=5000.0)
        numpy.testing.assert_allclose(low["flow_deviation_before"],
                                      high["flow_deviation_before"], rtol=0, atol=1e-9)
        self.assertAlmostEqual(high["total_pressure"] / low["total_pressure"], 10.0, places=9)

    def test_threads_calculate_side_by_side(self):
        data = (GOLDEN / "div10.dat.txt").read_bytes()
        expected = corvalith.calculate(data)["report"]
        reports = []
        threads = [threading.Thread(target=lambda: reports.append(corvalith.calculate(data)["report"]))
                   for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(reports, [expected] * 4)

    def test_version_is_the_command_line_s(self):
        run = subprocess.run([CLI, "--version"], capture_output=True, check=True, text=True)
        self.assertEqual(run.stdout, f"corvalith-cli {corvalith.__version__}\n")
        self.assertRegex(corvalith.__version__, r"^\d+\.\d+\.\d+$")

    def test_help_explains_the_arguments(self):
        doc = corvalith.calculate.__doc__
        for word in ("data", "separator", "exit_code", "report", "messages", "retention_time"):
            self.assertIn(word, doc)


class MaterialsAndFitsAgainstTheCommandLine(unittest.TestCase):
    def cli(self, args):
        run = subprocess.run([CLI, *args], capture_output=True, check=False)
        return run.returncode, run.stdout.decode("utf-8"), run.stderr.decode("utf-8").splitlines()

    def test_materials_as_the_command_line_lists_them(self):
        with tempfile.TemporaryDirectory() as work:
            good = materials_file(work, CROSS)
            broken = pathlib.Path(work, "broken.json")
            broken.write_text('{"materials": [', "utf-8")
            for name, path in (("with a file", good), ("broken file", str(broken))):
                with self.subTest(name):
                    listed = corvalith.materials(materials_file=path)
                    exit_code, out, messages = self.cli(["materials", "--materials", path])
                    self.assertEqual((listed["exit_code"], listed["text"], listed["messages"]),
                                     (exit_code, out, messages))
                    self.assertEqual([m["name"] for m in listed["materials"]],
                                     [line.split(":")[0] for line in out.splitlines()])
            # The listed entry calculates as the melt it is.
            entry = corvalith.materials(materials_file=good)["materials"][-1]["entry"]
            self.assertEqual(corvalith.calculate(melt=entry)["report"],
                             corvalith.calculate(melt=CROSS)["report"])

    def test_fits_as_the_command_line_fits(self):
        rows = ROOT / "fuzz" / "corpus" / "fuzz_viscosity_csv"
        cases = [
            ("power law at three temperatures", rows / "cross_three_temperatures.csv", {}, []),
            ("cross, named", rows / "cross_three_temperatures.csv",
             {"model": "cross", "name": "pp"}, ["--model", "cross", "--name", "pp"]),
            ("power law in a range at a standard rate", rows / "one_temperature.csv",
             {"shear_rate": 50.0, "range": (1.0, 1000.0)},
             ["--shear-rate", "50", "--range", "1:1000"]),
            ("rows refused", rows / "not_number.csv", {}, []),
        ]
        for name, path, kwargs, args in cases:
            with self.subTest(name):
                fit = corvalith.fit_fluid(str(path), **kwargs)
                exit_code, out, messages = self.cli(["fit-fluid", str(path), *args])
                self.assertEqual((fit["exit_code"], fit["text"], fit["messages"]),
                                 (exit_code, out, messages))
                if exit_code == 0:
                    self.assertEqual(fit["entry"], json.loads(out.split("Materials entry:\n")[1]))
                else:
                    self.assertIsNone(fit["entry"])
        figure = corvalith.fit_fluid(str(rows / "one_temperature.csv"), figure=True)["figure"]
        self.assertEqual(figure["format"], "corvalith-fit")

    def test_fit_values_out_of_range_name_the_argument(self):
        path = str(ROOT / "fuzz" / "corpus" / "fuzz_viscosity_csv" / "one_temperature.csv")
        for kwargs, says in (({"model": "ellis"}, "^model: "),
                             ({"model": "cross", "shear_rate": 10.0}, "^shear_rate: "),
                             ({"shear_rate": float("inf")}, "^shear_rate: the value lies beyond"),
                             ({"range": (20.0, 5.0)}, "^range: ")):
            with self.subTest(says):
                with self.assertRaisesRegex(ValueError, says):
                    corvalith.fit_fluid(path, **kwargs)


if __name__ == "__main__":
    unittest.main()
