"""The package's own build backend: the wheel's RECORD is right, and a source archive holds all
it takes to build the same wheel again."""
import base64
import hashlib
import os
import subprocess
import sys
import tarfile
import zipfile

from test_install import PACKAGE_DIR


def backend_in(root):
    """The backend as loaded from root/_build, in a process of its own (it reads its tree's files)."""
    def build(hook, out_dir):
        code = ("import sys; sys.path.insert(0, %r); import kvt_build; print(kvt_build.%s(%r))"
                % (os.path.join(root, "_build"), hook, str(out_dir)))
        return subprocess.run([sys.executable, "-c", code], check=True, capture_output=True, text=True,
                              env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1")).stdout.strip()
    return build


def wheel_contents(path):
    with zipfile.ZipFile(path) as wheel:
        return {name: wheel.read(name) for name in wheel.namelist()}


def test_wheel_record_lists_every_file_with_its_hash(tmp_path):
    name = backend_in(PACKAGE_DIR)("build_wheel", tmp_path)
    assert name == "kvt_comm-1.0.0-py3-none-any.whl"
    files = wheel_contents(tmp_path / name)
    record = files.pop("kvt_comm-1.0.0.dist-info/RECORD").decode().splitlines()
    assert "kvt_comm-1.0.0.dist-info/RECORD,," in record
    listed = {}
    for line in record:
        path, digest, size = line.rsplit(",", 2)
        listed[path] = (digest, size)
    for path, data in files.items():
        expected = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        assert listed[path] == ("sha256=" + expected, str(len(data))), path
    assert "kvt_comm/__init__.py" in files and "kvt_comm/chip.py" in files


def test_the_source_archive_builds_the_same_wheel(tmp_path):
    build = backend_in(PACKAGE_DIR)
    archive = build("build_sdist", tmp_path)
    with tarfile.open(tmp_path / archive) as sdist:
        sdist.extractall(tmp_path / "unpacked")  # our own archive, just built
    unpacked = tmp_path / "unpacked" / archive[:-len(".tar.gz")]
    (tmp_path / "from_tree").mkdir()
    (tmp_path / "from_sdist").mkdir()
    name = build("build_wheel", tmp_path / "from_tree")
    assert backend_in(unpacked)("build_wheel", tmp_path / "from_sdist") == name
    assert wheel_contents(tmp_path / "from_sdist" / name) == wheel_contents(tmp_path / "from_tree" / name)
