"""pip installs the package offline into a fresh virtual environment, and a script using the
installed copy lists the emulated products and changes a volume."""
import os
import pathlib
import subprocess
import sys
import textwrap

from conftest import SOURCE_ROOT
from kvt_comm import _library

PACKAGE_DIR = SOURCE_ROOT / "bindings" / "python"
UNREACHABLE = "http://127.0.0.1:9"  # the discard port: any network use fails at once

SCRIPT = textwrap.dedent("""\
    import kvt_comm
    print("module", kvt_comm.__file__)
    for product in kvt_comm.scan():
        print("product", product.serial, product.model)
    with kvt_comm.Device("TP7704-000001") as device:
        device.set_headphone_db(-4.5)
        print("headphone", device.codec().headphone.text)
    """)


def offline_environment(library_dir):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("PIP_") and k not in ("PYTHONPATH", _library.LIBRARY_VARIABLE)}
    env.update(PIP_CONFIG_FILE=os.devnull, PIP_INDEX_URL=UNREACHABLE + "/simple", PIP_RETRIES="0",
               PIP_TIMEOUT="1", PIP_DISABLE_PIP_VERSION_CHECK="1", PYTHONDONTWRITEBYTECODE="1")
    for proxy in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"):
        env[proxy] = UNREACHABLE
    # The installed package finds the library by the loader's own search.
    env["LD_LIBRARY_PATH"] = os.pathsep.join(filter(None, [library_dir, env.get("LD_LIBRARY_PATH")]))
    return env


def run(command, env, cwd):
    result = subprocess.run(command, env=env, cwd=cwd, capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, "%s\n%s%s" % (" ".join(map(str, command)), result.stdout, result.stderr)
    return result.stdout


def test_pip_install_into_a_fresh_environment_offline(tmp_path, products):
    library_dir = os.path.dirname(os.environ[_library.LIBRARY_VARIABLE])
    env = offline_environment(library_dir)
    venv = tmp_path / "venv"
    run([sys.executable, "-m", "venv", str(venv)], env, tmp_path)
    python = venv / "bin" / "python"
    run([python, "-m", "pip", "install", str(PACKAGE_DIR)], env, tmp_path)

    (tmp_path / "script.py").write_text(SCRIPT)
    lines = run([python, "script.py"], env, tmp_path).splitlines()
    module = pathlib.Path(lines[0].split(" ", 1)[1])
    assert venv in module.parents  # the installed copy, not the source tree
    assert sorted(line for line in lines if line.startswith("product ")) == sorted(
        "product %s %s" % (p.serial, p.model) for p in products)
    assert "headphone -4.5dB" in lines
