"""Builds the extension module `zarnext` with the project's CMake build.

The project is configured with its default options and only the CMake target `zarnext` (and what
it links) is built, in build-python/ (override with ZARN_PY_BUILD_DIR), for the interpreter that
runs this script. Nothing is downloaded. The test-only module `_binding_check` is built beside it
(build-python/wheel/tests/) for tests/, and is not installed.
"""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).parent.resolve()


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build_dir = pathlib.Path(os.environ.get("ZARN_PY_BUILD_DIR", ROOT / "build-python")).resolve()
        subprocess.check_call(
            [
                "cmake", "-S", str(ROOT), "-B", str(build_dir), "-G", "Ninja",
                "-DCMAKE_BUILD_TYPE=Release",
                f"-DPython3_EXECUTABLE={sys.executable}",
                "-DZARN_BUILD_PYTHON=ON",
            ]
        )
        subprocess.check_call(
            ["cmake", "--build", str(build_dir), "--target", "zarnext", "_binding_check", "--parallel", str(os.cpu_count() or 1)]
        )
        built = sorted((build_dir / "wheel").glob("zarnext*.so"))
        if not built:
            raise RuntimeError(f"the CMake build left no zarnext module in {build_dir / 'wheel'}")
        dest = pathlib.Path(self.get_ext_fullpath(ext.name))
        dest.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[-1], dest)


setup(
    ext_modules=[CMakeExtension("zarnext")],
    cmdclass={"build_ext": CMakeBuild},
    options={
        "build": {"build_base": str(ROOT / "build-python" / "setuptools")},
        "egg_info": {"egg_base": str(ROOT / "build-python")},
    },
)
