/*
 * Turns decoded packets into text and gathers that text in memory before it reaches the file.
 * TextLogLine() picks the columns by packet type, and they have to stay in step with the header
 * strings that TextLogTitle() takes from headerLine(). TextLog::write() puts the title before the
 * first record after an open(), converts line ends and lets flush() do the file access. A failed
 * write latches failed_, which blocks further records until the next open().
 */
#include "chiptools/viewer/TextLog.h"

#include <charconv>

namespace sxview {

namespace {

// The fields are written as printf writes "%0.4f", "%d" and "0x%02x": to_chars gives the same
// characters, rounded alike, at a fraction of the cost, and a record has twenty-odd fields.
void fixed4(std::string& out, double v) {
    char buffer[512];  // room for the widest double in fixed notation
    // to_chars writes no terminating zero, so the end of the text is r.ptr; -1.5 becomes
    // "-1.5000".
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 4);
    out.append(buffer, r.ptr);
}

void decimal(std::string& out, int v) {
    // The longest int, -2147483648, takes 11 characters.
    char buffer[16];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr);
}

void hexByte(std::string& out, uint8_t v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "0x";
    // The high half comes first and both digits are always written: 0x0A gives "0x0a".
    out += kDigits[v >> 4];
    out += kDigits[v & 0x0F];
}

// Both ends are inclusive. Tabs follow the last value too, so the caller appends the next field
// directly.
void channels(std::string& out, const double* values, int first, int last) {
    for (int c = first; c <= last; ++c) {
        fixed4(out, values[c]);
        out += "\t\t";
    }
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
    std::string out = "Packet Type ";
    decimal(out, type);
    out += rawValues ? " - Logging Raw Counts...\n\n" : " - Logging Physical Units...\n\n";
    out += header;
    out += "\n";
    return out;
}

std::string TextLogLine(const TextLogRecord& r) {
    // This length check covers only the first two bytes and the checksum. Types 2, 4 and 9 also
    // read b[15] or b[3], so the caller must pass the type's whole packet.
    if (r.type < 1 || r.type > 9 || r.length < 3) return "";
    const uint8_t* b = r.bytes;
    const double* v = r.values;
    const uint8_t checksum = b[r.length - 1];
    std::string out;
    out.reserve(400);
    // Type 4 is a bare comma-separated line: nine values, the low two bits of byte 3 and the
    // temperature. It has no title, so nothing in the log names its columns.
    if (r.type == 4) {
        for (int c = 0; c <= 8; ++c) {
            fixed4(out, v[c]);
            out += ',';
        }
        decimal(out, b[3] & 0x03);
        out += ',';
        fixed4(out, r.temperature);
        return out + "\n";
    }
    hexByte(out, b[0]);
    out += "\t\t";
    if (r.type == 1)
        decimal(out, b[1]);
    else
        hexByte(out, b[1]);
    out += "\t\t";
    decimal(out, r.id);
    out += "\t\t";
    switch (r.type) {
        case 1:
        case 3:
            channels(out, v, 0, 5);
            break;
        case 2:
            channels(out, v, 0, 8);
            decimal(out, b[15] >> 6);  // axis: bits 15:14 of the word at offset 14
            out += "\t\t";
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
            // These two bits stand between values 5 and 6 because the type 9 header has Mi before
            // Mx; type 2 has its Mi after Mz.
            decimal(out, b[3] & 0x03);
            out += "\t\t";
            channels(out, v, 6, 12);
            break;
    }
    fixed4(out, r.temperature);
    out += "\t\t";
    decimal(out, r.timestamp);
    out += "\t\t";
    hexByte(out, checksum);
    if (r.type == 5) out += ' ';
    return out + "\n";
}

namespace {
// Expects bare "\n" line ends: a text that already holds "\r\n" would come out with "\r\r\n".
void appendWithCrLf(std::string& out, const std::string& text) {
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
}
}  // namespace

std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    appendWithCrLf(out, text);
    return out;
}

bool TextLog::open(const std::string& path) {
    // Records still held belong to the earlier file, so they are flushed there before the new path
    // is opened.
    close();
    // Two starts within one minute share the name: the later one writes behind the earlier.
    headerWritten_ = false;
    failed_ = false;
    pending_.clear();
    return file_.open(path, platform::WriteMode::Append, platform::WriteLock::Exclusive);
}

bool TextLog::write(const TextLogRecord& r, bool rawValues) {
    if (!file_.isOpen() || failed_) return false;
    // Done once per open(), so the first record's type and rawValues decide the heading for the
    // whole run. A later change of type adds no new header line.
    if (!headerWritten_) {
        if (r.type != 4) appendWithCrLf(pending_, TextLogTitle(r.type, rawValues));
        headerWritten_ = true;
    }
    appendWithCrLf(pending_, TextLogLine(r));
    // True can mean that the record is only held in memory. Once 65536 bytes or more are waiting,
    // the result is that of the flush.
    return pending_.size() < kFlushBytes || flush();
}

bool TextLog::flush() {
    if (!file_.isOpen() || failed_) return false;
    // One write; the records the disk has room for are kept, the one it cuts short is taken back.
    const bool written = file_.writeLines(pending_);
    pending_.clear();
    // What did not fit is not tried again: the file keeps what was written before.
    failed_ = !written;
    return written;
}

bool TextLog::close() {
    // The tests run left to right, so flush() is reached only with an open, unfailed log and text
    // waiting. A failure that flush() reported earlier is not reported again: close() then returns
    // true.
    const bool written = !file_.isOpen() || failed_ || pending_.empty() || flush();
    file_.close();
    pending_.clear();
    return written;
}

}  // namespace sxview
