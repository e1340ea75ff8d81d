#!/usr/bin/env python3
"""The export check's readers over small samples of nm, objdump and header text: a leaked symbol
of any kind, a function declared without KVT_API and a non-system import must all be seen."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_exports  # noqa: E402

NM_OUTPUT = """\
0000000000005850 T kvt_app_cleanup
0000000000005870 W kvt_weak_function
0000000000009000 D kvt_exported_table
0000000000009100 B kvt_exported_counter
0000000000009200 R kvt_exported_text
0000000000009300 u _ZN3kvt12leaked_stateE
0000000000001000 T _ZN3kvt13leaked_helperEv
0000000000005900 i kvt_indirect@@KVT_1.0
0000000000000000 A KVT_1.0
0000000000001000 T _init
0000000000002000 T _fini
0000000000009400 B __bss_start
0000000000009400 D _edata
0000000000009500 B _end
"""

OBJDUMP_OUTPUT = """\
The Import Tables (interpreted .idata section contents)
 vma:            Hint    Time      Forward  DLL       First
\tDLL Name: libusb-1.0.dll
\tvma:  Hint/Ord Member-Name Bound-To
\t35a10      12  libusb_init
\tDLL Name: KERNEL32.dll
\tDLL Name: libstdc++-6.dll

The Export Tables (interpreted .edata section contents)
Export Address Table -- Ordinal Base 1
\t[   0] +base[   1] 1390 Export RVA

[Ordinal/Name Pointer] Table
\t[   0] kvt_app_cleanup
\t[   1] _ZN3kvt13leaked_helperEv

The Function Table (interpreted .pdata section contents)
"""

HEADER = """\
#define KVT_API __attribute__((visibility("default")))
/* KVT_API int kvt_in_comment(void); */
typedef void (*kvt_callback)(int value);
typedef int kvt_status;
KVT_API kvt_status kvt_marked(int a,
                              int b);
KVT_API const char *kvt_returns_text(void);
int kvt_unmarked(void);
"""


class Readers(unittest.TestCase):
    def test_every_defined_dynamic_symbol_counts_but_the_linkers_own(self):
        self.assertEqual(check_exports.linux_exports(NM_OUTPUT), {
            "kvt_app_cleanup", "kvt_weak_function", "kvt_exported_table", "kvt_exported_counter",
            "kvt_exported_text", "_ZN3kvt12leaked_stateE", "_ZN3kvt13leaked_helperEv",
            "kvt_indirect",
        })

    def test_windows_names_and_imports(self):
        exports, imports = check_exports.windows_tables(OBJDUMP_OUTPUT)
        self.assertEqual(exports, {"kvt_app_cleanup", "_ZN3kvt13leaked_helperEv"})
        self.assertEqual(imports, {"libusb-1.0.dll", "kernel32.dll", "libstdc++-6.dll"})
        self.assertEqual(sorted(imports - check_exports.ALLOWED_IMPORTS), ["libstdc++-6.dll"])

    def test_header_declarations_with_and_without_the_export_mark(self):
        with tempfile.NamedTemporaryFile("w", suffix=".h", delete=False, encoding="utf-8") as f:
            f.write(HEADER)
        try:
            declared, unmarked = check_exports.declared_functions(f.name)
        finally:
            os.unlink(f.name)
        self.assertEqual(declared, {"kvt_marked", "kvt_returns_text"})
        self.assertEqual(unmarked, {"kvt_unmarked"})


if __name__ == "__main__":
    unittest.main()
