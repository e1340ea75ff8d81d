"""A build backend (PEP 517) for the kvt_comm package, standard library only: it makes the pure
Python wheel and the source archive. The version is the package's own __version__."""
import base64
import hashlib
import io
import os
import re
import tarfile
import tomllib
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PACKAGE = "kvt_comm"
# What a source archive carries besides the package: everything needed to build the wheel again.
SDIST_EXTRA = ["pyproject.toml", "_build/kvt_build.py"]
# Fixed member times, so that the same sources give the same archives.
ZIP_TIME = (1980, 1, 1, 0, 0, 0)


def _project():
    with open(os.path.join(ROOT, "pyproject.toml"), "rb") as f:
        project = tomllib.load(f)["project"]
    with open(os.path.join(ROOT, PACKAGE, "__init__.py"), encoding="utf-8") as f:
        version = re.search(r'^__version__ = "([^"]+)"$', f.read(), re.M).group(1)
    return dict(project, version=version)


def _metadata(project):
    return ("Metadata-Version: 2.1\nName: %s\nVersion: %s\nSummary: %s\nRequires-Python: %s\n"
            % (project["name"], project["version"], project["description"], project["requires-python"]))


def _package_files():
    folder = os.path.join(ROOT, PACKAGE)
    return sorted(PACKAGE + "/" + name for name in os.listdir(folder) if name.endswith(".py"))


def _read(relative):
    with open(os.path.join(ROOT, relative), "rb") as f:
        return f.read()


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode("ascii")
    return "%s,sha256=%s,%d\n" % (name, digest, len(data))


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    project = _project()
    stem = "%s-%s" % (project["name"], project["version"])
    dist_info = stem + ".dist-info"
    files = [(name, _read(name)) for name in _package_files()]
    files.append((dist_info + "/METADATA", _metadata(project).encode("utf-8")))
    files.append((dist_info + "/WHEEL", b"Wheel-Version: 1.0\nGenerator: kvt_build\nRoot-Is-Purelib: true\n"
                                        b"Tag: py3-none-any\n"))
    record = "".join(_record_line(name, data) for name, data in files) + dist_info + "/RECORD,,\n"
    files.append((dist_info + "/RECORD", record.encode("utf-8")))
    wheel_name = stem + "-py3-none-any.whl"
    with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, data in files:
            wheel.writestr(zipfile.ZipInfo(name, ZIP_TIME), data, zipfile.ZIP_DEFLATED)
    return wheel_name


def build_sdist(sdist_directory, config_settings=None):
    project = _project()
    stem = "%s-%s" % (project["name"], project["version"])
    archive_name = stem + ".tar.gz"
    members = [(name, _read(name)) for name in SDIST_EXTRA + _package_files()]
    members.append(("PKG-INFO", _metadata(project).encode("utf-8")))
    with tarfile.open(os.path.join(sdist_directory, archive_name), "w:gz", format=tarfile.PAX_FORMAT) as archive:
        for name, data in members:
            info = tarfile.TarInfo(stem + "/" + name)
            info.size, info.mode = len(data), 0o644
            archive.addfile(info, io.BytesIO(data))
    return archive_name
