"""The attached products, as the library's scan finds them."""
import ctypes
from dataclasses import dataclass, field

from . import _records as rec
from ._library import library
from .constants import MODEL_TABLE_SIZE
from .status import CODES, KvtError, check

def model_name(model_type):
    """The catalogue's display name of a model number ("Unknown" outside the catalogue)."""
    lib = library()
    buffer = ctypes.create_string_buffer(64)
    check(lib.kvt_model_get_type_name(model_type, buffer, len(buffer)), "cannot name model %d" % model_type)
    return buffer.value.decode("utf-8", "replace")


def capture_model_type():
    """The capture model's number, as the library's catalogue gives it."""
    return library().kvt_model_detect_type(b"TP7704")


@dataclass(frozen=True)
class Product:
    """One recognised product of a scan."""
    serial: str          # the USB serial number, else the HID one
    model_type: int
    model: str           # the model's display name
    product: str         # the USB product string
    manufacturer: str
    vendor_id: int
    product_id: int
    entry: rec.ModelEntry = field(repr=False, compare=False)  # the library's record, for opening

    @property
    def is_capture_model(self):
        return self.model_type == capture_model_type()


def _product(entry):
    info = entry.info
    usb_serial, serial_number = rec.text_of(info.usb_serial), rec.text_of(info.serial_number)
    return Product(serial=usb_serial or serial_number, model_type=entry.model_type,
                   model=model_name(entry.model_type), product=rec.text_of(entry.product_name),
                   manufacturer=rec.text_of(info.manufacturer), vendor_id=info.vendor_id,
                   product_id=info.product_id, entry=entry)


def scan():
    """Lists the attached products the library recognises, in the library's order."""
    entries = (rec.ModelEntry * MODEL_TABLE_SIZE)()
    count = ctypes.c_int32(MODEL_TABLE_SIZE)
    check(library().kvt_model_scan_devices(entries, ctypes.byref(count)), "cannot list the attached products")
    return [_product(rec.ModelEntry.from_buffer_copy(entries[i])) for i in range(count.value)]


def find(serial):
    """The attached product with this serial number: the USB serial number first, then the HID
    one, as the library itself looks them up. Raises KvtError (KVT_ERR_NOT_FOUND) without one."""
    products = scan()
    for key in (lambda e: e.info.usb_serial, lambda e: e.info.serial_number):
        for product in products:
            if rec.text_of(key(product.entry)) == serial:
                return product
    raise KvtError(CODES["KVT_ERR_NOT_FOUND"], "no attached product has the serial number %r" % serial)
