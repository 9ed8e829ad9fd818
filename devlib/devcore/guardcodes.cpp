/*
 * Keeps one process-wide set of guard codes, made of built-in values with environment settings
 * laid over them. The set is created on first access, and callers get and hand in whole copies
 * under a mutex, so a reader can't see a half-replaced set. A later change to the environment has
 * no effect until devcoreResetGuardCodes.
 */
#include "devlib/devcore/guardcodes.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr DevcoreGuardCodes kBuiltIn = {
    {0x5B, 0xC3, 0x7E},
    {0x3C, 0xA1, 0x96},
    {0x8E, 0x21, 0xD4, 0x5F, 0x02, 0xB7, 0x69, 0xE0, 0x1A, 0xC5, 0x73, 0x3D, 0xF8, 0x46, 0x9B, 0x2C},
    {0xD2, 0x0B, 0x6A, 0xE5},
};

int hexNibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Fills out with exactly n bytes from the variable's hex text; leaves out alone otherwise.
void overrideFromSetting(const char* variable, uint8_t* out, int n) {
    const char* text = std::getenv(variable);
    if (text == nullptr) return;
    // Collected aside so that a malformed setting can't leave out half overwritten. It holds 16
    // bytes, the longest code, so n must not exceed that.
    uint8_t parsed[16];
    int count = 0;
    int high = -1;
    for (const char* p = text; *p; ++p) {
        if (*p == ' ' || *p == '\t') continue;
        const int v = hexNibble(*p);
        // The count test refuses even one surplus digit, before parsed could overflow.
        if (v < 0 || count >= n) return;
        if (high < 0) {
            high = v;
        } else {
            parsed[count++] = static_cast<uint8_t>((high << 4) | v);
            high = -1;
        }
    }
    // "01 2a fF" fills three bytes; an odd digit or a missing byte rejects the whole text.
    if (count != n || high >= 0) return;
    std::memcpy(out, parsed, n);
}

DevcoreGuardCodes fromSettings() {
    DevcoreGuardCodes c = kBuiltIn;
    overrideFromSetting("VT_BOOT_ENTRY_CODE", c.bootEntry, sizeof c.bootEntry);
    overrideFromSetting("VT_CAL_ACCESS_CODE", c.calAccess, sizeof c.calAccess);
    overrideFromSetting("VT_UNLOCK_KEY", c.unlockKey, sizeof c.unlockKey);
    overrideFromSetting("VT_SLEEP_CODE", c.sleepCode, sizeof c.sleepCode);
    return c;
}

std::mutex& codesMutex() {
    static std::mutex m;
    return m;
}

// Call only with codesMutex held, as the reference leads to the shared set.
DevcoreGuardCodes& codesInForce() {
    static DevcoreGuardCodes codes = fromSettings();
    return codes;
}

}  // namespace

DevcoreGuardCodes devcoreGuardCodes() {
    std::lock_guard<std::mutex> lock(codesMutex());
    return codesInForce();
}

void devcoreSetGuardCodes(const DevcoreGuardCodes& codes) {
    std::lock_guard<std::mutex> lock(codesMutex());
    codesInForce() = codes;
}

void devcoreResetGuardCodes() {
    std::lock_guard<std::mutex> lock(codesMutex());
    codesInForce() = fromSettings();
}
