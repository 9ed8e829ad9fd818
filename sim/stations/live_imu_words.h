#pragma once
// The words a simulated IMU reports from now on, set by a test while the station runs (a
// technician moving the tracker): each sample the IMU sends carries the words set last. Every
// member is safe from any thread.
#include <mutex>

#include "sim/stations/imu_acquisition.h"

namespace sim {

class LiveImuWords {
  public:
    explicit LiveImuWords(const ImuWords& words) : words_(words) {}
    void set(const ImuWords& words) {
        std::lock_guard<std::mutex> lock(m_);
        words_ = words;
    }
    // One sensor word (0 to 8), the others kept.
    void setSensor(int index, uint16_t value) {
        std::lock_guard<std::mutex> lock(m_);
        if (index >= 0 && index < 9) words_.sensors[index] = value;
    }
    ImuWords get() const {
        std::lock_guard<std::mutex> lock(m_);
        return words_;
    }

  private:
    mutable std::mutex m_;
    ImuWords words_;
};

}  // namespace sim
