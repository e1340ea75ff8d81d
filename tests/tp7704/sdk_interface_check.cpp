// The emulated SDK states the chip SDK's interface on its own (rtice_sdk_interface.h); here the
// compiler compares each of its entry points with the form the library calls it in (the
// library's entry-point list), so a wrong parameter or result type on either side fails the
// build. Nothing runs: this file only compiles.
#include <cstddef>
#include <type_traits>

#include "rtice_sdk_interface.h"
#include "tp7704/rtice_loader.h"

namespace {

// The one record the SDK takes by value: the emulator's and the library's have the same layout.
static_assert(sizeof(emu_rtice_color_range) == sizeof(RticeColorRangeCmd));
static_assert(offsetof(emu_rtice_color_range, selector) == offsetof(RticeColorRangeCmd, selector));
static_assert(offsetof(emu_rtice_color_range, range) == offsetof(RticeColorRangeCmd, range));
static_assert(std::is_same_v<decltype(emu_rtice_color_range::selector), decltype(RticeColorRangeCmd::selector)>);
static_assert(std::is_same_v<decltype(emu_rtice_color_range::range), decltype(RticeColorRangeCmd::range)>);

// An emulator type as the library names it: the records map to each other, all else is the same.
template <typename T>
struct as_library {
    using type = T;
};
template <>
struct as_library<emu_rtice_color_range> {
    using type = RticeColorRangeCmd;
};
template <typename Result, typename... Parameters>
struct as_library<Result (*)(Parameters...)> {
    using type = typename as_library<Result>::type (*)(typename as_library<Parameters>::type...);
};

// Every entry point of the library's list is declared by the emulator with the same type.
#define KVT_COMPARE_ENTRY(name, core, rule, result, params)                                                        \
    static_assert(                                                                                                 \
        std::is_same_v<as_library<decltype(&::name)>::type, kvt::rtice::EntryType<kvt::rtice::Entry::name>::type>, \
        #name " differs between the emulated SDK and the library");
KVT_RTICE_ENTRY_POINTS(KVT_COMPARE_ENTRY)
#undef KVT_COMPARE_ENTRY

}  // namespace
