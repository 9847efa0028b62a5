"""Builds the module corvalith._corvalith from the core's C++ sources with
setuptools and pybind11 alone: `pip install ./python` in a checkout, or
`pip install corvalith-python-VERSION.tar.gz`.

The core's sources and its one version come from the top CMakeLists.txt: in a
checkout that is the folder above this one, in the source archive the folder
core/ beside this file.
"""

import os
import pathlib
import re
import shlex
import subprocess
import sys

from setuptools import setup

HERE = pathlib.Path(__file__).resolve().parent


def project_root():
    for root in (HERE / "core", HERE.parent):
        if (root / "CMakeLists.txt").is_file() and (root / "cmake" / "Version.h.in").is_file():
            return root
    sys.exit("corvalith: the core's sources are neither in core/ nor in the folder above")


ROOT = project_root()
CMAKE_LISTS = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")


def version():
    found = re.search(r"project\(\s*Corvalith\s+VERSION\s+([0-9.]+)", CMAKE_LISTS)
    if not found:
        sys.exit(f"corvalith: no project(Corvalith VERSION ...) in {ROOT / 'CMakeLists.txt'}")
    return found.group(1)


def core_sources():
    """The core library's .cpp files, as CMake builds them into corvalith_core."""
    found = re.search(r"add_library\(\s*corvalith_core\s+STATIC\s+([^)]*)\)", CMAKE_LISTS)
    if not found:
        sys.exit(f"corvalith: no corvalith_core library in {ROOT / 'CMakeLists.txt'}")
    names = [line.split("#")[0].strip() for line in found.group(1).splitlines()]
    # setuptools takes only paths relative to this folder, written with "/".
    return [pathlib.Path(os.path.relpath(ROOT / name, HERE)).as_posix() for name in names if name]


def version_header(build_dir):
    """corvalith/Version.h, made as CMake's configure_file makes it."""
    template = (ROOT / "cmake" / "Version.h.in").read_text(encoding="utf-8")
    folder = build_dir / "generated" / "corvalith"
    folder.mkdir(parents=True, exist_ok=True)
    text = template.replace("@PROJECT_VERSION@", version())
    header = folder / "Version.h"
    if not header.exists() or header.read_text(encoding="utf-8") != text:
        header.write_text(text, encoding="utf-8")
    return folder.parent


def pkg_config_includes(package):
    try:
        run = subprocess.run(["pkg-config", "--cflags-only-I", package], capture_output=True,
                             text=True, check=False)
    except OSError:
        return []
    if run.returncode != 0:
        return []
    return [flag[2:] for flag in shlex.split(run.stdout) if flag.startswith("-I")]


def header_folder(what, variable, pkg_config, relative, subfolders, packages):
    """The include folder of a header-only library the core uses: the
    variable's value if set, else pkg-config's, else the usual prefixes."""
    if os.environ.get(variable):
        folder = pathlib.Path(os.environ[variable])
        if not (folder / relative).is_file():
            sys.exit(f"corvalith: {variable}={folder} holds no {relative}")
        return str(folder)
    prefixes = [pathlib.Path(p) for p in (sys.prefix, os.environ.get("CONDA_PREFIX"),
                                          "/usr/local", "/opt/homebrew", "/opt/local", "/usr")
                if p]
    if os.environ.get("VCPKG_ROOT"):
        prefixes += sorted(pathlib.Path(os.environ["VCPKG_ROOT"], "installed").glob("*"))
    candidates = [pathlib.Path(p) for p in pkg_config_includes(pkg_config)]
    for prefix in prefixes:
        for base in (prefix / "include", prefix / "Library" / "include"):
            candidates += [base / sub for sub in subfolders]
    for folder in candidates:
        if (folder / relative).is_file():
            return str(folder)
    sys.exit(f"corvalith: the core needs {what}'s headers ({relative}) and none were found: "
             f"install {packages}, or set {variable} to the folder holding {relative}")


def extension():
    from pybind11.setup_helpers import Pybind11Extension

    build_dir = HERE / "build"
    includes = [
        str(ROOT),
        str(version_header(build_dir)),
        header_folder("Eigen 3", "EIGEN3_INCLUDE_DIR", "eigen3", "Eigen/Dense",
                      ["eigen3", "."], "Eigen 3 (Debian: libeigen3-dev, Homebrew: eigen, "
                      "conda: eigen, vcpkg: eigen3)"),
        header_folder("nlohmann/json", "NLOHMANN_JSON_INCLUDE_DIR", "nlohmann_json",
                      "nlohmann/json.hpp", ["."], "nlohmann/json 3 (Debian: "
                      "nlohmann-json3-dev, Homebrew: nlohmann-json, conda: nlohmann_json, "
                      "vcpkg: nlohmann-json)"),
    ]
    module = "CorvalithModule.cpp"
    if sys.platform == "win32" and "GCC" not in sys.version:
        # Every machine must print the same digits: no contraction, no fast math.
        flags = ["/fp:precise", "/utf-8"]
    else:
        # No debug info: a smaller module, built sooner.
        flags = ["-ffp-contract=off", "-fno-fast-math", "-g0"]
    return Pybind11Extension("corvalith._corvalith", [module, *core_sources()],
                             include_dirs=includes, extra_compile_args=flags, cxx_std=20)


def build_commands():
    from pybind11.setup_helpers import ParallelCompile, build_ext

    # The core is some thirty files: compile them side by side (the variable
    # CORVALITH_BUILD_JOBS sets how many; all cores by default).
    ParallelCompile("CORVALITH_BUILD_JOBS").install()
    return {"build_ext": build_ext}


setup(
    version=version(),
    packages=["corvalith"],
    package_data={"corvalith": ["__init__.pyi", "py.typed"]},
    ext_modules=[extension()],
    cmdclass=build_commands(),
    zip_safe=False,
)
