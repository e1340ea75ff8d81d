// Runs a program (a Windows test under scripts/wine-run) among the Windows lane's emulated
// products: this process owns the testbed and answers its requests, the program and everything
// it starts get umockdev's preload.
//
// usage: emulated_products_run -- PROGRAM [ARGUMENTS...]
#include <cstdio>
#include <cstring>
#include <exception>

#include "emulated_products.h"
#include "kvt_emulator.h"

int main(int argc, char **argv) {
    if (argc < 3 || std::strcmp(argv[1], "--") != 0) {
        std::fputs("usage: emulated_products_run -- PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    try {
        kvt_emu::Testbed testbed(kvt_emu::Clients::child_processes);
        for (const kvt_wine_test::Product &product : kvt_wine_test::product_table) {
            kvt_emu::ProductSetup setup;
            setup.vendor_id = product.vendor_id;
            setup.product_id = product.product_id;
            setup.manufacturer = product.manufacturer;
            setup.product = product.product;
            setup.serial = product.serial;
            setup.capture_model = product.model_type == 10;
            testbed.add(setup);
        }
        return kvt_emu::run_child("emulated_products_run", argv + 2);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "emulated_products_run: %s\n", error.what());
        return 1;
    }
}
