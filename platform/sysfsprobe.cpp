/*
 * Answers hardware questions by reading small text files and following links under a sysfs root
 * that can be moved. One probe starts from a terminal's node and climbs its device's parent
 * directories; the other scans the PCI device list. Both get the root through sysfsRoot, and an
 * entry that cannot be read counts as no match rather than as an error.
 */
#include "platform/sysfsprobe.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <mutex>

namespace platform {
namespace {

// Guards g_root; held only while the string is copied or assigned, so no file access runs under
// it.
std::mutex g_rootMutex;
std::string g_root = "/sys";

// A sysfs attribute holding a hexadecimal number ("10c4", "0x1415").
bool readHex(const std::string& path, unsigned& value) {
    std::ifstream in(path);
    std::string text;
    if (!(in >> text)) return false;
    char* end = nullptr;
    unsigned long v = strtoul(text.c_str(), &end, 16);
    // Only text without a leading hex digit fails; the 0x prefix is optional in base 16.
    if (end == text.c_str()) return false;
    value = static_cast<unsigned>(v);
    return true;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string resolved(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

}  // namespace

void setSysfsRoot(const std::string& root) {
    std::lock_guard lock(g_rootMutex);
    g_root = root.empty() ? "/sys" : root;
}

std::string sysfsRoot() {
    std::lock_guard lock(g_rootMutex);
    return g_root;
}

bool ttyBehindUsbDevice(const std::string& devicePath, unsigned vendor, unsigned product) {
    std::string node = resolved(devicePath);
    if (node.empty()) return false;
    std::string name = node.substr(node.rfind('/') + 1);
    // Resolved like dir, because the walk compares the two as text and a link in the root would
    // break the prefix test.
    std::string root = resolved(sysfsRoot());
    std::string dir = resolved(sysfsRoot() + "/class/tty/" + name + "/device");
    if (root.empty() || dir.empty()) return false;
    // Walk up from the port's device to its USB parent, never above the sysfs root.
    while (dir.size() > root.size() && dir.compare(0, root.size(), root) == 0) {
        unsigned v = 0, p = 0;
        // The nearest directory with both IDs decides, so a hub further up is never compared.
        if (readHex(dir + "/idVendor", v) && readHex(dir + "/idProduct", p))
            return v == vendor && p == product;
        dir.erase(dir.rfind('/'));
    }
    return false;
}

bool pciDevicePresent(unsigned vendor, unsigned subsystemTag) {
    std::string base = sysfsRoot() + "/bus/pci/devices";
    DIR* d = opendir(base.c_str());
    if (!d) return false;
    char tag[16];
    // Unpadded, so tag 0x1415 becomes "1415" and matches "00011415", whatever the subsystem
    // device.
    snprintf(tag, sizeof tag, "%X", subsystemTag);
    std::string tagText = tag;
    bool found = false;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::string dev = base + "/" + e->d_name;
        unsigned v = 0;
        if (!readHex(dev + "/vendor", v) || v != vendor) continue;
        if (subsystemTag != 0) {
            unsigned sd = 0, sv = 0;
            if (!readHex(dev + "/subsystem_device", sd) || !readHex(dev + "/subsystem_vendor", sv)) continue;
            char subsys[16];
            snprintf(subsys, sizeof subsys, "%04X%04X", sd & 0xFFFF, sv & 0xFFFF);
            std::string s = subsys;
            if (s.size() < tagText.size() ||
                s.compare(s.size() - tagText.size(), tagText.size(), tagText) != 0)
                continue;
        }
        // A bound driver is what a started device looks like here.
        if (exists(dev + "/driver")) {
            found = true;
            // Leaves the loop instead of returning, so that closedir still runs.
            break;
        }
    }
    closedir(d);
    return found;
}

}  // namespace platform
