// Builds station descriptors byte by byte: for the parser's tests and the NVRAM of the
// simulated stations.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class Descriptor {
  public:
    Descriptor& bytes(std::initializer_list<int> v) {
        for (int b : v) data_.push_back(static_cast<uint8_t>(b));
        return *this;
    }
    Descriptor& u16(int v) { return bytes({v & 0xFF, (v >> 8) & 0xFF}); }
    Descriptor& u32(uint32_t v) { return u16(static_cast<int>(v & 0xFFFF)).u16(static_cast<int>(v >> 16)); }

    // Header of length 5 with the given total length.
    Descriptor& header(int total, int headerLength = 5) {
        bytes({0xEF, 0xBE, headerLength});
        u16(total);
        for (int i = 5; i < headerLength; ++i) bytes({0});
        return *this;
    }
    Descriptor& stationType(int code, const std::string& name, int length = -1) {
        if (length < 0) length = 3 + static_cast<int>(name.size());
        bytes({1, length, code});
        for (int i = 0; i < length - 3; ++i) bytes({i < static_cast<int>(name.size()) ? name[i] : 0});
        return *this;
    }
    Descriptor& entry(int type, int address) { return bytes({2, 4, type, address}); }
    // An item: type, length (payload + 2 unless given) and payload.
    Descriptor& item(int type, std::initializer_list<int> payload, int length = -1) {
        bytes({type, length < 0 ? static_cast<int>(payload.size()) + 2 : length});
        for (int b : payload) bytes({b});
        return *this;
    }
    // An item whose payload is 16-bit values.
    Descriptor& item16(int type, std::initializer_list<int> words) {
        bytes({type, static_cast<int>(words.size()) * 2 + 2});
        for (int w : words) u16(w);
        return *this;
    }
    Descriptor& start() { return bytes({3}); }
    Descriptor& endNoMap() { return bytes({255}); }
    Descriptor& endWithMap(std::initializer_list<int> ids) {
        bytes({4});
        for (int id : ids) u16(id);
        return bytes({255});
    }

    const std::vector<uint8_t>& data() const { return data_; }
    size_t size() const { return data_.size(); }

  private:
    std::vector<uint8_t> data_;
};
