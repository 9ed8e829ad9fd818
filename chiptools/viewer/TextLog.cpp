#include "chiptools/viewer/TextLog.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "chiptools/viewer/LogFiles.h"

namespace sxview {

namespace {

__attribute__((format(printf, 2, 3))) void append(std::string& out, const char* format, ...) {
    char buffer[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out += buffer;
}

void channels(std::string& out, const double* values, int first, int last) {
    for (int c = first; c <= last; ++c) append(out, "%0.4f\t\t", values[c]);
}

const char* headerLine(int type) {
    switch (type) {
        case 1:
        case 3:
            return "Hddr\t\tType\t\tID\t\tThx\t\tThy\t\tThz\t\tVx\t\tVy\t\tVz\t\tTMP\t\tTS\t\tCS\n";
        case 2:
            return "Hddr\t\tType\t\tID\t\tThx\t\tThy\t\tThz\t\tVx\t\tVy\t\tVz\t\tMx\t\tMy\t\tMz\t\tMi\t\tTMP"
                   "\t\tTS\t\t"
                   "CS\n";
        case 5:
            return "Hddr\t\tType\t\tID\t\tRoll\t\tPitch\t\tYaw\t\tTMP\t\tTS\t\tCS\n";
        case 6:
            return "Hddr\t\tType\t\tID\t\tq0\t\tq1\t\tq2\t\tq3\t\tTMP\t\tTS\t\tCS\n";
        case 7:
            return "Hddr\tType\t\tID\t\tCbn00\t\tCbn01\t\tCbn02\t\tCbn10\t\tCbn11\t\tCbn12\t\tCbn20\t\tCbn21"
                   "\t\t"
                   "Cbn22\t\tTMP\t\tTS\t\tCS\n";
        case 8:
            return "Hddr\t\tType\t\tID\t\tThx\t\tThy\t\tThz\t\tVx\t\tVy\t\tVz\t\tMx\t\tMy\t\tMz\t\tRoll\t\tPi"
                   "tch\t\t"
                   "Yaw\t\tTMP\t\tTS\t\tCS\n";
        case 9:
            return "Hddr\t\tType\t\tID\t\tThx\t\tThy\t\tThz\t\tVx\t\tVy\t\tVz\t\tMi\t\tMx\t\tMy\t\tMz\t\tq0\t"
                   "\tq1\t\t"
                   "q2\t\tq3\t\tTMP\t\tTS\t\tCS\n";
        default:
            return nullptr;
    }
}

}  // namespace

std::string TextLogTitle(int type, bool rawValues) {
    const char* header = headerLine(type);
    if (!header) return "";
    std::string out;
    append(out,
           rawValues ? "Packet Type %d - Logging Raw Counts...\n\n"
                     : "Packet Type %d - Logging Physical Units...\n\n",
           type);
    out += header;
    out += "\n";
    return out;
}

std::string TextLogLine(const TextLogRecord& r) {
    if (r.type < 1 || r.type > 9 || r.length < 3) return "";
    const uint8_t* b = r.bytes;
    const double* v = r.values;
    const uint8_t checksum = b[r.length - 1];
    std::string out;
    if (r.type == 4) {
        for (int c = 0; c <= 8; ++c) append(out, "%0.4f,", v[c]);
        append(out, "%d,", b[3] & 0x03);
        append(out, "%0.4f", r.temperature);
        return out + "\n";
    }
    append(out, "0x%02x\t\t", b[0]);
    append(out, r.type == 1 ? "%d\t\t" : "0x%02x\t\t", b[1]);
    append(out, "%d\t\t", r.id);
    switch (r.type) {
        case 1:
        case 3:
            channels(out, v, 0, 5);
            break;
        case 2:
            channels(out, v, 0, 8);
            append(out, "%d\t\t", b[15] >> 6);  // axis: bits 15:14 of the word at offset 14
            break;
        case 5:
            channels(out, v, 0, 2);
            break;
        case 6:
            channels(out, v, 0, 3);
            break;
        case 7:
            channels(out, v, 0, 8);
            break;
        case 8:
            channels(out, v, 0, 11);
            break;
        case 9:
            channels(out, v, 0, 5);
            append(out, "%d\t\t", b[3] & 0x03);
            channels(out, v, 6, 12);
            break;
    }
    append(out, "%0.4f\t\t", r.temperature);
    append(out, "%d\t\t", r.timestamp);
    append(out, r.type == 5 ? "0x%02x " : "0x%02x", checksum);
    return out + "\n";
}

std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool TextLog::open(const std::string& path) {
    close();
    // Two starts within one minute share the name: the later one writes behind the earlier.
    fd_ = OpenExclusiveForWriting(path, LogOpen::Append);
    headerWritten_ = false;
    return fd_ >= 0;
}

bool TextLog::write(const TextLogRecord& r, bool rawValues) {
    if (fd_ < 0) return false;
    std::string text;
    if (!headerWritten_) {
        if (r.type != 4) text = TextLogTitle(r.type, rawValues);
        headerWritten_ = true;
    }
    text += TextLogLine(r);
    const std::string bytes = WithCrLf(text);
    return WriteAll(fd_, bytes.data(), bytes.size());
}

void TextLog::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace sxview
