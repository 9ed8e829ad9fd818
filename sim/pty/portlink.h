#pragma once

#include <string>

namespace sim {

// A name for a device path in a port folder: "COMn" in a VT_COMDIR folder for Tollbench, or
// "ttyUSBn" in an SXK_DEV_DIR folder for the console client. The symlink is made on
// construction (replacing an older link of that name) and removed on destruction.
class PortLink {
  public:
    // Throws std::runtime_error when the link cannot be made.
    PortLink(const std::string& folder, const std::string& name, const std::string& target);
    ~PortLink();
    PortLink(const PortLink&) = delete;
    PortLink& operator=(const PortLink&) = delete;

    const std::string& path() const { return path_; }

    static std::string comName(int comNumber) { return "COM" + std::to_string(comNumber); }
    static std::string usbName(int index) { return "ttyUSB" + std::to_string(index); }

  private:
    std::string path_;
};

}  // namespace sim
