"""The type stubs against the module: every function with the arguments,
kinds and defaults it takes, and every key an outcome dict holds.

Needs the built package on PYTHONPATH (its __init__.pyi beside it).
"""

import ast
import pathlib
import unittest

import corvalith
from corvalith import _corvalith

STUBS = ast.parse(pathlib.Path(corvalith.__file__).with_name("__init__.pyi").read_text("utf-8"))


def arguments(function):
    """(name, kind, default) of each argument of a parsed def."""
    args = function.args
    positional = args.posonlyargs + args.args
    defaults = [None] * (len(positional) - len(args.defaults)) + args.defaults
    found = [(a.arg, "positional", d) for a, d in zip(positional, defaults)]
    found += [(a.arg, "keyword", d) for a, d in zip(args.kwonlyargs, args.kw_defaults)]
    return [(name, kind, None if d is None else repr(ast.literal_eval(d)))
            for name, kind, d in found]


def stub_functions():
    return {node.name: node for node in STUBS.body if isinstance(node, ast.FunctionDef)}


def stub_keys(class_name):
    """All keys of a TypedDict in the stubs, and those it requires."""
    classes = {node.name: node for node in STUBS.body if isinstance(node, ast.ClassDef)}
    node = classes[class_name]
    keys, required = set(), set()
    for base in node.bases:
        if isinstance(base, ast.Name) and base.id in classes:
            base_keys, base_required = stub_keys(base.id)
            keys |= base_keys
            required |= base_required
    total = all(not (k.arg == "total" and ast.literal_eval(k.value) is False)
                for k in node.keywords)
    own = {item.target.id for item in node.body if isinstance(item, ast.AnnAssign)}
    return keys | own, required | (own if total else set())


class StubsMatchTheModule(unittest.TestCase):
    def test_every_function_is_stubbed(self):
        public = {name for name in dir(_corvalith)
                  if not name.startswith("_") and callable(getattr(_corvalith, name))}
        self.assertEqual(set(stub_functions()), public)
        self.assertIn("__version__", {node.target.id for node in STUBS.body
                                      if isinstance(node, ast.AnnAssign)})

    def test_arguments_kinds_and_defaults(self):
        for name, stub in stub_functions().items():
            with self.subTest(function=name):
                # pybind11 puts the signature on the docstring's first line.
                signature = getattr(corvalith, name).__doc__.splitlines()[0]
                module = ast.parse(f"def {signature}: ...").body[0]
                self.assertEqual(arguments(stub), arguments(module))

    def test_outcome_keys(self):
        refused = "hello"
        cases = [
            ("CalculateOutcome", corvalith.calculate(), "all"),
            ("CalculateOutcome", corvalith.calculate(refused), "all"),
            ("DesignOutcome", corvalith.design(), "all"),
            ("MaterialsOutcome", corvalith.materials(materials_file="/nonexistent.json"), "all"),
            ("FitFluidOutcome", corvalith.fit_fluid("/nonexistent.csv"), "all"),
            ("BoltsOutcome", corvalith.bolts(pitch=25.4, first=12.7, lead=0.5), "all"),
            ("BoltsOutcome", corvalith.bolts(refused, pitch=25.4, first=12.7, lead=0.5),
             "required"),
        ]
        for class_name, outcome, which in cases:
            with self.subTest(outcome=class_name, exit_code=outcome["exit_code"]):
                keys, required = stub_keys(class_name)
                self.assertEqual(set(outcome), keys if which == "all" else required)


if __name__ == "__main__":
    unittest.main()
