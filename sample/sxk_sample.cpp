// sxk_sample: a menu-driven console client that shows how to drive the Strixel chip:
// autodetect, device information, packet type, data rate and baud rate settings, and a
// live display of the decoded stream.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sample/DeviceInfo.h"
#include "sample/LineInput.h"
#include "sample/OS.h"
#include "sample/StreamDisplay.h"
#include "sample/Strixel.h"

namespace {

int _connected = 0;
int _port = 0;
int _rate = 0;
int _address = 0;

void _showMenu() {
    osConsoleClear();
    printf("Veltrane Strixel Developer Kit - 8 Jul 2015\n\n");
    printf("===============================\n");
    if (_connected) {
        printf("Strixel    : Connected\n");
        printf("Port Number: %d\n", _port + 1);
        printf("Baud Rate  : %d\n", _rate);
        printf("Address    : %d\n", _address);
    } else {
        printf("Strixel    : Not Connected\n");
        printf("Port Number: \n");
        printf("Baud Rate  : \n");
        printf("Address    : \n");
    }
    printf("===============================\n\n");
    printf("Select one of the following options to continue:\n\n");
    printf("  1. Autodetect and Connect\n");
    printf("  2. Show Device Info\n");
    printf("  3. Set Packet Type\n");
    printf("  4. Set Data Rate\n");
    printf("  5. Set Baud Rate\n");
    printf("  6. Display Streaming Data\n");
    printf("  7. Exit\n\n");
    printf("Choice: ");
    fflush(stdout);
}

void _autodetect() {
    printf("Autodetecting...\n");
    fflush(stdout);
    _connected = sxOpen(&_port, &_address, &_rate);
    printf(_connected ? "Strixel found\n" : "No Strixels found\n");
}

// What one register setting of options 3-5 needs: the register, its range and its texts.
struct RegisterSetting {
    uint8_t reg;
    int low;
    int high;
    const char* getFailed;
    const char* current;
    const char* prompt;
    const char* done;
    const char* setFailed;
};

constexpr RegisterSetting kPacketType = {.reg = SX_REG_PACKET_TYPE,
                                         .low = 1,
                                         .high = 9,
                                         .getFailed = "ERROR: Failed to get packet type",
                                         .current = "Current packet type  : %d\n",
                                         .prompt = "New packet type (1-9): ",
                                         .done = "Packet type set successfully",
                                         .setFailed = "ERROR: Failed to set packet type"};
constexpr RegisterSetting kDataRate = {.reg = SX_REG_RATE_DIVISOR,
                                       .low = 1,
                                       .high = 10,
                                       .getFailed = "ERROR: Failed to get data rate divisor",
                                       .current = "Current data rate divisor   : %d\n",
                                       .prompt = "New data rate divisor (1-10): ",
                                       .done = "Data rate divisor set successfully",
                                       .setFailed = "ERROR: Failed to set data rate divisor"};
constexpr RegisterSetting kBaudRate = {.reg = SX_REG_BAUD_DIVISOR,
                                       .low = 1,
                                       .high = 24,
                                       .getFailed = "ERROR: Failed to get baud rate divisor",
                                       .current = "Current baud rate divisor   : %d\n",
                                       .prompt = "New baud rate divisor (1-24): ",
                                       .done = "Baud rate set successfully",
                                       .setFailed = "ERROR: Failed to set baud rate divisor"};

// Shows the register's value and asks for a new one; returns the entry, or 0 when the
// register could not be read or the entry is out of range (after saying so).
int _askForSetting(const RegisterSetting& s) {
    uint8_t value = 0;
    if (!sxGetRegister(s.reg, 1, &value)) {
        printf("%s\n", s.getFailed);
        return 0;
    }
    printf(s.current, value);
    printf("%s", s.prompt);
    const int entry = _getInt();
    if (entry < s.low || entry > s.high) {
        printf("ERROR: Entry invalid\n");
        return 0;
    }
    return entry;
}

void _setRegisterOption(const RegisterSetting& s) {
    const int entry = _askForSetting(s);
    if (entry == 0) return;
    printf("%s\n", sxSetRegister1(s.reg, static_cast<uint8_t>(entry)) ? s.done : s.setFailed);
}

void _setBaudRate() {
    const int divisor = _askForSetting(kBaudRate);
    if (divisor == 0) return;
    const int rate = sxBaudRateOfDivisor(divisor);
    // The chip switches as soon as it has echoed; a rate the host cannot follow would
    // leave the chip where nobody can reach it, so it is refused before the chip is told.
    if (!osComPortRateUsable(_port, rate)) {
        printf("ERROR: Failed to set baud rate\n");
        return;
    }
    if (!sxSetRegister1(kBaudRate.reg, static_cast<uint8_t>(divisor))) {
        printf("%s\n", kBaudRate.setFailed);
        return;
    }
    if (!osComPortSetRate(_port, rate)) {
        printf("ERROR: Failed to set baud rate\n");
        return;
    }
    _rate = rate;
    printf("%s\n", kBaudRate.done);
}

void _exitProgram() {
    sxClose();
    osConsoleRestore();
    fflush(stdout);
    exit(0);
}

}  // namespace

int main() {
    for (;;) {
        _showMenu();
        const int choice = _getInt();
        // Input that has ended can never bring another choice: leave as option 7 does.
        if (choice == 7 || (choice == 0 && inputEnded())) _exitProgram();
        if (choice >= 2 && choice <= 6 && !_connected) {
            printf("Please connect first...\n");
        } else {
            switch (choice) {
                case 1:
                    _autodetect();
                    break;
                case 2:
                    showDeviceInfo();
                    break;
                case 3:
                    _setRegisterOption(kPacketType);
                    break;
                case 4:
                    _setRegisterOption(kDataRate);
                    break;
                case 5:
                    _setBaudRate();
                    break;
                case 6:
                    displayStreamingData();
                    break;
                default:
                    printf("Invalid selection...\n");
                    break;
            }
        }
        printf("\nPress return to continue");
        _getInt();
    }
}
