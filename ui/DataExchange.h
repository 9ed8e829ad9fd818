#pragma once
// Moves values between a dialog's members and its controls, in the direction of the exchange.
// A number that fails validation is reported to the user and stops the exchange.
#include <string>

namespace ui {

class Window;

class DataExchange {
  public:
    DataExchange(Window& w, bool saveAndValidate) : window_(w), save_(saveAndValidate) {}

    bool saving() const { return save_; }
    bool failed() const { return failed_; }

    // Check box or radio button: 0, 1 or 2.
    void check(int id, int& value);
    void check(int id, bool& value);
    void text(int id, std::string& value);
    // Whole number from the control's text; with a range, a value outside it fails.
    void number(int id, int& value);
    void number(int id, int& value, int low, int high);
    void number(int id, double& value);
    // Selection index of a list.
    void selection(int id, int& index);

  private:
    void fail(const std::string& message);

    Window& window_;
    bool save_;
    bool failed_ = false;
};

}  // namespace ui
