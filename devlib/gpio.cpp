/*
 * Drives the board's pins by writing short texts to files below g_root. gpioOpen copies the
 * constant tables into working arrays, sets up the two ID inputs, reads them to choose the output
 * wiring, then sets up the outputs and switches the initial ones on. Later calls go through those
 * arrays, where each output keeps its stream and last written value. Failures pass through fail,
 * which records the text and supplies the 0 to return. The shared state has no lock, so callers
 * must not overlap calls.
 */
#include "devlib/gpio.h"

#include <cstring>
#include <string>

#include "devlib/devutil.h"
#include "devlib/osutil.h"

namespace {

constexpr int kOutputCount = 21;

// Callers address a pin by its mask bit, not by its row; a bit without a row, such as 0x40, is
// ignored. The final 0 in a row is the level written during set-up.
const GpioPin kOutputPins[kOutputCount] = {
    {0x200, "lcd_hsync", 0x7, 87, nullptr, 0},      {0x1, "lcd_data11", 0x7, 81, nullptr, 0},
    {0x2, "lcd_data10", 0x7, 80, nullptr, 0},       {0x4, "lcd_data13", 0x7, 9, nullptr, 0},
    {0x8, "lcd_data12", 0x7, 8, nullptr, 0},        {0x10, "lcd_data6", 0x7, 76, nullptr, 0},
    {0x20, "lcd_ac_bias_en", 0x7, 89, nullptr, 0},  {0x80, "lcd_data7", 0x7, 77, nullptr, 0},
    {0x100, "lcd_data5", 0x7, 75, nullptr, 0},      {0x1000000, "gpmc_csn0", 0x7, 61, nullptr, 0},
    {0x2000000, "gpmc_ad0", 0x7, 32, nullptr, 0},   {0x10000, "gpmc_ad1", 0x7, 33, nullptr, 0},
    {0x20000, "lcd_vsync", 0x7, 86, nullptr, 0},    {0x40000, "gpmc_csn1", 0x7, 62, nullptr, 0},
    {0x80000, "gpmc_ad5", 0x7, 37, nullptr, 0},     {0x100000, "gpmc_ad14", 0x7, 46, nullptr, 0},
    {0x200000, "lcd_pclk", 0x7, 88, nullptr, 0},    {0x400000, "lcd_data3", 0x7, 73, nullptr, 0},
    {0x20000000, "gpmc_ad10", 0x7, 26, nullptr, 0}, {0x40000000, "gpmc_ad11", 0x7, 27, nullptr, 0},
    {0x80000000, "gpmc_clk", 0x7, 65, nullptr, 0},
};

// Boards with hardware ID 3 wire the first four lines to other pins.
const GpioPin kId3Pins[4] = {
    {0x1, "lcd_data1", 0x7, 71, nullptr, 0},
    {0x2, "lcd_data0", 0x7, 70, nullptr, 0},
    {0x4, "lcd_data2", 0x7, 72, nullptr, 0},
    {0x8, "lcd_data4", 0x7, 74, nullptr, 0},
};

const GpioPin kIdPins[2] = {
    {0x1, "gpmc_ad12", 0x37, 44, nullptr, 0},
    {0x2, "gpmc_ad7", 0x37, 39, nullptr, 0},
};

// These bits select gpmc_ad0, gpmc_csn0 and lcd_pclk in the table above.
constexpr uint32_t kInitiallyOn = 0x2000000 | 0x1000000 | 0x200000;

std::string g_root = "/sys";
// Until gpioOpen fills these, the null streams and names make the loops below skip them.
GpioPin g_outputs[kOutputCount];
GpioPin g_idPins[2];
bool g_open = false;
int g_available = -1;  // -1: hardware.cfg not asked yet
const char* g_error = "";

// Keeps only the pointer, so text must outlive the call, as a string literal does.
int fail(const char* text) {
    g_error = text;
    return 0;
}

std::string gpioPath(int gpio, const char* file) {
    return g_root + "/class/gpio/gpio" + std::to_string(gpio) + "/" + file;
}

// Opens path, writes text and closes it; true when all of it went.
bool writeFile(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "w");
    if (!f) return false;
    bool ok = fputs(text.c_str(), f) >= 0;
    // fclose comes first so the file is closed even after a failed fputs; buffered text may be
    // written only here, so its result counts too.
    return fclose(f) == 0 && ok;
}

bool writeValue(GpioPin& pin, int value) {
    // sysfs takes each write as the whole value; rewinding keeps a plain file the same.
    if (fseek(pin.valueFile, 0, SEEK_SET) != 0 || fprintf(pin.valueFile, "%d", value) < 0 ||
        fflush(pin.valueFile) != 0) {
        return false;
    }
    // Remembered only after the flush succeeded, so a failed write is tried again by the next
    // gpioSetOutputs.
    pin.value = value;
    return true;
}

int setupPin(GpioPin& pin, bool output) {
    char mode[16];
    // Hexadecimal without a prefix: mode 0x37 is written as "37".
    snprintf(mode, sizeof mode, "%x", pin.mode);
    if (!writeFile(g_root + "/kernel/debug/omap_mux/" + pin.pinName, mode)) {
        printf("%s: %s\n", "Failed to configure pin mux", pin.pinName);
        return fail("Failed to configure pin mux");
    }
    // Export comes before direction and value because the kernel creates the pin's gpioN folder on
    // export.
    if (!writeFile(g_root + "/class/gpio/export", std::to_string(pin.gpio)))
        return fail("Failed to export GPIO");
    if (!writeFile(gpioPath(pin.gpio, "direction"), output ? "out" : "in")) {
        return fail("Failed to set GPIO direction");
    }
    if (output) {
        if (pin.valueFile) fclose(pin.valueFile);
        pin.valueFile = fopen(gpioPath(pin.gpio, "value").c_str(), "w");
        // Writes unconditionally, so that the line matches pin.value before gpioSetOutputs starts
        // skipping writes of an equal value.
        if (!pin.valueFile || !writeValue(pin, pin.value)) return fail("Failed to access GPIO output");
    }
    return 1;
}

}  // namespace

int gpioSetupPins(GpioPin* pins, int count, int output) {
    int result = 1;
    for (int i = 0; i < count; ++i) {
        if (!pins[i].pinName || !pins[i].pinName[0]) continue;
        if (!setupPin(pins[i], output != 0)) {
            char line[160];
            snprintf(line, sizeof line, "GPIO %d (%s) set-up failed: %s\n", pins[i].gpio, pins[i].pinName,
                     g_error);
            osutilLog(line);
            result = 0;
        }
    }
    return result;
}

int gpioIsAvailable() {
    if (g_available < 0) {
        int hardware = 0;
        // A failed read is remembered as 0 too, so the file is not asked again until
        // gpioResetForTests.
        g_available = devutilReadSdpSection(&hardware) && hardware == 2 ? 1 : 0;
    }
    return g_available;
}

int gpioNotSupported() {
    return fail("Not supported");
}

const char* gpioLastError() {
    return g_error;
}

int gpioSetOutputs(uint32_t mask, uint32_t values) {
    if (!gpioIsAvailable()) return gpioNotSupported();
    if (!g_open) return fail("GPIO interface not open");
    int result = 1;
    for (GpioPin& pin : g_outputs) {
        // A pin whose value file never opened is passed over without making the result 0.
        if (!pin.valueFile || !(pin.mask & mask)) continue;
        // With mask 0x3 and values 0x1, pin 0x1 goes to 1 and pin 0x2 to 0.
        int value = (values & pin.mask) ? 1 : 0;
        if (value != pin.value && !writeValue(pin, value)) result = fail("Failed to access GPIO output");
    }
    return result;
}

int gpioReadInputs(uint32_t mask, uint32_t* bits) {
    *bits = 0;
    if (!gpioIsAvailable()) return gpioNotSupported();
    if (!g_open) return fail("GPIO interface not open");
    for (const GpioPin& pin : g_idPins) {
        // Opened afresh for each read; a pin outside mask is opened as well, so its missing file
        // also fails the call.
        FILE* f = fopen(gpioPath(pin.gpio, "value").c_str(), "r");
        if (!f) return fail("Failed to access GPIO input");
        int value = 0;
        bool asked = pin.mask & mask;
        bool read = !asked || fscanf(f, "%d", &value) == 1;
        fclose(f);
        if (!read) return fail("Failed to read GPIO");
        if (asked && value != 0) *bits |= pin.mask;
    }
    return 1;
}

int gpioOpen() {
    if (g_open) return 1;
    if (!gpioIsAvailable()) return gpioNotSupported();
    // Set before any pin work because gpioReadInputs and gpioSetOutputs refuse to run while it is
    // false.
    g_open = true;
    int result = 1;
    std::memcpy(g_idPins, kIdPins, sizeof g_idPins);
    gpioSetupPins(g_idPins, 2, 0);
    uint32_t id = 0;
    if (!gpioReadInputs(3, &id)) result = fail("Failed to read HW ID");
    std::memcpy(g_outputs, kOutputPins, sizeof g_outputs);
    // Both ID pins must read non-zero. A failed read leaves at most bit 0x1 set, so the standard
    // wiring then stays.
    if (id == 3) {
        for (GpioPin& pin : g_outputs) {
            for (const GpioPin& alt : kId3Pins) {
                // The whole entry is replaced while no stream is open yet; bit 0x1 moves from GPIO
                // 81 to GPIO 71, and callers keep using the same mask.
                if (pin.mask == alt.mask) pin = alt;
            }
        }
    }
    gpioSetupPins(g_outputs, kOutputCount, 1);
    // Set-up has just written 0 to the outputs, so this raises the three initial ones afterwards.
    if (!gpioSetOutputs(kInitiallyOn, kInitiallyOn)) result = 0;
    return result;
}

// Call before gpioOpen: streams already open stay on the old root. gpioResetForTests leaves the
// root as it is.
void gpioSetSysfsRoot(const char* root) {
    g_root = root ? root : "/sys";
}

void gpioResetForTests() {
    for (GpioPin& pin : g_outputs) {
        if (pin.valueFile) fclose(pin.valueFile);
        pin = GpioPin{};
    }
    g_open = false;
    g_available = -1;
    g_error = "";
}
