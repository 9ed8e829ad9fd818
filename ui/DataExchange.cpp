/*
 * Each exchange method copies one value between a control and a variable, and save_ picks the
 * direction: control to variable when it is set, variable to control when it is not. The first
 * number that fails sets failed_, and later exchanges then leave their values alone, so the user
 * gets one message per run. Dialog::updateData drives a run by passing the object to
 * DoDataExchange and then asking failed().
 */
#include "ui/DataExchange.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "ui/MessageBox.h"
#include "ui/Window.h"

namespace ui {

void DataExchange::fail(const std::string& message) {
    failed_ = true;
    messageBox(message, "", MB_OK | MB_ICONEXCLAMATION);
}

void DataExchange::check(int id, int& value) {
    if (failed_) return;
    if (save_)
        value = window_.control(id).check();
    else
        window_.control(id).setCheck(value);
}

// Both directions go through the int overload. State 2 reads back as true, and after a failure v
// still holds the old value, so nothing changes.
void DataExchange::check(int id, bool& value) {
    int v = value ? 1 : 0;
    check(id, v);
    value = v != 0;
}

void DataExchange::text(int id, std::string& value) {
    if (failed_) return;
    if (save_)
        value = window_.control(id).text();
    else
        window_.control(id).setText(value);
}

void DataExchange::number(int id, int& value) {
    if (failed_) return;
    if (!save_) {
        window_.control(id).setText(std::to_string(value));
        return;
    }
    std::string s = window_.control(id).text();
    // strtol reports overflow through errno but does not clear it, so a stale ERANGE would reject
    // a good number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // "12 " passes because trailing blanks were skipped, while "12x" stops at the x and fails.
    // Where long has 64 bits, 3000000000 parses without ERANGE and only the INT32 limits catch it.
    if (s.empty() || end == s.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
        fail("Please enter an integer.");
        return;
    }
    value = static_cast<int>(v);
}

// Works on a copy, so a number outside the range leaves value untouched. Both limits are allowed
// values, and they are tested only when saving.
void DataExchange::number(int id, int& value, int low, int high) {
    int v = value;
    number(id, v);
    if (failed_) return;
    if (save_ && (v < low || v > high)) {
        char message[96];
        std::snprintf(message, sizeof message, "Please enter an integer between %d and %d.", low, high);
        fail(message);
        return;
    }
    value = v;
}

void DataExchange::number(int id, double& value) {
    if (failed_) return;
    if (!save_) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", value);
        window_.control(id).setText(buf);
        return;
    }
    std::string s = window_.control(id).text();
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (s.empty() || end == s.c_str() || *end != '\0') {
        fail("Please enter a number.");
        return;
    }
    value = v;
}

void DataExchange::selection(int id, int& index) {
    if (failed_) return;
    if (save_)
        index = window_.control(id).curSel();
    else
        window_.control(id).setCurSel(index);
}

}  // namespace ui
