// The table of commands: what each takes, its help text, and the function that runs it.
#include "cli.h"

#include <cstdio>

#include "edid_check.h"
#include "kvt_comm.h"
#include "library_facts.h"
#include "values.h"

namespace kvtctl {

namespace {

// The edid help says in words how many slots there are.
static_assert(KVT_TP7704_EDID_SLOT_COUNT == 6, "the edid help says 'the six slots'");

// Help lines keep within this many columns where a list of the library's names is broken.
constexpr std::size_t help_width = 88;

// A level with one decimal, "-6.0", or with its sign always shown, "+12.0".
std::string decibels(double db, bool signed_text = false) {
    // snprintf never writes past this size; "+12.0" needs six bytes with its terminating zero.
    char text[32];
    if (signed_text) {
        // The + flag also gives zero a sign, so 0 becomes "+0.0" here but "0.0" in the other
        // branch.
        std::snprintf(text, sizeof text, "%+.1f", db);
    } else {
        std::snprintf(text, sizeof text, "%.1f", db);
    }
    return text;
}

// line, then the items separated by commas; an item that would pass help_width starts a new
// line of indent spaces.
std::string wrapped_list(std::string line, const std::vector<std::string> &items, std::size_t indent) {
    // Holds the finished lines, while line, a copy owned by this function, is the one still being
    // filled.
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The comma belongs to the piece, so it counts towards the width and can never begin a
        // line. The last item gets none: A and B become "A," and "B".
        const std::string piece = items[i] + (i + 1 < items.size() ? "," : "");
        // The 1 is the space before the piece. With 80 characters in line, a piece of 7 gives
        // exactly 88 and stays, while one of 8 gives 89 and starts a new line. A piece is never
        // split, so one that is itself too long still goes past the limit.
        if (line.size() + 1 + piece.size() > help_width) {
            text += line + "\n";
            line = std::string(indent, ' ') + piece;
        } else {
            line += " " + piece;
        }
    }
    // The last line gets no line end, so the caller can go on with it. What the caller appends is
    // not counted against help_width.
    return text + line;
}

// clang-format off
std::string codec_details() {
    // Volume limits, step and gain labels are asked for here instead of being written into the
    // text, so the help follows those values. If the step were 1.5 dB, for example, the level -4
    // would be explained as -6.0 dB.
    const double step = volume_step_db();
    std::vector<std::string> gains;
    // The labels are collected in index order, because the help offers the index as another way to
    // name a gain: the first label listed is index 0.
    for (int i = 0; i < KVT_TP7704_MIC_GAIN_COUNT; ++i) gains.push_back(mic_gain_label(i));
    // Adjacent literals are joined before any + is applied, so each + has a std::string on one
    // side; two literals with a + between them would not compile. The indent of 21 given to
    // wrapped_list is the column where the descriptions start: two spaces, the 13 characters of
    // "mic-gain=GAIN" and six spaces. Moving that column means changing the indent too.
    return "Without an action the codec state is shown; after a change the new state is shown.\n"
           "A volume's level counts its " + decibels(step) + " dB steps from 0 dB (-4 is " +
           decibels(-4 * step) + " dB).\n"
           "\n"
           "settings:\n"
           "  headphone=DB       headphone volume, " + decibels(volume_max_db(), true) + " down to " +
           decibels(volume_min_db()) + " dB in " + decibels(step) + " dB steps (nearest)\n"
           "  line=DB            line output volume, same scale\n" +
           wrapped_list("  mic-gain=GAIN      microphone gain:", gains, 21) + " (or the index " +
           range_text(0, KVT_TP7704_MIC_GAIN_COUNT - 1) + ")\n"
           "  headphone-mute=on|off, line-mute=on|off, mic-mute=on|off\n"
           "  mixer-N=on|off     codec mixer input N (" + range_text(0, KVT_TP7704_MIXER_INPUT_COUNT - 1) + ")\n"
           "'reset' returns the codec to its factory settings.\n"
           "\n"
           "example: kvtctl codec SERIAL set headphone=-6 line-mute=on mixer-2=off\n";
}

std::string chip_details() {
    // Both gain settings show this one range, so they cannot come to differ in the help.
    const std::string gains = range_text(KVT_TP7704_GAIN_MIN, KVT_TP7704_GAIN_MAX);
    // Only the gain range is computed. The mixer sources, EDID modes and colour ranges are plain
    // text, so a change to the accepted names has to be repeated here by hand.
    return "Shows the chip's customer version, its USB, UVC and UAC names, the HDMI input timing (a\n"
           "one-line summary and every field), the audio gains and mixer sources, the EDID mode and\n"
           "the colour range. A field the chip cannot report shows as '-' and the exit status is 1.\n"
           "\n"
           "settings:\n"
           "  hdmi-gain=N        HDMI/DP input audio gain, " + gains + "\n"
           "  uac-gain=N         USB audio gain, " + gains + "\n"
           "  i2s-mixer=SOURCES  sources of the I2S output mixer: a comma-separated list of ADC,\n"
           "                     I2S-IN, SPDIF, UAC, or none, or the mask as a number\n"
           "  uac-out2-mixer=SOURCES  sources of the second USB audio output's mixer, likewise\n"
           "  edid-mode=MODE     Auto, Bypass or Pre-saved\n"
           "  color-range=RANGE  AUTO, LIMIT, FULL, EXPAND or SHRINK; the chip reports the value\n"
           "                     under another name (FULL reads back as EXPAND), shown beside\n"
           "                     'set as', the name it was set by\n"
           "\n"
           "example: kvtctl chip SERIAL set edid-mode=bypass uac-gain=-6\n";
}

std::string edid_details() {
    // Slots count from 0, so six slots end at 5. The help uses this twice: --slot takes 0 to 5,
    // while the automatic choice starts at 1 and so leaves the factory EDID in slot 0 alone.
    const int last_slot = KVT_TP7704_EDID_SLOT_COUNT - 1;
    // The options named here must agree with the edid row of the table, where slot and name are
    // marked true, as they take a value, and force is marked false. The sizes, the block length
    // and the offset of the count byte come from the edid checks' own constants, so the help and
    // those constants stay together.
    return "actions:\n"
           "  list                                   the six slots: name, monitor, preferred mode, default\n"
           "  show SLOT|rx                           decode the EDID of a slot or of the HDMI receiver\n"
           "  import FILE [--slot N] [--name TEXT] [--force] [--yes]\n"
           "                                         write an EDID file into slot N (" + range_text(0, last_slot) + "), or\n"
           "                                         into the first unnamed slot " + range_text(1, last_slot) + ", and name\n"
           "                                         the slot (" + range_text(1, KVT_TP7704_EDID_NAME_SIZE - 1) +
           " bytes; by default the file's\n"
           "                                         name without folder and extension); slot 0\n"
           "                                         holds the factory EDID, so writing it asks\n"
           "                                         first unless --yes is given\n"
           "  export SLOT FILE                       save the EDID of a slot (its own length)\n"
           "  default [N]                            show the default slot, or make slot N the default\n"
           "  rx-get FILE                            save the EDID the HDMI receiver presents\n"
           "  rx-set FILE [--force]                  make the HDMI receiver present an EDID file\n"
           "  decode FILE                            (no SERIAL) decode an EDID file\n"
           "An EDID file has " + edid_sizes_text() + " bytes, starts with the EDID header, every " +
           std::to_string(edid::block_size) + "-byte\n"
           "block has a right checksum and byte " + std::to_string(edid::extension_count_offset) +
           " counts the blocks after the first. A file that\n"
           "fails a check is refused before anything is written (exit status 2); --force writes it\n"
           "anyway, saying which checks it overrides, but never a file of another size. 'decode'\n"
           "shows what the fields say and ends with exit status 2 when a check fails.\n";
}

std::string config_details() {
    // Used for two statements: the most bytes that set accepts, and the fixed length that is read
    // back even when fewer were written.
    const std::string most = std::to_string(KVT_TP7704_CONFIG_DATA_MAX);
    return "'set' writes 1 to " + most + " byte values (decimal or 0x hexadecimal), replacing the stored data;\n"
           "the data read back holds all " + most + " bytes of the field.\n";
}
// clang-format on

}  // namespace

// Declared here so that the table can take their addresses; run_restore, for one, is defined in
// cmd_restore.cpp. A definition must keep this namespace and parameter list, since a different
// list makes a different overload and leaves this one undefined at link time.
void run_list(Context &context);
void run_info(Context &context);
void run_name(Context &context);
void run_codec(Context &context);
void run_chip(Context &context);
void run_edid(Context &context);
void run_config(Context &context);
void run_restore(Context &context);

// The table is built once, on the first call, which is also when the help functions above run;
// later calls return the same object, so references into it stay valid. Rows are filled by
// position: name, usage, summary, details, options, a flag, product kind, action words, function.
// The flag is true for edid and restore, the two rows whose help offers --yes. The action words of
// edid leave out decode, which its help marks as taking no SERIAL.
const std::vector<Command> &commands() {
    // clang-format off
    static const std::vector<Command> table = {
        {"list", "list", "list the attached products: model, serial number, product string, name",
         "Products of every recognised model are listed. The name is the user-visible name kept by\n"
         "the device; it shows as '-' when the device cannot be opened (another program holds it).\n",
         {}, false, ProductKind::none, {}, run_list},
        {"info", "info [SERIAL]", "show a product's firmware versions, control flag, name and product string",
         "controllable is 'no' when the device has its control lock set.\n", {}, false, ProductKind::any, {},
         run_info},
        {"name", "name [SERIAL [NEW]]", "show a product's name, or give it a new one (" + range_text(1, KVT_DEVICE_NAME_MAX) + " bytes)",
         "The name is read back from the device after a change. A new name needs SERIAL before it.\n",
         {}, false, ProductKind::any, {}, run_name},
        {"codec", "codec [SERIAL] [set SETTING=VALUE... | reset]", "show or change the audio codec of a capture device",
         codec_details(),
         {}, false, ProductKind::capture, {"set", "reset"}, run_codec},
        {"chip", "chip [SERIAL] [set SETTING=VALUE...]", "show or change the capture chip's settings",
         chip_details(),
         {}, false, ProductKind::capture, {"set"}, run_chip},
        {"edid", "edid [SERIAL] ACTION ... | edid decode FILE",
         "manage the EDID slots in the chip's flash and the receiver's EDID, or decode an EDID file",
         edid_details(),
         {{"slot", true}, {"name", true}, {"force", false}}, true, ProductKind::capture,
         {"list", "show", "import", "export", "default", "rx-get", "rx-set"}, run_edid},
        {"config", "config [SERIAL] [get | set BYTE...]", "show or write the configuration data in the chip's flash",
         config_details(),
         {}, false, ProductKind::capture, {"get", "set"}, run_config},
        {"restore", "restore [SERIAL] [--yes]", "restore a capture device to its factory state",
         "Returns the capture chip to its defaults, resets the audio codec and writes the factory\n"
         "configuration data. Asks for confirmation on standard input unless --yes is given.\n",
         {}, true, ProductKind::capture, {}, run_restore},
        {"version", "version", "show the versions of kvtctl and of the kvt_comm library in use", "", {}, false,
         ProductKind::none, {}, run_version},
    };
    // clang-format on
    return table;
}

void run_version(Context &context) {
    // Extra words are refused before anything is reported.
    context.at_most(0);
    Node report = Node::object();
    report.add("kvtctl_version", Node::text(KVTCTL_VERSION));
    // Asked of the library at run time, so it describes the library in use, which can differ from
    // the one whose header the tool was built with.
    report.add("library_version", Node::text(kvt_comm_get_version_string()));
    context.out.report(report);
}

}  // namespace kvtctl
