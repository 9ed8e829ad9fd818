// vtsim: simulated Strixel chips on pseudo-terminals, named as COM ports for Tollbench and as
// ttyUSB devices for the console client, running until interrupted.

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devlib/vsdp/vsdpregisters.h"
#include "sim/pty/portlink.h"
#include "sim/strixel/ptystrixel.h"

namespace {

// Set by the signal handler and polled by main's last loop; volatile sig_atomic_t is a type a
// handler may write safely in standard C++.
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) {
    g_stop = 1;
}

void usage() {
    std::fputs(
        "usage: vtsim [options]\n"
        "  --chips N            number of chips (1)\n"
        "  --comdir DIR         folder for COMn links (default: $VT_COMDIR)\n"
        "  --devdir DIR         folder for ttyUSBn links (default: $SXK_DEV_DIR)\n"
        "  --com N              COM number of the first chip (1)\n"
        "  --usb N              ttyUSB index of the first chip (0)\n"
        "  --address A          chip address 0-7 (0)\n"
        "  --baud B             line speed: 38400, 115200, 230400, 460800 or 921600 (115200)\n"
        "  --packet-type T      stream packet type (3)\n"
        "  --rate-divisor D     data rate divisor, 1000/D Hz (10)\n"
        "  --time-scale S       stream S times faster than real time (1)\n"
        "  --scenario NAME      constant, sine, motion or boresight (sine); boresight follows the\n"
        "                       extrinsic calibration's steps: each stream lies still 10.5 s, then\n"
        "                       turns at 2 rad/s; Z normal to the surface first, then Y, ...\n"
        "  --stream-on-powerup  stream from the start\n"
        "  --fault F            silent, crc-wrong, drop-reply=N, drop-packet=N, corrupt-replies=N,\n"
        "                       corrupt-packets=N, wrong-echo=N, delay-ms=N, split=N:GAPMS,\n"
        "                       answer-address=A, answer-baud=B (may be given more than once)\n",
        stderr);
}

// Splits NAME=VALUE at the first '=' and writes the value into the chip's faults, so drop-reply=3
// loses the third reply from now. Without a value n is 0, which leaves a counter fault off. False
// means the name is unknown, and the faults are then unchanged.
bool applyFault(const std::string& f, sim::StrixelChip& chip) {
    const auto eq = f.find('=');
    const std::string name = f.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : f.substr(eq + 1);
    // atoi stops at the first character that is not a digit, so split=10:50 gives 10 here and the
    // gap is read separately below.
    const int n = std::atoi(value.c_str());
    // The CRC answer is no field of StrixelFaults, so it is set on the chip directly and returns
    // before the update.
    if (name == "crc-wrong") {
        chip.setCrcRight(false);
        return true;
    }
    bool known = true;
    // The lambda reports an unmatched name through the captured flag, which is read straight after
    // the call, so the update has to run it before returning.
    chip.updateFaults([&](sim::StrixelFaults& faults) {
        if (name == "silent")
            faults.silent = true;
        else if (name == "drop-reply")
            faults.dropReply = n;
        else if (name == "drop-packet")
            faults.dropPacket = n;
        else if (name == "corrupt-replies")
            faults.corruptReplies = n;
        else if (name == "corrupt-packets")
            faults.corruptPackets = n;
        else if (name == "wrong-echo")
            faults.wrongEchoReplies = n;
        else if (name == "delay-ms")
            faults.replyDelayMs = n;
        else if (name == "answer-address")
            faults.answerAddress = n;
        else if (name == "answer-baud")
            faults.answerBaud = n;
        else if (name == "split") {
            faults.splitReplyAt = n;
            // split=10:50 sends 10 bytes, waits 50 ms and sends the rest; split=10 has no colon
            // and waits 30 ms.
            const auto colon = value.find(':');
            faults.splitGapMs = colon == std::string::npos ? 30 : std::atof(value.c_str() + colon + 1);
        } else
            known = false;
    });
    return known;
}

// A chip mounted 3 degrees off its carrier about X, so the calibration has something to find.
sim::StreamScenario boresightScenario() {
    sim::StreamScenario sc;
    // The still time keeps its default of 10.5 s; only the kind, turn rate and mounting differ
    // from a plain scenario.
    sc.kind = sim::StreamScenario::Kind::Boresight;
    sc.turnRate = 2.0;  // inside the 1.301-3.054 rad/s the utility takes
    // 3 degrees is about 0.05236 rad. As chip = mounting x carrier, the carrier's Z axis (0, 0, 1)
    // becomes about (0, -0.0523, 0.9986) in the chip's frame.
    const double a = 3.0 * 3.14159265358979323846 / 180.0;
    sc.mounting = {{{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}}};
    return sc;
}

// A variable that is set but empty counts as unset, so it gives no link folder.
const char* envOr(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

}  // namespace

// Reads the options, builds the chips with their links, then sleeps until a signal. Returns 0
// after help or a signal, 2 for a bad option, scenario or fault, and 1 when building a device or
// link throws.
int main(int argc, char** argv) {
    int chips = 1, com = 1, usb = 0, address = 0, baud = 115200, type = 3, rate = 10;
    double scale = 1.0;
    bool streamOnPowerup = false;
    std::string scenario = "sine";
    std::string comdir = envOr("VT_COMDIR") ? envOr("VT_COMDIR") : "";
    std::string devdir = envOr("SXK_DEV_DIR") ? envOr("SXK_DEV_DIR") : "";
    std::vector<std::string> faults;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the following argument as the option's value and moves i past it, so the loop does
        // not read the value as an option. A missing value ends the program with status 2.
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--chips")
            chips = std::atoi(next());
        else if (a == "--comdir")
            comdir = next();
        else if (a == "--devdir")
            devdir = next();
        else if (a == "--com")
            com = std::atoi(next());
        else if (a == "--usb")
            usb = std::atoi(next());
        else if (a == "--address")
            address = std::atoi(next());
        else if (a == "--baud")
            baud = std::atoi(next());
        else if (a == "--packet-type")
            type = std::atoi(next());
        else if (a == "--rate-divisor")
            rate = std::atoi(next());
        else if (a == "--time-scale")
            scale = std::atof(next());
        else if (a == "--scenario")
            scenario = next();
        else if (a == "--stream-on-powerup")
            streamOnPowerup = true;
        else if (a == "--fault")
            faults.push_back(next());
        else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "vtsim: unknown option %s\n", a.c_str());
            usage();
            return 2;
        }
    }
    // A speed without a divisor gives 0, which the range check below refuses; 115200 corresponds
    // to divisor 8.
    const int divisor = vsdpDivisorFromBaud(baud);
    // These limits must hold before the configuration is filled: the address is narrowed to
    // uint8_t there, and the rate divisor gives 1000/D Hz, so 10 means 100 Hz.
    if (chips < 1 || address < 0 || address > 7 || divisor == 0 || type < 0 || type > 255 || rate < 1 ||
        rate > 255 || scale <= 0) {
        std::fputs("vtsim: option out of range\n", stderr);
        usage();
        return 2;
    }
    // A fresh scenario is already Constant, so that name needs no branch of its own and is merely
    // kept from being refused.
    sim::StreamScenario sc;
    if (scenario == "sine")
        sc.kind = sim::StreamScenario::Kind::Sine;
    else if (scenario == "motion")
        sc.kind = sim::StreamScenario::Kind::Motion;
    else if (scenario == "boresight")
        sc = boresightScenario();
    else if (scenario != "constant") {
        std::fprintf(stderr, "vtsim: unknown scenario %s\n", scenario.c_str());
        return 2;
    }

    // Installed before any device exists, so a signal during setup lets the setup finish, skips
    // the waiting loop and still runs the destructors.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Locals are destroyed in reverse order, so the links go before the devices whose terminal
    // paths they were made from. Keep this order of declaration.
    std::vector<std::unique_ptr<sim::PtyStrixel>> devices;
    std::vector<std::unique_ptr<sim::PortLink>> links;
    try {
        for (int c = 0; c < chips; ++c) {
            sim::StrixelConfig cfg;
            cfg.address = static_cast<uint8_t>(address);
            cfg.baudDivisor = divisor;
            cfg.packetType = type;
            cfg.rateDivisor = rate;
            cfg.timeScale = scale;
            auto dev = std::make_unique<sim::PtyStrixel>(cfg);
            dev->chip().setScenario(sc);
            // Each chip gets its own copy of the faults, so drop-packet=5 with two chips drops the
            // fifth packet of both. Names are first checked here, after the chip's terminal has
            // been made.
            for (const auto& f : faults) {
                if (!applyFault(f, dev->chip())) {
                    std::fprintf(stderr, "vtsim: unknown fault %s\n", f.c_str());
                    return 2;
                }
            }
            // Streaming starts after the scenario and faults are in place, so they hold from the
            // first packet.
            if (streamOnPowerup) dev->chip().startStreaming(sim::PtyHost::now());
            std::printf("chip %d: %s", c + 1, dev->path().c_str());
            // Link numbers count up from the first chip's: with --com 3 the second chip gets
            // number 4. Both folders may be given, and the chip then has two links to one
            // terminal.
            if (!comdir.empty()) {
                links.push_back(
                    std::make_unique<sim::PortLink>(comdir, sim::PortLink::comName(com + c), dev->path()));
                std::printf("  %s", links.back()->path().c_str());
            }
            if (!devdir.empty()) {
                links.push_back(
                    std::make_unique<sim::PortLink>(devdir, sim::PortLink::usbName(usb + c), dev->path()));
                std::printf("  %s", links.back()->path().c_str());
            }
            std::printf("\n");
            // dev is empty after the move, so every use of it has to come before this line.
            devices.push_back(std::move(dev));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vtsim: %s\n", e.what());
        return 1;
    }
    std::printf("ready\n");
    // Output to a pipe is normally fully buffered; without the flush a waiting parent process
    // would not see the paths or the ready line while the program sleeps.
    std::fflush(stdout);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}
